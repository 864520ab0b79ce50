#pragma once
// Checks of an image's attributes made before its pixels are decoded, shared by the image control and the
// JPEG converters: a frame too large for memory, a pixel depth that cannot be read, or modality values out of
// reach of 32 bits are refused with the reason, before anything large is allocated. No Qt: the converters use it.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcerror.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmimgle/diutils.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace DicomLimits {

// Bytes of one decoded frame accepted by default.
constexpr int64_t kDefaultMaxFrameBytes = int64_t(512) << 20;

// The bound in force (the fuzz targets lower it to keep each run short).
inline std::atomic<int64_t> &MaxFrameBytes()
{
    static std::atomic<int64_t> bound{kDefaultMaxFrameBytes};
    return bound;
}

// Bytes of the first frame once decoded: rows x columns x samples x bytes per sample (0 when the size is not
// declared; the decoder then refuses the image itself).
inline int64_t DecodedFrameBytes(DcmItem *dataset)
{
    Uint16 rows = 0, columns = 0, samples = 1, allocated = 0;
    dataset->findAndGetUint16(DCM_Rows, rows);
    dataset->findAndGetUint16(DCM_Columns, columns);
    dataset->findAndGetUint16(DCM_SamplesPerPixel, samples);
    dataset->findAndGetUint16(DCM_BitsAllocated, allocated);
    return int64_t(rows) * int64_t(columns) * std::max<int64_t>(samples, 1) * std::max<int64_t>((allocated + 7) / 8, 1);
}

