/*
 * Turns a decoded frame into screen pixels for an image control in two cached stages. The geometry
 * stage (zoom, scroll, viewport) decides which source pixels each display pixel covers and
 * resamples the frame's values once. The grey-level stage (window, polarity) maps those stored
 * values to pixels through lookup tables. The setters only update state and mark a stage dirty,
 * and Rendered redoes just the dirty stages, so a window drag costs one table pass. FullImage and
 * RenderPatch use the same resample-and-map path on temporary buffers and leave the cache
 * untouched.
 */
#include "viewer/core/DicomView.h"

#include "platform/core/Logging.h"
#include "viewer/frame/GreyLevel.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace {

// Rows rendered at a time for the full-resolution image, to bound the temporary buffer.
constexpr int kBandRows = 256;
// Display pixels from which resampling is shared among threads.
constexpr size_t kParallelPixels = 256 * 1024;

// One axis: display pixels [0, count) at the given zoom and scroll; the ones that fall on the image get the
// source pixels they cover. Returns the first display pixel on the image.
int MakeAxis(int zoom, int scroll, int count, int sourceSize, SampleAxis *axis)
{
    // Both vectors are cleared first, so a reused axis holds only this call's display pixels.
    axis->Begin.clear();
    axis->End.clear();
    // Length of the whole image on screen, rounded up as in ZoomedSize so a partial last pixel
    // still shows: 40 source pixels at zoom 250 give (10000 + 99) / 100 = 100.
    const int64_t zoomed = (static_cast<int64_t>(sourceSize) * zoom + 99) / 100;
    // Display pixels before the image (negative scroll) and past its zoomed end get no entry:
    // scroll -20, count 100 and zoomed 80 give first 20 and last 100.
    const int first = static_cast<int>(std::clamp<int64_t>(-static_cast<int64_t>(scroll), 0, count));
    const int last = static_cast<int>(std::clamp<int64_t>(zoomed - scroll, 0, count));
    for (int i = first; i < last; ++i) {
        const int64_t p = static_cast<int64_t>(scroll) + i;
        // Display pixel p (in zoomed coordinates) covers source pixels [p*100/zoom,
        // (p+1)*100/zoom). At zoom 50, p = 3 gives source pixels 6 and 7 to be averaged. At zoom
        // 200, p = 10 gives begin 5 and a raw end of 5, so the clamp below lifts end to 6 and the
        // source pixel is repeated.
        const int begin = static_cast<int>(std::min<int64_t>(p * 100 / zoom, sourceSize - 1));
        // End is at least begin + 1, so every range holds one source pixel, and it never passes
        // the image's last pixel.
        const int end = static_cast<int>(std::clamp<int64_t>((p + 1) * 100 / zoom, begin + 1, sourceSize));
        axis->Begin.push_back(begin);
        axis->End.push_back(end);
    }
    // Callers store this as the Area offset, where the first sampled value lands in the output.
    return first;
}

} // namespace

void DicomView::SetFrame(const DicomFrame *frame)
{
    m_frame = frame;
    m_geometryDirty = true; // the buffers are kept: the next image is often of the same size
    // ResetWindow marks tables and pixels dirty even when the new frame has the same window, since
    // the tables also depend on the frame's value range.
    ResetWindow();
    Relayout();
}

void DicomView::SetViewport(QSize size)
{
    // An unchanged size skips Relayout and its area rebuild.
    if (size == m_viewport)
        return;
    m_viewport = size;
    Relayout();
}

void DicomView::SetFitToWindow(bool fit)
{
    // Turning fit on makes Relayout recompute the zoom and reset the scroll; turning it off keeps
    // the current zoom.
    m_fit = fit;
    Relayout();
}

