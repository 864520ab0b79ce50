// Measuring on the image in the real viewer window, with the mouse: placing figures, the rubber band,
// cancel, the 50-figure limit, undo and delete-all, dragging handles, redraws after zoom and pan, and the
// figures coming back from the sidecar file; the millimetres and degrees of a real scanner image.
#include "TestSupport.h"
#include "TestMsgBox.h"
#include "TestImages.h"
#include "TestViewer.h"
#include "TestDicomFiles.h"

#include <dcmtk/dcmdata/dcdeftag.h>

#include "platform/core/MsgBox.h"
#include "shared/core/Settings.h"
#include "tools/pacssim/PacsSim.h"
#include "viewer/core/DrawingState.h"
#include "viewer/core/FigurePlacement.h"
#include "viewer/FrmDicomViewer.h"
#include "viewer/core/MeasureArithmetic.h"
#include "viewer/core/Mesures.h"
#include "viewer/OverlayHandle.h"
#include "viewer/VelLine.h"
#include "viewer/ezDICOMX.h"

#include "viewer/ImageButton.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetrics>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace {
const QString kOverload = QStringLiteral("Votre image est surchargée ! Veuillez supprimer des mesures.");
const QString kDeleteAll = QStringLiteral("Etes-vous sur de vouloir effacer toutes les mesures ? ");

QByteArray overlayBytes(const GraphicsArray &graphics)
{
    QByteArray bytes;
    for (int slot = 1; slot <= GraphicsArray::kSlots; ++slot)
        bytes += EncodeGraphicRecord(graphics(slot));
    return bytes;
}

// Coordinates as the layer keeps them: single precision.
QPointF asDrawn(QPointF p)
{
    return QPointF(float(p.x()), float(p.y()));
}
QLineF asDrawn(QLineF l)
{
    return QLineF(asDrawn(l.p1()), asDrawn(l.p2()));
}
} // namespace

class TestMeasurements : public QObject
{
    Q_OBJECT

    std::optional<SettingsOwner> m_settings; // each test's own, made in init()
    QTemporaryDir m_dir;
    QString m_image;
    QString m_bigImage; // larger than the view at 200 %
    BoxRecorder m_boxes;

    std::unique_ptr<FrmDicomViewer> open(const QString &path)
    {
        auto v = OpenViewerOn(path);
        if (!v)
            return nullptr;
        v->Button2_Click(); // 100 %: image pixel = screen pixel
        QCoreApplication::processEvents();
        return v;
    }