namespace Detail {

inline std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The modality values the stored values may give, through Rescale Slope and Intercept, must fit the 32-bit
// values the decoder holds them in (signed when one is negative): else the decoder would overflow them.
inline std::string CheckRescale(DcmItem *dataset)
{
    if (dataset->tagExists(DCM_ModalityLUTSequence))
        return {};
    Float64 slope = 1, intercept = 0;
    const bool hasSlope = dataset->findAndGetFloat64(DCM_RescaleSlope, slope).good();
    const bool hasIntercept = dataset->findAndGetFloat64(DCM_RescaleIntercept, intercept).good();
    if (!hasSlope && !hasIntercept)
        return {};
    const std::string reason =
        "valeurs de pixels hors limites (pente " + Number(slope) + ", ordonnée " + Number(intercept) + ")";
    if (!std::isfinite(slope) || !std::isfinite(intercept))
        return reason;
    Uint16 allocated = 16, stored = 0, signedness = 0;
    dataset->findAndGetUint16(DCM_BitsAllocated, allocated);
    if (dataset->findAndGetUint16(DCM_BitsStored, stored).bad() || stored == 0 || stored > allocated)
        stored = allocated;
    dataset->findAndGetUint16(DCM_PixelRepresentation, signedness);
    const int bits = std::clamp<int>(stored, 1, 32);
    const double low = signedness ? -std::ldexp(1.0, bits - 1) : 0.0;
    const double high = signedness ? std::ldexp(1.0, bits - 1) - 1 : std::ldexp(1.0, bits) - 1;
    const double a = low * slope + intercept, b = high * slope + intercept;
    const double least = std::min(a, b), most = std::max(a, b);
    constexpr double kInt32Min = std::numeric_limits<int32_t>::min();
    constexpr double kInt32Max = std::numeric_limits<int32_t>::max();
    constexpr double kUint32Max = std::numeric_limits<uint32_t>::max();
    if (!std::isfinite(least) || !std::isfinite(most) || least < kInt32Min || most > kUint32Max
        || (least < 0 && most > kInt32Max))
        return reason;
    return {};
}

// RLE: the decoder trusts the segment offsets of a frame's header, and one beyond the fragment makes it read outside
// it. The first frame is one fragment (item 1, after the offset table) whose header holds 1 to 15 offsets, the first
// 64, each next one larger, all within the fragment.
// The first frame's fragment (item 1, after the offset table) of encapsulated pixel data; false when there is none.
inline bool FirstFragment(DcmItem *dataset, E_TransferSyntax xfer, const Uint8 **bytes, Uint32 *length)
{
    DcmElement *element = nullptr;
    if (dataset->findAndGetElement(DCM_PixelData, element).bad() || !element || element->ident() != EVR_PixelData)
        return false;
    DcmPixelSequence *sequence = nullptr;
    if (static_cast<DcmPixelData *>(element)->getEncapsulatedRepresentation(xfer, nullptr, sequence).bad() || !sequence)
        return false;
    DcmPixelItem *fragment = nullptr;
    Uint8 *data = nullptr;
    if (sequence->card() < 2 || sequence->getItem(fragment, 1).bad() || !fragment || fragment->getUint8Array(data).bad()
        || !data)
        return false;
    *bytes = data;
    *length = fragment->getLength();
    return true;
}

inline std::string CheckRleHeader(DcmItem *dataset, E_TransferSyntax xfer)
{
    if (xfer != EXS_RLELossless)
        return {};
    const std::string reason = "données RLE corrompues (en-tête de segments invalide)";
    const Uint8 *bytes = nullptr;
    Uint32 length = 0;
    if (!FirstFragment(dataset, xfer, &bytes, &length))
        return reason;
    auto word = [bytes](int index) {
        const Uint8 *p = bytes + 4 * index;
        return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16 | Uint32(p[3]) << 24;
    };
    if (length < 64 || word(0) < 1 || word(0) > 15 || word(1) != 64)
        return reason;
    for (Uint32 i = 1; i <= word(0); ++i) {
        if (word(static_cast<int>(i)) >= length || (i > 1 && word(static_cast<int>(i)) <= word(static_cast<int>(i) - 1)))
            return reason;
    }
    return {};
}

// JPEG: before decoding, the decoder walks the first fragment's markers up to the frame header to learn the bit
// depth, and a TEM marker (FF01) met on that walk makes it loop for ever. The same walk here (fill bytes FF one at a
// time) finds where it ends; a stream with the bytes FF 01 anywhere before that point is refused, so that a walk that
// steps a little differently is covered too.
inline std::string CheckJpegMarkers(DcmItem *dataset, E_TransferSyntax xfer)
{
    if (DcmXfer(xfer).getJPEGProcess8Bit() == 0)
        return {};
    const Uint8 *bytes = nullptr;
    Uint32 length = 0;
    if (!FirstFragment(dataset, xfer, &bytes, &length))
        return {}; // the decoder refuses it on its own
    auto word = [bytes](Uint32 at) { return static_cast<Uint16>(bytes[at] << 8 | bytes[at + 1]); };
    Uint32 end = 0;
    while (end + 4 < length) {
        const Uint16 marker = word(end);
        if ((marker >= 0xffc0 && marker <= 0xffcf && marker != 0xffc4 && marker != 0xffc8 && marker != 0xffcc)
            || (marker & 0xff00) != 0xff00)
            break; // the frame header, or no marker: the walk ends here
        if (marker == 0xffff)
            end += 1;
        else if (marker == 0xff01 || (marker >= 0xffd0 && marker <= 0xffd9) || (marker >= 0xff02 && marker <= 0xffbf))
            end += 2;
        else
            end += static_cast<Uint32>(word(end + 2)) + 2;
    }
    for (Uint32 at = 0; at + 1 < length && at <= end; ++at) {
        if (bytes[at] == 0xff && bytes[at + 1] == 0x01)
            return "données JPEG corrompues (marqueur TEM avant l'en-tête d'image)";
    }
    return {};
}

} // namespace Detail

// Empty when the first frame may be decoded; else why not, in French (UTF-8), for the user. xfer is the transfer
// syntax the file was read in.
inline std::string CheckBeforeDecoding(DcmItem *dataset, E_TransferSyntax xfer)
{
    Uint16 allocated = 0;
    if (dataset->findAndGetUint16(DCM_BitsAllocated, allocated).good() && (allocated == 0 || allocated > 32))
        return "profondeur de pixel non prise en charge (" + std::to_string(allocated) + " bits alloués par valeur)";
    const int64_t bytes = DecodedFrameBytes(dataset);
    const int64_t bound = MaxFrameBytes().load();
    if (bytes > bound) {
        Uint16 rows = 0, columns = 0;
        dataset->findAndGetUint16(DCM_Rows, rows);
        dataset->findAndGetUint16(DCM_Columns, columns);
        return "image trop grande : " + std::to_string(columns) + " × " + std::to_string(rows) + " pixels, "
               + std::to_string((bytes + (1 << 20) - 1) >> 20) + " Mo une fois décodée (au plus "
               + std::to_string(bound >> 20) + " Mo)";
    }
    const std::string rescale = Detail::CheckRescale(dataset);
    if (!rescale.empty())
        return rescale;
    const std::string rle = Detail::CheckRleHeader(dataset, xfer);
    return rle.empty() ? Detail::CheckJpegMarkers(dataset, xfer) : rle;
}