int DicomView::FitZoom() const
{
    // Without a frame or a viewport, the zoom is 100 per cent.
    if (!m_frame || m_viewport.isEmpty())
        return 100;
    // Largest zoom at which both sides fit, rounded down: a 512 x 512 frame in an 800 x 600
    // viewport gives 156 and 117, so 117, then clamped into the zoom limits.
    const int64_t x = static_cast<int64_t>(m_viewport.width()) * 100 / m_frame->Width();
    const int64_t y = static_cast<int64_t>(m_viewport.height()) * 100 / m_frame->Height();
    return static_cast<int>(std::clamp<int64_t>(std::min(x, y), kMinZoom, kMaxZoom));
}

void DicomView::SetZoom(int zoom)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // The image point at the centre of the view stays there.
    const double anchorX = (m_scroll.x() + m_viewport.width() / 2.0) * 100.0 / m_zoom;
    const double anchorY = (m_scroll.y() + m_viewport.height() / 2.0) * 100.0 / m_zoom;
    m_fit = false;
    m_zoom = zoom;
    m_scroll = QPoint(static_cast<int>(std::lround(anchorX * zoom / 100.0 - m_viewport.width() / 2.0)),
                      static_cast<int>(std::lround(anchorY * zoom / 100.0 - m_viewport.height() / 2.0)));
    Relayout();
}

void DicomView::SetScroll(QPoint scroll)
{
    // Any value is stored here; Relayout clamps it into the zoomed image, or zeroes it in fit
    // mode.
    m_scroll = scroll;
    Relayout();
}

QSize DicomView::ZoomedSize() const
{
    if (!m_frame)
        return {};
    // Rounded up like MakeAxis's zoomed length, so clamping the scroll against this size agrees
    // with the sampled area.
    return QSize(static_cast<int>((static_cast<int64_t>(m_frame->Width()) * m_zoom + 99) / 100),
                 static_cast<int>((static_cast<int64_t>(m_frame->Height()) * m_zoom + 99) / 100));
}

void DicomView::Relayout()
{
    if (m_fit) {
        m_zoom = FitZoom();
        m_scroll = QPoint();
    } else {
        const QSize zoomed = ZoomedSize();
        // The upper bound is zero when the image is narrower than the viewport, so a small image
        // is never scrolled.
        m_scroll.setX(std::clamp(m_scroll.x(), 0, std::max(0, zoomed.width() - m_viewport.width())));
        m_scroll.setY(std::clamp(m_scroll.y(), 0, std::max(0, zoomed.height() - m_viewport.height())));
    }
    // The new area is compared with the one the cached values were sampled for. Geometry is marked
    // dirty only when a column or row range differs, so a scroll request beyond the clamp limit
    // keeps the cache.
    const Area area = MakeArea(m_zoom, m_scroll, m_viewport);
    if (area.columns.Begin != m_area.columns.Begin || area.columns.End != m_area.columns.End
        || area.rows.Begin != m_area.rows.Begin || area.rows.End != m_area.rows.End)
        m_geometryDirty = true;
}

void DicomView::SetWindow(double centre, double width)
{
    // Non-finite values are ignored and the window stays as it was.
    if (!std::isfinite(centre) || !std::isfinite(width))
        return;
    width = std::max(width, 1.0);
    // An unchanged window keeps both caches.
    if (centre == m_centre && width == m_width)
        return;
    m_centre = centre;
    m_width = width;
    // The sampled values stay valid; only the tables and the pixels mapped through them need
    // redoing.
    m_tablesDirty = true;
    m_pixelsDirty = true;
}

void DicomView::ResetWindow()
{
    // SetWindow returns early for an unchanged window, so the flags below are set regardless: the
    // table must still cover the current frame's value range.
    if (m_frame)
        SetWindow(m_frame->InitialWindowCentre(), m_frame->InitialWindowWidth());
    m_tablesDirty = true;
    m_pixelsDirty = true;
}

void DicomView::SetInverted(bool inverted)
{
    if (inverted == m_inverted)
        return;
    m_inverted = inverted;
    m_tablesDirty = true;
    m_pixelsDirty = true;
}

