// The measurement overlay without the window: the screen mapping and what each figure draws, the
// placement clicks, the rubber band, the view origin, and the moving of points by their handles.
#include "TestSupport.h"

#include "viewer/core/DrawingState.h"
#include "viewer/core/FigurePlacement.h"
#include "viewer/core/Mesures.h"
#include "viewer/core/OverlayDrawing.h"

#include <map>
#include <tuple>

namespace {
// Records what the overlay operations do to the handles.
class FakeHandles : public OverlayHandles
{
public:
    // One entry per handle the overlay has shown. Grey is only ever OR-ed in by ShowHandle, so a
    // handle once shown grey stays grey in the record even if a later show passes false.
    struct State {
        QPointF Corner;
        bool Visible = false;
        bool Grey = false;
    };
    // Keyed by handle array and figure slot, so re-showing the same handle replaces its entry.
    // After a redraw, the map size is the number of distinct handles and not the number of calls.
    std::map<std::pair<int, int>, State> Elements; // (array, slot)

    // operator[] creates the entry on first show, and later shows move the corner and make it
    // visible again. This is how the tests see a hidden handle come back after a redraw.
    void ShowHandle(HandleArray array, int slot, QPointF corner, bool grey) override
    {
        State &s = Elements[{array, slot}];
        s.Corner = corner;
        s.Visible = true;
        s.Grey = s.Grey || grey;
    }
    // Unloading drops the entry entirely, which is why managingTheOverlay can expect an empty map
    // after delete-all.
    void UnloadHandle(HandleArray array, int slot) override { Elements.erase({array, slot}); }
    void HideHandle(HandleArray array, int slot) override
    {
        // find rather than operator[], so hiding a handle that was never shown adds no entry and
        // leaves the count unchanged.
        if (auto it = Elements.find({array, slot}); it != Elements.end())
            it->second.Visible = false;
    }
};

// Records what the overlay operations draw on the line layer.
class FakeLayer : public OverlayLayer
{
public:
    // Keyed by figure slot and segment number, so redrawing a figure overwrites its segments.
    // Redrawing everything twice therefore leaves the same count.
    std::map<std::pair<int, int>, QLineF> Segments; // (figure, segment number)
    // At most one label per figure, keyed by slot; a new text replaces the old.
    std::map<int, QString> Labels;

    // The unnamed int parameters are ignored; only the figure, the segment number and the
    // endpoints are recorded.
    void DrawSegment1(int figure, int, float x1, float y1, float x2, float y2, int) override { Segments[{figure, 1}] = QLineF(x1, y1, x2, y2); }
    void DrawSegment2(int figure, int, float x1, float y1, float x2, float y2, int) override { Segments[{figure, 2}] = QLineF(x1, y1, x2, y2); }
    void DrawSegment3(int figure, int, float x1, float y1, float x2, float y2, int) override { Segments[{figure, 3}] = QLineF(x1, y1, x2, y2); }
    // Only the text is kept. Position, size and the flags are checked through PlanFigure's result
    // instead.
    void DrawLabel(int figure, const QString &text, float, float, int, double, bool, bool) override { Labels[figure] = text; }
    void RemoveLabel(int figure) override { Labels.erase(figure); }
    void RemoveSegment1(int figure) override { Segments.erase({figure, 1}); }
    void RemoveSegment2(int figure) override { Segments.erase({figure, 2}); }
    void RemoveSegment3(int figure) override { Segments.erase({figure, 3}); }
    void RemoveSegment4(int figure) override { Segments.erase({figure, 4}); }
    // The counts are what managingTheOverlay compares after redraws, hides and deletes.
    int SegmentCount() const { return int(Segments.size()); }
    int LabelCount() const { return int(Labels.size()); }
};

// Builds a figure record of the given kind from up to four points. Unnamed coordinates are 0, and
// every value must fit in qint16. For a text record the third argument lands in P2X, which the
// tests treat as the font size.
GraphicRecord record(qint16 kind, qint16 x1, qint16 y1, qint16 x2 = 0, qint16 y2 = 0, qint16 x3 = 0, qint16 y3 = 0,
                     qint16 x4 = 0, qint16 y4 = 0)
{
    GraphicRecord g;
    g.Kind = kind;
    // Assigning one tie to the other copies the eight arguments member by member, in order P1 to
    // P4.
    std::tie(g.P1X, g.P1Y, g.P2X, g.P2Y, g.P3X, g.P3Y, g.P4X, g.P4Y) = std::tie(x1, y1, x2, y2, x3, y3, x4, y4);
    return g;
}

} // namespace