// DCMTK's reason for a failure, in French for the common cases (the user reads it in a message or in a
// converter's output); a reason not listed keeps DCMTK's own text.
inline std::string ReasonInFrench(const OFCondition &status)
{
    struct Known {
        const OFConditionConst &condition;
        const char *french;
    };
    static const Known known[] = {
        {EC_InvalidValue, "valeur d'élément invalide"},
        {EC_MissingAttribute, "attribut obligatoire absent"},
        {EC_MissingValue, "valeur obligatoire absente"},
        {EC_StreamNotifyClient, "fin de fichier prématurée (fichier tronqué ou incomplet)"},
        {EC_EndOfStream, "fin de fichier prématurée (fichier tronqué)"},
        {EC_InvalidStream, "fichier illisible (flux de données invalide)"},
        {EC_CorruptedData, "données corrompues"},
        {EC_TagNotFound, "élément absent du fichier"},
        {EC_ItemNotFound, "élément de séquence absent"},
        {EC_InvalidTag, "balise invalide"},
        {EC_InvalidVR, "représentation de valeur invalide"},
        {EC_UnknownVR, "représentation de valeur inconnue"},
        {EC_UnknownTransferSyntax, "syntaxe de transfert inconnue"},
        {EC_CannotChangeRepresentation, "conversion de la compression impossible"},
        {EC_UnsupportedEncoding, "encodage non pris en charge"},
        {EC_FileMetaInfoHeaderMissing, "en-tête DICOM absent (ce n'est pas un fichier DICOM)"},
        {EC_ElemLengthLargerThanItem, "longueur d'élément plus grande que son contenant"},
        {EC_SeqOrItemContentOverflow, "contenu de séquence trop long"},
        {EC_InvalidDICOMDIR, "DICOMDIR invalide"},
        {EC_ApplicationProfileViolated, "fichier non conforme au profil du CD"},
        {EC_InvalidFilename, "nom de fichier invalide"},
        {EC_IllegalCall, "opération invalide"},
        {EC_IllegalParameter, "paramètre invalide"},
        {EC_MemoryExhausted, "mémoire insuffisante"},
        {EC_InvalidCharacter, "caractère invalide"},
    };
    for (const Known &k : known)
        if (status == OFCondition(k.condition))
            return k.french;
    // File errors come with the system's English text.
    const char *text = status.text();
    static const std::pair<const char *, const char *> system[] = {
        {"No such file or directory", "fichier introuvable"},
        {"Permission denied", "accès refusé"},
        {"Is a directory", "c'est un dossier"},
        {"No space left on device", "disque plein"},
        {"Read-only file system", "support en lecture seule"},
    };
    for (const auto &[english, french] : system)
        if (std::strstr(text, english))
            return french;
    return text;
}

// Why DCMTK's image decoder refused an image, in French.
inline std::string ImageStatusInFrench(EI_Status status)
{
    switch (status) {
    case EIS_Normal: return "aucune erreur";
    case EIS_NoDataDictionary: return "dictionnaire DICOM introuvable";
    case EIS_InvalidDocument: return "document invalide";
    case EIS_MissingAttribute: return "attribut obligatoire absent";
    case EIS_InvalidValue: return "valeur d'élément invalide";
    case EIS_NotSupportedValue: return "valeur non prise en charge";
    case EIS_MemoryFailure: return "mémoire insuffisante";
    case EIS_InvalidImage: return "image invalide";
    case EIS_OtherError: break;
    }
    return "erreur inconnue du décodeur";
}

// A system error number as the user reads it, in French for the common cases.
inline std::string SystemReasonInFrench(int error)
{
    switch (error) {
    case ENOENT: return "fichier ou dossier introuvable";
    case EACCES:
    case EPERM: return "accès refusé";
    case ENOSPC: return "disque plein";
    case EROFS: return "support en lecture seule";
    case EISDIR: return "c'est un dossier";
    case ENOTDIR: return "un élément du chemin n'est pas un dossier";
    case EIO: return "erreur d'entrée-sortie";
    case ENOMEM: return "mémoire insuffisante";
    default: return std::strerror(error);
    }
}

} // namespace DicomLimits
