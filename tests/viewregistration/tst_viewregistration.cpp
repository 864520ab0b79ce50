// The overlay stays on the image points it measures through every command that zooms or scrolls the
// view, at once, without waiting for the pointer to move; the slider and the pointer tool follow.
#include "TestSupport.h"
#include "TestViewer.h"

#include "platform/core/MsgBox.h"
#include "shared/core/Settings.h"
#include "tools/pacssim/PacsSim.h"
#include "viewer/core/DrawingState.h"
#include "viewer/core/FigurePlacement.h"
#include "viewer/FrmDicomViewer.h"
#include "viewer/ImageButton.h"
#include "viewer/core/Mesures.h"
#include "viewer/OverlayHandle.h"
#include "viewer/VelLine.h"
#include "viewer/ezDICOMX.h"

#include <QLabel>
#include <QToolButton>

#include <memory>

namespace {
// The distance of slot 1, far from the image's top-left corner so that a stale origin shows.
constexpr int kP1X = 600, kP1Y = 500, kP2X = 700, kP2Y = 520;
} // namespace

class TestViewRegistration : public QObject
{
    Q_OBJECT

    std::optional<SettingsOwner> m_settings; // each test's own, made in init()
    QTemporaryDir m_dir;
    QString m_image; // larger than the view at 100 %: it scrolls

    // The viewer opens with a scroll left by the image it showed before (as when it walks an examination).
    std::unique_ptr<FrmDicomViewer> open()
    {
        return OpenViewerOn(m_image, nullptr, {}, {}, [](FrmDicomViewer &v) {
            v.Drawing().ViewOriginX = 37;
            v.Drawing().ViewOriginY = 11;
        });
    }

    // Where the overlay must show the image point (x, y) now: the control's own mapping.
    static QPointF onScreen(const FrmDicomViewer &v, double x, double y)
    {
        return v.ezDICOMX1->View().ImageToScreen(QPointF(x, y));
    }

    // The distance's line, label and handles stand where the control shows its points; the origin is
    // the control's scroll at its zoom.
    static void checkRegistered(FrmDicomViewer &v)
    {
        const double scale = v.ezDICOMX1->Zoom() / 100.0;
        QCOMPARE(v.Drawing().ViewOriginX, int(ToPixel(v.ezDICOMX1->ScrollX() / scale)));
        QCOMPARE(v.Drawing().ViewOriginY, int(ToPixel(v.ezDICOMX1->ScrollY() / scale)));
        // The origin is a whole image pixel: the overlay may stand off by half a pixel at most.
        const double slack = scale / 2 + 0.01;
        const auto segment = v.VelLine1->Segment(1, 1);
        QVERIFY(segment.has_value());
        const QPointF p1 = onScreen(v, kP1X, kP1Y) - QPointF(1, 0);
        const QPointF p2 = onScreen(v, kP2X, kP2Y) - QPointF(1, 0);
        QVERIFY2(std::abs(segment->x1() - p1.x()) <= slack && std::abs(segment->y1() - p1.y()) <= slack,
                 qPrintable(QStringLiteral("segment starts at (%1, %2), the point is shown at (%3, %4)")
                                .arg(segment->x1()).arg(segment->y1()).arg(p1.x()).arg(p1.y())));
        QVERIFY(std::abs(segment->x2() - p2.x()) <= slack && std::abs(segment->y2() - p2.y()) <= slack);
        const QPointF label = v.VelLine1->LabelOf(1)->Position;
        QVERIFY(std::abs(label.x() - (p2.x() + 1 + 5)) <= slack + 1 && std::abs(label.y() - (p2.y() - 5)) <= slack + 1);
        const QPoint handle = v.Handle(HandleL1_1, 1)->pos();
        QVERIFY(std::abs(handle.x() - (p1.x() + 1 - 5)) <= slack + 1 && std::abs(handle.y() - (p1.y() - 3)) <= slack + 1);
    }

