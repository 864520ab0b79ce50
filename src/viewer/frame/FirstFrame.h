#pragma once
// The first frame of a DICOM file, decoded once: modality values of a grey image, or the RGB planes of a colour one,
// with the first window the image control shows it in. No Qt: velt-render writes the control's picture from it
// without loading Qt.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmimgle/diutils.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DcmFileFormat;
class DicomImage;

struct FirstFrame {
    FirstFrame();
    ~FirstFrame();
    FirstFrame(const FirstFrame &) = delete;
    FirstFrame &operator=(const FirstFrame &) = delete;

    std::unique_ptr<DcmFileFormat> File;
    std::unique_ptr<DicomImage> Image; // grey images: owns the modality values
    const void *Values = nullptr;      // grey images: Width x Height values of type Representation
    int Representation = 0;            // EP_Representation
    std::vector<uint8_t> Rgb;          // colour images: planes R, G, B of Width x Height bytes
    int Width = 0;
    int Height = 0;
    bool Colour = false;
    bool Monochrome1 = false;
    // The first display: the file's first window, else one over the pixel range (modality units); at least 1 wide.
    double WindowCentre = 0;
    double WindowWidth = 1;
    // Range of the values (modality values, or 0..255 per colour plane); every value of the frame lies within it.
    int64_t MinValue = 0;
    int64_t MaxValue = 0;
    // mm between rows and between columns; 0 when the file gives neither Pixel Spacing nor Imager Pixel Spacing.
    double SpacingRow = 0;
    double SpacingColumn = 0;
};

// Reads the file at path (in the system's file name encoding; Part 10 or dataset only; uncompressed, JPEG, JPEG-LS,
// RLE or JPEG 2000) and decodes its first frame into frame. Returns an empty text when done, else a French reason
// for the user in UTF-8; an image refused by ImageIntegrity is never decoded.
std::string LoadFirstFrame(const char *path, FirstFrame *frame);
// How many files have been decoded in this process so far.
int FirstFrameDecodeCount();

// Calls f with the grey values of a frame as a typed pointer.
template <typename F>
void WithGreyValues(const void *values, int representation, F &&f)
{
    switch (static_cast<EP_Representation>(representation)) {
    case EPR_Uint8: f(static_cast<const Uint8 *>(values)); break;
    case EPR_Sint8: f(static_cast<const Sint8 *>(values)); break;
    case EPR_Uint16: f(static_cast<const Uint16 *>(values)); break;
    case EPR_Sint16: f(static_cast<const Sint16 *>(values)); break;
    case EPR_Uint32: f(static_cast<const Uint32 *>(values)); break;
    case EPR_Sint32: f(static_cast<const Sint32 *>(values)); break;
    }
}
