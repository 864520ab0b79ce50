// Outside JPEG converter of the console: renders the first frame of a DICOM image to its JPEG companion.
//
// Usage: dcm2jpeg.sys -s y <image> (the thumbnail, "<image>.jpeg") or dcm2jpg.sys -s y <image> (full size,
// "<image>.jpg"); in both names every ".v2" is removed. The arguments may come in any order. Reads Part 10
// files and the server's dataset-only ".v2" files, uncompressed or compressed with JPEG, JPEG-LS or RLE.
// An image that cannot be read or rendered leaves no companion and ends with a non-zero exit code.
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QSize>
#include <QString>

#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmimage/diregist.h> // colour images
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>
#include <dcmtk/oflog/oflog.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr bool kThumbnail = VELT_DCM2JPEG_THUMBNAIL != 0;
constexpr const char *kProgramName = kThumbnail ? "dcm2jpeg.sys" : "dcm2jpg.sys";
constexpr int kThumbnailBound = 256; // the thumbnail fits within this square, aspect ratio kept
constexpr int kJpegQuality = 90;

int Fail(const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", kProgramName, message.toLocal8Bit().constData());
    return 1;
}

// Registers DCMTK's decoders for the compressed transfer syntaxes it can read, for the life of the program.
class DecoderRegistration
{
public:
    DecoderRegistration()
    {
        DJDecoderRegistration::registerCodecs();
        DJLSDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
    }
    ~DecoderRegistration()
    {
        DcmRLEDecoderRegistration::cleanup();
        DJLSDecoderRegistration::cleanup();
        DJDecoderRegistration::cleanup();
    }
    DecoderRegistration(const DecoderRegistration &) = delete;
    DecoderRegistration &operator=(const DecoderRegistration &) = delete;
};

// The companion's name: the image's name followed by the suffix, with every ".v2" removed.
QString CompanionPath(const QString &imagePath)
{
    QString path = imagePath + (kThumbnail ? QStringLiteral(".jpeg") : QStringLiteral(".jpg"));
    path.remove(QStringLiteral(".v2"), Qt::CaseSensitive);
    return path;
}

// Renders the first frame to 8 bits: the file's first window, else its first VOI LUT, else the pixel
// range; the modality rescale and MONOCHROME1 inversion come from DicomImage.
// The returned picture is a copy and outlives the DICOM objects.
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
    const int width = static_cast<int>(image.getWidth());
    const int height = static_cast<int>(image.getHeight());
    const bool mono = image.isMonochrome();
    const void *pixels = image.getOutputData(8, 0, 0);
    if (!pixels || width <= 0 || height <= 0) {
        *error = QStringLiteral("cannot render %1: no pixel data").arg(QFile::decodeName(path));
        return {};
    }
    const QImage view(static_cast<const uchar *>(pixels), width, height, mono ? width : width * 3,
                      mono ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (!kThumbnail || (width <= kThumbnailBound && height <= kThumbnailBound))
        return view.copy();
    const QSize size = QSize(width, height)
                           .scaled(kThumbnailBound, kThumbnailBound, Qt::KeepAspectRatio)
                           .expandedTo(QSize(1, 1));
    QImage thumbnail = view.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (mono && thumbnail.format() != QImage::Format_Grayscale8)
        thumbnail.convertTo(QImage::Format_Grayscale8);
    return thumbnail;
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
    const DecoderRegistration decoders;

    QString error;
    const QImage picture = Render(input, &error);
    if (picture.isNull())
        return Fail(error);

    // QSaveFile writes beside the target and renames on commit: no half-written companion is ever seen.
    const QString target = CompanionPath(QFile::decodeName(input));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    QImageWriter writer(&out, QByteArrayLiteral("jpeg"));
    writer.setQuality(kJpegQuality);
    if (!writer.write(picture)) {
        out.cancelWriting();
        return Fail(QStringLiteral("cannot write %1: %2").arg(target, writer.errorString()));
    }
    if (!out.commit())
        return Fail(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    return 0;
}
