#pragma once
// Placing figures by clicks on the image, the rubber band that follows the pointer, and the moving of
// a figure's point by its handle: the state changes and what they draw, without widgets.
#include "viewer/core/OverlayDrawing.h"

#include <QString>

#include <optional>

struct DrawingState;
struct GraphicRecord;

// What a click needs from the window besides the drawing state.
struct PlacementInput {
    OverlayView View;
    float SpacingRow = 0;    // mm between rows
    float SpacingColumn = 0; // mm between columns
    QString Text;            // the text of the next label
    QString SizeText;        // the text size box
};

// What a click changed on screen: the drawing of slot Slot, and whether the tool was put down (the
// arrow pointer and the measuring button's resting picture come back).
struct ClickResult {
    int Slot = 0;
    FigureDrawing Drawing;
    bool Disarmed = false;
};

// The font size of a text label from the size box: the number the text starts with, rounded (halves to
// even), when it lies within 10 to 72; 10 otherwise.
int TextLabelSize(const QString &sizeText);

// Recomputes the measurement of a distance, angle or height into its LabelText; a text label keeps its
// own text.
void UpdateMeasureLabel(GraphicRecord &record, float spacingRow, float spacingColumn);

// A left (or any non-right) click of the placement at the pointer (CursorImageX, CursorImageY): copies the
// pointer into AnchorX, AnchorY, stores the next point of the figure under way and moves the state.
ClickResult PlaceClick(DrawingState &state, const PlacementInput &input);

// A right click: whether the figure of CurrentGraphic is to be deleted (a point placed, or the height
// tool's first reference line on screen).
bool CancelDeletesFigure(const DrawingState &state);
// After a right click: nothing armed, a new free slot reserved.
void ResetAfterCancel(DrawingState &state);

// The end of the rubber band seen from a placed point: just short of the pointer on that point's side.
QPointF PointerEnd(const DrawingState &state, const OverlayView &view, double fromX, double fromY);
// The segment that the next click will fix, for the armed tool and step; none when no slot is reserved.
std::optional<SegmentSpot> PreviewSegment(const DrawingState &state, const OverlayView &view);

// Follows the view origin (ViewOriginX, ViewOriginY) from the image control's scroll; true when it moved
// (the overlay is redrawn).
bool FollowViewOrigin(DrawingState &state, double zoom, int scrollX, int scrollY);

// While a handle is dragged: what the figure of slot shows with the handle's corner at corner (pixels).
struct DragDrawing {
    bool RemoveLabel = false;
    bool RemoveSegment3 = false;
    std::vector<SegmentSpot> Segments;
};
DragDrawing PlanDragMove(const OverlayView &view, HandleArray array, const GraphicRecord &record, QPointF corner);

// A handle dropped at the image point (x, y): moves the point that the handle stands for and measures
// again. False for a handle that the figure does not have (nothing changed).
bool DropHandle(HandleArray array, GraphicRecord &record, qint16 x, qint16 y, float spacingRow, float spacingColumn);

// An image coordinate as a whole 16-bit value: the nearest integer, halves to even.
qint16 ToPixel(double value);
