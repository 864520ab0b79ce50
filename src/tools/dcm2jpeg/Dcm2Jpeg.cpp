// Outside JPEG converter of the console: renders the first frame of a DICOM image to its JPEG companion.
//
// Usage: dcm2jpeg.sys -s y <image> (the thumbnail, "<image>.jpeg") or dcm2jpg.sys -s y <image> (full size,
// "<image>.jpg"); in both names every ".v2" is removed. The arguments may come in any order. Reads Part 10
// files and the server's dataset-only ".v2" files, uncompressed or compressed with JPEG, JPEG-LS, RLE or
// JPEG 2000. Starts in a few milliseconds: DCMTK and libjpeg only, no Qt.
// An image that cannot be read or rendered leaves no companion and ends with a non-zero exit code.
#include "viewer/codecs/DicomCodecs.h"
#include "viewer/frame/DicomLimits.h"
#include "viewer/frame/ImageIntegrity.h"
#include "viewer/frame/SmallDictionary.h"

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

#include <jpeglib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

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
constexpr unsigned long kThumbnailBound = 256; // the thumbnail fits within this square, aspect ratio kept
constexpr int kJpegQuality = 90;
constexpr unsigned long kJpegMaxSide = JPEG_MAX_DIMENSION; // 65,500 pixels

int Fail(const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
    return 1;
}

// The companion's name: the image's name followed by the suffix, with every ".v2" removed.
std::string CompanionPath(const std::string &imagePath)
{
    std::string path = imagePath + (kThumbnail ? ".jpeg" : ".jpg");
    for (size_t at = path.find(".v2"); at != std::string::npos; at = path.find(".v2", at))
        path.erase(at, 3);
    return path;
}

// The rendered frame: 8-bit grey, or 8-bit RGB interleaved for colour images.
struct Picture {
    unsigned long width = 0;
    unsigned long height = 0;
    int components = 1;
    std::vector<unsigned char> pixels;
};

bool Output(DicomImage &image, const char *path, Picture &picture, std::string &error)
{
    picture.width = image.getWidth();
    picture.height = image.getHeight();
    picture.components = image.isMonochrome() ? 1 : 3;
    const unsigned long size = picture.width * picture.height * static_cast<unsigned long>(picture.components);
    if (size == 0) {
        error = std::string("impossible de convertir ") + path + " : image vide";
        return false;
    }
    picture.pixels.resize(size);
    if (!image.getOutputData(picture.pixels.data(), size, 8, 0, 0)) {
        error = std::string("impossible de convertir ") + path + " : pas de pixels";
        return false;
    }
    return true;
}

// Why a picture of this size cannot be written as JPEG.
std::string TooLargeForJpeg(unsigned long width, unsigned long height)
{
    return "l'image fait " + std::to_string(width) + " × " + std::to_string(height)
           + " pixels, plus qu'une image JPEG ne peut en avoir (65500 pixels de côté)";
}

// Why the first frame must not be decoded, or empty: the full-size companion needs both sides within the JPEG
// bound, and no image the image control would refuse or show wrong is converted (the integrity check the control
// makes: a frame too large, damaged or cut short, attributes absent or out of reach).
std::string RefusedBeforeDecoding(DcmDataset *dataset)
{
    Uint16 rows = 0, columns = 0;
    dataset->findAndGetUint16(DCM_Rows, rows);
    dataset->findAndGetUint16(DCM_Columns, columns);
    if (!kThumbnail && (rows > kJpegMaxSide || columns > kJpegMaxSide))
        return TooLargeForJpeg(columns, rows);
    return ImageIntegrity::Check(dataset, dataset->getOriginalXfer(), ImageIntegrity::Frames::First);
}