    static void checkFitted(FrmDicomViewer &v)
    {
        QVERIFY(v.ezDICOMX1->FitToWindow());
        QCOMPARE(v.ezDICOMX1->Zoom(), v.ezDICOMX1->View().FitZoom());
        QCOMPARE(v.Slider1->Tag, QStringLiteral("Fit"));
        QVERIFY(!v.Slider1->isEnabled());
        QCOMPARE(v.Slider1->value(), std::clamp(v.ezDICOMX1->Zoom(), 10, 200));
        QCOMPARE(v.lbZoom->text(), QString::number(v.ezDICOMX1->Zoom()) + QLatin1Char('%'));
        QCOMPARE(v.ezDICOMX1->MouseMode(), int(ezDICOMX::ToolContrast));
        QCOMPARE(QPoint(v.Drawing().ViewOriginX, v.Drawing().ViewOriginY), QPoint(0, 0));
    }

private Q_SLOTS:
    void initTestCase()
    {
        PacsSim::ImageSpec spec;
        spec.rows = spec.columns = 1024;
        m_image = m_dir.filePath(QStringLiteral("big.dcm"));
        QVERIFY(PacsSim::WriteDicomFile(m_image, spec, PacsSim::NewUid(), PacsSim::NewUid(), PacsSim::NewUid()));
        MsgBox::SetHandler([](const MsgBox::Request &) { return MsgBox::AnswerNo; });
    }
    void init()
    {
        m_settings.emplace();
        QFile::remove(SidecarPath(m_image));
        GraphicRecord r;
        r.Kind = GraphicDistance;
        r.P1X = kP1X, r.P1Y = kP1Y, r.P2X = kP2X, r.P2Y = kP2Y;
        r.SetLabel(QStringLiteral("50,99 mm"));
        QByteArray bytes = EncodeGraphicRecord(r);
        bytes.append(QByteArray(49 * GraphicRecord::kRecordSize, '\0'));
        writeBytes(SidecarPath(m_image), bytes);
    }

