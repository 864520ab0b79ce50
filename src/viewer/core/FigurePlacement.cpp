/*
 * Places and edits measurement figures (distances, heights, angles from three points or two lines,
 * text). Each click advances a per-tool step counter in DrawingState and writes the clicked point
 * into the record of the reserved slot. It then returns the handles, segments and label to draw at
 * that moment. While placing, PreviewSegment gives the rubber band from the last point to the
 * pointer. A finished figure reserves the next free slot. Dragging a handle uses PlanDragMove for
 * the redraw while moving and DropHandle to store the point and recompute the label. The pointer
 * position in DrawingState must be current before a click.
 */
#include "viewer/core/FigurePlacement.h"

#include "viewer/core/DrawingState.h"
#include "viewer/core/MeasureArithmetic.h"
#include "viewer/core/Mesures.h"

#include <QRegularExpression>

#include <cmath>

namespace {
bool slotReserved(const DrawingState &state)
{
    // Slot numbers run 1..kSlots; -1 (none free) and 0 (none reserved) both mean there is no
    // record to write.
    return state.CurrentGraphic >= 1 && state.CurrentGraphic <= GraphicsArray::kSlots;
}

// A figure finished: the tool stays armed (unless the caller disarms it) for the next figure in a new slot.
void finishFigure(DrawingState &state)
{
    state.DrawStep = 0;
    state.RubberBandOn = false;
    // Reserving the next slot here makes the following click start a new figure rather than
    // overwrite this one.
    state.CurrentGraphic = FreeGraphicIndex();
}
} // namespace

qint16 ToPixel(double value)
{
    // nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5
    // gives 2, 3.5 gives 4.
    return static_cast<qint16>(std::nearbyint(value));
}

int TextLabelSize(const QString &sizeText)
{
    // Only a leading number counts: "14 pt" gives 14, "12.6" gives 13 after rounding.
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*(\\d+(\\.\\d*)?|\\.\\d+)"));
    const auto match = leadingNumber.match(sizeText);
    const double value = match.hasMatch() ? match.captured(1).toDouble() : 0;
    // Missing, too small or too large sizes fall back to 10: "abc", "8" and "96" all give 10.
    if (value < 10 || value > 72)
        return 10;
    return int(std::nearbyint(value));
}

void UpdateMeasureLabel(GraphicRecord &g, float spacingRow, float spacingColumn)
{
    // Kinds not listed keep their label; a text figure keeps its own words.
    switch (g.Kind) {
    case GraphicDistance:
    case GraphicHeight:
        g.SetLabel(LengthLabel(g.P1X, g.P1Y, g.P2X, g.P2Y, spacingRow, spacingColumn));
        break;
    case GraphicAngle3Points:
        // P2 is the vertex; P3 equals P2 for this kind and is not needed.
        g.SetLabel(AngleLabel(AngleAtVertex(g.P1X, g.P1Y, g.P2X, g.P2Y, g.P4X, g.P4Y)));
        break;
    case GraphicAngle2Lines:
        g.SetLabel(AngleLabel(AngleBetweenLines(g.P1X, g.P1Y, g.P2X, g.P2Y, g.P3X, g.P3Y, g.P4X, g.P4Y)));
        break;
    default:
        break;
    }
}

