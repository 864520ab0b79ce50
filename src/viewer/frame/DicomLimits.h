#pragma once
// Checks of a DICOM file made before it is read, shared by the image control and the outside programs: an element
// declaring more bytes than the file holds is refused before anything is reserved for it; and the reasons of DCMTK
// and of the system in French. The checks of the image itself are ImageIntegrity's. No Qt: the converters use it.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcerror.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvr.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmimgle/diutils.h>

#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace DicomLimits {

namespace Detail {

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
