/*
 * Loads a DICOM file and decodes only its first frame into a FirstFrame, or returns a French
 * reason why it cannot. The checks run from cheapest to costliest: the file system, then the
 * declared element lengths before DCMTK reads anything, then the loaded dataset's pixel attributes
 * and frame bytes through ImageIntegrity, and only then the decoder. A grey image keeps its
 * DicomImage, whose buffer Values points into, with a value range and first window. A colour image
 * is copied out as RGB planes. g_decodeCount counts decode attempts for FirstFrameDecodeCount.
 */
#include "viewer/frame/FirstFrame.h"
#include "viewer/codecs/DicomCodecs.h"
#include "viewer/frame/DicomLimits.h"
#include "viewer/frame/ImageIntegrity.h"

#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmimage/diregist.h> // colour images
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmimgle/dipixel.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

// Atomic so that loads on several threads count correctly; it also counts decodes that then fail.
std::atomic<int> g_decodeCount{0};

// Pixel Spacing, else Imager Pixel Spacing: (row spacing, column spacing) in mm, or false when neither is usable.
bool ReadSpacing(DcmItem *dataset, const DcmTagKey &tag, double *row, double *column)
{
    Float64 first = 0, second = 0;
    // The negated test also refuses NaN, zero and negative spacings.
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
    // The upper limit is the unsigned 32-bit maximum because the decoder may hold unsigned values;
    // for example, 5e9 becomes 4294967295.
    constexpr double kLeast = std::numeric_limits<int32_t>::min();
    constexpr double kMost = std::numeric_limits<uint32_t>::max();
    return static_cast<int64_t>(std::clamp(value, kLeast, kMost));
}

} // namespace

FirstFrame::FirstFrame() = default;
FirstFrame::~FirstFrame() = default;

int FirstFrameDecodeCount()
{
    return g_decodeCount.load();
}

