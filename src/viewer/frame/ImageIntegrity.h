#pragma once
// The one check of an image's integrity, made before its pixels are decoded: the image control (and velt-render), the
// JPEG converters, the CD copier and the CD's DICOMDIR builder all ask it, so that an image none of them would show
// rightly is refused by all of them, with the damage named. It refuses what a decoder would refuse, crash on or loop
// on, and what it would decode wrong without a word: image attributes absent, zero or contradictory; a frame too
// large for memory, or whose values would overflow; uncompressed pixel data shorter than declared; frames missing from
// compressed pixel data, or more of them than declared; a compressed frame cut short, not starting as its
// compression starts, coded at another size than declared, or far too short for its declared size; RLE headers and
// segments that do not hold the frame. A frame spread over several fragments is joined into one, the same bytes, so
// that every decoder reads it whole. No Qt.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <atomic>
#include <cstdint>
#include <string>

class DcmItem;

namespace ImageIntegrity {

// Bytes of one decoded frame accepted by default.
constexpr int64_t kDefaultMaxFrameBytes = int64_t(512) << 20;

// The bound in force (the fuzz targets lower it to keep each run short).
std::atomic<int64_t> &MaxFrameBytes();

// The frames that are to be decoded: the first only (the image control and the JPEG converters show it), or every one
// (the CD copier writes them all).
enum class Frames { First, Every };

// Empty when the frames asked for may be decoded and come out as the file holds them; else the damage, in French
// (UTF-8), for the user: when every frame is checked, the damage of one frame of several starts with "trame k sur
// n : ". xfer is the transfer syntax the dataset was read in. A frame spread over several fragments is joined into
// one fragment in the dataset (the offset table emptied), as every decoder reads a frame of one fragment whole. A
// dataset without pixel data passes when it is no image (a report, a presentation state).
std::string Check(DcmItem *dataset, E_TransferSyntax xfer, Frames frames);

// Watches, while it lives, what DCMTK's JPEG decoders report in this thread of the data they decode: corrupt coded
// data (a bad code, data broken off by a marker, a stream ending early) is filled in by the decoder without failing,
// a picture that would be shown wrong. Made around a decoding, then asked for its Damage().
class DecodeWatch
{
public:
    DecodeWatch();
    ~DecodeWatch();
    DecodeWatch(const DecodeWatch &) = delete;
    DecodeWatch &operator=(const DecodeWatch &) = delete;

    // The first damage reported since the watch began, in French ("données JPEG corrompues (...)"); empty when none.
    const std::string &Damage() const { return m_damage; }

private:
    std::string m_damage;
    std::string *m_outer; // the watch this one stands inside, in this thread
};

} // namespace ImageIntegrity