// Each test drives the overlay functions directly against the shared Graphics slots and one
// DrawingState, without a window.
class TestMeasurementsLogic : public QObject
{
    Q_OBJECT

    DrawingState m_state; // a fresh one for every test

    // Clicks at the image point (x, y) with the armed tool, the pointer having moved there first.
    ClickResult clickAt(float x, float y, const QString &text = {}, const QString &size = QStringLiteral("10"))
    {
        // PlaceClick reads the point from the state's cursor position, not from PlacementInput, so
        // the cursor must be set before the call.
        m_state.CursorImageX = x;
        m_state.CursorImageY = y;
        PlacementInput in;
        // Zoom 100 % and image width 256; the width is where a height's level line ends, as
        // placingTheOtherKinds expects x = 256.
        in.View = OverlayView{100, 256};
        // Half a unit per pixel on both axes: a 40-pixel distance measures 40 × 0.5 = 20.00 mm.
        in.SpacingRow = 0.5f;
        in.SpacingColumn = 0.5f;
        in.Text = text;
        in.SizeText = size;
        return PlaceClick(m_state, in);
    }

    // Mimics choosing a tool: no rubber band, the first free slot reserved as CurrentGraphic, and
    // step 0. With 49 slots used, fullOverlay shows this reserves slot 50.
    void arm(int tool)
    {
        m_state.RubberBandOn = false;
        m_state.CurrentGraphic = FreeGraphicIndex();
        m_state.DrawStep = 0;
        m_state.DrawTool = tool;
    }

private Q_SLOTS:
    // Runs before every test function, so each test starts with Graphics allocated anew and a
    // default DrawingState. Without this, slots filled by one test would change the free-slot
    // numbers the next test expects.
    void init()
    {
        Graphics.Allocate();
        m_state = DrawingState();
    }

    // A distance from (10, 10) to (30, 10) zoomed from 100 % to 200 %.
    void distanceAtTwoZooms()
    {
        // At 100 % the line starts one pixel left of P1: (10, 10) becomes (9, 10). At 200 % the
        // points double to (20, 20) and (60, 20) and get the same x − 1 shift.
        const GraphicRecord g = record(GraphicDistance, 10, 10, 30, 10);
        const FigureDrawing at100 = PlanFigure(OverlayView{100, 64}, g);
        QCOMPARE(at100.Segments.at(0).Line, QLineF(9, 10, 29, 10));
        const FigureDrawing d = PlanFigure(OverlayView{200, 64}, g);
        QCOMPARE(d.Segments.size(), size_t(1));
        QCOMPARE(d.Segments[0].Number, 1);
        QCOMPARE(d.Segments[0].Line, QLineF(19, 20, 59, 20));
        // The label sits 5 right of and 5 above P2 on screen: (60 + 5, 20 − 5).
        QCOMPARE(d.Label->Position, QPointF(65, 15));
        QCOMPARE(d.Handles.size(), size_t(2));
        QCOMPARE(d.Handles[0].Array, HandleL1_1);
        // The first handle's corner is 5 left and 3 above its point, (20 − 5, 20 − 3). The second
        // handle's is only 3 left, (60 − 3, 20 − 3).
        QCOMPARE(d.Handles[0].Corner, QPointF(15, 17));
        QCOMPARE(d.Handles[1].Array, HandleL1_2);
        QCOMPARE(d.Handles[1].Corner, QPointF(57, 17));
    }

