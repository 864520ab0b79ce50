// The image viewer: hand-over and title line, series navigation with its messages, print records,
// sidecar files and their failures, keys, and its opening from the console.
#include "TestSupport.h"
#include "TestMainWindow.h"
#include "TestViewer.h"

#include "console/frmMain.h"
#include "platform/DataGrid.h"
#include "platform/core/MsgBox.h"
#include "platform/PictureBox.h"
#include "platform/core/SettingsStore.h"
#include "shared/core/Globals.h"
#include "shared/core/Settings.h"
#include "shared/WaitBoxes.h"
#include "tools/pacssim/PacsSim.h"
#include "viewer/core/DrawingState.h"
#include "viewer/FrmDicomViewer.h"
#include "viewer/core/Mesures.h"
#include "viewer/core/OverlayDrawing.h"
#include "viewer/VelLine.h"
#include "viewer/ezDICOMX.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <sys/stat.h>

namespace {
const QString kLastImage = QStringLiteral("   Vous-êtes à la dernière image de la série.  \r\nVoules vous revisionner les clichés ?");
const QString kFirstImage = QStringLiteral("   Vous-êtes à la première image de la série.     ");
const QString kQuit = QStringLiteral("Voulez-vous quitter le visualisateur ?");

// A sidecar whose slot 1 holds a distance from (10, 20) to (30, 40).
QByteArray sidecarWithDistance(const QString &label)
{
    GraphicRecord r;
    r.Kind = GraphicDistance;
    r.P1X = 10;
    r.P1Y = 20;
    r.P2X = 30;
    r.P2Y = 40;
    r.SetLabel(label);
    QByteArray bytes = EncodeGraphicRecord(r);
    bytes.append(QByteArray(49 * GraphicRecord::kRecordSize, '\0'));
    return bytes;
}
} // namespace

class TestViewer : public QObject, MainWindowFixture
{
    Q_OBJECT

    // Stores a series, lets the arrival watch see it, applies the changes and opens it on page 2.
    void openExam(int count, const QStringList &changes = {})
    {
        PacsSim::ImageSpec spec;
        spec.patientId = QStringLiteral("P1");
        spec.patientName = "DURAND^PAUL";
        spec.rows = spec.columns = 64;
        const QString series = storeImages(spec, count);
        QVERIFY(!series.isEmpty());
        QVERIFY(openSeries(series, changes));
        QCOMPARE(ui().ConnExamen.RecordCount(), count);
        m_boxes.clear();
    }

    // The viewer on the whole examination, as the console's command hands it over, shown modelessly.
    // printedBefore: the hand-over still says printed, as an earlier viewing left it.
    std::unique_ptr<FrmDicomViewer> examViewer(bool printedBefore = false)
    {
        ViewerHandOver handOver;
        handOver.ImageStep = 0;
        handOver.ImagePrinted = printedBefore;
        handOver.SeriesList = &ui().ConnExamen;
        auto viewer = std::make_unique<FrmDicomViewer>(handOver, m_window.get());
        viewer->Form_Load();
        settle(viewer.get());
        return viewer;
    }

    // The viewer on one image of the examination; null when it does not become active.
    std::unique_ptr<FrmDicomViewer> singleViewer(const QString &path, const QString &name = {}, const QString &date = {},
                                                 bool printedBefore = false)
    {
        return OpenViewerOn(path, m_window.get(), name, date, {}, printedBefore);
    }

    // Shows the viewer and lets it take its size and run its activation.
    static void settle(FrmDicomViewer *viewer)
    {
        viewer->show();
        QVERIFY(QTest::qWaitForWindowActive(viewer));
        QCoreApplication::processEvents();
    }