QPoint DicomView::ScreenToImage(QPointF screen) const
{
    // Floor rather than truncation, so points left of or above the image map to negative pixels: x
    // = -0.5 at zoom 100 gives -1, not 0.
    return QPoint(static_cast<int>(std::floor((screen.x() + m_scroll.x()) * 100.0 / m_zoom)),
                  static_cast<int>(std::floor((screen.y() + m_scroll.y()) * 100.0 / m_zoom)));
}

QPointF DicomView::ImageToScreen(QPointF image) const
{
    return QPointF(image.x() * m_zoom / 100.0 - m_scroll.x(), image.y() * m_zoom / 100.0 - m_scroll.y());
}

DicomView::Area DicomView::MakeArea(int zoom, QPoint scroll, QSize size) const
{
    Area area;
    // Without a frame or with an empty size, both axes are empty and the offset is zero; callers
    // treat a zero size as nothing to draw.
    if (!m_frame || size.isEmpty())
        return area;
    area.offset.setX(MakeAxis(zoom, scroll.x(), size.width(), m_frame->Width(), &area.columns));
    area.offset.setY(MakeAxis(zoom, scroll.y(), size.height(), m_frame->Height(), &area.rows));
    return area;
}

void DicomView::BuildTables() const
{
    // Tables are rebuilt lazily on first use after a window, polarity or frame change; the mutable
    // members let const renderers do it.
    if (!m_tablesDirty || !m_frame)
        return;
    const int64_t low = m_frame->MinValue();
    // One entry per possible value: a 0..4095 range gives 4096 entries. A range above
    // kMaxTableSize leaves both tables empty, which Apply reads as the per-value path.
    const int64_t count = m_frame->MaxValue() - low + 1;
    if (count > kMaxTableSize) {
        m_table.clear();
        m_greyTable.clear();
    } else {
        m_table.resize(static_cast<size_t>(count));
        m_greyTable.resize(static_cast<size_t>(count));
        for (size_t i = 0; i < m_table.size(); ++i) {
            m_table[i] = Level(low + static_cast<int64_t>(i));
            // Opaque grey pixel for RGB32 output of grey frames.
            m_greyTable[i] = qRgb(m_table[i], m_table[i], m_table[i]);
        }
    }
    m_tablesDirty = false;
}

uint8_t DicomView::Level(int64_t value) const
{
    // The last argument is true when exactly one of the user's inversion and the frame's
    // MONOCHROME1 flag is set.
    return GreyLevel::Shown(value, m_centre, m_width, m_inverted != m_frame->IsMonochrome1());
}

