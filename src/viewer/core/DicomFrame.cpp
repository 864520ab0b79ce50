#include "viewer/core/DicomFrame.h"
#include "viewer/core/DicomCodecs.h"
#include "viewer/core/DicomLimits.h"

#include <QColor>
#include <QFileInfo>
#include <QStringDecoder>

#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmimage/diregist.h> // colour images
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmimgle/dipixel.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <type_traits>

namespace {

std::atomic<int> g_decodeCount{0};



// Calls f with the grey values as a typed pointer.
template <typename F>
void WithValues(const void *values, int representation, F &&f)
{
    switch (static_cast<EP_Representation>(representation)) {
    case EPR_Uint8: f(static_cast<const Uint8 *>(values)); break;
    case EPR_Sint8: f(static_cast<const Sint8 *>(values)); break;
    case EPR_Uint16: f(static_cast<const Uint16 *>(values)); break;
    case EPR_Sint16: f(static_cast<const Sint16 *>(values)); break;
    case EPR_Uint32: f(static_cast<const Uint32 *>(values)); break;
    case EPR_Sint32: f(static_cast<const Sint32 *>(values)); break;
    }
}

// sums[x] = (or +=) source[x] for x < count, in blocks of fixed length that the compiler turns into vector code.
template <bool Add, typename Sum, typename T>
void SumInto(Sum *sums, const T *source, int count)
{
    constexpr int kBlock = 16;
    int x = 0;
    for (; x + kBlock <= count; x += kBlock) {
        for (int k = 0; k < kBlock; ++k) {
            if constexpr (Add)
                sums[x + k] += static_cast<Sum>(source[x + k]);
            else
                sums[x + k] = static_cast<Sum>(source[x + k]);
        }
    }
    for (; x < count; ++x) {
        if constexpr (Add)
            sums[x] += static_cast<Sum>(source[x]);
        else
            sums[x] = static_cast<Sum>(source[x]);
    }
}

// Mean of the source pixels under each display pixel: the rows of a display row are summed into a line first
// (a plain pass the compiler vectorises), then each display pixel sums its columns of that line.
template <typename T, typename Out>
void ResampleValues(const T *data, int stride, const SampleAxis &columns, const SampleAxis &rows, Out *out)
{
    // At the smallest zoom a display pixel covers at most 100 x 100 source pixels: 16-bit values fit 32-bit sums.
    using Sum = std::conditional_t<(sizeof(T) <= 2), int32_t, int64_t>;
    const int width = columns.Size();
    if (width == 0)
        return;
    const int first = columns.Begin.front();
    const int span = columns.End.back() - first;
    int widest = 1;
    std::vector<int> begins(static_cast<size_t>(width)), counts(static_cast<size_t>(width));
    std::vector<double> columnScale(static_cast<size_t>(width));
    for (int i = 0; i < width; ++i) {
        const size_t n = static_cast<size_t>(i);
        begins[n] = columns.Begin[i] - first;
        counts[n] = columns.End[i] - columns.Begin[i];
        widest = std::max(widest, counts[n]);
        columnScale[n] = 1.0 / counts[n];
    }
    // Each display pixel from the summed line of its rows (rowCount of them), halves away from zero.
    auto reduceLine = [&](const auto *values, int rowCount, Out *target) {
        const double rowScale = 1.0 / rowCount;
        for (int i = 0; i < width; ++i) {
            const size_t n = static_cast<size_t>(i);
            const int begin = begins[n], count = counts[n];
            int64_t sum;
            if (widest <= 2) { // one or two columns, without a branch: the last column counts when there are two
                sum = static_cast<int64_t>(values[begin]) + static_cast<int64_t>(values[begin + count - 1]) * (count - 1);
            } else {
                sum = 0;
                for (int x = begin; x < begin + count; ++x)
                    sum += values[x];
            }
            const double mean = static_cast<double>(sum) * columnScale[n] * rowScale;
            target[i] = static_cast<Out>(mean + (mean >= 0 ? 0.5 : -0.5));
        }
    };
    std::vector<Sum> line(static_cast<size_t>(span));
    for (int r = 0; r < rows.Size(); ++r) {
        Out *target = out + static_cast<ptrdiff_t>(r) * width;
        const int top = rows.Begin[r], bottom = rows.End[r];
        if (r > 0 && top == rows.Begin[r - 1] && bottom == rows.End[r - 1]) { // enlarged: the same source row again
            std::memcpy(target, target - width, sizeof(Out) * static_cast<size_t>(width));
            continue;
        }
        const T *source = data + static_cast<ptrdiff_t>(top) * stride + first;
        if (bottom - top == 1) {
            if (widest == 1) {
                for (int i = 0; i < width; ++i)
                    target[i] = static_cast<Out>(source[begins[static_cast<size_t>(i)]]);
            } else {
                reduceLine(source, 1, target);
            }
            continue;
        }
        Sum *sums = line.data();
        SumInto<false>(sums, source, span);
        for (int y = top + 1; y < bottom; ++y) {
            source += stride;
            SumInto<true>(sums, source, span);
        }
        reduceLine(static_cast<const Sum *>(sums), bottom - top, target);
    }
}

// Text of a DICOM dump: UTF-8 when it is valid UTF-8, else Latin-1 (the server stores names as sent).
QString DecodeDump(const std::string &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Pixel Spacing, else Imager Pixel Spacing: (row spacing, column spacing) in mm, or false when neither is usable.
bool ReadSpacing(DcmItem *dataset, const DcmTagKey &tag, double *row, double *column)
{
    Float64 first = 0, second = 0;
    if (dataset->findAndGetFloat64(tag, first, 0).bad() || !(first > 0))
        return false;
    if (dataset->findAndGetFloat64(tag, second, 1).bad() || !(second > 0))
        second = first; // one value only: square pixels
    *row = first;
    *column = second;
    return true;
}

// A value of the decoder's 32-bit range (its limits when out of them, 0 when not a number).
int64_t WithinValueRange(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double kLeast = std::numeric_limits<int32_t>::min();
    constexpr double kMost = std::numeric_limits<uint32_t>::max();
    return static_cast<int64_t>(std::clamp(value, kLeast, kMost));
}

} // namespace

DicomFrame::~DicomFrame() = default;

int DicomFrame::DecodeCount()
{
    return g_decodeCount.load();
}

std::unique_ptr<DicomFrame> DicomFrame::Load(const QString &path, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return std::unique_ptr<DicomFrame>();
    };
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return fail(QStringLiteral("fichier introuvable : %1").arg(path));
    if (!info.isFile() || !info.isReadable())
        return fail(QStringLiteral("fichier inaccessible : %1").arg(path));
    if (info.size() == 0)
        return fail(QStringLiteral("fichier vide"));
    DicomCodecs::RegisterDecoders();

