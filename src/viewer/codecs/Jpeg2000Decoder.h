#pragma once
// Decoder for the JPEG 2000 transfer syntaxes (lossless and lossy) on OpenJPEG, registered with
// DCMTK's codec list like its own JPEG, JPEG-LS and RLE decoders.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dccodec.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Jpeg2000 {

// One decoded frame: samples interleaved (R G B R G B ...), 1 or 2 bytes each in host order.
struct DecodedFrame {
    int width = 0;
    int height = 0;
    int components = 0;
    int precision = 0;    // bits per sample of the codestream
    bool isSigned = false;
    bool colourTransform = false; // the codestream applied the component transform (ICT/RCT)
    std::vector<uint8_t> bytes;
};

// Decodes one JPEG 2000 codestream (raw J2K or a JP2 file) into samples of bytesPerSample bytes.
// The decoded size is checked against maxBytes before any sample is written; false with a reason
// (in French) otherwise.
bool DecodeCodestream(const uint8_t *data, size_t size, int bytesPerSample, size_t maxBytes,
                      DecodedFrame &out, std::string &error);

// Largest frame the decoder will produce (a bound for hostile files).
constexpr size_t kMaxFrameBytes = size_t(512) * 1024 * 1024;

// Registers the decoder with DCMTK once; later calls do nothing.
void RegisterDecoder();
void UnregisterDecoder();

} // namespace Jpeg2000
