// Outside JPEG converter of the console: renders the first frame of a DICOM image to its JPEG companion.
//
// Usage: dcm2jpeg.sys -s y <image> (the thumbnail, "<image>.jpeg") or dcm2jpg.sys -s y <image> (full size,
// "<image>.jpg"); in both names every ".v2" is removed. The arguments may come in any order. Reads Part 10
// files and the server's dataset-only ".v2" files, uncompressed or compressed with JPEG, JPEG-LS or RLE.
// An image that cannot be read or rendered leaves no companion and ends with a non-zero exit code.
#include "viewer/DicomCodecs.h"
#include "viewer/DicomLimits.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QString>

#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmimage/diregist.h> // colour images
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>
#include <dcmtk/oflog/oflog.h>

#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// Every block of 2 MiB or more (the pixel buffers DCMTK and this program allocate) is backed by transparent
// huge pages where the system offers them on request: a 2048 x 2048 16-bit image passes through several such
// buffers, and touching them one 4 KiB page at a time costs more than the whole JPEG encoding. Everything
// else comes from malloc unchanged; the array, sized and nothrow forms of the standard library call these.
void *operator new(std::size_t size)
{
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    void *block = nullptr;
    if (size >= kHugePage) {
        if (posix_memalign(&block, kHugePage, size) == 0)
            madvise(block, size & ~(kHugePage - 1), MADV_HUGEPAGE); // a hint: refused where not offered
    } else {
        block = std::malloc(size ? size : 1);
    }
    if (!block)
        throw std::bad_alloc();
    return block;
}

void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

constexpr bool kThumbnail = VELT_DCM2JPEG_THUMBNAIL != 0;
constexpr const char *kProgramName = kThumbnail ? "dcm2jpeg.sys" : "dcm2jpg.sys";
constexpr int kThumbnailBound = 256; // the thumbnail fits within this square, aspect ratio kept
constexpr int kJpegQuality = 90;
constexpr int kJpegMaxSide = 65500; // the largest width or height a JPEG file can hold (libjpeg's bound)

int Fail(const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", kProgramName, message.toLocal8Bit().constData());
    return 1;
}


// The companion's name: the image's name followed by the suffix, with every ".v2" removed.
QString CompanionPath(const QString &imagePath)
{
    QString path = imagePath + (kThumbnail ? QStringLiteral(".jpeg") : QStringLiteral(".jpg"));
    path.remove(QStringLiteral(".v2"), Qt::CaseSensitive);
    return path;
}

// The rendered frame as an 8-bit picture that owns its pixels (grey, or RGB for colour images).
QImage Picture(DicomImage &image, const char *path, QString *error)
{
    const int width = static_cast<int>(image.getWidth());
    const int height = static_cast<int>(image.getHeight());
    const bool mono = image.isMonochrome();
    const qsizetype bytesPerLine = mono ? width : qsizetype(width) * 3;
    const unsigned long size = static_cast<unsigned long>(bytesPerLine) * static_cast<unsigned long>(height);
    std::unique_ptr<uchar[]> pixels(width > 0 && height > 0 ? new uchar[size] : nullptr);
    if (!pixels || !image.getOutputData(pixels.get(), size, 8, 0, 0)) {
        *error = QStringLiteral("cannot render %1: no pixel data").arg(QFile::decodeName(path));
        return {};
    }
    uchar *data = pixels.release();
    return QImage(data, width, height, bytesPerLine, mono ? QImage::Format_Grayscale8 : QImage::Format_RGB888,
                  [](void *p) { delete[] static_cast<uchar *>(p); }, data);
}

// Why the first frame must not be decoded, or empty: the full-size companion needs both sides within the JPEG
// bound; and no frame too large, of a depth that cannot be read or with values out of reach is decoded.
QString RefusedBeforeDecoding(DcmDataset *dataset, const char *path)
{
    QString reason;
    Uint16 rows = 0, columns = 0;
    dataset->findAndGetUint16(DCM_Rows, rows);
    dataset->findAndGetUint16(DCM_Columns, columns);
    if (!kThumbnail && (rows > kJpegMaxSide || columns > kJpegMaxSide))
        reason = QStringLiteral("image too large for JPEG: %1 x %2 pixels, at most %3 on each side")
                     .arg(columns)
                     .arg(rows)
                     .arg(kJpegMaxSide);
    else
        reason = DicomLimits::CheckBeforeDecoding(dataset, dataset->getOriginalXfer());
    return reason.isEmpty() ? reason : QStringLiteral("cannot render %1: %2").arg(QFile::decodeName(path), reason);
}