    std::unique_ptr<DicomFrame> frame(new DicomFrame);
    frame->m_file = std::make_unique<DcmFileFormat>();
    const QByteArray nativePath = QFile::encodeName(path);
    const std::string declared = DicomLimits::CheckDeclaredLengths(nativePath.constData());
    if (!declared.empty())
        return fail(QString::fromStdString(declared));
    const OFCondition status =
        frame->m_file->loadFile(nativePath.constData(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_autoDetect);
    if (status.bad())
        return fail(QStringLiteral("fichier DICOM illisible, tronqué ou corrompu (%1)").arg(QString::fromStdString(DicomLimits::ReasonInFrench(status))));
    DcmDataset *dataset = frame->m_file->getDataset();
    if (!dataset->tagExists(DCM_PixelData))
        return fail(QStringLiteral("pas d'image dans ce fichier (ce n'est pas une image DICOM)"));
    const E_TransferSyntax xfer = dataset->getOriginalXfer();
    if (DcmXfer(xfer).isEncapsulated() && !DcmCodecList::canChangeCoding(xfer, EXS_LittleEndianExplicit))
        return fail(QStringLiteral("compression non prise en charge (%1)").arg(QString::fromLatin1(DcmXfer(xfer).getXferName())));
    const std::string refused = DicomLimits::CheckBeforeDecoding(dataset, xfer);
    if (!refused.empty())
        return fail(QString::fromStdString(refused));

    // Only the first frame is decoded; the pixel data stays on disk until then.
    ++g_decodeCount;
    auto image = std::make_unique<DicomImage>(frame->m_file.get(), xfer, CIF_UsePartialAccessToPixelData, 0, 1);
    if (image->getStatus() != EIS_Normal)
        return fail(QStringLiteral("image non décodable (%1)").arg(QString::fromStdString(DicomLimits::ImageStatusInFrench(image->getStatus()))));
    frame->m_width = static_cast<int>(image->getWidth());
    frame->m_height = static_cast<int>(image->getHeight());
    if (frame->m_width <= 0 || frame->m_height <= 0)
        return fail(QStringLiteral("image vide"));

    if (image->isMonochrome()) {
        const DiPixel *pixels = image->getInterData();
        if (!pixels || !pixels->getData()
            || pixels->getCount() < static_cast<unsigned long>(frame->m_width) * static_cast<unsigned long>(frame->m_height))
            return fail(QStringLiteral("image non décodable (données de pixels incomplètes)"));
        frame->m_values = pixels->getData();
        frame->m_representation = pixels->getRepresentation();
        frame->m_monochrome1 = image->getPhotometricInterpretation() == EPI_Monochrome1;
        double low = 0, high = 0;
        if (!image->getMinMaxValues(low, high)) {
            const size_t count = static_cast<size_t>(frame->m_width) * static_cast<size_t>(frame->m_height);
            WithValues(frame->m_values, frame->m_representation, [&](const auto *data) {
                const auto [least, most] = std::minmax_element(data, data + count);
                low = static_cast<double>(*least);
                high = static_cast<double>(*most);
            });
        }
        frame->m_minValue = WithinValueRange(std::floor(low));
        frame->m_maxValue = std::max(frame->m_minValue, WithinValueRange(std::ceil(high)));
        low = static_cast<double>(frame->m_minValue);
        high = static_cast<double>(frame->m_maxValue);
        double centre = 0, width = 0;
        if (!(image->getWindowCount() > 0 && image->setWindow(0) && image->getWindow(centre, width) && width >= 1
              && std::isfinite(centre) && std::isfinite(width))) { // as DCMTK's min-max window
            centre = (low + high + 1) / 2;
            width = high - low + 1;
        }
        frame->m_windowCentre = centre;
        frame->m_windowWidth = width;
        frame->m_image = std::move(image);
    } else {
        frame->m_colour = true;
        const size_t plane = static_cast<size_t>(frame->m_width) * static_cast<size_t>(frame->m_height);
        frame->m_rgb.resize(plane * 3);
        if (!image->getOutputData(frame->m_rgb.data(), frame->m_rgb.size(), 8, 0, 1 /* planar */))
            return fail(QStringLiteral("image non décodable (rendu couleur impossible)"));
        frame->m_minValue = 0;
        frame->m_maxValue = 255;
        frame->m_windowCentre = 128;
        frame->m_windowWidth = 256;
    }

    if (!ReadSpacing(dataset, DCM_PixelSpacing, &frame->m_spacingRow, &frame->m_spacingColumn))
        ReadSpacing(dataset, DCM_ImagerPixelSpacing, &frame->m_spacingRow, &frame->m_spacingColumn);
    return frame;
}

int64_t DicomFrame::Value(int x, int y) const
{
    if (!Contains(x, y))
        return 0;
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
    if (m_colour) {
        const size_t plane = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
        return qGray(m_rgb[index], m_rgb[plane + index], m_rgb[2 * plane + index]);
    }
    int64_t value = 0;
    WithValues(m_values, m_representation, [&](const auto *data) { value = static_cast<int64_t>(data[index]); });
    return value;
}

RegionStatistics DicomFrame::Statistics(const QRect &area) const
{
    RegionStatistics result;
    result.Area = area.normalized().intersected(QRect(0, 0, m_width, m_height));
    if (result.Area.isEmpty())
        return result;
    const QRect &r = result.Area;
    result.Count = static_cast<qint64>(r.width()) * r.height();
    // Two passes over the pixels, without a copy of the values: a region may cover a very large image.
    result.Min = std::numeric_limits<double>::max();
    result.Max = std::numeric_limits<double>::lowest();
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const double v = static_cast<double>(Value(x, y));
            result.Min = std::min(result.Min, v);
            result.Max = std::max(result.Max, v);
            sum += v;
        }
    }
    result.Mean = sum / static_cast<double>(result.Count);
    double squares = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const double d = static_cast<double>(Value(x, y)) - result.Mean;
            squares += d * d;
        }
    }
    result.StdDev = std::sqrt(squares / static_cast<double>(result.Count));
    return result;
}

bool DicomFrame::FitsInt32() const
{
    return m_minValue >= std::numeric_limits<int32_t>::min() && m_maxValue <= std::numeric_limits<int32_t>::max();
}

void DicomFrame::Resample(int plane, const SampleAxis &columns, const SampleAxis &rows, int32_t *out) const
{
    ResampleInto(plane, columns, rows, out);
}

void DicomFrame::Resample(int plane, const SampleAxis &columns, const SampleAxis &rows, int64_t *out) const
{
    ResampleInto(plane, columns, rows, out);
}

template <typename Out>
void DicomFrame::ResampleInto(int plane, const SampleAxis &columns, const SampleAxis &rows, Out *out) const
{
    if (m_colour) {
        const size_t size = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
        ResampleValues(m_rgb.data() + size * static_cast<size_t>(std::clamp(plane, 0, 2)), m_width, columns, rows, out);
        return;
    }
    WithValues(m_values, m_representation,
               [&](const auto *data) { ResampleValues(data, m_width, columns, rows, out); });
}

QString DicomFrame::DumpText() const
{
    std::ostringstream text;
    m_file->print(text, DCMTypes::PF_shortenLongTagValues);
    return DecodeDump(text.str());
}