std::string LoadFirstFrame(const char *path, FirstFrame *frame)
{
    struct stat info {};
    // A null or empty path gets the same reason, with an empty name.
    if (!path || !*path || stat(path, &info) != 0)
        return std::string("fichier introuvable : ") + (path ? path : "");
    if (!S_ISREG(info.st_mode) || access(path, R_OK) != 0)
        return std::string("fichier inaccessible : ") + path;
    if (info.st_size == 0)
        return "fichier vide";
    DicomCodecs::RegisterDecoders();

    frame->File = std::make_unique<DcmFileFormat>();
    // Runs before loadFile so that a length larger than the file is refused before DCMTK reserves
    // memory for it; File is already set, so on every early return the frame keeps an unloaded
    // file.
    const std::string declared = DicomLimits::CheckDeclaredLengths(path);
    if (!declared.empty())
        return declared;
    const OFCondition status = frame->File->loadFile(path, EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_autoDetect);
    if (status.bad())
        return "fichier DICOM illisible, tronqué ou corrompu (" + DicomLimits::ReasonInFrench(status) + ")";
    DcmDataset *dataset = frame->File->getDataset();
    const E_TransferSyntax xfer = dataset->getOriginalXfer();
    // ImageIntegrity::Check still runs here, so a file of an image class or with Rows or Columns
    // gets its own reason rather than the generic one.
    if (!dataset->tagExists(DCM_PixelData)) {
        const std::string damage = ImageIntegrity::Check(dataset, xfer, ImageIntegrity::Frames::First);
        return damage.empty() ? "pas d'image dans ce fichier (ce n'est pas une image DICOM)" : damage;
    }
    // Compressed data is refused when no registered codec can turn it into uncompressed explicit
    // little endian.
    if (DcmXfer(xfer).isEncapsulated() && !DcmCodecList::canChangeCoding(xfer, EXS_LittleEndianExplicit))
        return std::string("compression non prise en charge (") + DcmXfer(xfer).getXferName() + ")";
    const std::string refused = ImageIntegrity::Check(dataset, xfer, ImageIntegrity::Frames::First);
    if (!refused.empty())
        return refused;

    // Only the first frame is decoded; the pixel data stays on disk until then.
    ++g_decodeCount;
    ImageIntegrity::DecodeWatch watch;
    // Starts at frame 0 with a count of 1, with partial access, so the other frames' pixel data is
    // never decoded.
    auto image = std::make_unique<DicomImage>(frame->File.get(), xfer, CIF_UsePartialAccessToPixelData, 0, 1);
    // Checked before the status, because a JPEG decoder can fill in lost data and still report a
    // normal image.
    if (!watch.Damage().empty())
        return watch.Damage();
    if (image->getStatus() != EIS_Normal)
        return "image non décodable (" + DicomLimits::ImageStatusInFrench(image->getStatus()) + ")";
    frame->Width = static_cast<int>(image->getWidth());
    frame->Height = static_cast<int>(image->getHeight());
    if (frame->Width <= 0 || frame->Height <= 0)
        return "image vide";

    if (image->isMonochrome()) {
        const DiPixel *pixels = image->getInterData();
        // Guarantees Width x Height values, which WithGreyValues and the window scan below read
        // without bounds checks.
        if (!pixels || !pixels->getData()
            || pixels->getCount() < static_cast<unsigned long>(frame->Width) * static_cast<unsigned long>(frame->Height))
            return "image non décodable (données de pixels incomplètes)";
        frame->Values = pixels->getData();
        frame->Representation = pixels->getRepresentation();
        frame->Monochrome1 = image->getPhotometricInterpretation() == EPI_Monochrome1;
        double low = 0, high = 0;
        if (!image->getMinMaxValues(low, high)) {
            const size_t count = static_cast<size_t>(frame->Width) * static_cast<size_t>(frame->Height);
            WithGreyValues(frame->Values, frame->Representation, [&](const auto *data) {
                const auto [least, most] = std::minmax_element(data, data + count);
                low = static_cast<double>(*least);
                high = static_cast<double>(*most);
            });
        }
        // The values are floored and ceiled, then clamped; the max keeps MinValue <= MaxValue even
        // when clamping crosses them.
        frame->MinValue = WithinValueRange(std::floor(low));
        frame->MaxValue = std::max(frame->MinValue, WithinValueRange(std::ceil(high)));
        low = static_cast<double>(frame->MinValue);
        high = static_cast<double>(frame->MaxValue);
        double centre = 0, width = 0;
        if (!(image->getWindowCount() > 0 && image->setWindow(0) && image->getWindow(centre, width) && width >= 1
              && std::isfinite(centre) && std::isfinite(width))) { // as DCMTK's min-max window
            // DCMTK's min-max window, for example low 0 and high 4095 give centre 2048 and width
            // 4096.
            centre = (low + high + 1) / 2;
            width = high - low + 1;
        }
        frame->WindowCentre = centre;
        frame->WindowWidth = width;
        // Moved last, since Values points into this image's data and must live as long as it does.
        frame->Image = std::move(image);
    } else {
        frame->Colour = true;
        const size_t plane = static_cast<size_t>(frame->Width) * static_cast<size_t>(frame->Height);
        frame->Rgb.resize(plane * 3);
        // Eight bits per sample, frame 0, planar: plane R, then G, then B, each of Width x Height
        // bytes.
        if (!image->getOutputData(frame->Rgb.data(), frame->Rgb.size(), 8, 0, 1 /* planar */))
            return "image non décodable (rendu couleur impossible)";
        frame->MinValue = 0;
        frame->MaxValue = 255;
        frame->WindowCentre = 128;
        frame->WindowWidth = 256;
    }

    // ReadSpacing writes nothing when it fails, so the spacing stays 0 when neither attribute is
    // usable.
    if (!ReadSpacing(dataset, DCM_PixelSpacing, &frame->SpacingRow, &frame->SpacingColumn))
        ReadSpacing(dataset, DCM_ImagerPixelSpacing, &frame->SpacingRow, &frame->SpacingColumn);
    return {};
}
