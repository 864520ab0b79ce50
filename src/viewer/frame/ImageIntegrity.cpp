#include "viewer/frame/ImageIntegrity.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/oflog/appender.h>
#include <dcmtk/oflog/logger.h>
#include <dcmtk/oflog/spi/logevent.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace ImageIntegrity {

std::atomic<int64_t> &MaxFrameBytes()
{
    static std::atomic<int64_t> bound{kDefaultMaxFrameBytes};
    return bound;
}

namespace {

// Bytes of one frame once decoded: rows x columns x samples x bytes per sample, as the attributes declare them.
int64_t DecodedFrameBytes(DcmItem *dataset)
{
    Uint16 rows = 0, columns = 0, samples = 1, allocated = 0;
    dataset->findAndGetUint16(DCM_Rows, rows);
    dataset->findAndGetUint16(DCM_Columns, columns);
    dataset->findAndGetUint16(DCM_SamplesPerPixel, samples);
    dataset->findAndGetUint16(DCM_BitsAllocated, allocated);
    return int64_t(rows) * int64_t(columns) * std::max<int64_t>(samples, 1) * std::max<int64_t>((allocated + 7) / 8, 1);
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string Count(uint64_t value)
{
    return std::to_string(value);
}

// ---- attributes ----------------------------------------------------------------------------------------------------

// The colour models DCMTK's image decoder knows, as it reads them (letters and digits only, in capitals), with the
// samples a pixel holds in each.
struct ColourModel {
    const char *name;
    const char *key;
    Uint16 samples;
};

constexpr ColourModel kColourModels[] = {
    {"MONOCHROME1", "MONOCHROME1", 1},     {"MONOCHROME2", "MONOCHROME2", 1},
    {"PALETTE COLOR", "PALETTECOLOR", 1},  {"RGB", "RGB", 3},
    {"HSV", "HSV", 3},                     {"ARGB", "ARGB", 4},
    {"CMYK", "CMYK", 4},                   {"YBR_FULL", "YBRFULL", 3},
    {"YBR_FULL_422", "YBRFULL422", 3},     {"YBR_PARTIAL_422", "YBRPARTIAL422", 3},
    {"YBR_PARTIAL_420", "YBRPARTIAL420", 3}, {"YBR_ICT", "YBRICT", 3},
    {"YBR_RCT", "YBRRCT", 3},
};

const ColourModel *FindColourModel(const OFString &value)
{
    std::string key;
    for (const char c : value)
        if (std::isalnum(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const ColourModel &model : kColourModels)
        if (key == model.key)
            return &model;
    return nullptr;
}

// What the decoders read of the image pixel module.
struct Geometry {
    Uint16 rows = 0;
    Uint16 columns = 0;
    Uint16 samples = 1; // as the colour model holds them
    Uint16 allocated = 0;
    Uint16 stored = 0;
    Sint32 frames = 1;
    const ColourModel *model = nullptr;
    uint64_t Pixels() const { return uint64_t(rows) * columns; }
    bool Subsampled() const { return std::strstr(model->name, "_42") != nullptr; } // 4:2:2 and 4:2:0
};

std::string Absent(const char *what, const char *keyword)
{
    return std::string("attribut obligatoire absent : ") + what + " (" + keyword + ")";
}

// The colour model: one the decoder knows, as many samples a pixel as it holds (the decoders of compressed data read
// the attribute; the uncompressed grey one does not), the planar configuration of a colour image (never by plane for
// subsampled uncompressed data), the three tables of a palette.
std::string CheckColourModel(DcmItem *dataset, bool encapsulated, Geometry &g)
{
    OFString photometric;
    if (dataset->findAndGetOFString(DCM_PhotometricInterpretation, photometric).bad() || photometric.empty())
        return Absent("interprétation photométrique", "PhotometricInterpretation");
    g.model = FindColourModel(photometric);
    if (!g.model)
        return "interprétation photométrique inconnue (" + std::string(photometric.c_str()) + ")";
    Uint16 samples = 0;
    const bool hasSamples = dataset->findAndGetUint16(DCM_SamplesPerPixel, samples).good();
    if (!hasSamples && (g.model->samples > 1 || encapsulated))
        return Absent("nombre d'échantillons par pixel", "SamplesPerPixel");
    if (hasSamples && samples != g.model->samples && !(samples == 0 && !encapsulated && g.model->samples == 1))
        return "nombre d'échantillons par pixel (" + Count(samples) + ") contraire à l'interprétation photométrique "
               + g.model->name + " (" + Count(g.model->samples) + ")";
    g.samples = g.model->samples;
    if (g.samples > 1) {
        Uint16 planar = 0;
        if (dataset->findAndGetUint16(DCM_PlanarConfiguration, planar).bad())
            return Absent("configuration planaire", "PlanarConfiguration");
        if (planar == 1 && !encapsulated && g.Subsampled())
            return std::string("configuration planaire par plan (PlanarConfiguration = 1) impossible en ") + g.model->name;
    }
    if (std::strcmp(g.model->name, "PALETTE COLOR") == 0) {
        const DcmTagKey tables[][2] = {{DCM_RedPaletteColorLookupTableDescriptor, DCM_RedPaletteColorLookupTableData},
                                       {DCM_GreenPaletteColorLookupTableDescriptor, DCM_GreenPaletteColorLookupTableData},
                                       {DCM_BluePaletteColorLookupTableDescriptor, DCM_BluePaletteColorLookupTableData}};
        for (const auto &table : tables)
            if (!dataset->tagExistsWithValue(table[0]) || !dataset->tagExistsWithValue(table[1]))
                return Absent("tables de couleurs de la palette", "PaletteColorLookupTable");
    }
    return {};
}

// The attributes without which DCMTK's image decoder refuses an image, present and consistent, in its terms: an absent
// or zero High Bit is taken as Bits Stored - 1, as the decoder takes it.
std::string CheckAttributes(DcmItem *dataset, bool encapsulated, Geometry &g)
{
    if (dataset->findAndGetUint16(DCM_Rows, g.rows).bad())
        return Absent("nombre de lignes", "Rows");
    if (dataset->findAndGetUint16(DCM_Columns, g.columns).bad())
        return Absent("nombre de colonnes", "Columns");
    if (g.rows == 0)
        return "nombre de lignes nul (Rows = 0)";
    if (g.columns == 0)
        return "nombre de colonnes nul (Columns = 0)";
    if (dataset->findAndGetUint16(DCM_BitsAllocated, g.allocated).bad())
        return Absent("bits alloués par valeur", "BitsAllocated");
    if (g.allocated == 0 || g.allocated > 32)
        return "profondeur de pixel non prise en charge (" + Count(g.allocated) + " bits alloués par valeur)";
    if (dataset->findAndGetUint16(DCM_BitsStored, g.stored).bad())
        return Absent("bits stockés par valeur", "BitsStored");
    if (g.stored == 0)
        return "nombre de bits stockés nul (BitsStored = 0)";
    if (g.stored > g.allocated)
        return "plus de bits stockés que de bits alloués (BitsStored = " + Count(g.stored) + ", BitsAllocated = "
               + Count(g.allocated) + ")";
    Uint16 highBit = 0;
    if (dataset->findAndGetUint16(DCM_HighBit, highBit).good() && !(highBit == 0 && g.stored > 1)
        && (highBit >= g.allocated || highBit + 1 < g.stored))
        return "bit de poids fort hors des bits stockés (HighBit = " + Count(highBit) + ", BitsStored = " + Count(g.stored)
               + ", BitsAllocated = " + Count(g.allocated) + ")";
    Uint16 representation = 0;
    if (dataset->findAndGetUint16(DCM_PixelRepresentation, representation).bad())
        return Absent("représentation des valeurs", "PixelRepresentation");
    if (dataset->findAndGetSint32(DCM_NumberOfFrames, g.frames).bad() || g.frames < 1)
        g.frames = 1; // as the decoders take it
    return CheckColourModel(dataset, encapsulated, g);
}

// The modality values the stored values may give, through Rescale Slope and Intercept, must fit the 32-bit values the
// decoder holds them in (signed when one is negative): else the decoder would overflow them.
std::string CheckRescale(DcmItem *dataset)
{
    if (dataset->tagExists(DCM_ModalityLUTSequence))
        return {};
    Float64 slope = 1, intercept = 0;
    const bool hasSlope = dataset->findAndGetFloat64(DCM_RescaleSlope, slope).good();
    const bool hasIntercept = dataset->findAndGetFloat64(DCM_RescaleIntercept, intercept).good();
    if (!hasSlope && !hasIntercept)
        return {};
    const std::string reason = "valeurs de pixels hors limites (pente " + Number(slope) + ", ordonnée " + Number(intercept) + ")";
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

// ---- uncompressed pixel data ---------------------------------------------------------------------------------------

// The bytes the frames asked for take, uncompressed: 4:2:2 colour holds two samples a pixel, 4:2:0 one and a half.
std::string CheckUncompressed(DcmElement *pixels, const Geometry &g, Frames frames)
{
    uint64_t halfSamples = 2 * uint64_t(g.samples);
    if (std::strstr(g.model->name, "_422"))
        halfSamples = 4;
    else if (std::strstr(g.model->name, "_420"))
        halfSamples = 3;
    const uint64_t count = frames == Frames::Every ? uint64_t(g.frames) : 1;
    const uint64_t needed = (g.Pixels() * halfSamples * g.allocated / 2 * count + 7) / 8;
    const uint64_t length = pixels->getLength();
    if (length >= needed)
        return {};
    return "données de pixels incomplètes (" + Count(length) + " octets sur les " + Count(needed) + " attendus"
           + (count > 1 ? " pour " + Count(count) + " trames)" : ")");
}

// ---- compressed frames ---------------------------------------------------------------------------------------------

enum class Codec { Rle, Jpeg, JpegLs, Jpeg2000, Other };

Codec CodecOf(E_TransferSyntax xfer)
{
    switch (xfer) {
    case EXS_RLELossless: return Codec::Rle;
    case EXS_JPEGLSLossless:
    case EXS_JPEGLSLossy: return Codec::JpegLs;
    case EXS_JPEG2000LosslessOnly:
    case EXS_JPEG2000:
    case EXS_JPEG2000MulticomponentLosslessOnly:
    case EXS_JPEG2000Multicomponent: return Codec::Jpeg2000;
    default: return DcmXfer(xfer).getJPEGProcess8Bit() != 0 ? Codec::Jpeg : Codec::Other;
    }
}

const char *CodecName(Codec codec)
{
    switch (codec) {
    case Codec::Rle: return "RLE";
    case Codec::JpegLs: return "JPEG-LS";
    case Codec::Jpeg2000: return "JPEG 2000";
    default: return "JPEG";
    }
}

// Bytes of a fragment or of a frame.
struct Bytes {
    const Uint8 *data = nullptr;
    size_t length = 0;
};

// The items of encapsulated pixel data, the offset table first: walked once in order (reaching an item by its index
// walks the list from its start).
using Items = std::vector<DcmPixelItem *>;

Items ItemsOf(DcmPixelSequence *sequence)
{
    Items items;
    for (DcmObject *item = sequence->nextInContainer(nullptr); item; item = sequence->nextInContainer(item))
        items.push_back(static_cast<DcmPixelItem *>(item));
    return items;
}

// Fragment index (1 for the first after the offset table, 0 for the table); false when it cannot be read.
bool Fragment(const Items &items, unsigned long index, Bytes *bytes)
{
    DcmPixelItem *item = index < items.size() ? items[index] : nullptr;
    if (!item)
        return false;
    *bytes = {};
    if (item->getLength() == 0)
        return true;
    Uint8 *data = nullptr;
    if (item->getUint8Array(data).bad() || !data)
        return false;
    *bytes = {data, item->getLength()};
    return true;
}

Uint32 Little32(const Uint8 *p)
{
    return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16 | Uint32(p[3]) << 24;
}

Uint16 Big16(const Uint8 *p)
{
    return static_cast<Uint16>(p[0] << 8 | p[1]);
}

Uint32 Big32(const Uint8 *p)
{
    return Uint32(p[0]) << 24 | Uint32(p[1]) << 16 | Uint32(p[2]) << 8 | p[3];
}

// RLE segments of one frame: one per byte of a sample.
Uint32 RleSegmentsNeeded(const Geometry &g)
{
    return Uint32(g.samples) * std::max<Uint32>((g.allocated + 7u) / 8u, 1);
}

// Bytes an RLE segment gives once decoded, counted up to needed: literal runs (n + 1 bytes follow) and replicate runs
// (one byte 1 - n times); a run cut by the segment's end gives only what is there.
uint64_t RleSegmentOutput(const Uint8 *p, size_t length, uint64_t needed)
{
    uint64_t out = 0;
    size_t at = 0;
    while (at < length && out < needed) {
        const int n = static_cast<Sint8>(p[at++]);
        if (n >= 0) {
            const size_t taken = std::min<size_t>(static_cast<size_t>(n) + 1, length - at);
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

// RLE: the decoder trusts the segment offsets of a frame's header, and one beyond the frame makes it read outside it;
// a frame whose segments end before the image does is filled in silently (a garbled picture). A frame's header holds
// 1 to 15 offsets, the first 64, each next one larger, all within the frame, and its segments each give a byte for
// every pixel, one segment per byte of a sample.
std::string CheckRleFrame(Bytes frame, const Geometry &g)
{
    const Uint8 *bytes = frame.data;
    auto word = [bytes](Uint32 index) { return Little32(bytes + 4 * index); };
    if (frame.length < 64 || word(0) < 1 || word(0) > 15 || word(1) != 64)
        return "données RLE corrompues (en-tête de segments invalide)";
    const Uint32 segments = word(0);
    for (Uint32 i = 1; i <= segments; ++i) {
        if (word(i) >= frame.length || (i > 1 && word(i) <= word(i - 1)))
            return "données RLE corrompues (en-tête de segments invalide)";
    }
    const Uint32 needed = RleSegmentsNeeded(g);
    if (segments < needed)
        return "données RLE corrompues (image incomplète)";
    const uint64_t pixels = g.Pixels();
    for (Uint32 i = 1; i <= needed; ++i) {
        const size_t begin = word(i), end = i < segments ? word(i + 1) : frame.length;
        if (RleSegmentOutput(bytes + begin, end - begin, pixels) < pixels)
            return "données RLE corrompues (image incomplète)";
    }
    return {};
}

// Whether a fragment starts a frame: the JPEG start marker (SOI), a JPEG 2000 codestream (SOC then SIZ) or file
// signature, an RLE header of as many segments as the image needs, each offset larger than the one before.
bool StartsFrame(Codec codec, Bytes b, const Geometry &g)
{
    const Uint8 *p = b.data;
    switch (codec) {
    case Codec::Jpeg:
    case Codec::JpegLs: return b.length >= 2 && p[0] == 0xFF && p[1] == 0xD8;
    case Codec::Jpeg2000:
        return (b.length >= 4 && p[0] == 0xFF && p[1] == 0x4F && p[2] == 0xFF && p[3] == 0x51)
               || (b.length >= 12 && std::memcmp(p, "\0\0\0\x0cjP  \r\n\x87\n", 12) == 0);
    case Codec::Rle: {
        const Uint32 segments = b.length >= 64 ? Little32(p) : 0;
        if (segments != RleSegmentsNeeded(g) || segments > 15 || Little32(p + 4) != 64)
            return false;
        for (Uint32 i = 2; i <= segments; ++i)
            if (Little32(p + 4 * i) <= Little32(p + 4 * (i - 1)))
                return false;
        return true;
    }
    case Codec::Other: break;
    }
    return false;
}

// Whether a JPEG or JPEG 2000 frame ends with its end marker (EOI, EOC: FF D9), within its last bytes: nothing but
// padding follows it in a frame that ends where it should, and those bytes never occur inside coded data.
bool EndsWithEndMarker(Bytes b)
{
    constexpr size_t kTail = 16;
    for (size_t at = b.length >= kTail ? b.length - kTail : 0; at + 1 < b.length; ++at)
        if (b.data[at] == 0xFF && b.data[at + 1] == 0xD9)
            return true;
    return false;
}

// The JPEG frame header (SOFn, or SOF55 for JPEG-LS) as the decoders find it, walking the marker segments from the
// start (fill bytes FF one at a time).
struct JpegHeader {
    bool found = false;
    Uint8 marker = 0;     // the n of FFn
    Uint16 height = 0;    // 0: given later in the stream (DNL)
    Uint16 width = 0;
    bool temBefore = false; // the bytes FF 01 anywhere before the frame header
};

JpegHeader ReadJpegHeader(Bytes b)
{
    JpegHeader header;
    const Uint8 *p = b.data;
    size_t end = 0;
    while (end + 4 < b.length) {
        const Uint16 marker = Big16(p + end);
        if ((marker & 0xff00) != 0xff00)
            break; // no marker: the walk ends here
        if ((marker >= 0xffc0 && marker <= 0xffcf && marker != 0xffc4 && marker != 0xffc8 && marker != 0xffcc)
            || marker == 0xfff7) {
            if (end + 9 <= b.length) {
                header.found = true;
                header.marker = static_cast<Uint8>(marker & 0xff);
                header.height = Big16(p + end + 5);
                header.width = Big16(p + end + 7);
            }
            break;
        }
        if (marker == 0xffff)
            end += 1;
        else if (marker == 0xff01 || (marker >= 0xffd0 && marker <= 0xffd9) || (marker >= 0xff02 && marker <= 0xffbf))
            end += 2;
        else
            end += static_cast<size_t>(Big16(p + end + 2)) + 2;
    }
    // Before decoding, DCMTK's JPEG decoder walks to the frame header to learn the bit depth, and a TEM marker (FF01)
    // met on that walk makes it loop for ever: a stream with FF 01 anywhere before that point is refused, so that a
    // walk that steps a little differently is covered too.
    for (size_t at = 0; at + 1 < b.length && at <= end; ++at)
        if (p[at] == 0xff && p[at + 1] == 0x01)
            header.temBefore = true;
    return header;
}

// The least number of bytes a frame of the declared size may take, for its coding: every sample of a lossless JPEG
// frame costs at least one bit (a Huffman code), every 8 x 8 block of a DCT frame at least one (its DC code), every
// line of a JPEG-LS frame at least one; 0 when no bound is sound (arithmetic coding).
uint64_t LeastFrameBytes(Uint8 marker, const Geometry &g, const char **coding)
{
    switch (marker) {
    case 0xc3: // lossless, Huffman
        *coding = "en JPEG sans perte";
        return g.Pixels() * g.samples / 8;
    case 0xc0: // baseline, extended and progressive DCT, Huffman
    case 0xc1:
    case 0xc2:
        *coding = "en JPEG";
        return ((uint64_t(g.rows) + 7) / 8) * ((uint64_t(g.columns) + 7) / 8) / 8;
    case 0xf7: // JPEG-LS
        *coding = "en JPEG-LS";
        return uint64_t(g.rows) / 8;
    default: return 0;
    }
}

std::string DimensionsDiffer(Uint32 width, Uint32 height, Codec codec, const Geometry &g)
{
    return "dimensions incohérentes : " + Count(width) + " × " + Count(height) + " pixels dans les données " + CodecName(codec)
           + ", " + Count(g.columns) + " × " + Count(g.rows) + " annoncés";
}

// A JPEG or JPEG-LS frame: starts with its start marker, holds no TEM marker before its frame header, is coded at the
// declared size, is not far too short for it, and ends with its end marker.
std::string CheckJpegFrame(Codec codec, Bytes frame, const Geometry &g)
{
    const std::string name = CodecName(codec);
    if (!StartsFrame(codec, frame, g))
        return "données " + name + " corrompues (début de l'image absent)";
    const JpegHeader header = ReadJpegHeader(frame);
    if (codec == Codec::Jpeg && header.temBefore)
        return "données JPEG corrompues (marqueur TEM avant l'en-tête d'image)";
    if (!header.found)
        return "données " + name + " corrompues (en-tête d'image introuvable)";
    const char *coding = "";
    const uint64_t least = LeastFrameBytes(header.marker, g, &coding);
    if (frame.length < least)
        return "données compressées bien trop courtes pour la taille annoncée : " + Count(frame.length) + " octets pour "
               + Count(g.columns) + " × " + Count(g.rows) + " pixels, il en faut au moins " + Count(least) + " " + coding;
    if (header.height != 0 && (header.height != g.rows || header.width != g.columns))
        return DimensionsDiffer(header.width, header.height, codec, g);
    if (!EndsWithEndMarker(frame))
        return "données " + name + " tronquées (fin de l'image absente)";
    return {};
}

// A JPEG 2000 frame: a codestream (or a JP2 file, left to the decoder) coded at the declared size and ending with its
// end marker.
std::string CheckJpeg2000Frame(Bytes frame, const Geometry &g)
{
    if (!StartsFrame(Codec::Jpeg2000, frame, g))
        return "données JPEG 2000 corrompues (début de l'image absent)";
    if (frame.data[1] != 0x4F)
        return {}; // a JP2 file: its boxes are the decoder's to read
    if (frame.length >= 4 + 2 + 2 + 16) {
        const Uint8 *siz = frame.data + 4 + 2 + 2; // after SOC, the SIZ marker, its length and capabilities
        const Uint32 width = Big32(siz) - Big32(siz + 8), height = Big32(siz + 4) - Big32(siz + 12);
        if (Big32(siz) < Big32(siz + 8) || Big32(siz + 4) < Big32(siz + 12) || width != g.columns || height != g.rows)
            return DimensionsDiffer(width, height, Codec::Jpeg2000, g);
    }
    if (!EndsWithEndMarker(frame))
        return "données JPEG 2000 tronquées (fin de l'image absente)";
    return {};
}

std::string CheckFrame(Codec codec, Bytes frame, const Geometry &g)
{
    switch (codec) {
    case Codec::Rle: return CheckRleFrame(frame, g);
    case Codec::Jpeg:
    case Codec::JpegLs: return CheckJpegFrame(codec, frame, g);
    case Codec::Jpeg2000: return CheckJpeg2000Frame(frame, g);
    case Codec::Other: break;
    }
    return {};
}

// The fragments of one frame: first to last, indexes in the pixel sequence.
struct FrameFragments {
    unsigned long first = 0;
    unsigned long last = 0;
};

// The frames as the offset table places them, when it places each of the declared frames at the start of a fragment,
// in order; empty otherwise.
std::vector<FrameFragments> FramesFromOffsetTable(const Items &items, unsigned long fragments, unsigned long declared)
{
    Bytes table;
    if (!Fragment(items, 0, &table) || table.length != 4 * uint64_t(declared))
        return {};
    std::vector<uint64_t> starts; // where each fragment starts, counting each item's 8-byte header
    uint64_t at = 0;
    for (unsigned long i = 1; i <= fragments; ++i) {
        starts.push_back(at);
        at += uint64_t(items[i]->getLength()) + 8;
    }
    std::vector<FrameFragments> frames;
    for (unsigned long f = 0; f < declared; ++f) {
        const auto found = std::lower_bound(starts.begin(), starts.end(), uint64_t(Little32(table.data + 4 * f)));
        if (found == starts.end() || *found != Little32(table.data + 4 * f))
            return {};
        const unsigned long first = static_cast<unsigned long>(found - starts.begin()) + 1;
        if (!frames.empty()) {
            if (first <= frames.back().first)
                return {};
            frames.back().last = first - 1;
        }
        frames.push_back({first, fragments});
    }
    return frames;
}

// The frames as the fragments' bytes show them: a frame goes on, fragment after fragment, until a fragment starts a
// new one (its start marker, or an RLE header of the image's segments: bytes that coded data does not begin with).
std::vector<FrameFragments> FramesFromContent(const Items &items, unsigned long fragments, Codec codec, const Geometry &g)
{
    std::vector<FrameFragments> frames;
    for (unsigned long i = 1; i <= fragments; ++i) {
        Bytes b;
        if (frames.empty() || (Fragment(items, i, &b) && StartsFrame(codec, b, g)))
            frames.push_back({i, i});
        else
            frames.back().last = i;
    }
    return frames;
}

// The bytes of one frame: its fragment's own, or its fragments joined in joined.
bool FrameBytes(const Items &items, FrameFragments f, std::vector<Uint8> &joined, Bytes *bytes)
{
    if (f.first == f.last)
        return Fragment(items, f.first, bytes);
    joined.clear();
    for (unsigned long i = f.first; i <= f.last; ++i) {
        Bytes b;
        if (!Fragment(items, i, &b))
            return false;
        joined.insert(joined.end(), b.data, b.data + b.length);
    }
    *bytes = {joined.data(), joined.size()};
    return true;
}

// Puts each frame in one fragment, its fragments joined, behind an empty offset table.
bool JoinFrames(DcmPixelData *pixels, E_TransferSyntax xfer, const Items &items, const std::vector<FrameFragments> &frames)
{
    auto *joined = new DcmPixelSequence(DCM_PixelSequenceTag);
    joined->insert(new DcmPixelItem(DCM_PixelItemTag));
    std::vector<Uint8> buffer;
    for (const FrameFragments &f : frames) {
        Bytes bytes;
        if (!FrameBytes(items, f, buffer, &bytes)) {
            delete joined;
            return false;
        }
        auto *item = new DcmPixelItem(DCM_PixelItemTag);
        if (bytes.length % 2) { // fragments are of even length
            if (bytes.data != buffer.data())
                buffer.assign(bytes.data, bytes.data + bytes.length);
            buffer.push_back(0);
            bytes = {buffer.data(), buffer.size()};
        }
        item->putUint8Array(bytes.data, static_cast<unsigned long>(bytes.length));
        joined->insert(item);
    }
    pixels->putOriginalRepresentation(xfer, nullptr, joined); // the former sequence is deleted
    return true;
}

std::string CheckEncapsulated(DcmPixelData *pixels, E_TransferSyntax xfer, const Geometry &g, Frames scope)
{
    const Codec codec = CodecOf(xfer);
    DcmPixelSequence *sequence = nullptr;
    if (pixels->getEncapsulatedRepresentation(xfer, nullptr, sequence).bad() || !sequence || sequence->card() < 2)
        return "données compressées absentes (aucun fragment)";
    if (codec == Codec::Other)
        return {}; // no decoder reads it: the callers refuse it
    const Items items = ItemsOf(sequence);
    if (items.size() < 2)
        return "données compressées absentes (aucun fragment)";
    const unsigned long fragments = static_cast<unsigned long>(items.size()) - 1;
    const unsigned long declared = static_cast<unsigned long>(g.frames);
    std::vector<FrameFragments> frames;
    if (fragments == declared) {
        for (unsigned long i = 1; i <= (scope == Frames::Every ? fragments : 1); ++i)
            frames.push_back({i, i});
    } else if (declared == 1) {
        frames.push_back({1, fragments});
    } else {
        frames = FramesFromOffsetTable(items, fragments, declared);
        if (frames.empty())
            frames = FramesFromContent(items, fragments, codec, g);
        if (frames.size() < declared)
            return "trames manquantes (" + Count(frames.size()) + " sur les " + Count(declared) + " annoncées)";
        if (frames.size() > declared && scope == Frames::Every)
            return "trames en surnombre (" + Count(frames.size()) + " pour les " + Count(declared) + " annoncées)";
    }
    const size_t checked = scope == Frames::Every ? frames.size() : 1;
    std::vector<Uint8> joined;
    for (size_t k = 0; k < checked; ++k) {
        Bytes bytes;
        std::string reason = FrameBytes(items, frames[k], joined, &bytes) ? CheckFrame(codec, bytes, g)
                                                                               : std::string("fragment illisible");
        if (!reason.empty())
            return (scope == Frames::Every && declared > 1 ? "trame " + Count(k + 1) + " sur " + Count(declared) + " : "
                                                            : std::string())
                   + reason;
    }
    const bool split = std::any_of(frames.begin(), frames.end(), [](FrameFragments f) { return f.first != f.last; });
    if (split && !JoinFrames(pixels, xfer, items, frames))
        return "fragment illisible";
    return {};
}

// Whether a SOP class is one of an image, which holds pixel data.
bool IsImageClass(DcmItem *dataset)
{
    const char *uid = nullptr;
    if (dataset->findAndGetString(DCM_SOPClassUID, uid).bad() || !uid)
        return false;
    for (int i = 0; i < numberOfDcmImageSOPClassUIDs; ++i)
        if (dcmImageSOPClassUIDs[i] && std::strcmp(dcmImageSOPClassUIDs[i], uid) == 0)
            return true;
    return false;
}

// ---- what the JPEG decoders report while decoding -------------------------------------------------------------------

// The damage of the DecodeWatch living innermost in this thread; null when none does.
thread_local std::string *t_damage = nullptr;

// The reports of IJG's decoders (DCMTK's JPEG libraries) that mean coded data was lost and filled in, with the damage
// in French. Others (an unknown JFIF version, bytes skipped between segments) leave the picture whole.
constexpr std::pair<const char *, const char *> kCorruptData[] = {
    {"bad Huffman code", "code de Huffman invalide"},
    {"bad arithmetic code", "code arithmétique invalide"},
    {"premature end of data segment", "données codées interrompues avant la fin de l'image"},
    {"Premature end of JPEG file", "fin des données prématurée"},
    {"instead of RST", "marqueur de reprise absent"},
    {"Inconsistent progression sequence", "progression incohérente"},
};

// The appender of DCMTK's JPEG logger: keeps the damage a decoder reports for the watch of its thread, and passes
// errors on to the program's own appenders as before.
class CorruptDataAppender : public dcmtk::log4cplus::Appender
{
public:
    static constexpr const char *kName = "velt.corrupt-jpeg-data";
    CorruptDataAppender() { setName(kName); }
    ~CorruptDataAppender() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const dcmtk::log4cplus::spi::InternalLoggingEvent &event) override
    {
        if (event.getLogLevel() >= dcmtk::log4cplus::ERROR_LOG_LEVEL) {
            dcmtk::log4cplus::Logger::getRoot().callAppenders(event);
            return;
        }
        if (!t_damage || !t_damage->empty())
            return;
        const char *message = event.getMessage().c_str();
        for (const auto &[report, damage] : kCorruptData)
            if (std::strstr(message, report))
                *t_damage = std::string("données JPEG corrompues (") + damage + ")";
    }
};

// The JPEG decoders' warnings reach the appender, and only it: they are not the program's message.
void WatchJpegDecoders()
{
    using namespace dcmtk::log4cplus;
    Logger jpeg = Logger::getInstance(DCMTK_LOG4CPLUS_TEXT("dcmtk.dcmjpeg"));
    if (!jpeg.getAppender(CorruptDataAppender::kName))
        jpeg.addAppender(SharedAppenderPtr(new CorruptDataAppender));
    jpeg.setAdditivity(false);
    if (jpeg.getChainedLogLevel() > WARN_LOG_LEVEL)
        jpeg.setLogLevel(WARN_LOG_LEVEL);
}

} // namespace

DecodeWatch::DecodeWatch() : m_outer(t_damage)
{
    WatchJpegDecoders();
    t_damage = &m_damage;
}

DecodeWatch::~DecodeWatch()
{
    t_damage = m_outer;
}

std::string Check(DcmItem *dataset, E_TransferSyntax xfer, Frames frames)
{
    DcmElement *element = nullptr;
    if (dataset->findAndGetElement(DCM_PixelData, element).bad() || !element || element->ident() != EVR_PixelData) {
        if (IsImageClass(dataset) || dataset->tagExists(DCM_Rows) || dataset->tagExists(DCM_Columns))
            return "pas d'image dans ce fichier : données de pixels absentes";
        return {};
    }
    Geometry g;
    const bool encapsulated = DcmXfer(xfer).isEncapsulated();
    std::string reason = CheckAttributes(dataset, encapsulated, g);
    if (!reason.empty())
        return reason;
    const int64_t bytes = DecodedFrameBytes(dataset);
    const int64_t bound = MaxFrameBytes().load();
    if (bytes > bound)
        return "image trop grande : " + Count(g.columns) + " × " + Count(g.rows) + " pixels, "
               + Count(uint64_t(bytes + (1 << 20) - 1) >> 20) + " Mo une fois décodée (au plus " + Count(uint64_t(bound) >> 20) + " Mo)";
    reason = CheckRescale(dataset);
    if (!reason.empty())
        return reason;
    auto *pixels = static_cast<DcmPixelData *>(element);
    if (encapsulated)
        return CheckEncapsulated(pixels, xfer, g, frames);
    return CheckUncompressed(pixels, g, frames);
}

} // namespace ImageIntegrity