template <typename T>
void DicomView::Apply(const T *values, int w, int h, QImage *image, QPoint offset) const
{
    // Tables are built before their data pointers are read, since BuildTables may resize them.
    BuildTables();
    // The sampled values are pixels of the frame or means of them, so they lie within its range; they are clamped
    // all the same, as the decoder's own range may be wrong for a damaged file.
    const int64_t low = m_frame->MinValue(), high = m_frame->MaxValue();
    const size_t plane = static_cast<size_t>(w) * static_cast<size_t>(h);
    const uint8_t *levels = m_table.data();
    const uint32_t *greys = m_greyTable.data();
    const bool direct = m_table.empty();
    const bool grey8 = image->format() == QImage::Format_Grayscale8;
    // Maps a clamped value to its table entry: with range -1024..3071, value -2000 gives 0 and
    // value 0 gives 1024.
    auto index = [low, high](int64_t value) { return static_cast<size_t>(std::clamp(value, low, high) - low); };
    // The sampled values are read as 64-bit ones whatever their storage.
    for (int y = 0; y < h; ++y) {
        const T *r = values + static_cast<size_t>(y) * static_cast<size_t>(w);
        // The offset places the block inside a larger image: FullImage passes the band's top row,
        // RenderPatch the first on-image pixel.
        uchar *line = image->scanLine(y + offset.y());
        if (direct && !m_frame->IsColour()) { // a range too wide for a table
            for (int x = 0; x < w; ++x) {
                const uint8_t level = Level(std::clamp<int64_t>(r[x], low, high));
                if (grey8)
                    line[offset.x() + x] = level;
                else
                    reinterpret_cast<QRgb *>(line)[offset.x() + x] = qRgb(level, level, level);
            }
        } else if (grey8) {
            uchar *out = line + offset.x();
            for (int x = 0; x < w; ++x)
                out[x] = levels[index(r[x])];
        } else if (!m_frame->IsColour()) {
            QRgb *out = reinterpret_cast<QRgb *>(line) + offset.x();
            for (int x = 0; x < w; ++x)
                out[x] = greys[index(r[x])];
        } else {
            // Green and blue planes follow red at one plane's stride; each channel goes through
            // the same level table.
            const T *g = r + plane, *b = r + 2 * plane;
            QRgb *out = reinterpret_cast<QRgb *>(line) + offset.x();
            for (int x = 0; x < w; ++x)
                out[x] = qRgb(levels[index(r[x])], levels[index(g[x])], levels[index(b[x])]);
        }
    }
}

void DicomView::Draw(const Area &area, QImage *image, QPoint offset) const
{
    // Counts every plane; zero when the area lies off the image.
    const size_t count = static_cast<size_t>(area.columns.Size()) * static_cast<size_t>(area.rows.Size())
                         * static_cast<size_t>(m_frame->PlaneCount());
    if (count == 0)
        return;
    // The value width is chosen from the frame as in Rendered, so wide values are never truncated.
    if (m_frame->FitsInt32()) {
        std::vector<int32_t> values(count);
        Resample(area, values.data());
        Apply(values.data(), area.columns.Size(), area.rows.Size(), image, offset);
    } else {
        std::vector<int64_t> values(count);
        Resample(area, values.data());
        Apply(values.data(), area.columns.Size(), area.rows.Size(), image, offset);
    }
}

template <typename T>
void DicomView::Resample(const Area &area, T *out) const
{
    const int rows = area.rows.Size();
    const size_t width = static_cast<size_t>(area.columns.Size());
    const size_t plane = width * static_cast<size_t>(rows);
    if (plane == 0)
        return;
    // Bands of display rows, each from its own source rows: a large area is shared among a few threads, which
    // mostly wait for memory.
    auto band = [&](int from, int to) {
        SampleAxis part;
        part.Begin.assign(area.rows.Begin.begin() + from, area.rows.Begin.begin() + to);
        part.End.assign(area.rows.End.begin() + from, area.rows.End.begin() + to);
        for (int p = 0; p < m_frame->PlaneCount(); ++p)
            m_frame->Resample(p, area.columns, part, out + plane * static_cast<size_t>(p) + width * static_cast<size_t>(from));
    };
    // Below 256K display pixels one thread does everything; otherwise the hardware count is
    // clamped to 1..4, a reported 0 giving 1.
    const int threads = plane < kParallelPixels ? 1 : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    // 1000 rows on 4 threads give step 250: helpers take 250, 500 and 750, this thread 0..250.
    const int step = (rows + threads - 1) / threads;
    int from = step; // the first band without a helper
    std::vector<std::jthread> helpers; // joined when leaving, whatever happens
    helpers.reserve(static_cast<size_t>(threads));
    // If starting a thread throws, the loop stops with from at the band that did not start.
    try {
        for (; from < rows; from += step)
            helpers.emplace_back(band, from, std::min(rows, from + step));
    } catch (const std::system_error &e) {
        qCWarning(lcViewer, "resampling on fewer threads: %s", e.what());
    }
    // The calling thread does the first band while helpers run; on return the jthreads are joined,
    // so out is complete.
    band(0, std::min(rows, step));
    // Bands whose helper could not start are done here.
    for (; from < rows; from += step)
        band(from, std::min(rows, from + step));
}

