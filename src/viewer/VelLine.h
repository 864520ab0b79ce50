#pragma once
// The overlay line layer: per figure number up to four segments and one label, over the image control.
#include "viewer/core/OverlayDrawing.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class VelLine : public QWidget, public OverlayLayer
{
    Q_OBJECT

public:
    static constexpr int kFigures = 50;
    static constexpr int kSegments = 4;

    // One label of a figure; (X, Y) is the top-left corner of its text.
    struct Label {
        QString Text;
        QPointF Position;
        QColor Colour;
        double FontSize = 12;
        bool Transparent = true;
        bool Bold = false;
    };

    // Lies at the parent's top-left corner, takes its size and lets the mouse through to it.
    explicit VelLine(QWidget *parent = nullptr);

    // Colours are given as 0x00BBGGRR (65535 is yellow). Figure numbers outside 1..50 are ignored.
    // kind is accepted for the callers and selects nothing.
    void DrawSegment1(int figure, int kind, float x1, float y1, float x2, float y2, int colour) override;
    void DrawSegment2(int figure, int kind, float x1, float y1, float x2, float y2, int colour) override;
    void DrawSegment3(int figure, int kind, float x1, float y1, float x2, float y2, int colour) override;
    // Shows text at (x, y) in fontSize points; transparent: no background box; bold: a bold face.
    void DrawLabel(int figure, const QString &text, float x, float y, int colour, double fontSize, bool transparent,
                   bool bold) override;
    void RemoveLabel(int figure) override;
    void RemoveSegment1(int figure) override;
    void RemoveSegment2(int figure) override;
    void RemoveSegment3(int figure) override;
    void RemoveSegment4(int figure) override;
    // Repaints at once.
    void RefreshOverlay();

    // What the layer holds.
    std::optional<QLineF> Segment(int figure, int number) const;
    std::optional<Label> LabelOf(int figure) const;
    int SegmentCount() const;
    int LabelCount() const;

    static QColor ColourOf(int colour);
    // "MS Sans Serif" 8.25, or the closest sans-serif face where it is missing.
    static QFont OverlayFont();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct StoredSegment {
        QLineF Line;
        QColor Colour;
    };
    struct Figure {
        std::array<std::optional<StoredSegment>, kSegments> Segments;
        std::optional<Label> Text;
    };

    void SetSegment(int figure, int number, float x1, float y1, float x2, float y2, int colour);
    void ClearSegment(int figure, int number);
    Figure *At(int figure);

    std::array<Figure, kFigures> m_figures;
};