    int row() const { return ui().ConnExamen.AbsolutePosition(); }
    bool showing(const FrmDicomViewer &v, int image) const
    {
        return v.ezDICOMX1->ImageFileName().endsWith(m_images[image].objectFile);
    }
    QString sidecar(int image) const { return m_images[image].filePath + QStringLiteral(".dgr"); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startConsole());
    }
    void cleanup()
    {
        stopConsole();
    }

    // The title line and the hand-over, in both modes.
    void titleLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("acq");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("title");
        QTest::newRow("name and date") << "DURAND PAUL" << "20241103" << "20240101" << "03/11/2024"
                                       << "Patient : DURAND PAUL ; Date de l'examen : 03/11/2024";
        QTest::newRow("image date without acquisition date")
            << "DURAND PAUL" << "" << "20240102" << "02/01/2024" << "Patient : DURAND PAUL ; Date de l'examen : 02/01/2024";
        QTest::newRow("name only") << "DURAND PAUL" << "" << "" << "" << "Patient : DURAND PAUL ; ";
        QTest::newRow("date only") << "" << "20241103" << "" << "03/11/2024" << "Date de l'examen : 03/11/2024";
        QTest::newRow("neither") << "" << "" << "" << "" << "";
    }
    void titleLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, acq);
        QFETCH(QString, image);
        QFETCH(QString, date);
        QFETCH(QString, title);
        auto nullable = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        openExam(1);
        RawDb db(m_server->dbPath());
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMImages SET PatientName = ?, AcqDate = ?, ImageDate = ?"),
                         {nullable(name), nullable(acq), nullable(image)}),
                 SQLITE_OK);
        QVERIFY(ui().ConnExamen.Refresh());

        // The whole examination: the viewer reads the row.
        {
            auto v = examViewer();
            QCOMPARE(v->Label2->text(), title);
            QCOMPARE(v->HandOver().ViewerPatientName, name);
            QCOMPARE(v->HandOver().ViewerExamDate, date);
            QCOMPARE(v->Label1->text(), QStringLiteral("  VeltDicom Viewer"));
            QVERIFY(!v->FramePrinted->isHidden());
            QVERIFY(!v->Button9->isHidden());
            v->Button4->click();
        }
        // One image: the console hands name and date over.
        auto v = singleViewer(m_images[0].filePath, name, date);
        QVERIFY(v);
        QCOMPARE(v->Label2->text(), title);
        QVERIFY(v->FramePrinted->isHidden());
        QVERIFY(m_boxes.isEmpty());
    }

    // One image: no navigation, Left and Right do nothing; closing empties the hand-over and leaves a
    // sidecar of zeros; the wait box goes when the viewer becomes active.
    void singleImage()
    {
        openExam(2);
        ui().ConnExamen.MoveLast();
        frmWLOK::Load()->show();
        auto v = singleViewer(m_images[1].filePath, {}, {}, true); // printed, as an earlier viewing left it
        QVERIFY(v);
        QVERIFY(ModalWindowOpen());
        QVERIFY(!v->HandOver().ImagePrinted);
        QTRY_VERIFY(!frmWLOK::IsLoaded()); // closed when the viewer became active
        QVERIFY(v->Button9->isHidden());
        QVERIFY(v->Button10->isHidden());
        QVERIFY(v->ezDICOMX1->IsImageLoaded());
        QCOMPARE(v->Slider1->Tag, QStringLiteral("Fit"));
        QVERIFY(!v->Slider1->isEnabled());
        QCOMPARE(v->ezDICOMX1->MouseMode(), 1);

        QTest::keyClick(v->ezDICOMX1, Qt::Key_Left);
        QTest::keyClick(v->ezDICOMX1, Qt::Key_Right);
        QVERIFY(showing(*v, 1));
        QCOMPARE(row(), 1);
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(!v->IsUnloaded());

        v->Button4->click();
        QVERIFY(v->IsUnloaded());
        QVERIFY(v->isHidden());
        QCOMPARE(v->HandOver().ImageStep, 0);
        QVERIFY(v->HandOver().ViewerImagePath.isEmpty());
        QVERIFY(!ModalWindowOpen());
        QCOMPARE(readBytes(sidecar(1)), QByteArray(8200, '\0'));
        QVERIFY(!QFile::exists(sidecar(0)));
    }

    // An examination without images (or none handed over) closes the viewer at once, without a question.
    void emptyExaminationClosesAtOnce()
    {
        DataControl empty;
        for (DataControl *list : {&empty, static_cast<DataControl *>(nullptr)}) {
            ViewerHandOver handOver;
            handOver.SeriesList = list;
            FrmDicomViewer v(handOver);
            QVERIFY(!v.Form_Load());
            QVERIFY(v.IsUnloaded());
            QVERIFY(!ModalWindowOpen());
            QCOMPARE(v.HandOver().ImageStep, 0);
        }
        QVERIFY(m_boxes.isEmpty());
    }

    // The examination is walked with the buttons and the arrow keys; the grid follows; previous on the
    // first image tells so and shows it again with its overlay.
    void walkThroughTheExamination()
    {
        openExam(3);
        writeBytes(sidecar(0), sidecarWithDistance(QStringLiteral("12,50 mm")));
        auto v = examViewer();
        QVERIFY(showing(*v, 0));
        QCOMPARE(row(), 0);
        QCOMPARE(v->HandOver().ImageStep, 0);
        QVERIFY(v->VelLine1->Segment(1, 1).has_value());

        QTest::keyClick(v->ezDICOMX1, Qt::Key_Right);
        QVERIFY(showing(*v, 1));
        QCOMPARE(row(), 1);
        QCOMPARE(ui().TDBGrid1[3]->currentIndex().row(), 1);
        QCOMPARE(v->VelLine1->SegmentCount(), 0); // the previous image's figures left the screen
        v->Button10->click();
        QVERIFY(showing(*v, 2));
        QCOMPARE(v->HandOver().ImageStep, 1);
        QTest::keyClick(v->ezDICOMX1, Qt::Key_Left);
        QVERIFY(showing(*v, 1));
        QCOMPARE(v->HandOver().ImageStep, -1);
        v->Button9->click();
        QVERIFY(showing(*v, 0));
        QVERIFY(m_boxes.isEmpty());

        v->VelLine1->RemoveSegment1(1);
        v->Button9->click();
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, kFirstImage);
        QCOMPARE(m_boxes[0].title, QStringLiteral("VeltDicom"));
        QCOMPARE(m_boxes[0].icon, MsgBox::Information);
        QCOMPARE(m_boxes[0].buttons, MsgBox::Ok);
        QCOMPARE(row(), 0);
        QVERIFY(showing(*v, 0));
        QVERIFY(v->VelLine1->Segment(1, 1).has_value()); // loaded again with its overlay
        QCOMPARE(v->VelLine1->LabelOf(1)->Text, QStringLiteral("12,50 mm"));
        QVERIFY(!v->IsUnloaded());
    }

    // Next on the last image asks; No closes with the last image's print recorded, Yes starts again.
    void endOfTheSeries_data()
    {
        QTest::addColumn<bool>("again");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void endOfTheSeries()
    {
        QFETCH(bool, again);
        openExam(2);
        auto v = examViewer();
        v->Button10->click();
        QVERIFY(showing(*v, 1));
        v->HandOver().ImagePrinted = true; // the last image is printed
        m_boxes.answers << (again ? MsgBox::AnswerYes : MsgBox::AnswerNo);
        v->Button10->click();
        QCOMPARE(m_boxes.texts(), QStringList{kLastImage});
        QCOMPARE(m_boxes.constFirst().defaultButton, MsgBox::AnswerNo);
        QCOMPARE(m_boxes[0].title, QStringLiteral("VeltDicom"));
        QCOMPARE(m_boxes[0].icon, MsgBox::Question);
        QCOMPARE(m_boxes[0].buttons, MsgBox::YesNo);
        QCOMPARE(printRecord(1), printedToday());
        QCOMPARE(printRecord(0).value(0).toInt(), 0);
        QVERIFY(!v->HandOver().ImagePrinted);
        if (again) {
            QVERIFY(!v->IsUnloaded());
            QCOMPARE(row(), 0);
            QVERIFY(showing(*v, 0));
            QVERIFY(ModalWindowOpen());
        } else {
            QVERIFY(v->IsUnloaded());
            QVERIFY(v->isHidden());
            QCOMPARE(v->HandOver().ImageStep, 0);
            QVERIFY(ui().ConnExamen.EOF_());
            QVERIFY(v->HandOver().ViewerImagePath.isEmpty());
            QVERIFY(!ModalWindowOpen());
        }
    }

    void escapeAsks_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("No: stays") << false;
        QTest::newRow("Yes: closes") << true;
    }
    void escapeAsks()
    {
        QFETCH(bool, quit);
        openExam(2);
        auto v = examViewer();
        v->Button10->click();
        v->HandOver().ImageStep = 1;
        m_boxes.answers << (quit ? MsgBox::AnswerYes : MsgBox::AnswerNo);
        QTest::keyClick(v->ezDICOMX1, Qt::Key_Escape);
        QCOMPARE(m_boxes.texts(), QStringList{kQuit});
        QCOMPARE(m_boxes[0].title, QStringLiteral("VeltDicom"));
        QCOMPARE(m_boxes[0].icon, MsgBox::Question);
        QCOMPARE(m_boxes[0].buttons, MsgBox::YesNo);
        QCOMPARE(v->IsUnloaded(), quit);
        QCOMPARE(v->isVisible(), !quit); // the key itself closes nothing
        QCOMPARE(v->HandOver().ImageStep, quit ? 0 : 1);
        QCOMPARE(row(), 1);
        QVERIFY(showing(*v, 1));
    }

    // A print made on an image is recorded on its row when the walk leaves it; the indicator then shows
    // the new row's own state.
    void printRecordedWhenLeaving()
    {
        openExam(3, {QStringLiteral("UPDATE DICOMImages SET Printed = 0")});
        RawDb db(m_server->dbPath());
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMImages SET Printed = -1 WHERE SOPInstanc = ?"), {m_images[1].sopUid}),
                 SQLITE_OK);
        QVERIFY(ui().ConnExamen.Refresh());
        auto v = examViewer(true); // an earlier single-image viewing printed: nothing is recorded for it
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE PrintDate IS NOT NULL")).toInt(), 0);
        QCOMPARE(v->Label4->text(), QStringLiteral("Non"));

        v->HandOver().ImagePrinted = true;
        v->Button10->click();
        QCOMPARE(printRecord(0), printedToday());
        QCOMPARE(v->Label4->text(), QStringLiteral("Oui"));
        QVERIFY(!v->HandOver().ImagePrinted);
        v->Button10->click();
        QCOMPARE(v->Label4->text(), QStringLiteral("Non"));
        QVERIFY(printRecord(1).value(1).isNull()); // left without a print: its row is untouched
        QCOMPARE(printRecord(2).value(0).toInt(), 0);
    }

    // Every image shown has a sidecar afterwards; an existing one is read, drawn and written back.
    void everyImageShownGetsASidecar()
    {
        openExam(3);
        const QByteArray figure = sidecarWithDistance(QStringLiteral("12,50 mm"));
        writeBytes(sidecar(1), figure);
        auto v = examViewer();
        v->Button10->click();
        const auto segment = v->VelLine1->Segment(1, 1);
        QVERIFY(segment.has_value());
        const double scale = v->ezDICOMX1->Zoom() / 100.0;
        QVERIFY(QLineF(segment->p2(), QPointF(scale * 30 - 1, scale * 40)).length() < 0.001);
        QCOMPARE(v->VelLine1->LabelOf(1)->Text, QStringLiteral("12,50 mm"));
        QVERIFY(v->VelLine1->isVisible());
        v->Button10->click();
        QCOMPARE(v->VelLine1->SegmentCount(), 0);
        v->Button4->click();
        QCOMPARE(readBytes(sidecar(0)), QByteArray(8200, '\0'));
        QCOMPARE(readBytes(sidecar(1)), figure);
        QCOMPARE(readBytes(sidecar(2)), QByteArray(8200, '\0'));
        QVERIFY(m_boxes.isEmpty());
    }

    // A sidecar that cannot be kept is told once per image and the viewer goes on.
    void sidecarThatCannotBeKept_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("message");
        QTest::newRow("a device in its place") << "device" << SidecarKeeper::CannotReadText();
        QTest::newRow("it cannot be read") << "unreadable" << SidecarKeeper::CannotReadText();
        QTest::newRow("image outside the image folder") << "outside" << SidecarKeeper::CannotSaveText();
        QTest::newRow("a pipe") << "pipe" << SidecarKeeper::CannotReadText();
        QTest::newRow("a link out of the image folder") << "link out" << SidecarKeeper::CannotReadText();
    }
    void sidecarThatCannotBeKept()
    {
        QFETCH(QString, place);
        QFETCH(QString, message);
        openExam(2);
        std::unique_ptr<FrmDicomViewer> v;
        QString outside;
        if (place == QLatin1String("device")) {
            // Reads as zeros, refuses every write: neither read nor written.
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), sidecar(0)));
        } else if (place == QLatin1String("unreadable")) {
            QVERIFY(QDir().mkpath(sidecar(0))); // a folder where the file should be
        } else if (place == QLatin1String("pipe")) {
            // Opening it for reading would wait for a writer for ever.
            QCOMPARE(::mkfifo(QFile::encodeName(sidecar(0)).constData(), 0600), 0);
        } else if (place == QLatin1String("link out")) {
            outside = m_dir.filePath(QStringLiteral("elsewhere/notes.txt"));
            writeBytes(outside, "not an overlay");
            QVERIFY(QFile::link(outside, sidecar(0)));
        } else {
            outside = m_dir.filePath(QStringLiteral("elsewhere/image.dcm"));
            QDir().mkpath(QFileInfo(outside).absolutePath());
            QVERIFY(QFile::copy(m_images[0].filePath, outside));
        }
        if (outside.isEmpty() || place == QLatin1String("link out")) {
            v = examViewer();
            v->Button10->click(); // leaves image 0
            QVERIFY(showing(*v, 1));
            v->Button9->click();  // back to it
            QVERIFY(showing(*v, 0));
            v->Button10->click(); // and leaves it again
            QVERIFY(showing(*v, 1));
        } else {
            v = singleViewer(outside);
            QVERIFY(v);
            QVERIFY(v->ezDICOMX1->IsImageLoaded());
        }
        v->Button4->click();
        QVERIFY(v->IsUnloaded());
        QCOMPARE(m_boxes.texts(), QStringList{message});
        QCOMPARE(m_boxes[0].title, QStringLiteral("VeltDicom"));
        if (place == QLatin1String("unreadable"))
            QVERIFY(QFileInfo(sidecar(0)).isDir());
        if (place == QLatin1String("pipe")) {
            struct stat st {};
            QCOMPARE(::lstat(QFile::encodeName(sidecar(0)).constData(), &st), 0);
            QVERIFY(S_ISFIFO(st.st_mode));
        }
        if (place == QLatin1String("link out"))
            QCOMPARE(readBytes(outside), QByteArray("not an overlay"));
        else if (!outside.isEmpty())
            QVERIFY(!QFile::exists(outside + QStringLiteral(".dgr")));
        else
            QCOMPARE(readBytes(sidecar(1)).size(), 8200);
    }

    // A figure left half placed is freed before the image is left (next, previous, closing): its slot
    // is written free, nothing of it shows on the next image; the finished figures are kept.
    void unfinishedFigureIsFreed_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<int>("tool");   // Command2 index
        QTest::addColumn<int>("clicks"); // points placed of the second figure
        QTest::addColumn<int>("then");   // a tool button pressed afterwards (-1 none)
        QTest::newRow("next, a distance after its first point") << "next" << 1 << 1 << -1;
        QTest::newRow("previous, two lines after three points") << "previous" << 2 << 3 << -1;
        QTest::newRow("closing, a vertex angle after two points") << "close" << 6 << 2 << -1;
        QTest::newRow("next, the height tool drawing its first line") << "next" << 3 << 0 << -1;
        QTest::newRow("closing, a distance given up for the text tool") << "close" << 1 << 1 << 0;
        QTest::newRow("next, a height given up for a preset label") << "next" << 3 << 1 << 100;
    }
    void unfinishedFigureIsFreed()
    {
        QFETCH(QString, leave);
        QFETCH(int, tool);
        QFETCH(int, clicks);
        QFETCH(int, then);
        openExam(2);
        auto v = examViewer();
        const int left = leave == QLatin1String("previous") ? 1 : 0;
        if (left == 1)
            v->Button10->click();
        auto clickAt = [&](QPoint at) {
            QTest::mouseMove(v->ezDICOMX1, at);
            QTest::mousePress(v->ezDICOMX1, Qt::LeftButton, {}, at);
            QTest::mouseRelease(v->ezDICOMX1, Qt::LeftButton, {}, at);
        };
        v->Command2[1]->click();
        clickAt(QPoint(40, 40));
        clickAt(QPoint(200, 40));
        QCOMPARE(v->Drawing().Graphics(1).Kind, qint16(GraphicDistance));
        const QByteArray finished = EncodeGraphicRecord(v->Drawing().Graphics(1));
        v->Command2[tool]->click();
        for (int i = 0; i < clicks; ++i)
            clickAt(QPoint(60 + 50 * i, 120 + 30 * i));
        QTest::mouseMove(v->ezDICOMX1, QPoint(250, 250)); // the rubber band, or the height's first line
        QVERIFY(v->VelLine1->Segment(2, 1).has_value());
        QCOMPARE(v->Drawing().Graphics(2).IsUsed(), clicks > 0);
        if (then >= 100)
            v->Command4[then - 100]->click();
        else if (then >= 0)
            v->Command2[then]->click();
        if (then >= 0) {
            QCOMPARE(v->Drawing().CurrentGraphic, qint16(3));
            QVERIFY(v->Drawing().Graphics(2).IsUsed()); // still shown as far as it was placed
        }

        if (leave == QLatin1String("next"))
            v->Button10->click();
        else if (leave == QLatin1String("previous"))
            v->Button9->click();
        else
            v->Button4->click();
        QCOMPARE(v->Drawing().DrawTool, 0);
        QCOMPARE(v->Drawing().DrawStep, qint16(0));
        const QByteArray file = readBytes(sidecar(left));
        QCOMPARE(file.size(), 8200);
        QCOMPARE(file.left(GraphicRecord::kRecordSize), finished);
        const QByteArray freed = QByteArray(34, '\0') + QByteArray(128, ' ') + QByteArray(2, '\0');
        QCOMPARE(file.mid(GraphicRecord::kRecordSize, GraphicRecord::kRecordSize), freed);
        QCOMPARE(file.mid(2 * GraphicRecord::kRecordSize), QByteArray(48 * GraphicRecord::kRecordSize, '\0'));
        if (leave == QLatin1String("close")) {
            QVERIFY(v->IsUnloaded());
            QCOMPARE(v->VelLine1->SegmentCount(), 1); // the finished distance only
            QVERIFY(!v->Handle(HandleL1_1, 2));
        } else {
            QVERIFY(showing(*v, 1 - left));
            QCOMPARE(v->VelLine1->SegmentCount() + v->VelLine1->LabelCount(), 0);
            for (HandleArray array : {HandleL1_1, HandleL1_2, HandleL2_1, HandleL2_2})
                QVERIFY(!v->Handle(array, 2));
        }
        QVERIFY(m_boxes.isEmpty());
    }

    // An image file that cannot be read shows the control's message; its overlay still loads and
    // saves, and the walk goes on.
    void unreadableImage()
    {
        openExam(3);
        writeBytes(m_images[1].filePath, "this is no DICOM file\n");
        const QByteArray figure = sidecarWithDistance(QStringLiteral("3 mm"));
        writeBytes(sidecar(1), figure);
        auto v = examViewer();
        v->Button10->click();
        QCOMPARE(row(), 1);
        QVERIFY(!v->ezDICOMX1->IsImageLoaded());
        QVERIFY(!v->ezDICOMX1->LoadError().isEmpty());
        QCOMPARE(v->Label2->text(), ViewerTitleLine(v->HandOver().ViewerPatientName, v->HandOver().ViewerExamDate));
        QCOMPARE(v->VelLine1->LabelOf(1)->Text, QStringLiteral("3 mm"));
        v->Button10->click();
        QVERIFY(showing(*v, 2));
        QVERIFY(v->ezDICOMX1->IsImageLoaded());
        QCOMPARE(readBytes(sidecar(1)), figure);
        QVERIFY(m_boxes.isEmpty());
    }

    // The screen mapping of the plain overlay, the slot under placement left out, and its deletion.
    void overlayOnTheLayer()
    {
        VelLine layer;
        DrawingState state;
        state.Graphics(1).Kind = GraphicDistance;
        state.Graphics(1).P1X = 10;
        state.Graphics(1).P1Y = 20;
        state.Graphics(1).P2X = 30;
        state.Graphics(1).P2Y = 40;
        state.Graphics(1).SetLabel(QStringLiteral("  5,00 mm"));
        state.Graphics(2).Kind = GraphicDistance; // being placed
        state.Graphics(3).Kind = GraphicText;
        state.Graphics(3).P1X = 6;
        state.Graphics(3).P1Y = 8;
        state.Graphics(3).P2X = 20;
        state.Graphics(3).SetLabel(QStringLiteral("G"));
        state.Graphics(4).Kind = 9; // unknown kind: keeps its slot, shows nothing
        state.CurrentGraphic = 2;
        Overlay overlay{layer, nullptr, OverlayView{200, 64, 5, 0}};
        RedrawAllGraphics(overlay, state);
        QCOMPARE(layer.Segment(1, 1), std::optional<QLineF>(QLineF(10 - 1, 40, 50 - 1, 80)));
        QCOMPARE(layer.LabelOf(1)->Text, QStringLiteral("5,00 mm"));
        QCOMPARE(layer.LabelOf(1)->Position, QPointF(55, 75));
        QVERIFY(!layer.Segment(2, 1).has_value());
        QCOMPARE(layer.LabelOf(3)->FontSize, 20.0);
        QCOMPARE(layer.LabelOf(3)->Position, QPointF(2 + 5, 16 - 5));
        QCOMPARE(layer.SegmentCount(), 1);
        QCOMPARE(layer.LabelCount(), 2);

        DeleteAllGraphics(overlay, state);
        QCOMPARE(state.CurrentGraphic, qint16(0));
        QCOMPARE(layer.SegmentCount() + layer.LabelCount(), 0);
        QCOMPARE(state.Graphics.FreeGraphicIndex(), qint16(1));
        QCOMPARE(state.Graphics(1).LabelText, QString(128, QLatin1Char(' ')));
        QCOMPARE(state.Graphics(5).LabelText, QString(128, QChar(0))); // never used: untouched
    }

    // The console opens the real viewer: the examination command (button and Enter) records the print
    // of the image shown last and returns to the first row; the image list and the thumbnails open it
    // on one image.
    void consoleOpensTheViewer_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("walks");
        QTest::addColumn<int>("recorded");
        QTest::newRow("examination button") << "Button15" << true << 1;
        QTest::newRow("Enter on page 2") << "Enter" << true << 1;
        QTest::newRow("image list double click") << "grid" << false << 2;
        QTest::newRow("thumbnail double click") << "thumbnail" << false << 1;
    }
    void consoleOpensTheViewer()
    {
        QFETCH(QString, opener);
        QFETCH(bool, walks);
        QFETCH(int, recorded);
        openExam(3, {QStringLiteral("UPDATE DICOMImages SET Printed = 0")});
        m_window->show();
        bool modal = false, waitBoxGone = false, navigation = false;
        QString shown;
        whenModal<FrmDicomViewer>([&](FrmDicomViewer *v) {
            const bool active = QTest::qWaitForWindowActive(v);
            modal = active && ModalWindowOpen();
            // Activation closes the wait box right after the window becomes active.
            waitBoxGone = QTest::qWaitFor([] { return !frmWLOK::IsLoaded(); }, TestSupport::kGenerousWaitMs);
            navigation = !v->Button10->isHidden();
            if (navigation)
                v->Button10->click();
            shown = v->ezDICOMX1->ImageFileName();
            v->HandOver().ImagePrinted = true; // printed before closing
            v->Button4->click();
        });
        if (opener == QLatin1String("Button15")) {
            ui().Button15->click();
        } else if (opener == QLatin1String("Enter")) {
            QTest::keyClick(ui().TDBGrid1[3], Qt::Key_Return);
        } else if (opener == QLatin1String("grid")) {
            ui().ConnExamen.setAbsolutePosition(2);
            m_window->TDBGrid1_DblClick(3);
        } else {
            QCOMPARE(ui().Thumbnail[1]->Tag, m_images[1].objectFile);
            m_window->Thumbnail_DblClick(1);
        }
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(modal);
        QVERIFY(waitBoxGone);
        QCOMPARE(navigation, walks);
        QVERIFY(shown.endsWith(m_images[recorded].objectFile));
        QVERIFY(!ModalWindowOpen());
        QCOMPARE(m_window->Viewer.ImageStep, 0);
        QVERIFY(m_window->Viewer.ViewerImagePath.isEmpty());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(printRecord(i).value(0).toInt(), i == recorded ? -1 : 0);
        QCOMPARE(row(), walks ? 0 : recorded);
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(m_window->Viewer.SeriesList == nullptr);
    }
};

VELT_TEST_MAIN(TestViewer)
#include "tst_viewer.moc"
