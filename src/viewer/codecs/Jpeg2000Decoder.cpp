/*
 * Decodes JPEG 2000 pixel data with OpenJPEG and adds that decoder to DCMTK's codec list for the
 * lossless-only and lossy JPEG 2000 transfer syntaxes. DecodeCodestream takes one codestream from
 * memory and pre-checks its size marker. It then reads and vets the header, decodes, and copies
 * the components into interleaved 8- or 16-bit samples. Decoder collects each frame's bytes from
 * the encapsulated fragments, decodes them through DecodeFrameInto and lays them out in the
 * dataset's planar configuration, carrying the fragment index from frame to frame. RegisterDecoder
 * and UnregisterDecoder share a mutex-guarded object that owns the codec instances while DCMTK
 * holds them.
 */
#include "viewer/codecs/Jpeg2000Decoder.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcerror.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcstack.h>
#include <dcmtk/dcmdata/dcswap.h>
#include <dcmtk/dcmdata/dcvrpobw.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace Jpeg2000 {
namespace {

// ---- OpenJPEG over a memory buffer -------------------------------------------------------------

struct MemorySource {
    // data and size describe the whole codestream. pos is the read offset shared by the three
    // callbacks, and it stays within 0..size.
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

// Copies at most count bytes from pos and advances it. Once pos reaches size, it returns
// (OPJ_SIZE_T)-1, which OpenJPEG reads as end of stream.
OPJ_SIZE_T ReadMemory(void *buffer, OPJ_SIZE_T count, void *user)
{
    auto *source = static_cast<MemorySource *>(user);
    if (source->pos >= source->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const size_t n = std::min<size_t>(count, source->size - source->pos);
    std::memcpy(buffer, source->data + source->pos, n);
    source->pos += n;
    return n;
}

// Clamps the skip to the data: backwards no further than offset 0, forwards no further than the
// end. It returns the distance actually moved; for example, skipping 100 with 30 bytes left moves
// 30 and returns 30.
OPJ_OFF_T SkipMemory(OPJ_OFF_T count, void *user)
{
    auto *source = static_cast<MemorySource *>(user);
    if (count < 0) {
        const size_t back = std::min<size_t>(static_cast<size_t>(-count), source->pos);
        source->pos -= back;
        return -static_cast<OPJ_OFF_T>(back);
    }
    const size_t n = std::min<size_t>(static_cast<size_t>(count), source->size - source->pos);
    source->pos += n;
    return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL SeekMemory(OPJ_OFF_T offset, void *user)
{
    auto *source = static_cast<MemorySource *>(user);
    // An offset equal to size is accepted and leaves nothing to read.
    if (offset < 0 || static_cast<size_t>(offset) > source->size)
        return OPJ_FALSE;
    source->pos = static_cast<size_t>(offset);
    return OPJ_TRUE;
}

// Keeps only the first message of a decode, trimmed of trailing newlines and spaces, so later
// messages do not overwrite it.
void KeepError(const char *message, void *user)
{
    auto *error = static_cast<std::string *>(user);
    if (error->empty() && message) {
        *error = message;
        while (!error->empty() && (error->back() == '\n' || error->back() == ' '))
            error->pop_back();
    }
}

// Discards warnings and information messages.
void Quiet(const char *, void *) {}

uint32_t BigEndian32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// "image trop grande" when a frame of these sizes is past maxBytes, or past what the decoder may
// hold in its 32-bit samples; empty otherwise.
std::string TooLarge(uint64_t width, uint64_t height, uint64_t components, int bytesPerSample, size_t maxBytes)
{
    // Two limits apply: the frame's bytes at bytesPerSample, and OpenJPEG's buffers, which take 4
    // bytes per sample of each component. For example, 4000 x 3000 x 3 is 36 million samples: 36
    // MB at one byte, and 144 MB as 32-bit samples, which is compared with 2 * kMaxFrameBytes.
    const uint64_t samples = width * height * components;
    if (samples * uint64_t(bytesPerSample) > maxBytes || samples * 4 > 2 * kMaxFrameBytes)
        return "image trop grande (" + std::to_string(width) + " × " + std::to_string(height) + ")";
    return {};
}

// Reads the size marker of a raw codestream before OpenJPEG does: a stream that declares thousands of
// tiles makes the library allocate hundreds of megabytes while merely reading its header. Empty when
// the sizes are acceptable (or the stream is not raw: JP2 files are left to the library).
std::string CheckSizeMarker(const uint8_t *data, size_t size, size_t maxBytes, int bytesPerSample)
{
    // The fields are read at fixed offsets behind the SOC and SIZ markers: image size at 8 and 12,
    // image offset at 16 and 20, tile size at 24 and 28, tile-grid offset at 32 and 36, and the
    // component count at 40. That is why at least 42 bytes are needed. Any other start returns
    // empty.
    if (size < 42 || data[0] != 0xFF || data[1] != 0x4F || data[2] != 0xFF || data[3] != 0x51)
        return {};
    const uint64_t width = BigEndian32(data + 8), height = BigEndian32(data + 12);
    const uint64_t x0 = BigEndian32(data + 16), y0 = BigEndian32(data + 20);
    const uint64_t tileWidth = BigEndian32(data + 24), tileHeight = BigEndian32(data + 28);
    const uint64_t tileX0 = BigEndian32(data + 32), tileY0 = BigEndian32(data + 36);
    const uint64_t components = (uint64_t(data[40]) << 8) | data[41];
    // An image ending at or before its offset, a zero tile size, a tile grid starting after the
    // image, or a component count outside 1..4 is refused before OpenJPEG allocates anything.
    if (width <= x0 || height <= y0 || tileWidth == 0 || tileHeight == 0 || tileX0 > x0 || tileY0 > y0
        || components == 0 || components > 4)
        return "en-tête JPEG 2000 incohérent";
    if (std::string refused = TooLarge(width - x0, height - y0, components, bytesPerSample, maxBytes); !refused.empty())
        return refused;
    // Tiles are counted per axis from the tile grid's origin, rounding up. For example, width
    // 1000, tileX0 0 and tileWidth 256 give 4 columns, and height 500 with tileHeight 256 gives 2
    // rows: 8 tiles, well under the 16384 limit.
    const uint64_t tiles = ((width - tileX0 + tileWidth - 1) / tileWidth) * ((height - tileY0 + tileHeight - 1) / tileHeight);
    if (tiles > 16384)
        return "découpage JPEG 2000 en " + std::to_string(tiles) + " tuiles non pris en charge";
    return {};
}

struct CodecDeleter {
    void operator()(opj_codec_t *codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t *stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t *image) const { opj_image_destroy(image); }
};

bool IsJp2(const uint8_t *data, size_t size)
{
    static const uint8_t signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    // Only data beginning with exactly these 12 bytes is treated as a JP2 file.
    return size >= sizeof signature && std::memcmp(data, signature, sizeof signature) == 0;
}

bool StartsCodestream(const uint8_t *data, size_t size)
{
    return size >= 4 && data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51;
}

// ---- one codestream ----------------------------------------------------------------------------

using CodecPointer = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPointer = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImagePointer = std::unique_ptr<opj_image_t, ImageDeleter>;

// A decoder for the stream's kind (JP2 file or raw codestream) whose first error message goes to
// libraryError; nullptr when OpenJPEG cannot provide one.
CodecPointer CreateCodec(const uint8_t *data, size_t size, std::string &libraryError)
{
    // The codec kind is chosen from the data itself: a JP2 signature selects the JP2 reader, and
    // anything else is read as a raw codestream.
    CodecPointer codec(opj_create_decompress(IsJp2(data, size) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec)
        return nullptr;
    // libraryError must outlive the codec, since the handler writes into it during any later call
    // on the codec.
    opj_set_error_handler(codec.get(), KeepError, &libraryError);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return nullptr;
    opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE); // a truncated stream is an error, not a grey image
    // hardware_concurrency may report 0, so the thread count is held to 1..4.
    opj_codec_set_threads(codec.get(), static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
    return codec;
}

// An OpenJPEG input stream reading source, which must outlive it.
StreamPointer OpenMemoryStream(MemorySource &source)
{
    // The length is set to the whole buffer so OpenJPEG can seek within it. User data is passed
    // with no free function, so the stream never releases source.
    StreamPointer stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), source.size);
    opj_stream_set_read_function(stream.get(), ReadMemory);
    opj_stream_set_skip_function(stream.get(), SkipMemory);
    opj_stream_set_seek_function(stream.get(), SeekMemory);
    return stream;
}

// The reason a decoded header cannot be turned into samples of bytesPerSample bytes; nullptr when it can.
const char *CheckHeader(const opj_image_t &image, int bytesPerSample)
{
    // Accepts only 1 to 4 components and a non-empty area. Each component must be at full
    // resolution and 1 to 16 bits deep, and at most 8 bits when the output uses one byte per
    // sample.
    if (image.numcomps < 1 || image.numcomps > 4 || image.x1 <= image.x0 || image.y1 <= image.y0)
        return "en-tête JPEG 2000 incohérent";
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t &comp = image.comps[c];
        if (comp.dx != 1 || comp.dy != 1)
            return "composantes sous-échantillonnées non prises en charge";
        if (comp.prec < 1 || comp.prec > 16 || (bytesPerSample == 1 && comp.prec > 8))
            return "précision des échantillons non prise en charge";
    }
    return nullptr;
}

// Every component decoded whole, at the size of the image.
bool ComponentsComplete(const opj_image_t &image)
{
    // Guarantees that every component has data at the image's full width and height, so
    // CopySamples can read width * height values from each.
    const size_t width = image.x1 - image.x0;
    const size_t height = image.y1 - image.y0;
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t &comp = image.comps[c];
        if (!comp.data || comp.w != width || comp.h != height)
            return false;
    }
    return true;
}

bool UsesColourTransform(opj_codec_t *codec)
{
    bool transform = false;
    if (opj_codestream_info_v2_t *info = opj_get_cstr_info(codec)) {
        // mct in the default tile parameters tells whether a multiple-component transform was
        // used. When no info is available, false is reported.
        transform = info->m_default_tile_info.mct != 0;
        opj_destroy_cstr_info(&info);
    }
    return transform;
}

// One component's 32-bit samples, clamped to its precision, into every components-th sample of target.
template <typename Sample>
void CopyComponent(const opj_image_comp_t &comp, size_t samples, size_t components, Sample *target)
{
    const bool sgnd = comp.sgnd != 0;
    // Range for prec bits: 12-bit signed gives -2048..2047 and 12-bit unsigned gives 0..4095.
    // Out-of-range values are clamped, not wrapped by the cast.
    const int32_t low = sgnd ? -(1 << (comp.prec - 1)) : 0;
    const int32_t high = sgnd ? (1 << (comp.prec - 1)) - 1 : static_cast<int32_t>((1u << comp.prec) - 1);
    const OPJ_INT32 *in = comp.data;
    // target steps by components, so component c lands at c, c + components, and so on; for RGB,
    // red goes to 0, 3, 6 and so on.
    for (size_t i = 0; i < samples; ++i, target += components)
        *target = static_cast<Sample>(std::clamp<int32_t>(in[i], low, high));
}

// The decoded image as interleaved samples of bytesPerSample bytes, with its geometry.
void CopySamples(const opj_image_t &image, int bytesPerSample, DecodedFrame &out)
{
    const size_t width = image.x1 - image.x0;
    const size_t height = image.y1 - image.y0;
    const size_t components = image.numcomps;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.components = static_cast<int>(components);
    // Precision and signedness are taken from the first component only.
    out.precision = static_cast<int>(image.comps[0].prec);
    out.isSigned = image.comps[0].sgnd != 0;
    const size_t samples = width * height;
    // Zero-filled first. Two-byte samples are written as uint16_t in host byte order.
    out.bytes.assign(samples * components * size_t(bytesPerSample), 0);
    for (size_t c = 0; c < components; ++c) {
        if (bytesPerSample == 1)
            CopyComponent(image.comps[c], samples, components, out.bytes.data() + c);
        else
            CopyComponent(image.comps[c], samples, components, reinterpret_cast<uint16_t *>(out.bytes.data()) + c);
    }
}

// ---- the DCMTK codec ---------------------------------------------------------------------------

class RepresentationParameter : public DcmRepresentationParameter
{
public:
    DcmRepresentationParameter *clone() const override { return new RepresentationParameter(*this); }
    const char *className() const override { return "Jpeg2000::RepresentationParameter"; }
    OFBool operator==(const DcmRepresentationParameter &other) const override
    {
        // Only class names are compared, so any two instances are equal; the parameter carries no
        // settings.
        return std::strcmp(other.className(), className()) == 0;
    }
};

class CodecParameter : public DcmCodecParameter
{
public:
    DcmCodecParameter *clone() const override { return new CodecParameter(*this); }
    const char *className() const override { return "Jpeg2000::CodecParameter"; }
};

OFCondition Failure(const std::string &text)
{
    return makeOFCondition(OFM_dcmdata, 0x0A00, OF_error, text.c_str());
}

struct ImageGeometry {
    Uint16 rows = 0, columns = 0, samples = 1, bitsAllocated = 0, planar = 0;
    Sint32 frames = 1;
    OFString photometric;
};

// Rows, Columns and BitsAllocated are required. SamplesPerPixel falls back to 1, and
// NumberOfFrames to 1 when absent or below 1. A missing PlanarConfiguration stays 0 and a missing
// PhotometricInterpretation stays empty. Only 8 or 16 bits allocated and 1 or 3 samples pass.
OFCondition ReadGeometry(DcmItem *dataset, ImageGeometry &g)
{
    if (!dataset)
        return Failure("pas de jeu de données");
    if (dataset->findAndGetUint16(DCM_Rows, g.rows).bad() || dataset->findAndGetUint16(DCM_Columns, g.columns).bad())
        return Failure("dimensions de l'image absentes");
    if (dataset->findAndGetUint16(DCM_BitsAllocated, g.bitsAllocated).bad())
        return Failure("BitsAllocated absent");
    if (dataset->findAndGetUint16(DCM_SamplesPerPixel, g.samples).bad())
        g.samples = 1;
    dataset->findAndGetUint16(DCM_PlanarConfiguration, g.planar);
    if (dataset->findAndGetSint32(DCM_NumberOfFrames, g.frames).bad() || g.frames < 1)
        g.frames = 1;
    dataset->findAndGetOFString(DCM_PhotometricInterpretation, g.photometric);
    if (g.rows == 0 || g.columns == 0)
        return Failure("image vide");
    if (g.bitsAllocated != 8 && g.bitsAllocated != 16)
        return Failure("JPEG 2000 : " + std::to_string(g.bitsAllocated) + " bits alloués non pris en charge");
    if (g.samples != 1 && g.samples != 3)
        return Failure("JPEG 2000 : " + std::to_string(g.samples) + " échantillons par pixel non pris en charge");
    return EC_Normal;
}

size_t FrameBytes(const ImageGeometry &g)
{
    // For example, 512 rows x 512 columns x 3 samples at 16 bits gives 512 * 512 * 3 * 2 = 1572864
    // bytes.
    return size_t(g.rows) * g.columns * g.samples * (g.bitsAllocated / 8);
}

// The colour model of the decoded samples: the component transform is undone by the decoder.
OFString DecodedColourModel(const ImageGeometry &g)
{
    // A 3-sample YBR_ICT or YBR_RCT becomes RGB; any other value is returned unchanged.
    if (g.samples == 3 && (g.photometric == "YBR_ICT" || g.photometric == "YBR_RCT"))
        return "RGB";
    return g.photometric;
}

// Fragment bytes of one frame, from startFragment on; startFragment moves to the next frame's first.
OFCondition CollectFrame(DcmPixelSequence *sequence, Uint32 &startFragment, Sint32 frames, std::vector<uint8_t> &out)
{
    // Fragments are appended in order. With several frames, collection stops at either of two
    // points. The first is before a fragment that opens a new codestream once some data is held.
    // The second is after a fragment whose data, ignoring trailing zero padding, ends with the FF
    // D9 end-of-codestream marker. With one frame, every remaining fragment is taken.
    const unsigned long items = sequence->card();
    out.clear();
    for (unsigned long index = startFragment; index < items; ++index) {
        DcmPixelItem *item = nullptr;
        if (sequence->getItem(item, index).bad() || !item)
            return Failure("fragment JPEG 2000 illisible");
        Uint8 *bytes = nullptr;
        const Uint32 length = item->getLength();
        // An empty fragment contributes no bytes; bytes stays null, which StartsCodestream rejects
        // through its size check.
        if (length > 0 && (item->getUint8Array(bytes).bad() || !bytes))
            return Failure("fragment JPEG 2000 illisible");
        if (frames > 1 && !out.empty() && StartsCodestream(bytes, length)) {
            startFragment = static_cast<Uint32>(index);
            return EC_Normal;
        }
        // Each append is checked against kMaxFrameBytes, so a long run of fragments cannot grow
        // the buffer without bound.
        if (out.size() + length > kMaxFrameBytes)
            return Failure("flux JPEG 2000 trop grand");
        out.insert(out.end(), bytes, bytes + length);
        if (frames > 1) {
            size_t end = out.size();
            while (end > 0 && out[end - 1] == 0)
                --end; // fragments are padded to an even length
            if (end >= 2 && out[end - 2] == 0xFF && out[end - 1] == 0xD9) {
                startFragment = static_cast<Uint32>(index + 1);
                return EC_Normal;
            }
        }
    }
    // When the fragments run out, startFragment is left at the item count, so a later frame
    // collects nothing and fails with the no-stream error.
    startFragment = static_cast<Uint32>(items);
    if (out.empty())
        return Failure("pas de flux JPEG 2000 pour cette image");
    return EC_Normal;
}

// Decodes frame frameNo into buffer (bufSize bytes), in the dataset's planar configuration.
OFCondition DecodeFrameInto(DcmPixelSequence *sequence, DcmItem *dataset, Uint32 frameNo, Uint32 &startFragment,
                            void *buffer, Uint32 bufSize, OFString &colourModel)
{
    ImageGeometry g;
    OFCondition status = ReadGeometry(dataset, g);
    if (status.bad())
        return status;
    if (!sequence)
        return Failure("pas de données de pixels compressées");
    const size_t frameBytes = FrameBytes(g);
    if (frameBytes > kMaxFrameBytes)
        return Failure("image trop grande");
    if (bufSize < frameBytes)
        return EC_IllegalCall;
    if (static_cast<Sint32>(frameNo) >= g.frames)
        return Failure("numéro d'image hors limites");
    // A startFragment of 0 means unknown. Frame 0, or a single frame, starts at item 1; otherwise
    // DCMTK's determineStartFragment locates the frame. A non-zero value left by the previous
    // frame is used as it is, so Decoder::decode walks the frames without searching.
    if (startFragment == 0) {
        if (frameNo == 0 || g.frames == 1) {
            startFragment = 1; // item 0 is the offset table
        } else {
            status = DcmCodec::determineStartFragment(frameNo, g.frames, sequence, startFragment);
            if (status.bad())
                return status;
        }
    }
    std::vector<uint8_t> stream;
    status = CollectFrame(sequence, startFragment, g.frames, stream);
    if (status.bad())
        return status;

    DecodedFrame frame;
    std::string error;
    // maxBytes is the dataset's frame size, so a codestream declaring more than the dataset
    // describes is refused before decoding.
    if (!DecodeCodestream(stream.data(), stream.size(), g.bitsAllocated / 8, frameBytes, frame, error))
        return Failure("JPEG 2000 : " + error);
    if (frame.width != g.columns || frame.height != g.rows || frame.components != g.samples)
        return Failure("JPEG 2000 : dimensions du flux différentes de celles de l'image");

    const size_t bytesPerSample = g.bitsAllocated / 8;
    // For planar configuration 1, the interleaved samples are spread into one plane per component:
    // sample c of pixel p moves from p * samples + c to c * plane + p. In a 2 x 2 RGB image the
    // plane is 4, and green of pixel 1 moves from index 4 to index 5.
    if (g.samples > 1 && g.planar == 1) {
        const size_t plane = size_t(g.rows) * g.columns;
        auto *target = static_cast<uint8_t *>(buffer);
        for (size_t p = 0; p < plane; ++p)
            for (int c = 0; c < g.samples; ++c)
                std::memcpy(target + (c * plane + p) * bytesPerSample,
                            frame.bytes.data() + (p * g.samples + c) * bytesPerSample, bytesPerSample);
    } else {
        std::memcpy(buffer, frame.bytes.data(), frameBytes);
    }
    colourModel = DecodedColourModel(g);
    return EC_Normal;
}

class Decoder : public DcmCodec
{
public:
    explicit Decoder(E_TransferSyntax syntax) : m_syntax(syntax) {}