ClickResult PlaceClick(DrawingState &state, const PlacementInput &in)
{
    // The click point is the last pointer position reported into the state.
    state.AnchorX = state.CursorImageX;
    state.AnchorY = state.CursorImageY;
    ClickResult out;
    const bool stored = slotReserved(state);
    out.Slot = stored ? state.CurrentGraphic : 0;
    GraphicRecord scratch;
    // Without a reserved slot the steps run on a throwaway record, so the state advances the same
    // way but nothing is stored and the drawing is cleared at the end.
    GraphicRecord &g = stored ? Graphics(state.CurrentGraphic) : scratch;
    FigureDrawing &d = out.Drawing;
    const qint16 ax = ToPixel(state.AnchorX), ay = ToPixel(state.AnchorY);
    const QPointF anchor = ScreenPoint(in.View, state.AnchorX, state.AnchorY);
    auto handle = [&](HandleArray array, bool grey = false) {
        d.Handles.push_back(HandleSpot{array, HandleCorner(array, anchor), grey});
    };
    auto segmentTo = [&](int number, QPointF from) { d.Segments.push_back({number, QLineF(from, anchor)}); };
    auto label = [&](const QString &text, double size = 12) {
        // The label sits 5 pixels right of and above the click.
        d.Label = LabelSpot{text, anchor + QPointF(5, -5), size};
    };
    auto startFigure = [&](GraphicKind kind) {
        handle(HandleL1_1);
        state.RubberBandOn = true;
        g.P1X = ax;
        g.P1Y = ay;
        g.Kind = kind;
        state.DrawStep = 1;
    };
    // Read before the switch: at step 0 it holds the slot's previous contents and goes unused;
    // later steps read the first point placed.
    const QPointF p1 = ScreenPoint(in.View, g.P1X, g.P1Y);

    switch (state.DrawTool) {
    case GraphicDistance:
        if (state.DrawStep == 0) {
            startFigure(GraphicDistance);
        } else if (state.DrawStep == 1) {
            handle(HandleL1_2);
            state.RubberBandOn = false;
            g.P2X = ax;
            g.P2Y = ay;
            const QString text = LengthLabel(g.P1X, g.P1Y, g.P2X, g.P2Y, in.SpacingRow, in.SpacingColumn);
            g.SetLabel(text);
            segmentTo(1, p1);
            label(text);
            finishFigure(state);
        }
        break;
    case GraphicAngle3Points:
        if (state.DrawStep == 0) {
            startFigure(GraphicAngle3Points);
        } else if (state.DrawStep == 1) {
            handle(HandleL1_2);
            state.RubberBandOn = true;
            segmentTo(1, p1);
            // P3 copies the vertex so that segment 2, here and in PreviewSegment, starts from P3.
            g.P2X = g.P3X = ax;
            g.P2Y = g.P3Y = ay;
            state.DrawStep = 2;
        } else if (state.DrawStep == 2) {
            handle(HandleL2_2);
            state.RubberBandOn = false;
            g.P4X = ax;
            g.P4Y = ay;
            const QString text = AngleLabel(AngleAtVertex(g.P1X, g.P1Y, g.P2X, g.P2Y, g.P4X, g.P4Y));
            g.SetLabel(text);
            segmentTo(2, ScreenPoint(in.View, g.P3X, g.P3Y));
            label(text);
            finishFigure(state);
        }
        break;
    case GraphicAngle2Lines:
        if (state.DrawStep == 0) {
            startFigure(GraphicAngle2Lines);
        } else if (state.DrawStep == 1) {
            handle(HandleL1_2);
            state.RubberBandOn = true;
            segmentTo(1, p1);
            g.P2X = ax;
            g.P2Y = ay;
            state.DrawStep = 2;
        } else if (state.DrawStep == 2) {
            handle(HandleL2_1);
            state.RubberBandOn = true;
            g.P3X = ax;
            g.P3Y = ay;
            state.DrawStep = 3;
        } else if (state.DrawStep == 3) {
            handle(HandleL2_2);
            state.RubberBandOn = false;
            g.P4X = ax;
            g.P4Y = ay;
            const QString text =
                AngleLabel(AngleBetweenLines(g.P1X, g.P1Y, g.P2X, g.P2Y, g.P3X, g.P3Y, g.P4X, g.P4Y));
            g.SetLabel(text);
            segmentTo(2, ScreenPoint(in.View, g.P3X, g.P3Y));
            label(text);
            finishFigure(state);
        }
        break;
    case GraphicHeight:
        if (state.DrawStep == 0) {
            startFigure(GraphicHeight);
        } else if (state.DrawStep == 1) {
            // The second handle stays in the first point's column, 3 pixels above the click row,
            // keeping the figure vertical.
            const double left = HandleCorner(HandleL1_1, p1).x();
            d.Handles.push_back(HandleSpot{HandleL1_2, QPointF(left, anchor.y() - 3), false});
            state.RubberBandOn = false;
            g.P2X = g.P1X;
            g.P2Y = ay;
            const QString text = LengthLabel(g.P1X, g.P1Y, g.P2X, g.P2Y, in.SpacingRow, in.SpacingColumn);
            g.SetLabel(text);
            const QPointF level(p1.x(), anchor.y());
            d.Segments.push_back({3, QLineF(p1, level)});
            d.Segments.push_back({2, QLineF(level, QPointF(ScreenRightEdge(in.View), anchor.y()))});
            // Screen row halfway between the two points: zoom 200, origin 0, AnchorY 100 and P1Y
            // 60 give image row 80, screen 160, label at 155.
            const double middle =
                in.View.Zoom / 100.0 * (state.AnchorY + (g.P1Y - state.AnchorY) / 2.0 - in.View.OriginY);
            d.Label = LabelSpot{text, QPointF(p1.x() + 5, middle - 5), 12};
            finishFigure(state);
            // Height disarms the tool after one figure and reports it through Disarmed.
            state.DrawTool = 0;
            out.Disarmed = true;
        }
        break;
    case GraphicText:
        if (state.DrawStep == 0) {
            // Text is placed in one click with a grey handle; P2X holds the font size used for the
            // label.
            handle(HandleL1_1, true);
            g.P1X = ax;
            g.P1Y = ay;
            g.Kind = GraphicText;
            g.SetLabel(in.Text);
            g.P2X = qint16(TextLabelSize(in.SizeText));
            label(in.Text, g.P2X);
            finishFigure(state);
            state.DrawTool = 0;
        }
        break;
    default:
        break;
    }
    if (!stored)
        out.Drawing = {}; // no slot: nothing is stored, shown, drawn or measured
    return out;
}

