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
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvr.h>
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

// The fragments of encapsulated pixel data (the offset table left out); false when there is none.
inline bool Fragments(DcmItem *dataset, E_TransferSyntax xfer, DcmPixelSequence **sequence)
{
    DcmElement *element = nullptr;
    if (dataset->findAndGetElement(DCM_PixelData, element).bad() || !element || element->ident() != EVR_PixelData)
        return false;
    *sequence = nullptr;
    return static_cast<DcmPixelData *>(element)->getEncapsulatedRepresentation(xfer, nullptr, *sequence).good() && *sequence
           && (*sequence)->card() >= 2;
}

// The bytes of fragment index (1 for the first after the offset table); false when it has none.
inline bool FragmentBytes(DcmPixelSequence *sequence, unsigned long index, const Uint8 **bytes, Uint32 *length)
{
    DcmPixelItem *fragment = nullptr;
    Uint8 *data = nullptr;
    if (sequence->getItem(fragment, index).bad() || !fragment || fragment->getUint8Array(data).bad() || !data)
        return false;
    *bytes = data;
    *length = fragment->getLength();
    return true;
}

// The first frame's fragment (item 1, after the offset table) of encapsulated pixel data; false when there is none.
inline bool FirstFragment(DcmItem *dataset, E_TransferSyntax xfer, const Uint8 **bytes, Uint32 *length)
{
    DcmPixelSequence *sequence = nullptr;
    return Fragments(dataset, xfer, &sequence) && FragmentBytes(sequence, 1, bytes, length);
}

// Bytes an RLE segment gives once decoded, counted up to needed: literal runs (n + 1 bytes follow) and replicate runs
// (one byte 1 - n times); a run cut by the segment's end gives only what is there.
inline uint64_t RleSegmentOutput(const Uint8 *p, Uint32 length, uint64_t needed)
{
    uint64_t out = 0;
    Uint32 at = 0;
    while (at < length && out < needed) {
        const int n = static_cast<Sint8>(p[at++]);
        if (n >= 0) {
            const Uint32 taken = std::min<Uint32>(static_cast<Uint32>(n) + 1, length - at);
            out += taken;
            at += taken;
        } else if (n != -128) {
            if (at >= length)
                break;
            out += static_cast<uint64_t>(1 - n);
            ++at;
        }
    }
    return out;
}

// RLE: the decoder trusts the segment offsets of a frame's header, and one beyond the fragment makes it read outside
// it; a frame whose segments end before the image does is filled in silently (a garbled picture). A frame is one
// fragment whose header holds 1 to 15 offsets, the first 64, each next one larger, all within the fragment, and
// whose segments each give a byte for every pixel, one segment per byte of a sample (checked when the fragment holds
// the whole frame).
inline std::string CheckRleFrame(const Uint8 *bytes, Uint32 length, bool whole, uint64_t pixels, Uint32 segmentsNeeded)
{
    auto word = [bytes](Uint32 index) {
        const Uint8 *p = bytes + 4 * index;
        return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16 | Uint32(p[3]) << 24;
    };
    if (length < 64 || word(0) < 1 || word(0) > 15 || word(1) != 64)
        return "données RLE corrompues (en-tête de segments invalide)";
    const Uint32 segments = word(0);
    for (Uint32 i = 1; i <= segments; ++i) {
        if (word(i) >= length || (i > 1 && word(i) <= word(i - 1)))
            return "données RLE corrompues (en-tête de segments invalide)";
    }
    if (!whole)
        return {};
    if (segments < segmentsNeeded)
        return "données RLE corrompues (image incomplète)";
    for (Uint32 i = 1; i <= segmentsNeeded; ++i) {
        const Uint32 begin = word(i), end = i < segments ? word(i + 1) : length;
        if (RleSegmentOutput(bytes + begin, end - begin, pixels) < pixels)
            return "données RLE corrompues (image incomplète)";
    }
    return {};
}