    // Handles, segments and label of every kind, with a view origin.
    void eachKind()
    {
        // Zoom 100, width 100 and view origin (2, 4). The origin is subtracted, so image (20, 20)
        // maps to screen (18, 16).
        const OverlayView v{100, 100, 2, 4};
        GraphicRecord vertex = record(GraphicAngle3Points, 10, 10, 20, 20, 20, 20, 40, 20);
        vertex.SetLabel(QStringLiteral(" 45,00 ° "));
        FigureDrawing d = PlanFigure(v, vertex);
        QCOMPARE(d.Handles.size(), size_t(3));
        QCOMPARE(d.Handles[2].Array, HandleL2_2);
        // P4 (40, 20) minus the origin gives (38, 16), and as a second handle its corner is offset
        // by (−3, −3).
        QCOMPARE(d.Handles[2].Corner, QPointF(38 - 3, 16 - 3));
        QCOMPARE(d.Segments[1].Line, QLineF(17, 16, 37, 16));
        // The stored label " 45,00 ° " comes back trimmed in the plan.
        QCOMPARE(d.Label->Text, QStringLiteral("45,00 °"));
        // 5 right of and 5 above P4's screen point (38, 16).
        QCOMPARE(d.Label->Position, QPointF(43, 11));

        d = PlanFigure(v, record(GraphicAngle2Lines, 10, 10, 20, 10, 10, 30, 20, 40));
        QCOMPARE(d.Handles.size(), size_t(4));
        QCOMPARE(d.Handles[2].Array, HandleL2_1);
        // The third handle starts the second line, and like a first handle its corner is offset by
        // (−5, −3) from P3's screen point (8, 26).
        QCOMPARE(d.Handles[2].Corner, QPointF(8 - 5, 26 - 3));

        // A height whose P2 lies above P1: the vertical runs upwards, the label stays at mid-height.
        d = PlanFigure(v, record(GraphicHeight, 12, 44, 12, 14));
        // P2 (12, 14) maps to (10, 10).
        QCOMPARE(d.Handles[1].Corner, QPointF(10 - 5, 10 - 3)); // left copied from handle 1
        QCOMPARE(d.Segments.size(), size_t(3));
        QCOMPARE(d.Segments[0].Number, 1);
        // Segment 1 runs from the left edge to P1's screen point (10, 40).
        QCOMPARE(d.Segments[0].Line, QLineF(0, 40, 10, 40));
        QCOMPARE(d.Segments[1].Number, 3);
        QCOMPARE(d.Segments[1].Line, QLineF(10, 40, 10, 10));
        QCOMPARE(d.Segments[2].Number, 2);
        // Segment 2 runs from P2 to the image width minus the origin, 100 − 2 = 98.
        QCOMPARE(d.Segments[2].Line, QLineF(10, 10, 98, 10));
        // x is 5 right of the vertical; y is the midpoint of 40 and 10, raised 5.
        QCOMPARE(d.Label->Position, QPointF(15, 25 - 5));

        // Kind text at (10, 10) with 36 in P2X, which becomes the label size.
        GraphicRecord text = record(GraphicText, 10, 10, 36);
        text.SetLabel(QStringLiteral("Face"));
        d = PlanFigure(v, text);
        QVERIFY(d.Segments.empty());
        QCOMPARE(d.Handles.size(), size_t(1));
        QVERIFY(d.Handles[0].Grey);
        QCOMPARE(d.Label->Size, 36.0);
        QCOMPARE(d.Label->Text, QStringLiteral("Face"));

        // Kind 7 matches no figure, so the plan is empty in every part.
        d = PlanFigure(v, record(7, 10, 10, 20, 20));
        QVERIFY(d.Handles.empty() && d.Segments.empty() && !d.Label);
    }

