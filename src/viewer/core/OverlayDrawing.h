#pragma once
// Puts the figures of Graphics on the screen (handles and overlay line layer) and takes them away again.
#include <QLineF>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

struct DrawingState;
struct GraphicRecord;

// What the screen mapping of the overlay needs: the image control's zoom and image width, and the view
// origin as the viewer's drawing state held it (ViewOriginX, ViewOriginY) when the view was taken.
struct OverlayView {
    double Zoom = 100; // per cent
    int ImageWidth = 0; // image pixels
    int OriginX = 0; // image column at the control's left edge
    int OriginY = 0; // image row at its top edge
};

// Screen position, in pixels from the image control's top-left corner, of an image point:
// Zoom / 100 x (point - view origin).
QPointF ScreenPoint(const OverlayView &view, double x, double y);
// Screen x of the image's right edge.
double ScreenRightEdge(const OverlayView &view);

// The four handle arrays of the viewer: first and second point of the first line, of the second line.
enum HandleArray { HandleL1_1 = 0, HandleL1_2 = 1, HandleL2_1 = 2, HandleL2_2 = 3 };
constexpr int kHandleArrays = 4;
// Handles are 5 x 5 pixel squares.
constexpr int kHandleSide = 5;

// Top-left corner of the handle that marks a point shown at screen: 5 pixels left of it for the first
// handle of a line, 3 for the second, and 3 pixels above it.
QPointF HandleCorner(HandleArray array, QPointF screen);

// One handle to show, one segment and the label to draw for a figure.
struct HandleSpot {
    HandleArray Array = HandleL1_1;
    QPointF Corner;
    bool Grey = false; // the handle of a text label
};
struct SegmentSpot {
    int Number = 1; // 1 to 3
    QLineF Line;
};
struct LabelSpot {
    QString Text;
    QPointF Position;
    double Size = 12;
};
struct FigureDrawing {
    std::vector<HandleSpot> Handles;
    std::vector<SegmentSpot> Segments;
    std::optional<LabelSpot> Label;
};

// What a figure looks like on screen by its kind; nothing for a free slot or an unknown kind.
FigureDrawing PlanFigure(const OverlayView &view, const GraphicRecord &record);

// The handle controls of the figures as the overlay operations use them. Element n of an array
// belongs to slot n.
class OverlayHandles
{
public:
    virtual ~OverlayHandles() = default;
    // Creates the element from the template when it does not exist yet (an existing one keeps its
    // colour unless grey is asked), shows it and puts its top-left corner at corner (pixels).
    virtual void ShowHandle(HandleArray array, int slot, QPointF corner, bool grey) = 0;
    virtual void UnloadHandle(HandleArray array, int slot) = 0;
    virtual void HideHandle(HandleArray array, int slot) = 0;
};

// The line layer the figures are drawn on (the viewer's VelLine): per figure number up to four
// segments and one label. Colours are given as 0x00BBGGRR; kind selects nothing.
class OverlayLayer
{
public:
    static constexpr int kYellow = 65535; // the figures' colour, as 0x00BBGGRR

    virtual ~OverlayLayer() = default;
    virtual void DrawSegment1(int figure, int kind, float x1, float y1, float x2, float y2, int colour) = 0;
    virtual void DrawSegment2(int figure, int kind, float x1, float y1, float x2, float y2, int colour) = 0;
    virtual void DrawSegment3(int figure, int kind, float x1, float y1, float x2, float y2, int colour) = 0;
    virtual void DrawLabel(int figure, const QString &text, float x, float y, int colour, double fontSize,
                           bool transparent, bool bold) = 0;
    virtual void RemoveLabel(int figure) = 0;
    virtual void RemoveSegment1(int figure) = 0;
    virtual void RemoveSegment2(int figure) = 0;
    virtual void RemoveSegment3(int figure) = 0;
    virtual void RemoveSegment4(int figure) = 0;
};

// The overlay of the image control: its line layer, its handles (none in some tests) and its mapping.
struct Overlay {
    OverlayLayer &Layer;
    OverlayHandles *Handles = nullptr;
    OverlayView View;
};

// Shows a drawing for slot: its handles, then its segments and its label (each replacing what the
// layer held for the slot).
void ApplyDrawing(Overlay &overlay, int slot, const FigureDrawing &drawing);

// Draws one slot (1 to 50) by its kind; its items on the layer are replaced and its handles moved.
void RedrawGraphic(Overlay &overlay, int slot);
// Draws every used slot but the one of the figure being placed (the state's CurrentGraphic).
void RedrawAllGraphics(Overlay &overlay, const DrawingState &state);
// Unloads the slot's handles, removes its items from the layer and frees the slot. Any other
// number than 1 to 50 changes nothing.
void DeleteGraphics(Overlay &overlay, int slot);
// Forgets the reserved slot, then deletes every used slot.
void DeleteAllGraphics(Overlay &overlay, DrawingState &state);
// Undo: deletes the used slot with the highest number, then disarms the placement.
void DeleteLastGraphics(Overlay &overlay, DrawingState &state);
// Hides the slot's handles; its segments and label stay on the layer.
void HideGraphics(Overlay &overlay, int slot);
// Forgets the reserved slot and hides the handles of every used slot, processing pending events after
// each of the 50 slots (the caller hides the layer itself).
void HideAllGraphics(Overlay &overlay, DrawingState &state);
