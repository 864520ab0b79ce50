#pragma once
// The first frame of a DICOM file, decoded once: modality values of a grey image, or the RGB planes of a colour one.
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class DcmFileFormat;
class DicomImage;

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
    // returns null and sets error to a French reason for the user; a frame refused by DicomLimits is never
    // decoded.
    static std::unique_ptr<DicomFrame> Load(const QString &path, QString *error);
    // How many files have been decoded in this process so far.
    static int DecodeCount();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsColour() const { return m_colour; }
    bool IsMonochrome1() const { return m_monochrome1; }
    // 1 for a grey image, 3 (R, G, B) for a colour one.
    int PlaneCount() const { return m_colour ? 3 : 1; }

    // The first display: the file's first window, else one over the pixel range (modality units).
    double InitialWindowCentre() const { return m_windowCentre; }
    double InitialWindowWidth() const { return m_windowWidth; }
    // Range of the values of the frame (modality values, or 0..255 per colour plane); every value read from the
    // frame lies within it.
    int64_t MinValue() const { return m_minValue; }
    int64_t MaxValue() const { return m_maxValue; }

    // mm between rows (Y) and between columns (X); 0 when the file gives neither Pixel Spacing nor Imager Pixel Spacing.
    double PixelSpacingRow() const { return m_spacingRow; }
    double PixelSpacingColumn() const { return m_spacingColumn; }

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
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

    std::unique_ptr<DcmFileFormat> m_file;
    std::unique_ptr<DicomImage> m_image; // grey images: owns the modality values
    const void *m_values = nullptr;      // grey images: m_width x m_height values of type m_representation
    int m_representation = 0;            // EP_Representation
    std::vector<uint8_t> m_rgb;          // colour images: planes R, G, B of m_width x m_height bytes
    int m_width = 0;
    int m_height = 0;
    bool m_colour = false;
    bool m_monochrome1 = false;
    double m_windowCentre = 0;
    double m_windowWidth = 1;
    int64_t m_minValue = 0;
    int64_t m_maxValue = 0;
    double m_spacingRow = 0;
    double m_spacingColumn = 0;
};
