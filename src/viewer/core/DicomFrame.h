#pragma once
// The first frame of a DICOM file, decoded once: modality values of a grey image, or the RGB planes of a colour one.
#include "viewer/frame/FirstFrame.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// Mean, standard deviation, minimum and maximum of the values inside a rectangle of pixels.
struct RegionStatistics {
    QRect Area;        // image pixels taken, clipped to the image
    qint64 Count = 0;  // pixels taken
    double Mean = 0;
    double StdDev = 0; // population standard deviation
    double Min = 0;
    double Max = 0;
};

// Which source pixels each display pixel of one axis covers: [Begin[i], End[i]).
struct SampleAxis {
    std::vector<int> Begin;
    std::vector<int> End;
    int Size() const { return static_cast<int>(Begin.size()); }
};

class DicomFrame
{
public:
    ~DicomFrame();
    DicomFrame(const DicomFrame &) = delete;
    DicomFrame &operator=(const DicomFrame &) = delete;

    // Reads and decodes the file (Part 10 or dataset only; uncompressed, JPEG, JPEG-LS or RLE). On failure
    // returns null and sets error to a French reason for the user; an image refused by ImageIntegrity is never
    // decoded.
    static std::unique_ptr<DicomFrame> Load(const QString &path, QString *error);
    // How many files have been decoded in this process so far.
    static int DecodeCount();

    int Width() const { return m_frame.Width; }
    int Height() const { return m_frame.Height; }
    bool IsColour() const { return m_frame.Colour; }
    bool IsMonochrome1() const { return m_frame.Monochrome1; }
    // 1 for a grey image, 3 (R, G, B) for a colour one.
    int PlaneCount() const { return m_frame.Colour ? 3 : 1; }

    // The first display: the file's first window, else one over the pixel range (modality units).
    double InitialWindowCentre() const { return m_frame.WindowCentre; }
    double InitialWindowWidth() const { return m_frame.WindowWidth; }
    // Range of the values of the frame (modality values, or 0..255 per colour plane); every value read from the
    // frame lies within it.
    int64_t MinValue() const { return m_frame.MinValue; }
    int64_t MaxValue() const { return m_frame.MaxValue; }

    // mm between rows (Y) and between columns (X); 0 when the file gives neither Pixel Spacing nor Imager Pixel Spacing.
    double PixelSpacingRow() const { return m_frame.SpacingRow; }
    double PixelSpacingColumn() const { return m_frame.SpacingColumn; }

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_frame.Width && y < m_frame.Height; }
    // Modality value of a grey pixel (rescale applied), luminance of a colour one; 0 outside the image.
    int64_t Value(int x, int y) const;
    RegionStatistics Statistics(const QRect &area) const;

    // Fills out (columns.Size() x rows.Size() values, row after row) with the mean of the source pixels that each
    // display pixel covers, for one plane. The 32-bit form only when FitsInt32: means lie within the value range.
    void Resample(int plane, const SampleAxis &columns, const SampleAxis &rows, int64_t *out) const;
    void Resample(int plane, const SampleAxis &columns, const SampleAxis &rows, int32_t *out) const;
    // Whether every value of the frame fits a signed 32-bit value (all but 32-bit images of a wide range).
    bool FitsInt32() const;

    // The file's attributes as text, one per line: tag, VR, value, length, multiplicity and name.
    QString DumpText() const;

private:
    DicomFrame() = default;
    template <typename Out>
    void ResampleInto(int plane, const SampleAxis &columns, const SampleAxis &rows, Out *out) const;

    FirstFrame m_frame; // the decoded first frame, its values, window and range
};