// Renders the first frame to 8 bits: the file's first window, else its first VOI LUT, else the pixel
// range; the modality rescale and MONOCHROME1 inversion come from DicomImage. The thumbnail is scaled
// down by DicomImage before the output is made, averaging the pixels it merges.
bool Render(const char *path, Picture &picture, std::string &error)
{
    const std::string declared = DicomLimits::CheckDeclaredLengths(path);
    if (!declared.empty()) {
        error = std::string("lecture impossible de ") + path + " : " + declared;
        return false;
    }
    DcmFileFormat file;
    const OFCondition status = file.loadFile(path, EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_autoDetect);
    if (status.bad()) {
        error = std::string("lecture impossible de ") + path + " : " + DicomLimits::ReasonInFrench(status);
        return false;
    }
    const E_TransferSyntax xfer = file.getDataset()->getOriginalXfer();
    if (DcmXfer(xfer).isEncapsulated() && !DcmCodecList::canChangeCoding(xfer, EXS_LittleEndianExplicit)) {
        error = std::string("impossible de convertir ") + path + " : pas de décodeur pour sa compression (" + DcmXfer(xfer).getXferName() + ")";
        return false;
    }
    const std::string refused = RefusedBeforeDecoding(file.getDataset());
    if (!refused.empty()) {
        error = std::string("impossible de convertir ") + path + " : " + refused;
        return false;
    }
    // Only the first frame is decoded: the pixel data is still on disk (loaded lazily), so partial access works.
    ImageIntegrity::DecodeWatch watch;
    DicomImage image(&file, xfer, CIF_UsePartialAccessToPixelData, 0, 1);
    if (!watch.Damage().empty()) {
        error = std::string("impossible de convertir ") + path + " : " + watch.Damage();
        return false;
    }
    if (image.getStatus() != EIS_Normal) {
        error = std::string("impossible de convertir ") + path + " : " + DicomLimits::ImageStatusInFrench(image.getStatus());
        return false;
    }
    if (image.isMonochrome()) {
        const bool windowed = (image.getWindowCount() > 0 && image.setWindow(0))
                              || (image.getVoiLutCount() > 0 && image.setVoiLut(0));
        if (!windowed)
            image.setMinMaxWindow(0);
    }
    const unsigned long width = image.getWidth(), height = image.getHeight();
    if (!kThumbnail || (width <= kThumbnailBound && height <= kThumbnailBound))
        return Output(image, path, picture, error);
    // Scaled to fit the square, the longer side exactly at the bound.
    unsigned long w = kThumbnailBound, h = kThumbnailBound;
    if (width >= height)
        h = std::max(1UL, height * kThumbnailBound / width);
    else
        w = std::max(1UL, width * kThumbnailBound / height);
    const std::unique_ptr<DicomImage> thumbnail(image.createScaledImage(w, h, 1 /* pbmplus: averages */));
    if (!thumbnail || thumbnail->getStatus() != EIS_Normal) {
        error = std::string("réduction impossible de ") + path;
        return false;
    }
    return Output(*thumbnail, path, picture, error);
}

// libjpeg reports its errors through a long jump back to the writer.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info)
{
    auto *error = reinterpret_cast<JpegError *>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->back, 1);
}

// Encodes the picture into an open file; false with libjpeg's message. Holds only plain data, so the
// long jump of an error leaves nothing behind.
bool Encode(const Picture &picture, std::FILE *out, char *message)
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.message[0] = '\0';
    if (setjmp(error.back)) {
        jpeg_destroy_compress(&info);
        std::strcpy(message, error.message);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = picture.components;
    info.in_color_space = picture.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = picture.width * static_cast<size_t>(picture.components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.pixels.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Writes the JPEG beside the target under a temporary name, then renames it over the target: no
// half-written companion is ever seen (no sync to disk: that would take longer than the encoding).
bool WriteJpeg(const Picture &picture, const std::string &target, std::string &error)
{
    if (picture.width > kJpegMaxSide || picture.height > kJpegMaxSide) {
        error = TooLargeForJpeg(picture.width, picture.height);
        return false;
    }
    const std::string temporary = target + "." + std::to_string(getpid()) + ".part";
    std::FILE *out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        error = DicomLimits::SystemReasonInFrench(errno);
        return false;
    }
    char message[JMSG_LENGTH_MAX] = {};
    bool written = Encode(picture, out, message);
    if (!written)
        error = message;
    if (std::fclose(out) != 0 && written) {
        error = DicomLimits::SystemReasonInFrench(errno);
        written = false;
    }
    if (written && std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = DicomLimits::SystemReasonInFrench(errno);
        written = false;
    }
    if (!written)
        std::remove(temporary.c_str());
    return written;
}

} // namespace

int main(int argc, char **argv)
{
    SmallDictionary::Use();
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
            return Fail(std::string("plus d'une image donnée ; usage : ") + kProgramName + " -s y <image>");
        input = argv[i];
    }
    if (!input || !*input)
        return Fail(std::string("aucune image donnée ; usage : ") + kProgramName + " -s y <image>");

    OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    DicomCodecs::RegisterDecoders();

    std::string error;
    Picture picture;
    if (!Render(input, picture, error))
        return Fail(error);

    const std::string target = CompanionPath(input);
    if (!WriteJpeg(picture, target, error))
        return Fail("écriture impossible de " + target + " : " + error);
    return 0;
}
