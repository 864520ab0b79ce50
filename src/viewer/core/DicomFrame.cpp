#include "viewer/core/DicomFrame.h"
#include "viewer/frame/FirstFrame.h"

#include <QColor>
#include <QFile>
#include <QStringDecoder>

#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <type_traits>

namespace {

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

} // namespace

DicomFrame::~DicomFrame() = default;

int DicomFrame::DecodeCount()
{
    return FirstFrameDecodeCount();
}

std::unique_ptr<DicomFrame> DicomFrame::Load(const QString &path, QString *error)
{
    std::unique_ptr<DicomFrame> frame(new DicomFrame);
    const std::string reason = LoadFirstFrame(QFile::encodeName(path).constData(), &frame->m_frame);
    if (!reason.empty()) {
        if (error)
            *error = QString::fromStdString(reason);
        return {};
    }
    return frame;
}

int64_t DicomFrame::Value(int x, int y) const
{
    if (!Contains(x, y))
        return 0;
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(m_frame.Width) + static_cast<size_t>(x);
    if (m_frame.Colour) {
        const size_t plane = static_cast<size_t>(m_frame.Width) * static_cast<size_t>(m_frame.Height);
        return qGray(m_frame.Rgb[index], m_frame.Rgb[plane + index], m_frame.Rgb[2 * plane + index]);
    }
    int64_t value = 0;
    WithGreyValues(m_frame.Values, m_frame.Representation, [&](const auto *data) { value = static_cast<int64_t>(data[index]); });
    return value;
}

RegionStatistics DicomFrame::Statistics(const QRect &area) const
{
    RegionStatistics result;
    result.Area = area.normalized().intersected(QRect(0, 0, m_frame.Width, m_frame.Height));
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
    return m_frame.MinValue >= std::numeric_limits<int32_t>::min() && m_frame.MaxValue <= std::numeric_limits<int32_t>::max();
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
    if (m_frame.Colour) {
        const size_t size = static_cast<size_t>(m_frame.Width) * static_cast<size_t>(m_frame.Height);
        ResampleValues(m_frame.Rgb.data() + size * static_cast<size_t>(std::clamp(plane, 0, 2)), m_frame.Width, columns, rows, out);
        return;
    }
    WithGreyValues(m_frame.Values, m_frame.Representation,
               [&](const auto *data) { ResampleValues(data, m_frame.Width, columns, rows, out); });
}

QString DicomFrame::DumpText() const
{
    std::ostringstream text;
    m_frame.File->print(text, DCMTypes::PF_shortenLongTagValues);
    return DecodeDump(text.str());
}