bool CancelDeletesFigure(const DrawingState &state)
{
    // A figure in progress, or an armed height tool, counts as a figure to delete on cancel.
    return state.DrawStep > 0 || state.DrawTool == GraphicHeight;
}

void ResetAfterCancel(DrawingState &state)
{
    state.ResetPlacement();
    // A fresh free slot keeps the next figure from reusing the abandoned record.
    state.CurrentGraphic = FreeGraphicIndex();
}

QPointF PointerEnd(const DrawingState &state, const OverlayView &view, double fromX, double fromY)
{
    // The end is nudged off the pointer: -1 when the pointer is right of the start, else +4;
    // vertically -1 when below, else +2.
    const double dx = fromX < state.CursorImageX ? -1 : 4;
    const double dy = fromY < state.CursorImageY ? -1 : 2;
    return ScreenPoint(view, state.CursorImageX, state.CursorImageY) + QPointF(dx, dy);
}

std::optional<SegmentSpot> PreviewSegment(const DrawingState &state, const OverlayView &view)
{
    // Without a reserved slot there is no rubber band.
    if (!slotReserved(state))
        return std::nullopt;
    const GraphicRecord &g = Graphics(state.CurrentGraphic);
    const QPointF pointer = ScreenPoint(view, state.CursorImageX, state.CursorImageY);
    auto fromPoint = [&](int number, qint16 x, qint16 y, double shift) {
        // The angle tools pass -1, moving the start one pixel left.
        return SegmentSpot{number,
                           QLineF(ScreenPoint(view, x, y) + QPointF(shift, 0), PointerEnd(state, view, x, y))};
    };
    switch (state.DrawTool) {
    case GraphicDistance:
        if (state.DrawStep == 1)
            return fromPoint(1, g.P1X, g.P1Y, 0);
        break;
    case GraphicAngle3Points:
        if (state.DrawStep == 1)
            return fromPoint(1, g.P1X, g.P1Y, -1);
        if (state.DrawStep == 2)
            return fromPoint(2, g.P3X, g.P3Y, -1);
        break;
    case GraphicAngle2Lines:
        if (state.DrawStep == 1)
            return fromPoint(1, g.P1X, g.P1Y, -1);
        if (state.DrawStep == 3)
            return fromPoint(2, g.P3X, g.P3Y, -1);
        break;
    case GraphicHeight:
        if (state.DrawStep == 0)
            return SegmentSpot{1, QLineF(QPointF(0, pointer.y()), pointer - QPointF(5, 0))};
        if (state.DrawStep == 1)
            return SegmentSpot{2, QLineF(pointer + QPointF(5, 0), QPointF(ScreenRightEdge(view), pointer.y()))};
        break;
    default:
        break;
    }
    return std::nullopt;
}

bool FollowViewOrigin(DrawingState &state, double zoom, int scrollX, int scrollY)
{
    // Origin is scroll over the zoom factor: zoom 200 and scroll (100, 40) give (50, 20).
    const double qx = scrollX / (zoom / 100.0);
    const double qy = scrollY / (zoom / 100.0);
    // Returns false only when both unrounded quotients equal the stored origin exactly.
    if (qx == state.ViewOriginX && qy == state.ViewOriginY)
        return false;
    state.ViewOriginX = ToPixel(qx);
    state.ViewOriginY = ToPixel(qy);
    return true;
}