    OFCondition decode(const DcmRepresentationParameter *, DcmPixelSequence *sequence,
                       DcmPolymorphOBOW &uncompressed, const DcmCodecParameter *, const DcmStack &objStack,
                       OFBool &removeOldRep) const override
    {
        // Works on a copy. The top entry is the pixel data element and the next is the item
        // holding it. dynamic_cast yields null for any other kind, and ReadGeometry then fails.
        DcmStack stack(objStack);
        (void)stack.pop(); // the pixel data element
        auto *dataset = dynamic_cast<DcmItem *>(stack.pop());
        ImageGeometry g;
        OFCondition status = ReadGeometry(dataset, g);
        if (status.bad())
            return status;
        const size_t frameBytes = FrameBytes(g);
        const size_t total = frameBytes * static_cast<size_t>(g.frames);
        // Refuses a single frame above kMaxFrameBytes, all frames above four times that, and any
        // total too large for the Uint32 length of the OW element once rounded up to even.
        if (frameBytes > kMaxFrameBytes || total > 4 * kMaxFrameBytes || total > 0xFFFFFFF0u)
            return Failure("image trop grande");
        // Rounded up to even because the element is allocated as 16-bit words. The extra byte of
        // an odd total is zeroed.
        const Uint32 evenLength = static_cast<Uint32>(total + (total & 1));
        Uint16 *words = nullptr;
        status = uncompressed.createUint16Array(evenLength / 2, words);
        if (status.bad() || !words)
            return status.bad() ? status : EC_MemoryExhausted;
        auto *target = reinterpret_cast<uint8_t *>(words);
        if (evenLength > total)
            target[total] = 0;
        // Starting at 0 lets frame 0 begin at item 1. Each DecodeFrameInto call leaves fragment at
        // the next frame's first item.
        Uint32 fragment = 0;
        OFString colourModel;
        for (Sint32 f = 0; f < g.frames; ++f) {
            status = DecodeFrameInto(sequence, dataset, static_cast<Uint32>(f), fragment,
                                     target + frameBytes * static_cast<size_t>(f), static_cast<Uint32>(frameBytes), colourModel);
            if (status.bad())
                return status;
        }
        // The samples were written in host order as bytes or words; OW data is held as words in host order.
        if (g.bitsAllocated == 8)
            swapIfNecessary(gLocalByteOrder, EBO_LittleEndian, words, evenLength, sizeof(Uint16));
        // PhotometricInterpretation is rewritten only when the decoded model differs, for example
        // YBR_RCT becoming RGB.
        if (colourModel != g.photometric)
            status = dataset->putAndInsertString(DCM_PhotometricInterpretation, colourModel.c_str());
        // For the lossy syntax only, LossyImageCompression is set to "01" unless the dataset
        // already has it.
        if (status.good() && m_syntax == EXS_JPEG2000)
            status = DcmCodec::insertStringIfMissing(dataset, DCM_LossyImageCompression, "01");
        // The compressed representation is kept alongside the decoded one.
        removeOldRep = OFFalse;
        return status;
    }