// Renders the first frame to 8 bits: the file's first window, else its first VOI LUT, else the pixel
// range; the modality rescale and MONOCHROME1 inversion come from DicomImage. The thumbnail is scaled
// down by DicomImage before the output is made, averaging the pixels it merges.
QImage Render(const char *path, QString *error)
{
    DcmFileFormat file;
    const OFCondition status = file.loadFile(path, EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_autoDetect);
    if (status.bad()) {
        *error = QStringLiteral("cannot read %1: %2").arg(QFile::decodeName(path), QString::fromLatin1(status.text()));
        return {};
    }
    const E_TransferSyntax xfer = file.getDataset()->getOriginalXfer();
    if (DcmXfer(xfer).isEncapsulated() && !DcmCodecList::canChangeCoding(xfer, EXS_LittleEndianExplicit)) {
        *error = QStringLiteral("cannot render %1: no decoder for its transfer syntax (%2)")
                     .arg(QFile::decodeName(path), QString::fromLatin1(DcmXfer(xfer).getXferName()));
        return {};
    }
    *error = RefusedBeforeDecoding(file.getDataset(), path);
    if (!error->isEmpty())
        return {};
    // Only the first frame is decoded: the pixel data is still on disk (loaded lazily), so partial access works.
    DicomImage image(&file, xfer, CIF_UsePartialAccessToPixelData, 0, 1);
    if (image.getStatus() != EIS_Normal) {
        *error = QStringLiteral("cannot render %1: %2")
                     .arg(QFile::decodeName(path), QString::fromLatin1(DicomImage::getString(image.getStatus())));
        return {};
    }
    if (image.isMonochrome()) {
        const bool windowed = (image.getWindowCount() > 0 && image.setWindow(0))
                              || (image.getVoiLutCount() > 0 && image.setVoiLut(0));
        if (!windowed)
            image.setMinMaxWindow(0);
    }
    const QSize size(static_cast<int>(image.getWidth()), static_cast<int>(image.getHeight()));
    if (!kThumbnail || (size.width() <= kThumbnailBound && size.height() <= kThumbnailBound))
        return Picture(image, path, error);
    const QSize bounded = size.scaled(kThumbnailBound, kThumbnailBound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const std::unique_ptr<DicomImage> thumbnail(
        image.createScaledImage(static_cast<unsigned long>(bounded.width()),
                                static_cast<unsigned long>(bounded.height()), 1 /* pbmplus: averages */));
    if (!thumbnail || thumbnail->getStatus() != EIS_Normal) {
        *error = QStringLiteral("cannot scale %1").arg(QFile::decodeName(path));
        return {};
    }
    return Picture(*thumbnail, path, error);
}

// Writes the JPEG beside the target under a temporary name, then renames it over the target: no
// half-written companion is ever seen. (QSaveFile does the same but syncs to disk before the rename,
// which takes longer than the whole encoding.)
bool WriteJpeg(const QImage &picture, const QString &target, QString *error)
{
    QFile out(target + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = out.errorString();
        return false;
    }
    QImageWriter writer(&out, QByteArrayLiteral("jpeg"));
    writer.setQuality(kJpegQuality);
    bool written = writer.write(picture);
    if (!written)
        *error = writer.errorString();
    out.close();
    if (written && out.error() != QFileDevice::NoError) {
        *error = out.errorString();
        written = false;
    }
    const QByteArray from = QFile::encodeName(out.fileName()), to = QFile::encodeName(target);
    if (written && std::rename(from.constData(), to.constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        written = false;
    }
    if (!written)
        out.remove();
    return written;
}

} // namespace

int main(int argc, char **argv)
{
    // "-s y" is accepted wherever it stands; the one other argument is the image.
    const char *input = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-s") == 0) {
            ++i;
            continue;
        }
        if (argv[i][0] == '-' && argv[i][1] != '\0')
            continue;
        if (input)
            return Fail(QStringLiteral("more than one image given; usage: %1 -s y <image>").arg(kProgramName));
        input = argv[i];
    }
    if (!input || !*input)
        return Fail(QStringLiteral("no image given; usage: %1 -s y <image>").arg(kProgramName));

    OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    DicomCodecs::RegisterDecoders();

    QString error;
    const QImage picture = Render(input, &error);
    if (picture.isNull())
        return Fail(error);

    const QString target = CompanionPath(QFile::decodeName(input));
    if (!WriteJpeg(picture, target, &error))
        return Fail(QStringLiteral("cannot write %1: %2").arg(target, error));
    return 0;
}