const QImage &DicomView::Rendered()
{
    if (!m_frame) {
        m_rendered = QImage();
        return m_rendered;
    }
    if (m_geometryDirty) {
        // m_area changes only here; it is the reference Relayout compares new areas against.
        m_area = MakeArea(m_zoom, m_scroll, m_viewport);
        const size_t plane = static_cast<size_t>(m_area.columns.Size()) * static_cast<size_t>(m_area.rows.Size());
        const size_t count = plane * static_cast<size_t>(m_frame->PlaneCount());
        // One buffer of the size the values need; the other given back.
        if (m_frame->FitsInt32()) {
            // Swapping with an empty vector gives the unused buffer's memory back, which clear
            // alone would keep.
            std::vector<int64_t>().swap(m_values64);
            m_values32.resize(count);
            Resample(m_area, m_values32.data());
        } else {
            std::vector<int32_t>().swap(m_values32);
            m_values64.resize(count);
            Resample(m_area, m_values64.data());
        }
        // Counted here only, so window and polarity changes do not raise it.
        ++m_resampleCount;
        m_geometryDirty = false;
        // Fresh values must be mapped again even if the window is unchanged.
        m_pixelsDirty = true;
    }
    if (m_pixelsDirty) {
        const QSize size(m_area.columns.Size(), m_area.rows.Size());
        if (size.isEmpty()) {
            m_rendered = QImage();
        } else {
            if (m_rendered.size() != size) // else the pixels are overwritten in place
                m_rendered = QImage(size, QImage::Format_RGB32);
            if (m_frame->FitsInt32())
                Apply(m_values32.data(), size.width(), size.height(), &m_rendered, QPoint());
            else
                Apply(m_values64.data(), size.width(), size.height(), &m_rendered, QPoint());
        }
        m_pixelsDirty = false;
    }
    return m_rendered;
}

QImage DicomView::FullImage() const
{
    if (!m_frame)
        return {};
    const int w = m_frame->Width(), h = m_frame->Height();
    // Grey frames as 8-bit grey, colour ones as RGB32.
    QImage image(w, h, m_frame->IsColour() ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    // A frame too large to allocate gives a null image, returned as empty.
    if (image.isNull())
        return {};
    SampleAxis columns;
    MakeAxis(100, 0, w, w, &columns);
    // Bands of at most kBandRows rows keep the temporary buffer at width x 256 x planes values
    // instead of the whole frame.
    for (int top = 0; top < h; top += kBandRows) {
        SampleAxis rows;
        const int count = std::min(kBandRows, h - top);
        // At zoom 100, scrolled to top, the axis maps rows top..top+count-1 one to one.
        MakeAxis(100, top, count, h, &rows);
        Draw(Area{QPoint(0, top), columns, rows}, &image, QPoint(0, top));
    }
    return image;
}

QImage DicomView::RenderPatch(int zoom, QPointF centre, QSize size) const
{
    QImage patch(size, QImage::Format_RGB32);
    // The black stays wherever the patch falls outside the image.
    patch.fill(Qt::black);
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // Puts the image point centre at the middle of the patch: centre (100, 50) at zoom 400 in 200
    // x 200 gives scroll (300, 100).
    const QPoint scroll(static_cast<int>(std::lround(centre.x() * zoom / 100.0 - size.width() / 2.0)),
                        static_cast<int>(std::lround(centre.y() * zoom / 100.0 - size.height() / 2.0)));
    const Area area = MakeArea(zoom, scroll, size);
    const int w = area.columns.Size(), h = area.rows.Size();
    if (w == 0 || h == 0)
        return patch;
    // area.offset shifts the drawing when the patch begins left of or above the image.
    Draw(area, &patch, area.offset);
    return patch;
}
