/*
 * Turns each GraphicRecord into a screen plan of handles, numbered segments and a label, then
 * pushes that plan to the overlay's layer and, when present, to its handle set. Image points map
 * to the screen as (point − view origin) × Zoom/100. The redraw, delete and hide functions walk
 * slots 1 to 50 of Graphics(). Deleting clears the record as well as removing what was drawn,
 * while hiding touches only the handles.
 */
#include "viewer/core/OverlayDrawing.h"

#include "shared/core/API.h"
#include "viewer/core/DrawingState.h"
#include "viewer/core/Mesures.h"

namespace {
// Font size of the measuring labels; a text label takes its size from P2X instead.
constexpr double kLabelSize = 12;
// Every handle array a slot can have, so that unloading or hiding reaches all four whatever the
// figure's kind.
constexpr std::array<HandleArray, kHandleArrays> kAllArrays = {HandleL1_1, HandleL1_2, HandleL2_1, HandleL2_2};

bool validSlot(int slot)
{
    return slot >= 1 && slot <= GraphicsArray::kSlots;
}

// A segment whose two x coordinates are taken one pixel to the left, as the finished lines are drawn.
QLineF shiftedLeft(QPointF a, QPointF b)
{
    return QLineF(a - QPointF(1, 0), b - QPointF(1, 0));
}

LabelSpot labelBeside(const QString &text, QPointF screen, double size = kLabelSize)
{
    return LabelSpot{text, screen + QPointF(5, -5), size};
}
} // namespace

QPointF ScreenPoint(const OverlayView &view, double x, double y)
{
    // Zoom 200, origin (100, 50) and image point (150, 80) give the screen point (100, 60).
    const double scale = view.Zoom / 100.0;
    return {scale * (x - view.OriginX), scale * (y - view.OriginY)};
}

double ScreenRightEdge(const OverlayView &view)
{
    // Screen x of the image's right edge, where the height figure's second reference line ends.
    return view.Zoom / 100.0 * (view.ImageWidth - view.OriginX);
}

QPointF HandleCorner(HandleArray array, QPointF screen)
{
    // The first-point handles sit 5 pixels left of the point and the others 3, all 3 up: at (100,
    // 60) HandleL1_1 gets (95, 57) and HandleL1_2 gets (97, 57).
    const double d = (array == HandleL1_1 || array == HandleL2_1) ? 5 : 3;
    return screen - QPointF(d, 3);
}

FigureDrawing PlanFigure(const OverlayView &view, const GraphicRecord &g)
{
    FigureDrawing out;
    const QPointF p1 = ScreenPoint(view, g.P1X, g.P1Y);
    const QPointF p2 = ScreenPoint(view, g.P2X, g.P2Y);
    const QPointF p3 = ScreenPoint(view, g.P3X, g.P3Y);
    const QPointF p4 = ScreenPoint(view, g.P4X, g.P4Y);
    // Trimmed so that the fixed-width padding does not shift or widen the label.
    const QString text = g.LabelText.trimmed();
    auto handle = [&](HandleArray array, QPointF at, bool grey = false) {
        out.Handles.push_back(HandleSpot{array, HandleCorner(array, at), grey});
    };
    switch (g.Kind) {
    case GraphicDistance:
        handle(HandleL1_1, p1);
        handle(HandleL1_2, p2);
        out.Segments.push_back({1, shiftedLeft(p1, p2)});
        out.Label = labelBeside(text, p2);
        break;
    case GraphicAngle3Points:
        handle(HandleL1_1, p1);
        handle(HandleL1_2, p2);
        // P3 gets no handle here, but segment 2 still runs from P3 to P4.
        handle(HandleL2_2, p4);
        out.Segments.push_back({1, shiftedLeft(p1, p2)});
        out.Segments.push_back({2, shiftedLeft(p3, p4)});
        out.Label = labelBeside(text, p4);
        break;
    case GraphicAngle2Lines:
        handle(HandleL1_1, p1);
        handle(HandleL1_2, p2);
        handle(HandleL2_1, p3);
        handle(HandleL2_2, p4);
        out.Segments.push_back({1, shiftedLeft(p1, p2)});
        out.Segments.push_back({2, shiftedLeft(p3, p4)});
        out.Label = labelBeside(text, p4);
        break;
    case GraphicHeight: {
        // A vertical between the two levels, a reference line from the view's left edge to the first
        // level and one from the second level to the image's right edge.
        handle(HandleL1_1, p1);
        // The second handle takes the first one's corner x, so both stand in one column even
        // though HandleL1_2 would normally be offset by 3.
        const double left = out.Handles.back().Corner.x();
        out.Handles.push_back(HandleSpot{HandleL1_2, QPointF(left, p2.y() - 3), false});
        // The vertical runs at P1's x; P2 supplies only the second level, and its x is not used.
        const QPointF bottom(p1.x(), p2.y());
        out.Segments.push_back({1, QLineF(QPointF(0, p1.y()), p1)});
        out.Segments.push_back({3, QLineF(p1, bottom)});
        out.Segments.push_back({2, QLineF(bottom, QPointF(ScreenRightEdge(view), p2.y()))});
        // Midpoint of the two levels in image rows, then scaled: P1Y 100, P2Y 40, origin 0 and
        // zoom 100 give 70, so the label sits at 65.
        const double middle = view.Zoom / 100.0 * (g.P2Y + (g.P1Y - g.P2Y) / 2.0 - view.OriginY);
        out.Label = LabelSpot{text, QPointF(p1.x() + 5, middle - 5), kLabelSize};
        break;
    }
    case GraphicText:
        handle(HandleL1_1, p1, true);
        // A text label gets a grey handle at P1, and P2X serves as its font size.
        out.Label = labelBeside(text, p1, g.P2X);
        break;
    default:
        break; // a free slot, or a record of unknown kind: nothing on screen
    }
    return out;
}