    OFCondition decodeFrame(const DcmRepresentationParameter *, DcmPixelSequence *sequence, const DcmCodecParameter *,
                            DcmItem *dataset, Uint32 frameNo, Uint32 &startFragment, void *buffer, Uint32 bufSize,
                            OFString &colourModel) const override
    {
        // Decodes one frame; the caller carries startFragment between calls.
        return DecodeFrameInto(sequence, dataset, frameNo, startFragment, buffer, bufSize, colourModel);
    }

    OFCondition encode(const Uint16 *, const Uint32, const DcmRepresentationParameter *, DcmPixelSequence *&,
                       const DcmCodecParameter *, DcmStack &, OFBool &) const override
    {
        // Encoding is not offered: both encode overloads return EC_IllegalCall.
        return EC_IllegalCall;
    }

    OFCondition encode(const E_TransferSyntax, const DcmRepresentationParameter *, DcmPixelSequence *,
                       const DcmRepresentationParameter *, DcmPixelSequence *&, const DcmCodecParameter *, DcmStack &,
                       OFBool &) const override
    {
        return EC_IllegalCall;
    }

    OFBool canChangeCoding(const E_TransferSyntax oldRepType, const E_TransferSyntax newRepType) const override
    {
        // Offers only conversion from this decoder's own syntax to a native, non-encapsulated
        // syntax.
        return oldRepType == m_syntax && DcmXfer(newRepType).isNotEncapsulated();
    }