DragDrawing PlanDragMove(const OverlayView &view, HandleArray array, const GraphicRecord &g, QPointF h)
{
    DragDrawing out;
    // All four points are converted; kinds that use fewer never draw the rest.
    const QPointF p1 = ScreenPoint(view, g.P1X, g.P1Y);
    const QPointF p2 = ScreenPoint(view, g.P2X, g.P2Y);
    const QPointF p3 = ScreenPoint(view, g.P3X, g.P3Y);
    const QPointF p4 = ScreenPoint(view, g.P4X, g.P4Y);
    auto seg = [&](int number, QPointF a, QPointF b) {
        // Any redrawn segment removes the label, whose measure no longer holds while moving.
        out.RemoveLabel = true;
        out.Segments.push_back({number, QLineF(a, b)});
    };
    switch (g.Kind) {
    case GraphicDistance:
        if (array == HandleL1_1)
            seg(1, h, p2);
        else if (array == HandleL1_2)
            seg(1, p1, h);
        break;
    case GraphicAngle3Points:
        if (array == HandleL1_1) {
            seg(1, h, p2);
        } else if (array == HandleL1_2) {
            // Moving the vertex redraws both arms.
            seg(1, p1, h);
            seg(2, h, p4);
        } else if (array == HandleL2_2) {
            seg(2, p2, h);
        }
        break;
    case GraphicAngle2Lines:
        if (array == HandleL1_1)
            seg(1, h, p2);
        else if (array == HandleL1_2)
            seg(1, p1, h);
        else if (array == HandleL2_1)
            seg(2, h, p4);
        else
            seg(2, p3, h);
        break;
    case GraphicHeight:
        if (array == HandleL1_1) {
            out.RemoveSegment3 = true;
            // Height guides run 2 pixels below the handle point, and segment 3 is removed while
            // dragging.
            seg(1, QPointF(0, h.y() + 2), QPointF(h.x() - 5, h.y() + 2));
        } else if (array == HandleL1_2) {
            out.RemoveSegment3 = true;
            seg(2, QPointF(h.x() + 5, h.y() + 2), QPointF(ScreenRightEdge(view), h.y() + 2));
        }
        break;
    case GraphicText:
        if (array == HandleL1_1)
            out.RemoveLabel = true;
        break;
    default:
        break;
    }
    return out;
}

bool DropHandle(HandleArray array, GraphicRecord &g, qint16 x, qint16 y, float spacingRow, float spacingColumn)
{
    switch (g.Kind) {
    case GraphicDistance:
        if (array == HandleL1_1) {
            // A handle not in the figure returns false, leaving the record and its label
            // unchanged.
            g.P1X = x, g.P1Y = y;
        } else if (array == HandleL1_2) {
            g.P2X = x, g.P2Y = y;
        } else {
            return false;
        }
        break;
    case GraphicAngle3Points:
        if (array == HandleL1_1) {
            g.P1X = x, g.P1Y = y;
        } else if (array == HandleL1_2) {
            // The vertex keeps P3 equal to P2.
            g.P2X = g.P3X = x;
            g.P2Y = g.P3Y = y;
        } else if (array == HandleL2_2) {
            g.P4X = x, g.P4Y = y;
        } else {
            return false;
        }
        break;
    case GraphicAngle2Lines:
        switch (array) {
        case HandleL1_1: g.P1X = x, g.P1Y = y; break;
        case HandleL1_2: g.P2X = x, g.P2Y = y; break;
        case HandleL2_1: g.P3X = x, g.P3Y = y; break;
        case HandleL2_2: g.P4X = x, g.P4Y = y; break;
        }
        break;
    case GraphicHeight:
        // The figure stays vertical: both points keep the column of P1.
        if (array == HandleL1_1) {
            g.P1X = x, g.P1Y = y;
            g.P2X = g.P1X;
        } else if (array == HandleL1_2) {
            // Moving the second point changes only its row.
            g.P2X = g.P1X;
            g.P2Y = y;
        } else {
            return false;
        }
        break;
    case GraphicText:
        if (array != HandleL1_1)
            return false;
        g.P1X = x, g.P1Y = y;
        // Returns without relabelling: a text label is the user's own words.
        return true;
    default:
        return false;
    }
    // The label is recomputed from the new points with the given pixel spacing.
    UpdateMeasureLabel(g, spacingRow, spacingColumn);
    return true;
}
