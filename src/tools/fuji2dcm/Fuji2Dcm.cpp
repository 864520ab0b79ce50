// Outside DICOM converter of the CD preparation: one server image to a DICOM file for the archive CD.
//
// Usage: fuji2dcm.sys -s y -I <server file> -D <target file>
// Several images may be converted by one run, each "-I <server file> -D <target file>" pair in turn
// (the CD preparation does so to share the start-up cost of the program among images).
// Reads a Part 10 file or the server's dataset-only ".v2" file in any transfer syntax that the
// decoders registered in viewer/DicomCodecs.h read, and writes a Part 10 file in Explicit VR Little
// Endian, uncompressed, with a complete meta header: what the general-purpose CD-R profile of a
// DICOMDIR accepts. The attributes a DICOMDIR record needs and the file lacks get the values a
// DICOMDIR builder would invent, so that no image is left out of the DICOMDIR.
// An unreadable input, or one past the size bounds, gets a message on standard error and no target
// file; the exit code is not 0 when any image failed.
#include "viewer/core/DicomCodecs.h"
#include "viewer/core/DicomLimits.h"

#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvrda.h>
#include <dcmtk/dcmdata/dcvrtm.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/oflog/oflog.h>
#include <dcmtk/ofstd/ofstd.h>

#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

namespace {

// Converts one image; 0 when the target was written, else 1 after a message.
int Convert(const char *input, const char *target)
{
    struct stat info {};
    if (::stat(input, &info) != 0 || !S_ISREG(info.st_mode))
        return Fail(std::string("cannot read ") + input + ": no such file");
    if (static_cast<unsigned long long>(info.st_size) > kMaxFileBytes)
        return Fail(std::string("refused ") + input + ": larger than 1 GiB");

    const std::string declared = DicomLimits::CheckDeclaredLengths(input);
    if (!declared.empty())
        return Fail(std::string("cannot read ") + input + ": " + declared);
    DcmFileFormat file;
    OFCondition status = file.loadFile(input, EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_autoDetect);
    if (status.bad())
        return Fail(std::string("cannot read ") + input + ": " + status.text());
    DcmDataset *dataset = file.getDataset();
    const E_TransferSyntax xfer = dataset->getOriginalXfer();
    if (DcmXfer(xfer).isEncapsulated() && !DcmCodecList::canChangeCoding(xfer, EXS_LittleEndianExplicit))
        return Fail(std::string("cannot convert ") + input + ": no decoder for its transfer syntax ("
                    + DcmXfer(xfer).getXferName() + ")");
    if (PixelBytes(dataset) > kMaxPixelBytes)
        return Fail(std::string("refused ") + input + ": its pixels take more than 1 GiB");
    // The checks the viewer and the JPEG converters make before decoding (damaged RLE and JPEG
    // streams that would crash or hang DCMTK's decoders or come out garbled, impossible frame sizes),
    // on every frame since every frame is decoded here.
    const std::string refused = DicomLimits::CheckBeforeDecoding(dataset, xfer, true);
    if (!refused.empty())
        return Fail(std::string("refused ") + input + ": " + refused);
    status = dataset->chooseRepresentation(EXS_LittleEndianExplicit, nullptr);
    if (status.bad() || !dataset->canWriteXfer(EXS_LittleEndianExplicit))
        return Fail(std::string("cannot decompress ") + input + (status.bad() ? std::string(": ") + status.text() : ""));

    CompleteForDicomDir(dataset, target);

    // Written under a temporary name and renamed: a target that exists is always whole.
    const std::string part = std::string(target) + ".part" + std::to_string(::getpid());
    status = file.saveFile(part.c_str(), EXS_LittleEndianExplicit, EET_ExplicitLength, EGL_recalcGL, EPD_noChange, 0, 0,
                           EWM_updateMeta);
    if (status.bad()) {
        std::remove(part.c_str());
        return Fail(std::string("cannot write ") + target + ": " + status.text());
    }
    if (std::rename(part.c_str(), target) != 0) {
        const std::string reason = std::strerror(errno);
        std::remove(part.c_str());
        return Fail(std::string("cannot write ") + target + ": " + reason);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    constexpr const char *kUsage = "usage: fuji2dcm.sys -s y -I <image> -D <target> [-I <image> -D <target> ...]";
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
            return Fail(std::string("unexpected argument ") + argv[i] + "; " + kUsage);
        }
    }
    if (images.empty() || input)
        return Fail(kUsage);

    OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    DicomCodecs::RegisterDecoders();
    int failed = 0;
    for (const auto &[image, target] : images)
        failed += Convert(image, target);
    return failed == 0 ? 0 : 1;
}