    // Each command that changes the zoom or the scroll, after the image is loaded (fitted); no pointer
    // moves in between.
    void commandsKeepTheOverlayOnTheImage_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("loaded") << QStringList{};
        QTest::newRow("100 %") << QStringList{"100"};
        QTest::newRow("100 % then fit by right click") << QStringList{"100", "fit"};
        QTest::newRow("100 %, a look around, then fit") << QStringList{"100", "move", "fit"};
        QTest::newRow("slider") << QStringList{"100", "slider 150"};
        QTest::newRow("slider down to 30") << QStringList{"100", "slider 150", "slider 30"};
        QTest::newRow("slider then fit") << QStringList{"100", "slider 150", "fit"};
        QTest::newRow("reset after 150 %") << QStringList{"100", "slider 150", "reset"};
        QTest::newRow("reset after a pan") << QStringList{"100", "pan", "reset"};
        QTest::newRow("inversion at 150 %") << QStringList{"100", "slider 150", "invert"};
        QTest::newRow("inversion when fitted") << QStringList{"invert"};
        QTest::newRow("data view and back") << QStringList{"100", "slider 150", "data on", "data off"};
        QTest::newRow("window resized in the data view") << QStringList{"data on", "resize", "data off"};
        QTest::newRow("window resized, fitted") << QStringList{"resize"};
        QTest::newRow("window resized at 150 %") << QStringList{"100", "slider 150", "resize"};
    }
    void commandsKeepTheOverlayOnTheImage()
    {
        QFETCH(QStringList, commands);
        auto v = open();
        QVERIFY(v);
        QVERIFY(v->ezDICOMX1->Zoom() < 100); // the whole image fits only when reduced
        for (const QString &command : commands) {
            const QPoint scrollBefore(v->ezDICOMX1->ScrollX(), v->ezDICOMX1->ScrollY());
            if (command == QLatin1String("100")) {
                QTest::mouseClick(v->Button2, Qt::LeftButton);
                QCOMPARE(v->ezDICOMX1->Zoom(), 100);
                QVERIFY(v->ezDICOMX1->ScrollX() > 0 && v->ezDICOMX1->ScrollY() > 0);
            } else if (command == QLatin1String("fit")) {
                QTest::mouseClick(v->Button2, Qt::RightButton);
            } else if (command.startsWith(QLatin1String("slider"))) {
                v->Slider1->setValue(command.section(QLatin1Char(' '), 1).toInt());
                QCOMPARE(v->ezDICOMX1->Zoom(), v->Slider1->value());
            } else if (command == QLatin1String("reset")) {
                QTest::mouseClick(v->Button6, Qt::LeftButton);
            } else if (command == QLatin1String("invert")) {
                QTest::mouseClick(v->Button5, Qt::LeftButton);
                QCOMPARE(QPoint(v->ezDICOMX1->ScrollX(), v->ezDICOMX1->ScrollY()), scrollBefore);
            } else if (command == QLatin1String("data on")) {
                QTest::mouseClick(v->Button1, Qt::LeftButton);
            } else if (command == QLatin1String("data off")) {
                QTest::mouseClick(v->Button1, Qt::RightButton);
            } else if (command == QLatin1String("resize")) {
                const int zoom = v->ezDICOMX1->Zoom();
                v->setWindowState(Qt::WindowNoState);
                v->setGeometry(QRect(20, 20, 520, 430));
                QCoreApplication::processEvents();
                QCOMPARE(v->ezDICOMX1->width(), 520 - v->Picture1->width());
                if (v->ezDICOMX1->FitToWindow())
                    QVERIFY(v->ezDICOMX1->Zoom() < zoom);
            } else if (command == QLatin1String("move")) {
                QTest::mouseMove(v->ezDICOMX1, QPoint(120, 80));
            } else if (command == QLatin1String("pan")) {
                // The pan tool moves the view; the pointer moves there, as a pan needs.
                QTest::mousePress(v->ezDICOMX1, Qt::LeftButton, {}, QPoint(300, 300));
                QTest::mouseMove(v->ezDICOMX1, QPoint(200, 250));
                QTest::mouseRelease(v->ezDICOMX1, Qt::LeftButton, {}, QPoint(200, 250));
                QVERIFY(QPoint(v->ezDICOMX1->ScrollX(), v->ezDICOMX1->ScrollY()) != scrollBefore);
            }
            if (v->ezDICOMX1->ShowDicomData()) {
                // The data shows in place of the image: the overlay stays out of sight.
                QVERIFY(!v->VelLine1->isVisible());
                QVERIFY(!v->Handle(HandleL1_1, 1)->isVisible());
                continue;
            }
            checkRegistered(*v);
            QCOMPARE(v->VelLine1->SegmentCount(), 1);
            QCOMPARE(v->VelLine1->LabelCount(), 1);
        }
        if (v->ezDICOMX1->FitToWindow())
            checkFitted(*v);
    }

    // The 100 % command is a manual zoom: the pan tool, the slider free at 100; the reset fits again
    // with the slider shown fitted, disabled, and the contrast tool.
    void commandStates()
    {
        auto v = open();
        QVERIFY(v);
        checkFitted(*v);
        QTest::mouseClick(v->Button2, Qt::LeftButton);
        QCOMPARE(v->ezDICOMX1->MouseMode(), int(ezDICOMX::ToolPan));
        QVERIFY(!v->ezDICOMX1->FitToWindow());
        QVERIFY(v->ezDICOMX1->ZoomCommandFlag());
        QCOMPARE(v->Slider1->Tag, QString());
        QVERIFY(v->Slider1->isEnabled());
        QCOMPARE(v->Slider1->value(), 100);
        QCOMPARE(v->lbZoom->text(), QStringLiteral("100%"));

        v->Slider1->setValue(150);
        QCOMPARE(v->ezDICOMX1->Zoom(), 150);
        QTest::mouseClick(v->Button6, Qt::LeftButton);
        checkFitted(*v);
        // The slider moves nothing now: it only shows the fitted zoom.
        const int fitted = v->ezDICOMX1->Zoom();
        v->Slider1->setValue(120);
        QCOMPARE(v->ezDICOMX1->Zoom(), fitted);
        QVERIFY(v->ezDICOMX1->FitToWindow());

        // The 100 % command works again after the reset.
        QTest::mouseClick(v->Button2, Qt::LeftButton);
        QCOMPARE(v->ezDICOMX1->Zoom(), 100);
        QCOMPARE(v->ezDICOMX1->MouseMode(), int(ezDICOMX::ToolPan));
        checkRegistered(*v);
    }

    // A figure placed after a zoom command lands on the image point under the pointer, and is drawn there.
    void placingAfterAZoomCommand()
    {
        auto v = open();
        QVERIFY(v);
        QTest::mouseClick(v->Button2, Qt::LeftButton);
        v->Slider1->setValue(150);
        v->Command2[1]->click();
        const QPoint a(200, 150), b(350, 150);
        for (const QPoint at : {a, b}) {
            QTest::mouseMove(v->ezDICOMX1, at);
            QTest::mousePress(v->ezDICOMX1, Qt::LeftButton, {}, at);
            QTest::mouseRelease(v->ezDICOMX1, Qt::LeftButton, {}, at);
        }
        const QPoint imageA = v->ezDICOMX1->View().ScreenToImage(a);
        QCOMPARE(QPoint(v->Drawing().Graphics(2).P1X, v->Drawing().Graphics(2).P1Y), imageA);
        const auto segment = v->VelLine1->Segment(2, 1);
        QVERIFY(segment.has_value());
        // The click draws the line from the first point itself (a redraw puts it 1 pixel left).
        const QPointF shown = onScreen(*v, imageA.x(), imageA.y());
        const double slack = v->ezDICOMX1->Zoom() / 200.0 + 0.01;
        QVERIFY2(std::abs(segment->x1() - shown.x()) <= slack && std::abs(segment->y1() - shown.y()) <= slack,
                 qPrintable(QStringLiteral("%1,%2 vs %3,%4").arg(segment->x1()).arg(segment->y1()).arg(shown.x()).arg(shown.y())));
        checkRegistered(*v);
    }
};

VELT_TEST_MAIN(TestViewRegistration)
#include "tst_viewregistration.moc"