void ApplyDrawing(Overlay &overlay, int slot, const FigureDrawing &drawing)
{
    // Without a handle set, only the layer's segments and label are drawn.
    if (overlay.Handles) {
        for (const HandleSpot &h : drawing.Handles)
            overlay.Handles->ShowHandle(h.Array, slot, h.Corner, h.Grey);
    }
    for (const SegmentSpot &s : drawing.Segments) {
        const QLineF &l = s.Line;
        const float x1 = float(l.x1()), y1 = float(l.y1()), x2 = float(l.x2()), y2 = float(l.y2());
        // Segment numbers 1 to 3 pick the layer call; any other number draws nothing, and every
        // figure is yellow.
        switch (s.Number) {
        case 1: overlay.Layer.DrawSegment1(slot, 1, x1, y1, x2, y2, OverlayLayer::kYellow); break;
        case 2: overlay.Layer.DrawSegment2(slot, 1, x1, y1, x2, y2, OverlayLayer::kYellow); break;
        case 3: overlay.Layer.DrawSegment3(slot, 1, x1, y1, x2, y2, OverlayLayer::kYellow); break;
        default: break;
        }
    }
    if (drawing.Label) {
        const LabelSpot &l = *drawing.Label;
        overlay.Layer.DrawLabel(slot, l.Text, float(l.Position.x()), float(l.Position.y()), OverlayLayer::kYellow, l.Size, true,
                                false);
    }
}

void RedrawGraphic(Overlay &overlay, int slot)
{
    // Slot numbers outside 1 to 50 are ignored.
    if (!validSlot(slot))
        return;
    ApplyDrawing(overlay, slot, PlanFigure(overlay.View, Graphics(slot)));
}

void RedrawAllGraphics(Overlay &overlay, const DrawingState &state)
{
    for (int slot = 1; slot <= GraphicsArray::kSlots; ++slot) {
        // The slot in CurrentGraphic is skipped.
        if (Graphics(slot).IsUsed() && slot != state.CurrentGraphic)
            RedrawGraphic(overlay, slot);
    }
}

void DeleteGraphics(Overlay &overlay, int slot)
{
    if (!validSlot(slot))
        return;
    if (overlay.Handles) {
        // Removes all four handles, the label and all four segments whatever the kind, then Clear
        // resets the record while keeping its Reserved word.
        for (HandleArray array : kAllArrays)
            overlay.Handles->UnloadHandle(array, slot);
    }
    overlay.Layer.RemoveLabel(slot);
    overlay.Layer.RemoveSegment1(slot);
    overlay.Layer.RemoveSegment2(slot);
    overlay.Layer.RemoveSegment3(slot);
    overlay.Layer.RemoveSegment4(slot);
    Graphics(slot).Clear();
}

void DeleteAllGraphics(Overlay &overlay, DrawingState &state)
{
    // CurrentGraphic is zeroed before any slot is deleted.
    state.CurrentGraphic = 0;
    for (int slot = 1; slot <= GraphicsArray::kSlots; ++slot) {
        if (Graphics(slot).IsUsed())
            DeleteGraphics(overlay, slot);
    }
}

void DeleteLastGraphics(Overlay &overlay, DrawingState &state)
{
    // Scans downward, so the highest-numbered used slot is the one deleted.
    for (int slot = GraphicsArray::kSlots; slot >= 1; --slot) {
        if (Graphics(slot).IsUsed()) {
            DeleteGraphics(overlay, slot);
            break;
        }
    }
    // The placement is reset even when no slot was in use.
    state.ResetPlacement();
    state.CurrentGraphic = 0;
}

void HideGraphics(Overlay &overlay, int slot)
{
    // Only handles are hidden; segments and labels stay on the layer, and nothing happens without
    // a handle set.
    if (!validSlot(slot) || !overlay.Handles)
        return;
    for (HandleArray array : kAllArrays)
        overlay.Handles->HideHandle(array, slot);
}

void HideAllGraphics(Overlay &overlay, DrawingState &state)
{
    state.CurrentGraphic = 0;
    // Visits all 50 slots, used or free.
    for (int slot = 1; slot <= GraphicsArray::kSlots; ++slot) {
        if (Graphics(slot).IsUsed())
            HideGraphics(overlay, slot);
        DoEventsLoop(0); // once per slot
    }
}