// The first frame, or every frame when the whole pixel data is to be decoded. When fragments and frames are not as
// many (a frame over several fragments), only the first fragment's header is checked.
inline std::string CheckRle(DcmItem *dataset, E_TransferSyntax xfer, bool everyFrame)
{
    if (xfer != EXS_RLELossless)
        return {};
    DcmPixelSequence *sequence = nullptr;
    if (!Fragments(dataset, xfer, &sequence))
        return "données RLE corrompues (en-tête de segments invalide)";
    Uint16 rows = 0, columns = 0, samples = 1, allocated = 8;
    dataset->findAndGetUint16(DCM_Rows, rows);
    dataset->findAndGetUint16(DCM_Columns, columns);
    dataset->findAndGetUint16(DCM_SamplesPerPixel, samples);
    dataset->findAndGetUint16(DCM_BitsAllocated, allocated);
    Sint32 frames = 1;
    if (dataset->findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        frames = 1;
    const unsigned long fragments = sequence->card() - 1;
    const bool fragmentPerFrame = fragments == static_cast<unsigned long>(frames);
    const unsigned long checked = everyFrame && fragmentPerFrame ? fragments : 1;
    const uint64_t pixels = uint64_t(rows) * columns;
    const Uint32 segmentsNeeded = Uint32(std::max<Uint16>(samples, 1)) * std::max<Uint32>((allocated + 7u) / 8u, 1);
    for (unsigned long f = 1; f <= checked; ++f) {
        const Uint8 *bytes = nullptr;
        Uint32 length = 0;
        if (!FragmentBytes(sequence, f, &bytes, &length))
            return "données RLE corrompues (en-tête de segments invalide)";
        const std::string reason = CheckRleFrame(bytes, length, fragmentPerFrame, pixels, segmentsNeeded);
        if (!reason.empty())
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

// The walk of a file's element headers before DCMTK reads it: each declared length must fit in what is left of the
// stream. DCMTK checks this itself on a plain file, but on a deflated one (whose length it cannot know) it reserves
// the declared length before it finds the stream short: a 9 KB file declaring 3 GB made it reserve 3 GB.
class HeaderWalk
{
public:
    HeaderWalk(DcmInputStream &in, uint64_t size) : m_in(in), m_size(size) {}

    // Empty when every header met fits; else the reason. Stops quietly (empty) where the encoding cannot be followed
    // without a dictionary, leaving the rest to the reader's own checks.
    std::string Walk(bool explicitVr, bool bigEndian, bool metaGroupOnly, std::string *transferSyntax = nullptr)
    {
        int fragments = 0; // depth of encapsulated pixel data: its items hold bytes, not elements
        while (Left() > 0) {
            if (metaGroupOnly)
                m_in.mark();
            Uint8 head[8];
            if (!Read(head, 4))
                return {};
            const Uint16 group = Word(head, bigEndian), element = Word(head + 2, bigEndian);
            if (metaGroupOnly && group != 0x0002) {
                m_in.putback();
                m_position -= 4;
                return {};
            }
            uint64_t length = 0;
            bool sequence = false;
            if (group == 0xFFFE) { // item and delimiters: a four-byte length, in every encoding
                if (!Read(head + 4, 4))
                    return {};
                length = Long(head + 4, bigEndian);
                if (element == 0xE0DD && fragments > 0)
                    --fragments;
                if (element != 0xE000 || length == 0xFFFFFFFFu)
                    continue;
                if (length > Left())
                    return TooLong(group, element, length);
                if (fragments > 0 && !Skip(length))
                    return {};
                continue; // an item of elements: walked into
            }
            if (explicitVr) {
                if (!Read(head + 4, 4))
                    return {};
                const char vr[3] = {static_cast<char>(head[4]), static_cast<char>(head[5]), 0};
                if (vr[0] < 'A' || vr[0] > 'Z' || vr[1] < 'A' || vr[1] > 'Z')
                    return {}; // not a VR: left to the reader
                const DcmVR kind(vr);
                if (kind.usesExtendedLengthEncoding()) {
                    Uint8 longLength[4];
                    if (!Read(longLength, 4))
                        return {};
                    length = Long(longLength, bigEndian);
                } else {
                    length = Word(head + 6, bigEndian);
                }
                sequence = kind.getEVR() == EVR_SQ;
                if (length == 0xFFFFFFFFu && kind.getEVR() == EVR_UN)
                    return {}; // read as an implicit sequence: left to the reader
            } else {
                if (!Read(head + 4, 4))
                    return {};
                length = Long(head + 4, bigEndian);
            }
            if (length == 0xFFFFFFFFu) { // encapsulated pixel data, or a sequence whose items are walked
                if (group == 0x7FE0 && element == 0x0010)
                    ++fragments;
                continue;
            }
            if (length > Left())
                return TooLong(group, element, length);
            if (sequence)
                continue; // its items are walked
            if (transferSyntax && group == 0x0002 && element == 0x0010 && length < 128) {
                char uid[128] = {};
                if (!Read(uid, length))
                    return {};
                *transferSyntax = std::string(uid, length);
                while (!transferSyntax->empty() && (transferSyntax->back() == '\0' || transferSyntax->back() == ' '))
                    transferSyntax->pop_back();
                continue;
            }
            if (!Skip(length))
                return {};
        }
        return {};
    }

    uint64_t Position() const { return m_position; }

private:
    uint64_t Left() const { return m_size > m_position ? m_size - m_position : 0; }
    bool Read(void *buffer, uint64_t n)
    {
        if (n > Left() || m_in.read(buffer, static_cast<offile_off_t>(n)) != static_cast<offile_off_t>(n))
            return false;
        m_position += n;
        return true;
    }
    bool Skip(uint64_t n)
    {
        if (n > Left() || m_in.skip(static_cast<offile_off_t>(n)) != static_cast<offile_off_t>(n))
            return false;
        m_position += n;
        return true;
    }
    static Uint16 Word(const Uint8 *p, bool bigEndian)
    {
        return bigEndian ? static_cast<Uint16>(p[0] << 8 | p[1]) : static_cast<Uint16>(p[1] << 8 | p[0]);
    }
    static Uint32 Long(const Uint8 *p, bool bigEndian)
    {
        return bigEndian ? Uint32(p[0]) << 24 | Uint32(p[1]) << 16 | Uint32(p[2]) << 8 | p[3]
                         : Uint32(p[3]) << 24 | Uint32(p[2]) << 16 | Uint32(p[1]) << 8 | p[0];
    }
    std::string TooLong(Uint16 group, Uint16 element, uint64_t length) const
    {
        char tag[16];
        std::snprintf(tag, sizeof tag, "(%04x,%04x)", group, element);
        return std::string("fichier DICOM tronqué ou corrompu : l'élément ") + tag + " annonce " + std::to_string(length)
               + " octets, il n'en reste que " + std::to_string(Left()) + " dans le fichier";
    }

    DcmInputStream &m_in;
    uint64_t m_size;
    uint64_t m_position = 0;
};

// Bytes a deflated dataset may hold once inflated: beyond, the file is refused rather than inflated for ever.
constexpr uint64_t kMaxInflatedBytes = uint64_t(1) << 30;

} // namespace Detail

// Empty when every element of the file declares a length that fits in the file (in the inflated dataset for a
// deflated file); else why not, in French (UTF-8). Called before the file is read, so that nothing is reserved for a
// length the file cannot hold. A file that cannot be opened or followed is left to the reader.
inline std::string CheckDeclaredLengths(const char *path)
{
    uint64_t fileSize = 0, datasetStart = 0;
    std::string xfer = UID_LittleEndianImplicitTransferSyntax;
    {
        DcmInputFileStream in(path);
        if (!in.good())
            return {};
        fileSize = static_cast<uint64_t>(in.avail());
        char preamble[132] = {};
        in.mark();
        if (fileSize >= 132 && in.read(preamble, 132) == 132 && std::memcmp(preamble + 128, "DICM", 4) == 0) {
            Detail::HeaderWalk meta(in, fileSize - 132);
            const std::string reason = meta.Walk(true, false, true, &xfer);
            if (!reason.empty())
                return reason;
            datasetStart = 132 + meta.Position();
        } else {
            // No meta header: a dataset starting as one does (group 8), explicit little endian when the bytes after
            // the first tag read as a VR; anything else is left to the reader.
            in.putback();
            Uint8 head[6] = {};
            if (in.read(head, 6) != 6 || head[0] != 0x08 || head[1] != 0x00)
                return {};
            if (head[4] >= 'A' && head[4] <= 'Z' && head[5] >= 'A' && head[5] <= 'Z')
                xfer = UID_LittleEndianExplicitTransferSyntax;
        }
    }
    const DcmXfer syntax(xfer.c_str());
    if (syntax.getXfer() == EXS_Unknown)
        return {}; // left to the reader
    DcmInputFileStream in(path);
    if (!in.good() || in.skip(static_cast<offile_off_t>(datasetStart)) != static_cast<offile_off_t>(datasetStart))
        return {};
    uint64_t size = fileSize - datasetStart;
    if (syntax.getStreamCompression() == ESC_zlib) {
        // The inflated size first (bounded), then the headers against it.
        DcmInputFileStream counting(path);
        if (counting.skip(static_cast<offile_off_t>(datasetStart)) != static_cast<offile_off_t>(datasetStart)
            || counting.installCompressionFilter(ESC_zlib).bad() || in.installCompressionFilter(ESC_zlib).bad())
            return {};
        size = 0;
        while (size <= Detail::kMaxInflatedBytes && counting.good() && !counting.eos()) {
            const offile_off_t n = counting.skip(1 << 20);
            if (n <= 0)
                break;
            size += static_cast<uint64_t>(n);
        }
        if (size > Detail::kMaxInflatedBytes)
            return "fichier compressé trop volumineux une fois décompressé (plus de "
                   + std::to_string(Detail::kMaxInflatedBytes >> 20) + " Mo)";
    } else if (syntax.getStreamCompression() != ESC_none) {
        return {};
    }
    Detail::HeaderWalk walk(in, size);
    return walk.Walk(syntax.isExplicitVR(), syntax.isBigEndian(), false);
}

// Empty when the first frame (every frame with everyFrame) may be decoded; else why not, in French (UTF-8), for the
// user. xfer is the transfer syntax the file was read in.
inline std::string CheckBeforeDecoding(DcmItem *dataset, E_TransferSyntax xfer, bool everyFrame = false)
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
    const std::string rle = Detail::CheckRle(dataset, xfer, everyFrame);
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