    OFCondition determineDecompressedColorModel(const DcmRepresentationParameter *, DcmPixelSequence *,
                                                const DcmCodecParameter *, DcmItem *dataset,
                                                OFString &colourModel) const override
    {
        // The colour model comes from the dataset alone, without decoding any pixels.
        ImageGeometry g;
        const OFCondition status = ReadGeometry(dataset, g);
        if (status.bad())
            return status;
        colourModel = DecodedColourModel(g);
        return EC_Normal;
    }

private:
    E_TransferSyntax m_syntax;
};

struct Registered {
    // Owns both decoders and the parameters they share, so the addresses given to DcmCodecList
    // stay valid until they are deregistered.
    Decoder lossless{EXS_JPEG2000LosslessOnly};
    Decoder lossy{EXS_JPEG2000};
    RepresentationParameter representation;
    CodecParameter parameter;
};

// Guards g_registered, so registering or unregistering from several threads takes effect at most
// once each.
std::mutex g_registrationLock;
std::unique_ptr<Registered> g_registered;

} // namespace

bool DecodeCodestream(const uint8_t *data, size_t size, int bytesPerSample, size_t maxBytes, DecodedFrame &out,
                      std::string &error)
{
    error.clear();
    // Refuses fewer than 4 bytes, since no codestream or JP2 file can be recognised in less.
    if (!data || size < 4) {
        error = "flux vide ou tronqué";
        return false;
    }
    if (bytesPerSample != 1 && bytesPerSample != 2) {
        error = "taille d'échantillon non prise en charge";
        return false;
    }
    // Runs before OpenJPEG sees the data, so declared sizes and tile counts are refused before the
    // library allocates for them.
    error = CheckSizeMarker(data, size, maxBytes, bytesPerSample);
    if (!error.empty())
        return false;
    std::string libraryError;
    const CodecPointer codec = CreateCodec(data, size, libraryError);
    if (!codec) {
        error = "décodeur indisponible";
        return false;
    }
    // source is declared before stream, so stream is destroyed first and never reads from a source
    // that is gone.
    MemorySource source{data, size, 0};
    const StreamPointer stream = OpenMemoryStream(source);

    auto fail = [&](const char *what) {
        // The library's first error, if any, is appended in parentheses to the message.
        error = libraryError.empty() ? std::string(what) : std::string(what) + " (" + libraryError + ")";
        return false;
    };
    opj_image_t *rawImage = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &rawImage))
        return fail("en-tête JPEG 2000 illisible");
    const ImagePointer image(rawImage);
    if (const char *refused = CheckHeader(*image, bytesPerSample))
        return fail(refused);
    // Repeated on the parsed header; this also covers JP2 files, which CheckSizeMarker lets
    // through.
    error = TooLarge(image->x1 - image->x0, image->y1 - image->y0, image->numcomps, bytesPerSample, maxBytes);
    if (!error.empty())
        return false;
    // The decode and the end of decompression must both succeed.
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return fail("flux JPEG 2000 corrompu");
    // Keeps CopySamples from reading components left without data or at a reduced size.
    if (!ComponentsComplete(*image))
        return fail("flux JPEG 2000 incomplet");
    CopySamples(*image, bytesPerSample, out);
    // Tells callers whether a component transform was undone while decoding.
    out.colourTransform = UsesColourTransform(codec.get());
    return true;
}

void RegisterDecoder()
{
    const std::lock_guard<std::mutex> lock(g_registrationLock);
    // A second call returns at once, so the codecs are registered once.
    if (g_registered)
        return;
    // Fully built before it is published in g_registered.
    auto registered = std::make_unique<Registered>();
    DcmCodecList::registerCodec(&registered->lossless, &registered->representation, &registered->parameter);
    DcmCodecList::registerCodec(&registered->lossy, &registered->representation, &registered->parameter);
    g_registered = std::move(registered);
}

void UnregisterDecoder()
{
    const std::lock_guard<std::mutex> lock(g_registrationLock);
    if (!g_registered)
        return;
    // Both decoders leave the codec list before the object holding them is freed.
    DcmCodecList::deregisterCodec(&g_registered->lossless);
    DcmCodecList::deregisterCodec(&g_registered->lossy);
    g_registered.reset();
}

} // namespace Jpeg2000