    // Redraws replace, undo takes the highest used slot, delete-all and hide act on used slots only.
    void managingTheOverlay()
    {
        FakeLayer layer;
        FakeHandles handles;
        // The overlay draws into the layer and reports handles to the fake through its pointer,
        // using this view.
        Overlay overlay{layer, &handles, OverlayView{100, 64}};
        Graphics(1) = record(GraphicDistance, 1, 1, 20, 1);
        Graphics(2) = record(GraphicAngle2Lines, 1, 10, 20, 10, 1, 20, 20, 30);
        Graphics(3) = record(7, 5, 5); // unknown kind
        // Drawing twice checks that redraws replace: the distance gives 1 segment and the two-line
        // angle gives 2, for 3 in all. Handles are 2 + 4 = 6, and the unknown kind adds nothing.
        RedrawAllGraphics(overlay, m_state);
        RedrawAllGraphics(overlay, m_state);
        QCOMPARE(layer.SegmentCount(), 3);
        QCOMPARE(layer.LabelCount(), 2);
        QCOMPARE(handles.Elements.size(), size_t(6));

        // Hiding clears CurrentGraphic and the handles' visibility but removes nothing from the
        // layer.
        HideAllGraphics(overlay, m_state);
        QCOMPARE(m_state.CurrentGraphic, qint16(0));
        for (const auto &e : handles.Elements)
            QVERIFY(!e.second.Visible);
        QCOMPARE(layer.SegmentCount(), 3); // the layer keeps its items
        // With origin x 1, P1 (1, 1) maps to (0, 1), so the first handle's corner is (0 − 5, 1 −
        // 3). The redraw also makes the hidden handle visible again.
        overlay.View.OriginX = 1;
        RedrawAllGraphics(overlay, m_state);
        QCOMPARE((handles.Elements[{HandleL1_1, 1}].Corner), QPointF(0 - 5, 1 - 3));
        QVERIFY((handles.Elements[{HandleL1_1, 1}].Visible));

        // A figure under way in slot 4, so the undo must also disarm the tool.
        m_state.DrawTool = GraphicDistance;
        m_state.DrawStep = 1;
        m_state.CurrentGraphic = 4;
        DeleteLastGraphics(overlay, m_state); // the unknown kind in slot 3 is the highest used
        QVERIFY(!Graphics(3).IsUsed());
        QVERIFY(Graphics(2).IsUsed());
        QCOMPARE(m_state.DrawTool, 0);
        QCOMPARE(m_state.DrawStep, qint16(0));
        QCOMPARE(m_state.CurrentGraphic, qint16(0));

        // Slots 0 and −1 are what CurrentGraphic holds when nothing is reserved; deleting them
        // leaves the layer untouched.
        DeleteGraphics(overlay, 0); // no slot reserved: nothing happens
        DeleteGraphics(overlay, -1);
        QCOMPARE(layer.SegmentCount(), 3);

        // Delete-all empties the layer and unloads every handle, leaving slot 1 as the first free
        // one.
        DeleteAllGraphics(overlay, m_state);
        QCOMPARE(layer.SegmentCount() + layer.LabelCount(), 0);
        QVERIFY(handles.Elements.empty());
        QCOMPARE(FreeGraphicIndex(), qint16(1));
        DeleteLastGraphics(overlay, m_state); // nothing left: deletes nothing, still disarms
        QCOMPARE(m_state.DrawTool, 0);
    }

