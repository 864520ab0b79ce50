// Outside DICOM converter of the CD preparation: one server image to a DICOM file for the archive CD.
//
// Usage: fuji2dcm.sys -s y -I <server file> -D <target file>
// Several images may be converted by one run, each "-I <server file> -D <target file>" pair in turn
// (the CD preparation does so to share the start-up cost of the program among images).
// Reads a Part 10 file or the server's dataset-only ".v2" file in any transfer syntax that the
// decoders registered in viewer/codecs/DicomCodecs.h read, and writes a Part 10 file in Explicit VR Little
// Endian, uncompressed, with a complete meta header: what the general-purpose CD-R profile of a
// DICOMDIR accepts. The attributes a DICOMDIR record needs and the file lacks get the values a
// DICOMDIR builder would invent, so that no image is left out of the DICOMDIR.
// What old files carry and a DICOM reader rightly refuses is mended on the way: dates and times in
// their pre-1993 forms (1993.04.30, 11:27:24) are written in DICOM form, attributes stored with the
// VR "unknown" take the VR of the dictionary, attributes every image must carry (even empty) are
// added empty, and signed pixel values of fewer than 16 stored bits are sign-extended over the
// whole 16 bits (a reader that does not mask reads -1 as 8191 otherwise).
// An image is copied whole or not at all: an unreadable input, one past the size bounds, or a damaged
// image (every frame passes the integrity check the viewer makes, and the copy holds every frame
// declared) gets a message naming the damage on standard error, "<program>: refusé : <image> :
// <reason>", and no target file; the exit code is not 0 when any image failed.
#include "viewer/codecs/DicomCodecs.h"
#include "viewer/frame/DicomLimits.h"
#include "viewer/frame/ImageIntegrity.h"

#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcstack.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvr.h>
#include <dcmtk/dcmdata/dcvrda.h>
#include <dcmtk/dcmdata/dcvrtm.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/oflog/oflog.h>
#include <dcmtk/ofstd/ofstd.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char *kProgramName = "fuji2dcm.sys";
// Bounds of what one image may take: the file on disk, and its pixels once decompressed.
constexpr unsigned long long kMaxFileBytes = 1ULL << 30;
constexpr unsigned long long kMaxPixelBytes = 1ULL << 30;

int Fail(const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
    return 1;
}

bool HasValue(DcmItem *dataset, const DcmTagKey &key)
{
    OFString value;
    return dataset->findAndGetOFString(key, value).good() && !value.empty();
}

// Puts value under key unless the dataset already holds a value there.
void Complete(DcmItem *dataset, const DcmTagKey &key, const OFString &value)
{
    if (!HasValue(dataset, key))
        dataset->putAndInsertOFStringArray(key, value);
}

// The first of the keys that holds a value, else fallback.
OFString FirstValue(DcmItem *dataset, std::initializer_list<DcmTagKey> keys, const OFString &fallback)
{
    OFString value;
    for (const DcmTagKey &key : keys)
        if (dataset->findAndGetOFString(key, value).good() && !value.empty())
            return value;
    return fallback;
}

OFString NewUid()
{
    char uid[100];
    return dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT);
}

// The instance number invented for an image: the number its target file name carries (the CD numbers
// its images from 1 in order), else 1.
OFString InventedInstanceNumber(const std::string &target)
{
    const size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    unsigned long number = 0;
    bool digits = !name.empty() && name.size() <= 9;
    for (char c : name) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            digits = false;
            break;
        }
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    return digits && number > 0 ? OFString(std::to_string(number).c_str()) : OFString("1");
}

