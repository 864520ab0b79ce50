#pragma once
// What the image control shows of a decoded frame: zoom, scroll, window and polarity, rendered through a lookup table
// (or value by value when the frame's value range is too wide for one).
#include "viewer/core/DicomFrame.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>

#include <cstdint>
#include <vector>

class DicomView
{
public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 3200;

    // Shows frame (null: nothing) with its first window, at the current zoom mode; the frame must outlive the view.
    void SetFrame(const DicomFrame *frame);
    const DicomFrame *Frame() const { return m_frame; }

    // Size of the control's area in screen pixels.
    void SetViewport(QSize size);

    // Fit mode: the zoom follows the viewport so that the whole image shows, scrolled to its top-left corner.
    bool FitToWindow() const { return m_fit; }
    void SetFitToWindow(bool fit);
    // Zoom in per cent; setting it leaves fit mode and keeps the image point at the centre of the view in place.
    int Zoom() const { return m_zoom; }
    void SetZoom(int zoom);
    int FitZoom() const;
    // Scroll offset in screen pixels, kept within the zoomed image.
    QPoint Scroll() const { return m_scroll; }
    void SetScroll(QPoint scroll);
    // Size of the whole image at the current zoom, in screen pixels.
    QSize ZoomedSize() const;

    double WindowCentre() const { return m_centre; }
    double WindowWidth() const { return m_width; }
    void SetWindow(double centre, double width);
    void ResetWindow();
    // Grey levels inverted with respect to the file's own display (MONOCHROME1 is already inverted).
    bool Inverted() const { return m_inverted; }
    void SetInverted(bool inverted);

    // Screen position (from the control's top-left corner) -> image pixel, and image point -> screen position:
    // screen = Zoom / 100 x image - Scroll.
    QPoint ScreenToImage(QPointF screen) const;
    QPointF ImageToScreen(QPointF image) const;

    // The visible part of the image, to be drawn at the control's top-left corner: averaged when reduced, pixel
    // blocks when enlarged. Only a window or polarity change since the last call costs just one table pass.
    const QImage &Rendered();
    // The whole image at full resolution with the current window and polarity (grey or RGB).
    QImage FullImage() const;
    // size screen pixels around the image point centre at another zoom, black outside the image (the magnifier).
    QImage RenderPatch(int zoom, QPointF centre, QSize size) const;
    // How many times the visible part was resampled from the frame (not counting table passes).
    int ResampleCount() const { return m_resampleCount; }

private:
    struct Area {
        QPoint offset; // where the first sampled pixel lands in the output
        SampleAxis columns, rows;
    };
    Area MakeArea(int zoom, QPoint scroll, QSize size) const;
    void Relayout();
    // Fills out with the sampled values of all planes (plane after plane); 32-bit values when the frame's range
    // allows, 64-bit only for the 32-bit images whose range needs them.
    template <typename T>
    void Resample(const Area &area, T *out) const;
    void BuildTables() const;
    // Grey level (0..255) of one value under the current window and polarity, without the tables.
    uint8_t Level(int64_t value) const;
    // Writes the sampled values of all planes (plane after plane, w x h each) through the tables into image;
    // every value is clamped into the frame's range first.
    template <typename T>
    void Apply(const T *values, int w, int h, QImage *image, QPoint offset) const;
    // Resample then Apply, in the value size the frame needs.
    void Draw(const Area &area, QImage *image, QPoint offset) const;

    const DicomFrame *m_frame = nullptr;
    QSize m_viewport;
    bool m_fit = true;
    int m_zoom = 100;
    QPoint m_scroll;
    double m_centre = 0;
    double m_width = 1;
    bool m_inverted = false;

    // Cache of the visible part: values sampled once per geometry, turned into pixels by the table.
    bool m_geometryDirty = true;
    bool m_pixelsDirty = true;
    Area m_area;
    std::vector<int32_t> m_values32; // when the frame's values fit 32 bits
    std::vector<int64_t> m_values64; // else
    QImage m_rendered;
    int m_resampleCount = 0;

    // Grey level of every value from the frame's minimum to its maximum, as a byte and as an opaque pixel; empty
    // when the range has more than kMaxTableSize values (each value is then mapped on its own).
    static constexpr int64_t kMaxTableSize = int64_t(1) << 20;
    mutable bool m_tablesDirty = true;
    mutable std::vector<uint8_t> m_table;
    mutable std::vector<uint32_t> m_greyTable;
};