    // 9 and 80 fall back to 10 like non-numbers, while 12 and 72 are kept. Halves round to even
    // (12.5 to 12, 13.5 to 14), and a leading number is read even when text follows it.
    void textLabelSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::newRow("9") << "9" << 10;
        QTest::newRow("80") << "80" << 10;
        QTest::newRow("12") << "12" << 12;
        QTest::newRow("12.5 halves to even") << "12.5" << 12;
        QTest::newRow("13.5 halves to even") << "13.5" << 14;
        QTest::newRow("72") << "72" << 72;
        QTest::newRow("number then text") << "36 pt" << 36;
        QTest::newRow("not a number") << "grand" << 10;
        QTest::newRow("empty") << "" << 10;
    }
    void textLabelSize()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        QCOMPARE(TextLabelSize(text), size);
    }

    // Two clicks of the distance tool make a figure; the tool stays armed for the next slot.
    void placingADistance()
    {
        arm(GraphicDistance);
        // The first click fills slot 1's P1 and shows a handle at (10 − 5, 20 − 3). It also turns
        // the rubber band on and records the anchor.
        ClickResult r = clickAt(10, 20);
        QCOMPARE(r.Slot, 1);
        QCOMPARE(r.Drawing.Handles.size(), size_t(1));
        QCOMPARE(r.Drawing.Handles[0].Corner, QPointF(5, 17));
        QVERIFY(m_state.RubberBandOn);
        QCOMPARE(m_state.DrawStep, qint16(1));
        QCOMPARE(Graphics(1).Kind, qint16(GraphicDistance));
        QCOMPARE(m_state.AnchorX, 10.0f);

        r = clickAt(50, 20);
        QCOMPARE(Graphics(1).P2X, qint16(50));
        // 40 pixels × 0.5 = 20.00 mm.
        QCOMPARE(Graphics(1).LabelText.trimmed(), QStringLiteral("20.00 mm"));
        // Unlike PlanFigure in distanceAtTwoZooms, which shifts x by −1, the drawing returned by a
        // placement click keeps the exact points.
        QCOMPARE(r.Drawing.Segments.at(0).Line, QLineF(10, 20, 50, 20)); // not shifted while placing
        QCOMPARE(r.Drawing.Label->Position, QPointF(55, 15));
        QVERIFY(!m_state.RubberBandOn);
        QCOMPARE(m_state.DrawTool, int(GraphicDistance));
        // The tool stays armed with the next free slot, 2, reserved.
        QCOMPARE(m_state.CurrentGraphic, qint16(2));
        QVERIFY(!r.Disarmed);

        r = clickAt(60, 60);
        QCOMPARE(r.Slot, 2);
        QCOMPARE(Graphics(2).P1X, qint16(60));
        // Starting slot 2 leaves slot 1's measure as it was.
        QCOMPARE(Graphics(1).LabelText.trimmed(), QStringLiteral("20.00 mm"));
    }

    void placingTheOtherKinds()
    {
        arm(GraphicAngle3Points);
        // P1 comes first, then the vertex P2. The second click draws the first arm and moves to
        // step 2.
        clickAt(10, 10);
        ClickResult r = clickAt(20, 20);
        QCOMPARE(r.Drawing.Segments.at(0).Line, QLineF(10, 10, 20, 20));
        QCOMPARE(m_state.DrawStep, qint16(2));
        r = clickAt(40, 20);
        // The third click stores its point in P4; P3 is copied from the vertex, so both arms share
        // it.
        QCOMPARE(std::tie(Graphics(1).P3X, Graphics(1).P3Y), std::tie(Graphics(1).P2X, Graphics(1).P2Y));
        // Arms (−10, −10) and (20, 0) from the vertex give cos = −200 / (14.14 × 20) ≈ −0.707,
        // which is 135°.
        QCOMPARE(Graphics(1).LabelText.trimmed(), QStringLiteral("135.00 \u00B0"));
        QCOMPARE(r.Drawing.Label->Text, QStringLiteral(" 135.00 \u00B0 ")); // drawn as formatted
        // Only the second arm is drawn by the last click, as segment number 2.
        QCOMPARE(r.Drawing.Segments.at(0).Number, 2);

        arm(GraphicAngle2Lines);
        clickAt(10, 100);
        clickAt(50, 100);
        r = clickAt(10, 120);
        QVERIFY(r.Drawing.Segments.empty()); // the start of the second line draws nothing
        QCOMPARE(r.Drawing.Handles.at(0).Array, HandleL2_1);
        r = clickAt(50, 80);
        // Direction (40, 0) against (40, −40) gives 45°.
        QCOMPARE(Graphics(2).LabelText.trimmed(), QStringLiteral("45.00 \u00B0"));
        QCOMPARE(r.Drawing.Segments.at(0).Line, QLineF(10, 120, 50, 80));

        // A height's second click left of the first point is still vertical; the tool puts itself down.
        arm(GraphicHeight);
        clickAt(30, 40);
        r = clickAt(10, 100);
        // P2X is forced to P1's x, 30, whatever the click's x.
        QCOMPARE(Graphics(3).P2X, qint16(30));
        QCOMPARE(Graphics(3).P2Y, qint16(100));
        // The vertical runs 40 to 100: 60 pixels × 0.5 = 30.00 mm.
        QCOMPARE(Graphics(3).LabelText.trimmed(), QStringLiteral("30.00 mm"));
        QCOMPARE(r.Drawing.Handles.at(0).Corner, QPointF(25, 97));
        QCOMPARE(r.Drawing.Segments.at(0).Line, QLineF(30, 40, 30, 100));
        // The level line runs from the new point to the image width 256.
        QCOMPARE(r.Drawing.Segments.at(1).Line, QLineF(30, 100, 256, 100));
        // 5 right of the vertical, at the midpoint of 40 and 100 (70), raised 5.
        QCOMPARE(r.Drawing.Label->Position, QPointF(35, 70 - 5));
        QVERIFY(r.Disarmed);
        QCOMPARE(m_state.DrawTool, 0);

        // A text label longer than its record is drawn whole, kept cut to 128 characters.
        arm(GraphicText);
        const QString longText(140, QLatin1Char('x'));
        r = clickAt(5, 6, longText, QStringLiteral("36"));
        QCOMPARE(r.Drawing.Label->Text, longText);
        QCOMPARE(r.Drawing.Label->Size, 36.0);
        QVERIFY(r.Drawing.Handles.at(0).Grey);
        // P2X holds the size parsed from the size text.
        QCOMPARE(Graphics(4).LabelText, longText.left(128));
        QCOMPARE(Graphics(4).P2X, qint16(36));
        QCOMPARE(m_state.DrawTool, 0);
        QVERIFY(!r.Disarmed); // the pointer stays as it is
    }

    // With 49 figures the distance tool fills slot 50; then clicks store and draw nothing.
    void fullOverlay()
    {
        // Slots 1 to 49 used, so the only free slot is 50.
        for (int slot = 1; slot <= 49; ++slot)
            Graphics(slot) = record(GraphicText, 1, 1, 10);
        arm(GraphicDistance);
        QCOMPARE(m_state.CurrentGraphic, qint16(50));
        clickAt(10, 10);
        clickAt(20, 10);
        // After slot 50 completes there is no free slot, shown as −1, yet the tool remains armed.
        QCOMPARE(m_state.CurrentGraphic, qint16(-1));
        QCOMPARE(m_state.DrawTool, int(GraphicDistance));
        ClickResult r = clickAt(30, 30);
        // With no slot, clicks report slot 0 and plan nothing, but DrawStep still advances.
        QCOMPARE(r.Slot, 0);
        QVERIFY(r.Drawing.Handles.empty());
        QCOMPARE(m_state.DrawStep, qint16(1)); // the state still moves
        QVERIFY(!PreviewSegment(m_state, OverlayView{100, 256}));
        r = clickAt(40, 30);
        QVERIFY(!r.Drawing.Label);
        // Slot 50 is untouched by the clicks that followed.
        QCOMPARE(Graphics(50).P1X, qint16(10));
    }

    // The right click: which states delete the reserved slot.
    void cancel_data()
    {
        // Tool numbers follow the kinds: 1 distance, 3 two-line angle, 4 height.
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("deletes");
        QTest::newRow("idle") << 0 << 0 << false;
        QTest::newRow("distance armed") << 1 << 0 << false;
        QTest::newRow("distance under way") << 1 << 1 << true;
        QTest::newRow("height armed, its preview line shown") << 4 << 0 << true;
        QTest::newRow("two-line angle at its third point") << 3 << 2 << true;
    }
    void cancel()
    {
        QFETCH(int, tool);
        QFETCH(int, step);
        QFETCH(bool, deletes);
        m_state.DrawTool = tool;
        m_state.DrawStep = qint16(step);
        QCOMPARE(CancelDeletesFigure(m_state), deletes);
        // A used slot 1 makes 2 the slot ResetAfterCancel is expected to reserve.
        Graphics(1) = record(GraphicDistance, 1, 1);
        ResetAfterCancel(m_state);
        QCOMPARE(m_state.DrawTool, 0);
        QCOMPARE(m_state.CurrentGraphic, qint16(2));
    }

    // The rubber band stops just short of the pointer, on the side of the placed point.
    void rubberBand_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("step");
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<int>("number");
        QTest::addColumn<QLineF>("line");
        // P1 = (20, 20), P3 = (40, 40), zoom 100 %, image 100 wide.
        QTest::newRow("distance, pointer right and below") << 1 << 1 << QPointF(30, 30) << 1 << QLineF(20, 20, 29, 29);
        // The rows show the end pulled back by 1 on an axis where the pointer is past the anchor,
        // and pushed forward by 4 in x and 2 in y otherwise: (10 + 4, 10 + 2). Level counts as not
        // past.
        QTest::newRow("distance, pointer left and above") << 1 << 1 << QPointF(10, 10) << 1 << QLineF(20, 20, 14, 12);
        QTest::newRow("distance, pointer level") << 1 << 1 << QPointF(20, 20) << 1 << QLineF(20, 20, 24, 22);
        QTest::newRow("vertex angle, first arm") << 2 << 1 << QPointF(30, 30) << 1 << QLineF(19, 20, 29, 29);
        // From P3 (40, 40), shifted to x 39. The pointer (50, 30) is right of it, so x becomes 49,
        // and above it, so y becomes 32.
        QTest::newRow("vertex angle, second arm") << 2 << 2 << QPointF(50, 30) << 2 << QLineF(39, 40, 49, 32);
        QTest::newRow("two lines, first") << 3 << 1 << QPointF(30, 30) << 1 << QLineF(19, 20, 29, 29);
        QTest::newRow("two lines, second") << 3 << 3 << QPointF(50, 50) << 2 << QLineF(39, 40, 49, 49);
        // Before any click the height previews a horizontal line at the pointer's y, from x 0 to 5
        // short of the pointer.
        QTest::newRow("height before its first click") << 4 << 0 << QPointF(30, 33) << 1 << QLineF(0, 33, 25, 33);
        // After P1 the line starts 5 right of the pointer and runs to the width, 100.
        QTest::newRow("height, second level") << 4 << 1 << QPointF(30, 60) << 2 << QLineF(35, 60, 100, 60);
    }
    void rubberBand()
    {
        QFETCH(int, tool);
        QFETCH(int, step);
        QFETCH(QPointF, pointer);
        QFETCH(int, number);
        QFETCH(QLineF, line);
        // P1 (20, 20), P2 and P3 both (40, 40).
        Graphics(1) = record(qint16(tool), 20, 20, 40, 40, 40, 40);
        m_state.CurrentGraphic = 1;
        m_state.DrawTool = tool;
        m_state.DrawStep = qint16(step);
        m_state.CursorImageX = float(pointer.x());
        m_state.CursorImageY = float(pointer.y());
        const auto preview = PreviewSegment(m_state, OverlayView{100, 100});
        QVERIFY(preview);
        QCOMPARE(preview->Number, number);
        QCOMPARE(preview->Line, line);
    }

    void noRubberBand()
    {
        Graphics(1) = record(GraphicAngle2Lines, 20, 20, 40, 40);
        m_state.CurrentGraphic = 1;
        m_state.DrawTool = GraphicAngle2Lines;
        m_state.DrawStep = 2; // before the second line's first point
        // Each case is a state with no preview: a gap between the two lines, the text tool, and no
        // reserved slot.
        QVERIFY(!PreviewSegment(m_state, OverlayView{100, 100}));
        m_state.DrawTool = GraphicText;
        m_state.DrawStep = 0;
        QVERIFY(!PreviewSegment(m_state, OverlayView{100, 100}));
        m_state.DrawTool = GraphicDistance;
        m_state.DrawStep = 1;
        m_state.CurrentGraphic = 0; // overlay hidden during the figure
        QVERIFY(!PreviewSegment(m_state, OverlayView{100, 100}));
    }

    // The view origin follows the scroll; a quotient that is not whole redraws on every move.
    void viewOrigin()
    {
        // The origin is the scroll scaled by 100 / zoom with halves to even, so at 200 % a scroll
        // of 5 gives 2.5, which becomes 2. The result is true only when the state was changed.
        QVERIFY(!FollowViewOrigin(m_state, 100, 0, 0));
        QVERIFY(!FollowViewOrigin(m_state, 37, 0, 0)); // fitted, no scroll
        QVERIFY(FollowViewOrigin(m_state, 100, 7, 3));
        QCOMPARE(std::tie(m_state.ViewOriginX, m_state.ViewOriginY), std::make_tuple(7, 3));
        QVERIFY(!FollowViewOrigin(m_state, 100, 7, 3));
        QVERIFY(FollowViewOrigin(m_state, 200, 5, 6));
        QCOMPARE(m_state.ViewOriginX, 2); // 2.5 goes to the even neighbour
        QCOMPARE(m_state.ViewOriginY, 3);
        // Repeating the same input still returns true, because 2.5 gave 2 and does not match the
        // stored value.
        QVERIFY(FollowViewOrigin(m_state, 200, 5, 6));
        QVERIFY(FollowViewOrigin(m_state, 200, 7, 6));
        QCOMPARE(m_state.ViewOriginX, 4); // 3.5
    }

    // What a dragged handle draws, with the handle's corner at (50, 60).
    void dragMove_data()
    {
        // Arrays 0 to 3 are L1_1, L1_2, L2_1 and L2_2; the vertex-angle row shows 2 is L2_1.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("array");
        QTest::addColumn<bool>("labelOff");
        QTest::addColumn<bool>("verticalOff");
        QTest::addColumn<QList<QLineF>>("lines");
        // P1 (10, 10), P2 (20, 20), P3 (30, 30), P4 (40, 40).
        const QPointF h(50, 60);
        QTest::newRow("distance P1") << 1 << 0 << true << false << QList<QLineF>{QLineF(h, QPointF(20, 20))};
        QTest::newRow("distance P2") << 1 << 1 << true << false << QList<QLineF>{QLineF(QPointF(10, 10), h)};
        QTest::newRow("vertex") << 2 << 1 << true << false
                                << QList<QLineF>{QLineF(QPointF(10, 10), h), QLineF(h, QPointF(40, 40))};
        QTest::newRow("vertex angle P4") << 2 << 3 << true << false << QList<QLineF>{QLineF(QPointF(20, 20), h)};
        QTest::newRow("vertex angle has no L2_1") << 2 << 2 << false << false << QList<QLineF>{};
        QTest::newRow("two lines P3") << 3 << 2 << true << false << QList<QLineF>{QLineF(h, QPointF(40, 40))};
        QTest::newRow("two lines P4") << 3 << 3 << true << false << QList<QLineF>{QLineF(QPointF(30, 30), h)};
        // A height's dragged level line is drawn at the handle's y + 2: to 5 left of the handle
        // for P1, and from 5 right of it for P2.
        QTest::newRow("height P1") << 4 << 0 << true << true << QList<QLineF>{QLineF(0, 62, 45, 62)};
        QTest::newRow("height P2") << 4 << 1 << true << true << QList<QLineF>{QLineF(55, 62, 100, 62)};
        // Text draws no line but still drops its label while moving.
        QTest::newRow("text") << 5 << 0 << true << false << QList<QLineF>{};
    }
    void dragMove()
    {
        QFETCH(int, kind);
        QFETCH(int, array);
        QFETCH(bool, labelOff);
        QFETCH(bool, verticalOff);
        QFETCH(QList<QLineF>, lines);
        const GraphicRecord g = record(qint16(kind), 10, 10, 20, 20, 30, 30, 40, 40);
        const DragDrawing d = PlanDragMove(OverlayView{100, 100}, HandleArray(array), g, QPointF(50, 60));
        QCOMPARE(d.RemoveLabel, labelOff);
        QCOMPARE(d.RemoveSegment3, verticalOff);
        QList<QLineF> drawn;
        for (const auto &s : d.Segments)
            drawn << s.Line;
        QCOMPARE(drawn, lines);
    }

    // Dropping a handle moves its point and measures again; a height stays vertical.
    void dropHandle()
    {
        GraphicRecord height = record(GraphicHeight, 10, 10, 10, 50);
        // Moving P1 to (30, 20) drags P2X along to 30. The vertical 20 to 50 is 30 pixels × 0.5 =
        // 15.00 mm.
        QVERIFY(DropHandle(HandleL1_1, height, 30, 20, 0.5f, 0.5f));
        QCOMPARE(std::tie(height.P1X, height.P1Y, height.P2X, height.P2Y), std::make_tuple(30, 20, 30, 50));
        QCOMPARE(height.LabelText.trimmed(), QStringLiteral("15.00 mm"));
        // P2 takes y 70 but keeps x 30: 50 × 0.5 = 25.00 mm.
        QVERIFY(DropHandle(HandleL1_2, height, 90, 70, 0.5f, 0.5f));
        QCOMPARE(std::tie(height.P1X, height.P2X, height.P2Y), std::make_tuple(30, 30, 70));
        QCOMPARE(height.LabelText.trimmed(), QStringLiteral("25.00 mm"));

        GraphicRecord vertex = record(GraphicAngle3Points, 10, 10, 20, 20, 20, 20, 40, 20);
        // The vertex handle moves P2 and P3 together. Arms (0, −10) and (30, 0) are at 90°.
        QVERIFY(DropHandle(HandleL1_2, vertex, 10, 20, 0.5f, 0.5f));
        QCOMPARE(std::tie(vertex.P2X, vertex.P2Y, vertex.P3X, vertex.P3Y), std::make_tuple(10, 20, 10, 20));
        QCOMPARE(vertex.LabelText.trimmed(), QStringLiteral("90.00 \u00B0"));
        // Dropped on the vertex: an arm of zero length gives 0.
        QVERIFY(DropHandle(HandleL1_1, vertex, 10, 20, 0.5f, 0.5f));
        QCOMPARE(vertex.LabelText.trimmed(), QStringLiteral("0.00 \u00B0"));
        // An angle of three points has no L2_1 handle, so the drop is refused and the points stay.
        QVERIFY(!DropHandle(HandleL2_1, vertex, 1, 1, 0.5f, 0.5f));
        QCOMPARE(vertex.P3X, qint16(10));

        GraphicRecord text = record(GraphicText, 5, 5, 24);
        text.SetLabel(QStringLiteral("Face"));
        // Moving text changes only P1, keeping the size in P2X and the label.
        QVERIFY(DropHandle(HandleL1_1, text, 60, 70, 0.5f, 0.5f));
        QCOMPARE(std::tie(text.P1X, text.P1Y, text.P2X), std::make_tuple(60, 70, 24));
        QCOMPARE(text.LabelText.trimmed(), QStringLiteral("Face"));
        QVERIFY(!DropHandle(HandleL1_2, text, 1, 1, 0.5f, 0.5f));

        // Rounding is half to even, also for negatives: −1.5 gives −2.
        QCOMPARE(ToPixel(2.5), qint16(2));
        QCOMPARE(ToPixel(3.5), qint16(4));
        QCOMPARE(ToPixel(-1.5), qint16(-2));
    }
};

VELT_TEST_MAIN(TestMeasurementsLogic)
#include "tst_measurements_logic.moc"