// The attributes a general-purpose DICOMDIR needs in its patient, study, series and image records.
// Missing ones get what DCMTK's DICOMDIR builder invents (patient and study identifiers with its
// prefixes, the study date and time from the series, acquisition or content date and time, else now).
void CompleteForDicomDir(DcmDataset *dataset, const std::string &target)
{
    if (!dataset->tagExists(DCM_PatientName))
        dataset->putAndInsertString(DCM_PatientName, "");
    Complete(dataset, DCM_PatientID, "DCMTKPAT000000");
    OFString today, now;
    DcmDate::getCurrentDate(today);
    DcmTime::getCurrentTime(now);
    Complete(dataset, DCM_StudyDate, FirstValue(dataset, {DCM_SeriesDate, DCM_AcquisitionDate, DCM_ContentDate}, today));
    Complete(dataset, DCM_StudyTime, FirstValue(dataset, {DCM_SeriesTime, DCM_AcquisitionTime, DCM_ContentTime}, now));
    Complete(dataset, DCM_StudyID, "DCMTKSTUDY000000");
    Complete(dataset, DCM_SeriesNumber, "0");
    Complete(dataset, DCM_InstanceNumber, InventedInstanceNumber(target));
    // Type 1 in the images too, so a builder never invents them; a file without them would be refused.
    Complete(dataset, DCM_Modality, "OT");
    Complete(dataset, DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    Complete(dataset, DCM_StudyInstanceUID, NewUid());
    Complete(dataset, DCM_SeriesInstanceUID, NewUid());
    Complete(dataset, DCM_SOPInstanceUID, NewUid());
    // Attributes every image carries, empty when unknown (type 2 of the patient, study and equipment
    // modules): present, so that a checker of the disc finds none missing.
    for (const DcmTagKey &key : {DCM_PatientBirthDate, DCM_PatientSex, DCM_ReferringPhysicianName, DCM_AccessionNumber,
                                 DCM_Manufacturer})
        if (!dataset->tagExists(key))
            dataset->insertEmptyElement(key);
}

// Bytes the uncompressed pixels take, from the image attributes (0 when there is no image).
unsigned long long PixelBytes(DcmDataset *dataset)
{
    Uint16 rows = 0, columns = 0, samples = 1, bitsAllocated = 0;
    Sint32 frames = 1;
    dataset->findAndGetUint16(DCM_Rows, rows);
    dataset->findAndGetUint16(DCM_Columns, columns);
    dataset->findAndGetUint16(DCM_SamplesPerPixel, samples);
    dataset->findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
    if (dataset->findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        frames = 1;
    return static_cast<unsigned long long>(rows) * columns * (samples ? samples : 1) * ((bitsAllocated + 7) / 8)
           * static_cast<unsigned long long>(frames);
}

// The frames an image declares, as the decoders take them (1 when absent or not a whole number above 0).
Sint32 FrameCount(DcmDataset *dataset)
{
    Sint32 frames = 1;
    dataset->findAndGetSint32(DCM_NumberOfFrames, frames);
    return std::max<Sint32>(frames, 1);
}

bool IsDigits(const std::string &text, size_t from, size_t count)
{
    if (from + count > text.size())
        return false;
    for (size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// A date in the pre-1993 form "yyyy.mm.dd" in DICOM form "yyyymmdd"; any other text unchanged.
std::string DicomDate(const std::string &value)
{
    if (value.size() == 10 && IsDigits(value, 0, 4) && value[4] == '.' && IsDigits(value, 5, 2) && value[7] == '.'
        && IsDigits(value, 8, 2))
        return value.substr(0, 4) + value.substr(5, 2) + value.substr(8, 2);
    return value;
}

// A time in the pre-1993 form "hh:mm[:ss[.ffffff]]" in DICOM form "hhmm[ss[.ffffff]]"; any other text
// unchanged.
std::string DicomTime(const std::string &value)
{
    if (value.size() < 5 || !IsDigits(value, 0, 2) || value[2] != ':' || !IsDigits(value, 3, 2))
        return value;
    std::string time = value.substr(0, 2) + value.substr(3, 2);
    if (value.size() == 5)
        return time;
    if (value[5] != ':' || !IsDigits(value, 6, 2))
        return value;
    time += value.substr(6, 2);
    if (value.size() == 8)
        return time;
    const size_t fraction = value.size() - 9;
    if (value[8] != '.' || fraction < 1 || fraction > 6 || !IsDigits(value, 9, fraction))
        return value;
    return time + value.substr(8);
}

// Every date and time of the dataset, sequences included, in DICOM form.
void MendLegacyDatesAndTimes(DcmDataset *dataset)
{
    DcmStack stack;
    while (dataset->nextObject(stack, OFTrue).good()) {
        DcmObject *object = stack.top();
        const DcmEVR vr = object->ident();
        if (vr != EVR_DA && vr != EVR_TM)
            continue;
        auto *element = static_cast<DcmElement *>(object);
        OFString text;
        if (element->getOFStringArray(text).bad() || text.empty())
            continue;
        std::string mended, value;
        const std::string all(text.c_str());
        size_t start = 0;
        while (true) {
            const size_t end = all.find('\\', start);
            value = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
            mended += vr == EVR_DA ? DicomDate(value) : DicomTime(value);
            if (end == std::string::npos)
                break;
            mended += '\\';
            start = end + 1;
        }
        if (mended != all)
            element->putOFStringArray(OFString(mended.c_str()));
    }
}

// True when an overlay keeps its bits in the unused high bits of the pixel data (the retired form,
// without Overlay Data of its own): those bits are not the sign's to take.
bool HasOverlayInPixelData(DcmDataset *dataset)
{
    for (Uint16 group = 0x6000; group <= 0x601E; group += 2) {
        const bool overlay = dataset->tagExists(DcmTagKey(group, 0x0010)) || dataset->tagExists(DcmTagKey(group, 0x0102));
        if (overlay && !dataset->tagExists(DcmTagKey(group, 0x3000)))
            return true;
    }
    return false;
}

// Signed pixel values of fewer than 16 stored bits (high bit at the top of them) extended over the
// 16 bits allocated, as readers that take the word as a signed integer expect.
void SignExtendPixels(DcmDataset *dataset)
{
    Uint16 representation = 0, allocated = 0, stored = 0, highBit = 0;
    if (dataset->findAndGetUint16(DCM_PixelRepresentation, representation).bad() || representation != 1
        || dataset->findAndGetUint16(DCM_BitsAllocated, allocated).bad() || allocated != 16
        || dataset->findAndGetUint16(DCM_BitsStored, stored).bad() || stored == 0 || stored >= 16
        || dataset->findAndGetUint16(DCM_HighBit, highBit).bad() || highBit != stored - 1 || HasOverlayInPixelData(dataset))
        return;
    DcmElement *pixels = nullptr;
    Uint16 *words = nullptr;
    if (dataset->findAndGetElement(DCM_PixelData, pixels).bad() || pixels->getUint16Array(words).bad() || !words)
        return;
    const Uint16 mask = static_cast<Uint16>((1u << stored) - 1);
    const Uint16 sign = static_cast<Uint16>(1u << (stored - 1));
    const unsigned long count = pixels->getLength() / 2;
    for (unsigned long i = 0; i < count; ++i) {
        Uint16 value = words[i] & mask;
        if (value & sign)
            value = static_cast<Uint16>(value | ~mask);
        words[i] = value;
    }
}

} // namespace

namespace {

// Converts one image; 0 when the target was written, else 1 after a message.
int Convert(const char *input, const char *target)
{
    struct stat info {};
    if (::stat(input, &info) != 0 || !S_ISREG(info.st_mode))
        return Fail(std::string("lecture impossible de ") + input + " : fichier introuvable");
    if (static_cast<unsigned long long>(info.st_size) > kMaxFileBytes)
        return Fail(std::string("refusé : ") + input + " : plus de 1 Gio");

    const std::string declared = DicomLimits::CheckDeclaredLengths(input);
    if (!declared.empty())
        return Fail(std::string("lecture impossible de ") + input + " : " + declared);
    DcmFileFormat file;
    OFCondition status = file.loadFile(input, EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_autoDetect);
    if (status.bad())
        return Fail(std::string("lecture impossible de ") + input + " : " + DicomLimits::ReasonInFrench(status));
    DcmDataset *dataset = file.getDataset();
    const E_TransferSyntax xfer = dataset->getOriginalXfer();
    if (DcmXfer(xfer).isEncapsulated() && !DcmCodecList::canChangeCoding(xfer, EXS_LittleEndianExplicit))
        return Fail(std::string("conversion impossible de ") + input + " : pas de décodeur pour sa compression ("
                    + DcmXfer(xfer).getXferName() + ")");
    // The integrity check the viewer and the JPEG converters make before decoding, on every frame
    // since every frame goes on the CD: an image is copied whole or not at all, never one the viewer
    // would refuse or show wrong.
    const std::string refused = ImageIntegrity::Check(dataset, xfer, ImageIntegrity::Frames::Every);
    if (!refused.empty())
        return Fail(std::string("refusé : ") + input + " : " + refused);
    if (PixelBytes(dataset) > kMaxPixelBytes)
        return Fail(std::string("refusé : ") + input + " : ses pixels occupent plus de 1 Gio");
    const Sint32 frames = FrameCount(dataset);
    ImageIntegrity::DecodeWatch watch;
    status = dataset->chooseRepresentation(EXS_LittleEndianExplicit, nullptr);
    if (!watch.Damage().empty())
        return Fail(std::string("refusé : ") + input + " : " + watch.Damage());
    if (status.bad() || !dataset->canWriteXfer(EXS_LittleEndianExplicit))
        return Fail(std::string("décompression impossible de ") + input + (status.bad() ? std::string(" : ") + DicomLimits::ReasonInFrench(status) : ""));
    // The decoders write as many frames as they found: the copy must hold every frame declared, whole.
    const Sint32 decoded = FrameCount(dataset);
    if (decoded != frames)
        return Fail(std::string("refusé : ") + input + " : trames manquantes après décompression (" + std::to_string(decoded)
                    + " sur les " + std::to_string(frames) + " annoncées)");
    const std::string copied = ImageIntegrity::Check(dataset, EXS_LittleEndianExplicit, ImageIntegrity::Frames::Every);
    if (!copied.empty())
        return Fail(std::string("refusé : ") + input + " : après décompression, " + copied);

    MendLegacyDatesAndTimes(dataset);
    SignExtendPixels(dataset);
    CompleteForDicomDir(dataset, target);

    // Written under a temporary name and renamed: a target that exists is always whole.
    const std::string part = std::string(target) + ".part" + std::to_string(::getpid());
    status = file.saveFile(part.c_str(), EXS_LittleEndianExplicit, EET_ExplicitLength, EGL_recalcGL, EPD_noChange, 0, 0,
                           EWM_updateMeta);
    if (status.bad()) {
        std::remove(part.c_str());
        return Fail(std::string("écriture impossible de ") + target + " : " + DicomLimits::ReasonInFrench(status));
    }
    if (std::rename(part.c_str(), target) != 0) {
        const std::string reason = DicomLimits::SystemReasonInFrench(errno);
        std::remove(part.c_str());
        return Fail(std::string("écriture impossible de ") + target + " : " + reason);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    constexpr const char *kUsage = "usage : fuji2dcm.sys -s y -I <image> -D <cible> [-I <image> -D <cible> ...]";
    std::vector<std::pair<const char *, const char *>> images; // (input, target)
    const char *input = nullptr;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc && argv[i + 1][0] != '\0';
        if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
            ++i;
        } else if (std::strcmp(argv[i], "-I") == 0 && hasValue && !input) {
            input = argv[++i];
        } else if (std::strcmp(argv[i], "-D") == 0 && hasValue && input) {
            images.emplace_back(input, argv[++i]);
            input = nullptr;
        } else {
            return Fail(std::string("argument inattendu ") + argv[i] + " ; " + kUsage);
        }
    }
    if (images.empty() || input)
        return Fail(kUsage);

    OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    // An attribute of the dictionary stored with the VR "unknown" is read with its own VR.
    dcmEnableUnknownVRConversion.set(OFTrue);
    DicomCodecs::RegisterDecoders();
    int failed = 0;
    for (const auto &[image, target] : images)
        failed += Convert(image, target);
    return failed == 0 ? 0 : 1;
}