    static void moveTo(FrmDicomViewer &v, QPoint at) { QTest::mouseMove(v.ezDICOMX1, at); }
    static void clickAt(FrmDicomViewer &v, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        moveTo(v, at);
        QTest::mousePress(v.ezDICOMX1, button, {}, at);
        QTest::mouseRelease(v.ezDICOMX1, button, {}, at);
    }
    // Drags the handle to the image control's point to. The handle holds the mouse from the press to the
    // release, so the events reach it with positions inside it.
    static void drag(FrmDicomViewer &v, OverlayHandle *h, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        Q_UNUSED(v);
        const QPoint grab(2, 2);
        const QPoint from = h->pos() + grab;
        QTest::mousePress(h, button, {}, grab);
        for (const QPoint at : {(from + to) / 2, to})
            QTest::mouseMove(h, at - h->pos());
        QTest::mouseRelease(h, button, {}, to - h->pos());
        QCoreApplication::processEvents();
    }
    static QPoint corner(FrmDicomViewer &v, HandleArray array, int slot)
    {
        OverlayHandle *h = v.Handle(array, slot);
        return h ? h->pos() : QPoint(-999, -999);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::French);
        PacsSim::ImageSpec spec;
        spec.rows = spec.columns = 256; // 0.5 mm pixels
        m_image = m_dir.filePath(QStringLiteral("img.dcm"));
        QVERIFY(PacsSim::WriteDicomFile(m_image, spec, PacsSim::NewUid(), PacsSim::NewUid(), PacsSim::NewUid()));
        spec.rows = spec.columns = 1024;
        m_bigImage = m_dir.filePath(QStringLiteral("big.dcm"));
        QVERIFY(PacsSim::WriteDicomFile(m_bigImage, spec, PacsSim::NewUid(), PacsSim::NewUid(), PacsSim::NewUid()));
    }
    void init()
    {
        m_settings.emplace();
        QFile::remove(SidecarPath(m_image));
        m_boxes.Listen();
    }
    void cleanup() { MsgBox::SetHandler({}); }

    // What the image control paints itself, without the overlay drawn over it.
    static QImage ownPainting(FrmDicomViewer &v)
    {
        QImage image(v.ezDICOMX1->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        v.ezDICOMX1->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image;
    }

    // On an image without pixel spacing a distance and a height read in pixels, never "0,00 mm"; with
    // the instant measure as the pointer tool, the clicks that place a figure leave no measure of
    // the control's own on the image.
    void lengthsWithoutSpacingAndTheInstantMeasure()
    {
        const QString noSpacing = m_dir.filePath(QStringLiteral("nospacing.dcm"));
        QVERIFY(WriteModifiedCopy(m_image, noSpacing, {{DCM_PixelSpacing, QByteArray()}}));
        for (const QString &path : {noSpacing, m_image}) {
            QFile::remove(SidecarPath(path));
            auto v = open(path);
            QVERIFY(v);
            const bool spacing = path == m_image;
            QCOMPARE(v->ezDICOMX1->PixelSpacingRow() > 0, spacing);
            v->Button3[5]->click(); // the instant measure
            QCOMPARE(v->ezDICOMX1->MouseMode(), int(ezDICOMX::ToolMeasure));
            const QImage before = ownPainting(*v);

            v->Command3->click();
            v->Command2[1]->click(); // distance
            clickAt(*v, QPoint(20, 30));
            clickAt(*v, QPoint(50, 70));
            QCOMPARE(v->Drawing().Graphics(1).LabelText.trimmed(), spacing ? QStringLiteral("25,00 mm") : QStringLiteral("50,0 px"));
            QCOMPARE(v->VelLine1->LabelOf(1)->Text.trimmed(), v->Drawing().Graphics(1).LabelText.trimmed());
            QCOMPARE(ownPainting(*v), before);

            v->Command3->click();
            v->Command2[3]->click(); // height
            clickAt(*v, QPoint(100, 150));
            clickAt(*v, QPoint(140, 190));
            QCOMPARE(v->Drawing().Graphics(2).LabelText.trimmed(), spacing ? QStringLiteral("20,00 mm") : QStringLiteral("40,0 px"));
            QCOMPARE(ownPainting(*v), before);

            // Without a figure armed the instant measure still measures a drag.
            QTest::mousePress(v->ezDICOMX1, Qt::LeftButton, {}, QPoint(10, 200));
            QMouseEvent held(QEvent::MouseMove, QPointF(40, 240), v->ezDICOMX1->mapToGlobal(QPointF(40, 240)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(v->ezDICOMX1, &held);
            QVERIFY(v->ezDICOMX1->MeasuredLength() > 0);
            QTest::mouseRelease(v->ezDICOMX1, Qt::LeftButton, {}, QPoint(40, 240));
            QVERIFY(ownPainting(*v) != before);
        }
    }

    // Each kind placed by clicks: the points stored, handles at their places, lines and labels drawn.
    void placingEachKind()
    {
        auto v = open(m_image);
        QVERIFY(v);
        QCOMPARE(v->lbZoom->text(), QStringLiteral("100%"));

        v->Command3->click();
        QVERIFY(v->Drawing().ToolBoxShown);
        QCOMPARE(v->ToolBox1->geometry().right() + 1, v->ezDICOMX1->width());
        v->Command2[1]->click(); // distance
        QVERIFY(!v->Drawing().ToolBoxShown);
        QCOMPARE(v->ToolBox1->x(), v->ezDICOMX1->width());
        QCOMPARE(v->Drawing().DrawTool, int(GraphicDistance));
        clickAt(*v, QPoint(20, 30));
        QCOMPARE(corner(*v, HandleL1_1, 1), QPoint(15, 27));
        QVERIFY(v->Handle(HandleL1_1, 1)->isVisible());
        moveTo(*v, QPoint(60, 50)); // the rubber band stops short of the pointer
        QCOMPARE(v->VelLine1->Segment(1, 1), std::optional<QLineF>(QLineF(20, 30, 59, 49)));
        moveTo(*v, QPoint(10, 10));
        QCOMPARE(v->VelLine1->Segment(1, 1), std::optional<QLineF>(QLineF(20, 30, 14, 12)));
        clickAt(*v, QPoint(60, 30));
        QCOMPARE(v->Drawing().Graphics(1).P2X, qint16(60));
        QCOMPARE(v->Drawing().Graphics(1).LabelText.trimmed(), QStringLiteral("20,00 mm"));
        QCOMPARE(v->VelLine1->Segment(1, 1), std::optional<QLineF>(QLineF(20, 30, 60, 30)));
        QCOMPARE(v->VelLine1->LabelOf(1)->Position, QPointF(65, 25));
        QCOMPARE(corner(*v, HandleL1_2, 1), QPoint(57, 27));
        QCOMPARE(v->Drawing().CurrentGraphic, qint16(2)); // still armed for the next one

        v->Command2[6]->click(); // angle at a vertex
        clickAt(*v, QPoint(100, 100));
        clickAt(*v, QPoint(140, 100));
        clickAt(*v, QPoint(140, 140));
        QCOMPARE(v->Drawing().Graphics(2).Kind, qint16(GraphicAngle3Points));
        QCOMPARE(v->Drawing().Graphics(2).P3X, qint16(140));
        QCOMPARE(v->Drawing().Graphics(2).LabelText.trimmed(), QStringLiteral("90,00 \u00B0"));
        QVERIFY(v->Handle(HandleL2_2, 2));
        QVERIFY(!v->Handle(HandleL2_1, 2));

        v->Command2[3]->click(); // height
        moveTo(*v, QPoint(30, 150));
        QCOMPARE(v->VelLine1->Segment(3, 1), std::optional<QLineF>(QLineF(0, 150, 25, 150)));
        clickAt(*v, QPoint(30, 150));
        clickAt(*v, QPoint(70, 190));
        QCOMPARE(v->Drawing().Graphics(3).P2X, qint16(30));
        QCOMPARE(v->Drawing().Graphics(3).LabelText.trimmed(), QStringLiteral("20,00 mm"));
        QCOMPARE(v->Drawing().DrawTool, 0);
        QCOMPARE(corner(*v, HandleL1_2, 3), QPoint(25, 187));

        v->Command3->click();
        v->Command1->click(); // the preset labels
        QCOMPARE(v->ToolBox1->width(), 340); // 5100 twips
        v->Command4[10]->click(); // "Profil", 18
        QCOMPARE(v->Text1->text(), QStringLiteral("Profil"));
        QCOMPARE(v->Combo1->currentText(), QStringLiteral("18"));
        QVERIFY(v->Drawing().ToolBoxShown);
        QCOMPARE(v->Drawing().DrawTool, int(GraphicText));
        clickAt(*v, QPoint(200, 40)); // the press closes the box, the release places the label
        QVERIFY(!v->Drawing().ToolBoxShown);
        QCOMPARE(v->ToolBox1->width(), 145); // 2175 twips
        QCOMPARE(v->Drawing().Graphics(4).P2X, qint16(18));
        QCOMPARE(v->VelLine1->LabelOf(4)->Text, QStringLiteral("Profil"));
        QCOMPARE(v->Handle(HandleL1_1, 4)->BackColour(), FrmDicomViewer::kNormalColour);
        QVERIFY(m_boxes.isEmpty());
    }

    // Every caption of the tool box shows whole: the preset labels within their rows (2340 to 4920
    // twips across), the label text box holding the longest preset, "Taille" and "Préselection".
    void toolBoxCaptionsFit()
    {
        auto v = open(m_image);
        QVERIFY(v);
        v->Command1->click();
        QCOMPARE(v->ToolBox1->width(), 340);
        const auto fits = [](const QWidget *w, const QString &text, int margin) {
            return QFontMetrics(w->font()).horizontalAdvance(text) + 2 * margin <= w->width();
        };
        QString longest;
        for (QPushButton *b : v->Command4) {
            QVERIFY2(fits(b, b->text(), 2), qPrintable(b->text()));
            QVERIFY2(b->x() >= 156 && b->geometry().right() < 328, qPrintable(b->text())); // 2340 and 4920 twips
            QCOMPARE(b->height(), 19); // 285 twips
            if (b->text().size() > longest.size())
                longest = b->text();
        }
        QCOMPARE(longest, QStringLiteral("Rotation Indif."));
        // Neighbours in a row do not overlap.
        for (int i = 1; i < 23; ++i) {
            if (v->Command4[i]->y() == v->Command4[i - 1]->y())
                QVERIFY(v->Command4[i]->x() > v->Command4[i - 1]->geometry().right());
        }
        QVERIFY(fits(v->Text1, longest, 3));
        QVERIFY(v->Text1->geometry().right() < 145);
        QVERIFY(fits(v->Label3, v->Label3->text(), 0));
        QVERIFY(fits(v->Command1, v->Command1->text(), 2));
        // The label text box shows the whole preset it receives.
        v->Command4[21]->click();
        QCOMPARE(v->Text1->text(), longest);
        v->Text1->setCursorPosition(0);
        QVERIFY(v->Text1->cursorPositionAt(QPoint(v->Text1->width() - 4, v->Text1->height() / 2)) == longest.size());
    }

    // A second viewer starts with nothing armed, the tool box closed and no figure, whatever the first
    // one has under way; what happens in it leaves the first one's placement and figures as they were,
    // so that the first one's figure can still be finished.
    void placementStaysWithItsViewer()
    {
        auto first = open(m_image);
        QVERIFY(first);
        first->Command3->click();
        first->Command2[1]->click(); // distance
        clickAt(*first, QPoint(20, 30));
        moveTo(*first, QPoint(60, 50));
        first->Command3->click(); // the tool box open again
        const DrawingState &a = first->Drawing();
        QCOMPARE(a.DrawTool, int(GraphicDistance));
        QCOMPARE(a.DrawStep, qint16(1));
        QVERIFY(a.RubberBandOn);
        QVERIFY(a.ToolBoxShown);
        const QByteArray started = EncodeGraphicRecord(a.Graphics(1));
        QCOMPARE(a.Graphics(1).Kind, qint16(GraphicDistance));

        auto second = open(m_image);
        QVERIFY(second);
        const DrawingState &b = second->Drawing();
        QCOMPARE(b.DrawTool, 0);
        QCOMPARE(b.DrawStep, qint16(0));
        QVERIFY(!b.RubberBandOn);
        QCOMPARE(b.CurrentGraphic, qint16(0));
        QVERIFY(!b.ToolBoxShown);
        // The pointer over the second viewer, sent to its image control: both windows cover the same
        // place on the screen.
        const QPointF at(100, 100);
        QMouseEvent over(QEvent::MouseMove, at, second->ezDICOMX1->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(second->ezDICOMX1, &over);
        QTest::mouseClick(second->ezDICOMX1, Qt::LeftButton, {}, at.toPoint()); // nothing armed here: no figure
        QCOMPARE(b.Graphics.FreeGraphicIndex(), qint16(1));
        QCOMPARE(second->VelLine1->SegmentCount(), 0);
        QVERIFY(!second->Handle(HandleL1_1, 1));

        QCOMPARE(a.DrawTool, int(GraphicDistance));
        QCOMPARE(a.DrawStep, qint16(1));
        QVERIFY(a.ToolBoxShown);
        QCOMPARE(a.CursorImageX, 60.0f);
        QCOMPARE(b.CursorImageX, 100.0f);
        QCOMPARE(EncodeGraphicRecord(a.Graphics(1)), started);

        second.reset(); // the second viewer closes
        first->Command3->click(); // the tool box slides back
        clickAt(*first, QPoint(60, 30));
        QCOMPARE(a.Graphics(1).Kind, qint16(GraphicDistance));
        QCOMPARE(a.Graphics(1).P1X, qint16(20));
        QCOMPARE(a.Graphics(1).LabelText.trimmed(), QStringLiteral("20,00 mm"));
        QCOMPARE(a.CurrentGraphic, qint16(2));
    }

    // The right button abandons the figure under way and frees its slot.
    void rightClickCancels()
    {
        auto v = open(m_image);
        QVERIFY(v);
        v->Command2[2]->click(); // two lines
        clickAt(*v, QPoint(20, 20));
        clickAt(*v, QPoint(60, 20));
        QVERIFY(v->Drawing().Graphics(1).IsUsed());
        clickAt(*v, QPoint(100, 100), Qt::RightButton);
        QVERIFY(!v->Drawing().Graphics(1).IsUsed());
        QVERIFY(!v->Handle(HandleL1_1, 1));
        QVERIFY(!v->Handle(HandleL1_2, 1));
        QCOMPARE(v->VelLine1->SegmentCount(), 0);
        QCOMPARE(v->Drawing().DrawTool, 0);
        QCOMPARE(v->Drawing().CurrentGraphic, qint16(1));

        // The height's first reference line goes with its cancel too.
        v->Command2[3]->click();
        moveTo(*v, QPoint(40, 40));
        QCOMPARE(v->VelLine1->SegmentCount(), 1);
        clickAt(*v, QPoint(40, 40), Qt::RightButton);
        QCOMPARE(v->VelLine1->SegmentCount(), 0);
    }

    // 50 figures: a tool button tells the user and arms nothing; undo frees the top slot; delete all asks.
    void fullOverlayUndoAndDeleteAll()
    {
        auto v = open(m_image);
        QVERIFY(v);
        for (int slot = 1; slot <= 50; ++slot) {
            v->Drawing().Graphics(slot).Kind = GraphicText;
            v->Drawing().Graphics(slot).P1X = qint16(4 * slot);
            v->Drawing().Graphics(slot).P1Y = 10;
            v->Drawing().Graphics(slot).P2X = 10;
            v->Drawing().Graphics(slot).SetLabel(QString::number(slot));
        }
        v->RedrawAllGraphics();
        v->Command3->click();
        v->Command2[1]->click();
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, kOverload);
        QCOMPARE(m_boxes[0].title, QStringLiteral("Mesures..."));
        QCOMPARE(m_boxes[0].icon, MsgBox::Exclamation);
        QCOMPARE(v->Drawing().DrawTool, 0);
        QVERIFY(!v->Drawing().ToolBoxShown);

        v->Command2[4]->click(); // undo
        QVERIFY(!v->Drawing().Graphics(50).IsUsed());
        QVERIFY(v->Drawing().Graphics(49).IsUsed());
        QVERIFY(!v->Handle(HandleL1_1, 50));
        QVERIFY(!v->VelLine1->LabelOf(50));
        v->Command2[1]->click();
        QCOMPARE(v->Drawing().DrawTool, int(GraphicDistance));
        QCOMPARE(v->Drawing().CurrentGraphic, qint16(50));
        QCOMPARE(m_boxes.size(), 1);

        m_boxes.answers = {MsgBox::AnswerNo};
        v->Command2[5]->click();
        QCOMPARE(m_boxes.last().text, kDeleteAll);
        QCOMPARE(m_boxes.last().title, QStringLiteral("Effacer les mesures..."));
        QVERIFY(v->Drawing().Graphics(49).IsUsed());
        QCOMPARE(v->Drawing().DrawTool, 0);
        m_boxes.answers = {MsgBox::AnswerYes};
        v->Command2[5]->click();
        QCOMPARE(v->Drawing().Graphics.FreeGraphicIndex(), qint16(1));
        QCOMPARE(v->VelLine1->LabelCount(), 0);
        QVERIFY(!v->Handle(HandleL1_1, 1));
    }

    // Dragging each kind of handle: the point stored is the pixel under the pointer at the release.
    void draggingHandles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("array");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QList<int>>("points"); // P1X, P1Y, P2X, P2Y, P3X, P3Y, P4X, P4Y after the drop
        QTest::addColumn<QString>("label");
        // Before: P1 (40, 40), P2 (80, 40), P3 (80, 40), P4 (80, 80).
        QTest::newRow("distance end") << 1 << 1 << QPoint(120, 40) << QList<int>{40, 40, 120, 40, 80, 40, 80, 80}
                                      << "40,00 mm";
        QTest::newRow("vertex moves P2 and P3") << 2 << 1 << QPoint(40, 80)
                                                << QList<int>{40, 40, 40, 80, 40, 80, 80, 80} << "90,00 \u00B0";
        QTest::newRow("two lines, start of the second") << 3 << 2 << QPoint(80, 120)
                                                        << QList<int>{40, 40, 80, 40, 80, 120, 80, 80} << "90,00 \u00B0";
        QTest::newRow("height top sideways: stays vertical") << 4 << 0 << QPoint(60, 20)
                                                             << QList<int>{60, 20, 60, 40, 80, 40, 80, 80} << "10,00 mm";
        QTest::newRow("height bottom beside the vertical") << 4 << 1 << QPoint(150, 100)
                                                           << QList<int>{40, 40, 40, 100, 80, 40, 80, 80} << "30,00 mm";
        QTest::newRow("text anchor") << 5 << 0 << QPoint(100, 150) << QList<int>{100, 150, 24, 40, 80, 40, 80, 80}
                                     << "Face";
    }
    void draggingHandles()
    {
        QFETCH(int, kind);
        QFETCH(int, array);
        QFETCH(QPoint, to);
        QFETCH(QList<int>, points);
        QFETCH(QString, label);
        auto v = open(m_image);
        QVERIFY(v);
        GraphicRecord &g = v->Drawing().Graphics(1);
        g.Kind = qint16(kind);
        g.P1X = 40, g.P1Y = 40, g.P2X = 80, g.P2Y = 40, g.P3X = 80, g.P3Y = 40, g.P4X = 80, g.P4Y = 80;
        if (kind == GraphicHeight)
            g.P2X = 40;
        if (kind == GraphicText) {
            g.P2X = 24;
            g.SetLabel(QStringLiteral("Face"));
        }
        UpdateMeasureLabel(g, 0.5f, 0.5f);
        v->RedrawAllGraphics();
        if (kind == GraphicHeight)
            points[2] = points[0]; // both points keep P1's column
        OverlayHandle *h = v->Handle(HandleArray(array), 1);
        QVERIFY(h && h->isVisible());
        drag(*v, h, to);
        const QList<int> now = {g.P1X, g.P1Y, g.P2X, g.P2Y, g.P3X, g.P3Y, g.P4X, g.P4Y};
        QCOMPARE(now, points);
        QCOMPARE(g.LabelText.trimmed(), label);
        QCOMPARE(v->VelLine1->LabelOf(1)->Text, label);
        QVERIFY(h->isVisible());
        // Redrawn from the record: the handle marks the new point.
        const FigureDrawing plan = PlanFigure(OverlayView{100, 256}, g);
        for (const HandleSpot &spot : plan.Handles)
            QCOMPARE(corner(*v, spot.Array, 1), spot.Corner.toPoint());
    }

    // A drag with the right button moves no point.
    void rightButtonDragChangesNothing()
    {
        auto v = open(m_image);
        QVERIFY(v);
        v->Drawing().Graphics(1).Kind = GraphicDistance;
        v->Drawing().Graphics(1).P1X = 40, v->Drawing().Graphics(1).P1Y = 40, v->Drawing().Graphics(1).P2X = 80, v->Drawing().Graphics(1).P2Y = 40;
        v->RedrawAllGraphics();
        drag(*v, v->Handle(HandleL1_2, 1), QPoint(120, 120), Qt::RightButton);
        QCOMPARE(v->Drawing().Graphics(1).P2X, qint16(80));
        QCOMPARE(v->Drawing().Graphics(1).P2Y, qint16(40));
    }

    // Zooming and panning redraw every figure at its mapped place, one set of items per figure.
    void zoomAndPanRedraw()
    {
        auto v = open(m_bigImage);
        QVERIFY(v);
        v->Drawing().Graphics(1).Kind = GraphicDistance;
        v->Drawing().Graphics(1).P1X = 100, v->Drawing().Graphics(1).P1Y = 100, v->Drawing().Graphics(1).P2X = 140, v->Drawing().Graphics(1).P2Y = 100;
        v->Drawing().Graphics(1).SetLabel(QStringLiteral("20,00 mm"));
        v->Drawing().Graphics(2).Kind = GraphicHeight;
        v->Drawing().Graphics(2).P1X = 120, v->Drawing().Graphics(2).P1Y = 120, v->Drawing().Graphics(2).P2X = 120, v->Drawing().Graphics(2).P2Y = 160;
        v->RedrawAllGraphics();
        v->Slider1->setValue(200);
        QCOMPARE(v->ezDICOMX1->Zoom(), 200);
        QCOMPARE(v->ezDICOMX1->MouseMode(), int(ezDICOMX::ToolPan));
        QCOMPARE(v->lbZoom->text(), QStringLiteral("200%"));
        moveTo(*v, QPoint(5, 5)); // the first move finds the new origin
        QVERIFY(v->ezDICOMX1->ScrollX() > 0);
        const double ox = v->ezDICOMX1->ScrollX() / 2.0, oy = v->ezDICOMX1->ScrollY() / 2.0;
        QCOMPARE(v->Drawing().ViewOriginX, int(std::nearbyint(ox)));
        QCOMPARE(v->Drawing().ViewOriginY, int(std::nearbyint(oy)));
        // The mapping the viewer holds now.
        auto view = [&] {
            const DrawingState &state = v->Drawing();
            return OverlayView{double(v->ezDICOMX1->Zoom()), 1024, state.ViewOriginX, state.ViewOriginY};
        };
        auto check = [&] {
            for (int slot = 1; slot <= 2; ++slot) {
                const FigureDrawing plan = PlanFigure(view(), v->Drawing().Graphics(slot));
                for (const HandleSpot &spot : plan.Handles)
                    QCOMPARE(corner(*v, spot.Array, slot), spot.Corner.toPoint());
                for (const SegmentSpot &s : plan.Segments)
                    QCOMPARE(v->VelLine1->Segment(slot, s.Number).value_or(QLineF()), asDrawn(s.Line));
                QVERIFY((v->VelLine1->LabelOf(slot)->Position - plan.Label->Position).manhattanLength() < 1e-3);
            }
            QCOMPARE(v->VelLine1->SegmentCount(), 4);
            QCOMPARE(v->VelLine1->LabelCount(), 2);
        };
        check();
        QCOMPARE(corner(*v, HandleL1_1, 1).x(), int(std::lround(2 * (100 - v->Drawing().ViewOriginX) - 5.0)));

        // A pan with the pan tool: the next move follows the origin.
        QTest::mousePress(v->ezDICOMX1, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseMove(v->ezDICOMX1, QPoint(180, 170));
        QTest::mouseRelease(v->ezDICOMX1, Qt::LeftButton, {}, QPoint(180, 170));
        moveTo(*v, QPoint(181, 171));
        QCOMPARE(v->Drawing().ViewOriginX, int(std::nearbyint(v->ezDICOMX1->ScrollX() / 2.0)));
        check();

        // Back to the fitted image: the contrast tool again, slider off.
        v->Button2_AltClick();
        QCOMPARE(v->Slider1->Tag, QStringLiteral("Fit"));
        QVERIFY(!v->Slider1->isEnabled());
        QCOMPARE(v->ezDICOMX1->MouseMode(), int(ezDICOMX::ToolContrast));
        moveTo(*v, QPoint(10, 10));
        QCOMPARE(v->Drawing().ViewOriginX, 0);
        check();

        // The DICOM data view hides the overlay; its second event brings it back.
        v->Button1_Click();
        QVERIFY(!v->VelLine1->isVisible());
        QVERIFY(!v->Handle(HandleL1_1, 1)->isVisible());
        QTest::mouseClick(v->Button1, Qt::RightButton);
        QVERIFY(!v->ezDICOMX1->ShowDicomData());
        QVERIFY(v->VelLine1->isVisible());
        QVERIFY(v->Handle(HandleL1_1, 1)->isVisible());
    }

    // The figures are written beside the image when the viewer closes and come back when it reopens.
    void reopenShowsTheSameFigures()
    {
        QByteArray before;
        {
            auto v = open(m_image);
            QVERIFY(v);
            v->Command2[1]->click();
            clickAt(*v, QPoint(20, 20));
            clickAt(*v, QPoint(20, 80));
            v->Text1->setText(QStringLiteral("Gauche"));
            v->Combo1->setEditText(QStringLiteral("36"));
            v->Command2[0]->click();
            clickAt(*v, QPoint(150, 60));
            before = overlayBytes(v->Drawing().Graphics);
            v->Button4_Click();
        }
        QCOMPARE(readBytes(SidecarPath(m_image)), before);
        QCOMPARE(before.size(), 8200);
        auto v = open(m_image);
        QVERIFY(v);
        QCOMPARE(overlayBytes(v->Drawing().Graphics), before);
        QCOMPARE(v->VelLine1->LabelOf(1)->Text, QStringLiteral("30,00 mm"));
        QCOMPARE(v->VelLine1->Segment(1, 1), std::optional<QLineF>(QLineF(19, 20, 19, 80)));
        QCOMPARE(v->VelLine1->LabelOf(2)->FontSize, 36.0);
        QCOMPARE(v->Handle(HandleL1_1, 2)->BackColour(), FrmDicomViewer::kNormalColour);
        QCOMPARE(corner(*v, HandleL1_2, 1), QPoint(17, 77));
    }

    // On a real MR image: millimetres across a known span, a Cobb-style angle, and the sidecar after reopening.
    void realScannerImage()
    {
        REQUIRE_TEST_DATA();
        const QString source = TestDataDir() + QStringLiteral("/MR_small.dcm");
        const QString path = m_dir.filePath(QStringLiteral("MR_small.dcm"));
        QFile::remove(path);
        QFile::remove(SidecarPath(path));
        QVERIFY(QFile::copy(source, path));
        QByteArray before;
        {
            auto v = open(path);
            QVERIFY(v);
            QCOMPARE(v->ezDICOMX1->PixelSpacingColumn(), 0.3125f);
            v->Command2[1]->click();
            clickAt(*v, QPoint(10, 10));
            clickAt(*v, QPoint(50, 10)); // 40 columns of 0.3125 mm
            QCOMPARE(v->VelLine1->LabelOf(1)->Text, QStringLiteral("12,50 mm"));

            v->Command2[2]->click(); // two lines, as for a Cobb angle
            clickAt(*v, QPoint(10, 30));
            clickAt(*v, QPoint(50, 30));
            clickAt(*v, QPoint(10, 58));
            clickAt(*v, QPoint(50, 18));
            const QString expected = AngleLabel(AngleBetweenLines(10, 30, 50, 30, 10, 58, 50, 18));
            QCOMPARE(expected.trimmed(), QStringLiteral("45,00 \u00B0"));
            QCOMPARE(v->VelLine1->LabelOf(2)->Text, expected);
            QCOMPARE(v->Drawing().Graphics(2).LabelText.trimmed(), expected.trimmed());
            before = overlayBytes(v->Drawing().Graphics);
            v->Button4_Click();
        }
        const QByteArray file = readBytes(SidecarPath(path));
        QCOMPARE(file, before);
        // Slot 1 as laid out: kind, eight points, the label and the reserved word, little-endian.
        QCOMPARE(file.mid(0, 2), QByteArray("\x01\x00", 2));
        QCOMPARE(file.mid(2, 8), QByteArray("\x0a\x00\x0a\x00\x32\x00\x0a\x00", 8));
        auto v = open(path);
        QVERIFY(v);
        QCOMPARE(overlayBytes(v->Drawing().Graphics), before);
        QCOMPARE(v->VelLine1->LabelOf(1)->Text, QStringLiteral("12,50 mm"));
        QCOMPARE(v->VelLine1->LabelOf(2)->Text, QStringLiteral("45,00 \u00B0"));
        QCOMPARE(v->VelLine1->SegmentCount(), 3);
    }
};

VELT_TEST_MAIN(TestMeasurements)
#include "tst_measurements.moc"
