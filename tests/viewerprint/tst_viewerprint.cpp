// The viewer's prints: the DICOM image and the screen with its overlay, their pages, their print
// record through the console, the temporary capture file, no printer; the capture window and the
// region-selection window.
#include "TestSupport.h"
#include "TestViewer.h"
#include "TestMainWindow.h"
#include "printing/PdfPages.h"
#include "printing/PrintCapture.h"

#include "console/frmMain.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "platform/Printers.h"
#include "platform/core/SettingsStore.h"
#include "shared/core/Settings.h"
#include "tools/pacssim/PacsSim.h"
#include "viewer/core/DrawingState.h"
#include "viewer/FrmDicomViewer.h"
#include "viewer/ImageButton.h"
#include "viewer/core/Mesures.h"
#include "viewer/core/ScreenCapture.h"
#include "viewer/ezDICOMX.h"
#include "viewer/frmGrab.h"
#include "viewer/frmScreenCopy.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <optional>

namespace {
const QString kPrinter = QStringLiteral("Imprimante images");

// Pixels that are clearly yellow (the overlay's colour), after any compression of the page.
int yellowPixels(const QImage &picture)
{
    int count = 0;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            count += qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) < 110;
        }
    return count;
}

QString capturePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("~tmp.bmp"));
}

// Makes a place unwritable for the capture file by putting a folder of that name there.
class BlockedCaptureFile
{
public:
    explicit BlockedCaptureFile(const QString &folder) : m_path(capturePath(folder))
    {
        QFile::remove(m_path);
        QDir().mkpath(m_path);
    }
    ~BlockedCaptureFile() { QDir().rmdir(m_path); }

private:
    QString m_path;
};
} // namespace

class TestViewerPrint : public QObject, MainWindowFixture
{
    Q_OBJECT

    // Stores a series of count images of columns x rows pixels, lets the arrival watch see it and opens it.
    void openExam(int count, int columns = 64, int rows = 64)
    {
        PacsSim::ImageSpec spec;
        spec.patientId = QStringLiteral("P1");
        spec.patientName = "DURAND^PAUL";
        spec.rows = rows;
        spec.columns = columns;
        const QString series = storeImages(spec, count);
        QVERIFY(!series.isEmpty());
        QVERIFY(openSeries(series, {QStringLiteral("UPDATE DICOMImages SET Printed = 0, PrintDate = NULL")}));
        QCOMPARE(ui().ConnExamen.RecordCount(), count);
        m_boxes.clear();
    }

    // The viewer on the first image, as the image list opens it, shown modelessly.
    std::unique_ptr<FrmDicomViewer> singleViewer(const QString &name = QStringLiteral("DURAND^PAUL"),
                                                 const QString &date = QStringLiteral("01/02/2024"))
    {
        return OpenViewerOn(m_images[0].filePath, m_window.get(), name, date);
    }

    // A distance across the image in slot 1, drawn on the overlay.
    static void drawDistance(FrmDicomViewer &v, QLine line = QLine(8, 10, 80, 50))
    {
        v.Drawing().Graphics(1).Kind = GraphicDistance;
        v.Drawing().Graphics(1).P1X = qint16(line.x1());
        v.Drawing().Graphics(1).P1Y = qint16(line.y1());
        v.Drawing().Graphics(1).P2X = qint16(line.x2());
        v.Drawing().Graphics(1).P2Y = qint16(line.y2());
        v.Drawing().Graphics(1).SetLabel(QStringLiteral("12,00 mm"));
        v.RedrawAllGraphics();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startConsole());
        Settings().PrintHeader.clear();
        Settings().ImagePrinterName = kPrinter;
        // A capture file blocked by an earlier run that stopped half-way.
        QDir().rmdir(capturePath(Paths::ProgramFolder()));
        QDir().rmdir(capturePath(Paths::AppDataFolder()));
    }
    void cleanup()
    {
        stopConsole();
        Printers::TestSeams().InstalledNames = {};
        frmGrab::Unload();
    }

    // The block a screen print captures, fitted and in manual zoom.
    void captureSize_data()
    {
        QTest::addColumn<bool>("fit");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QSize>("control");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("fitted") << true << 50 << QSize(200, 100) << QPoint(0, 0) << QSize(800, 600) << QSize(100, 50);
        QTest::newRow("fitted, rounded") << true << 33 << QSize(101, 103) << QPoint(0, 0) << QSize(800, 600) << QSize(33, 34);
        QTest::newRow("fitted, from the view origin") << true << 200 << QSize(100, 80) << QPoint(10, 20) << QSize(800, 600)
                                                      << QSize(180, 120);
        QTest::newRow("manual zoom: the control less 21") << false << 400 << QSize(5000, 10) << QPoint(3, 4)
                                                          << QSize(700, 500) << QSize(679, 479);
        QTest::newRow("manual zoom, tiny control") << false << 100 << QSize(64, 64) << QPoint(0, 0) << QSize(15, 30)
                                                   << QSize(0, 9);
        QTest::newRow("no image") << true << 100 << QSize(0, 0) << QPoint(0, 0) << QSize(700, 500) << QSize(0, 0);
    }
    void captureSize()
    {
        QFETCH(bool, fit);
        QFETCH(int, zoom);
        QFETCH(QSize, image);
        QFETCH(QPoint, origin);
        QFETCH(QSize, control);
        QFETCH(QSize, expected);
        QCOMPARE(ScreenCaptureSize(fit, zoom, image, origin.x(), origin.y(), control), expected);
    }

    // The DICOM image prints at full resolution on the image printer with the patient lines, the page
    // turned to the picture; it counts as printed, the indicator shows it, the wait panel is gone.
    void imagePrint_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("printerSetting");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("landscape, every header line") << 96 << 64 << "Cabinet de radiologie" << "01/02/2024" << kPrinter
                                                      << QStringList{"Cabinet de radiologie", "Patient: DURAND^PAUL",
                                                                     "Date de l'examen: 01/02/2024"};
        QTest::newRow("portrait, no date, printer not installed") << 64 << 96 << "" << "" << "Absente"
                                                                  << QStringList{"Patient: DURAND^PAUL"};
        QTest::newRow("square prints upright") << 64 << 64 << "" << "01/02/2024" << kPrinter
                                               << QStringList{"Patient: DURAND^PAUL", "Date de l'examen: 01/02/2024"};
    }
    void imagePrint()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QString, header);
        QFETCH(QString, date);
        QFETCH(QString, printerSetting);
        QFETCH(QStringList, lines);
        openExam(1, columns, rows);
        Settings().PrintHeader = header;
        Settings().ImagePrinterName = printerSetting;
        auto v = singleViewer(QStringLiteral("DURAND^PAUL"), date);
        QVERIFY(v);
        QVERIFY(v->FramePrinted->isHidden());

        PrintCapture capture({QStringLiteral("Autre"), kPrinter});
        bool panelWhilePrinting = false;
        const auto toPdf = Printers::TestSeams().PdfFile;
        TestSupport::ScopedValue pdfHook(Printers::TestSeams().PdfFile, decltype(toPdf)([&](const QString &printer) {
                                         panelWhilePrinting = v->Picture5->isVisible();
                                         return toPdf(printer);
                                     }));
        v->Button7->click();

        QCOMPARE(capture.documents.size(), 1);
        const QString pdf = capture.documents[0].pdf;
        // A name not installed prints on the current printer (the first installed one here).
        QCOMPARE(capture.documents[0].printer, printerSetting == kPrinter ? kPrinter : QStringLiteral("Autre"));
        QCOMPARE(PdfPages::pageCount(pdf), 1);
        const QStringList text = PdfPages::textLines(pdf);
        for (const QString &line : lines)
            QVERIFY2(text.contains(line), qPrintable(text.join(QLatin1Char('/'))));
        QCOMPARE(text.filter(QStringLiteral("Date de l'examen")).size(), date.isEmpty() ? 0 : 1);
        const QImage page = PdfPages::pageImage(pdf);
        QCOMPARE(page.width() > page.height(), columns > rows);
        const auto pictures = PdfPages::embedded(pdf);
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(QSize(pictures[0].width, pictures[0].height), QSize(columns, rows));

        QVERIFY(panelWhilePrinting);
        QVERIFY(v->Picture5->isHidden());
        QVERIFY(v->HandOver().ImagePrinted);
        QCOMPARE(v->Label4->text(), QStringLiteral("Oui"));
        QVERIFY(v->FramePrinted->isVisible());
        QVERIFY(m_boxes.isEmpty());
    }

    // The screen print: the image area as shown, overlay included, on the image printer with the
    // patient lines; "~tmp.bmp" in the program's folder holds it and is replaced by the next one.
    // Nothing counts as printed, and the viewer is back among the other windows afterwards.
    void screenPrint()
    {
        openExam(1, 96, 64);
        auto v = singleViewer();
        QVERIFY(v);
        drawDistance(*v);
        v->Command3_Click(); // the tool box open over the image
        QVERIFY(v->Drawing().ToolBoxShown);

        PrintCapture capture({kPrinter});
        bool topmost = false;
        const auto toPdf = Printers::TestSeams().PdfFile;
        TestSupport::ScopedValue pdfHook(Printers::TestSeams().PdfFile, decltype(toPdf)([&](const QString &printer) {
                                         topmost = v->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                                         return toPdf(printer);
                                     }));
        const QString file = capturePath(Paths::ProgramFolder());
        QVERIFY(v->ezDICOMX1->FitToWindow());
        const QSize fitted = ScreenCaptureSize(true, v->ezDICOMX1->Zoom(), QSize(96, 64), v->Drawing().ViewOriginX,
                                              v->Drawing().ViewOriginY, {});
        QVERIFY(fitted.width() > 96);
        v->Button8->click();

        QVERIFY(!v->Drawing().ToolBoxShown);
        QCOMPARE(capture.documents.size(), 1);
        QCOMPARE(capture.documents[0].printer, kPrinter);
        const QString pdf = capture.documents[0].pdf;
        const QStringList text = PdfPages::textLines(pdf);
        QVERIFY2(text.contains(QStringLiteral("Patient: DURAND^PAUL")), qPrintable(text.join(QLatin1Char('/'))));
        QVERIFY(text.contains(QStringLiteral("Date de l'examen: 01/02/2024")));
        const QImage page = PdfPages::pageImage(pdf);
        QVERIFY(page.width() > page.height());
        const QImage printed = PdfPages::firstEmbeddedImage(pdf);
        QCOMPARE(printed.size(), fitted);
        QVERIFY2(yellowPixels(printed) > 40, "the overlay is not on the printed picture");
        const QImage saved(file);
        QCOMPARE(saved.size(), fitted);
        QVERIFY(yellowPixels(saved) > 40);
        QVERIFY(topmost);
        QVERIFY(!v->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!frmGrab::IsLoaded());

        // Manual zoom: the control less 21 pixels each way, whatever the image's size.
        v->Button2_Click();
        v->Button8->click();
        QCOMPARE(capture.documents.size(), 2);
        QCOMPARE(QImage(file).size(), v->ezDICOMX1->size() - QSize(21, 21));
        QCOMPARE(PdfPages::firstEmbeddedImage(capture.documents[1].pdf).size(), v->ezDICOMX1->size() - QSize(21, 21));

        QVERIFY(!v->HandOver().ImagePrinted);
        QCOMPARE(v->Label4->text(), QStringLiteral("Non"));
        QVERIFY(v->FramePrinted->isHidden());
        QVERIFY(v->Picture5->isHidden());
        QVERIFY(m_boxes.isEmpty());
    }

    // A screen print right after a zoom command, the pointer never moved: the capture takes the view
    // as the command left it, with the distance where the image shows its points.
    void screenPrintAfterZoomCommands_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("fitted");
        QTest::newRow("100 %") << QStringList{"100"} << false;
        QTest::newRow("100 % then fit") << QStringList{"100", "fit"} << true;
        QTest::newRow("100 %, a look around, then fit") << QStringList{"100", "move", "fit"} << true;
        QTest::newRow("slider then fit") << QStringList{"100", "slider", "fit"} << true;
        QTest::newRow("reset after the slider") << QStringList{"100", "slider", "reset"} << true;
    }
    void screenPrintAfterZoomCommands()
    {
        QFETCH(QStringList, commands);
        QFETCH(bool, fitted);
        openExam(1, 1024, 1024); // scrolls at 100 %
        auto v = singleViewer();
        QVERIFY(v);
        drawDistance(*v, QLine(200, 700, 900, 700));
        for (const QString &command : commands) {
            if (command == QLatin1String("100"))
                QTest::mouseClick(v->Button2, Qt::LeftButton);
            else if (command == QLatin1String("fit"))
                QTest::mouseClick(v->Button2, Qt::RightButton);
            else if (command == QLatin1String("slider"))
                v->Slider1->setValue(130);
            else if (command == QLatin1String("reset"))
                QTest::mouseClick(v->Button6, Qt::LeftButton);
            else if (command == QLatin1String("move"))
                QTest::mouseMove(v->ezDICOMX1, QPoint(100, 100));
        }
        QCOMPARE(v->ezDICOMX1->FitToWindow(), fitted);
        const int zoom = v->ezDICOMX1->Zoom();
        const int side = int(std::lround(zoom / 100.0 * 1024));
        const QSize expected = fitted ? QSize(side, side) : v->ezDICOMX1->size() - QSize(21, 21);
        PrintCapture capture({kPrinter});
        v->Button8->click();
        QCOMPARE(capture.documents.size(), 1);
        const QImage printed = PdfPages::firstEmbeddedImage(capture.documents[0].pdf).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(printed.size(), expected);
        // The line runs across the image at row 700, where the control shows that row.
        const QPointF a = v->ezDICOMX1->View().ImageToScreen(QPointF(200, 700));
        const QPointF b = v->ezDICOMX1->View().ImageToScreen(QPointF(900, 700));
        const int x = int(std::clamp((a.x() + b.x()) / 2, 10.0, printed.width() - 10.0));
        int yellow = 0;
        for (int y = int(a.y()) - 2; y <= int(a.y()) + 2; ++y) {
            const QRgb p = printed.pixel(x, std::clamp(y, 0, printed.height() - 1));
            yellow += qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) < 110;
        }
        QVERIFY2(yellow > 0, "the distance is not where the image shows its points");
    }

    // "~tmp.bmp" goes to the per-user data folder when the program's folder cannot take it; when
    // neither can, the capture still prints. The viewer stays usable.
    void captureFileFallsBack_data()
    {
        QTest::addColumn<bool>("dataFolderBlocked");
        QTest::newRow("data folder") << false;
        QTest::newRow("neither folder") << true;
    }
    void captureFileFallsBack()
    {
        QFETCH(bool, dataFolderBlocked);
        openExam(1, 96, 64);
        auto v = singleViewer();
        QVERIFY(v);
        drawDistance(*v);
        const QString inData = capturePath(Paths::AppDataFolder());
        QFile::remove(inData);
        BlockedCaptureFile program(Paths::ProgramFolder());
        std::optional<BlockedCaptureFile> data;
        if (dataFolderBlocked)
            data.emplace(Paths::AppDataFolder());

        PrintCapture capture({kPrinter});
        v->Button8->click();
        QCOMPARE(capture.documents.size(), 1);
        QVERIFY(yellowPixels(PdfPages::firstEmbeddedImage(capture.documents[0].pdf)) > 40);
        QCOMPARE(QFileInfo(inData).isFile(), !dataFolderBlocked);
        QVERIFY(QFileInfo(capturePath(Paths::ProgramFolder())).isDir());
        QVERIFY(m_boxes.isEmpty());

        v->Button7->click(); // still usable
        QCOMPARE(capture.documents.size(), 2);
        QCOMPARE(v->Label4->text(), QStringLiteral("Oui"));
    }

    // End to end through the console: a print of the image is recorded with today's date on its row
    // once the viewer leaves it or closes, in single-image mode and walking the examination; a print
    // of the screen records nothing.
    void printRecorded_data()
    {
        QTest::addColumn<bool>("walk");
        QTest::addColumn<bool>("image");
        QTest::newRow("single image, image print") << false << true;
        QTest::newRow("single image, screen print") << false << false;
        QTest::newRow("examination, image prints") << true << true;
        QTest::newRow("examination, screen prints") << true << false;
    }
    void printRecorded()
    {
        QFETCH(bool, walk);
        QFETCH(bool, image);
        openExam(3);
        m_window->show();
        PrintCapture capture({kPrinter});
        QStringList indicator;
        bool closed = false;
        whenModal<FrmDicomViewer>([&](FrmDicomViewer *v) {
            (void)QTest::qWaitForWindowActive(v);
            QAbstractButton *print = image ? v->Button7 : v->Button8;
            print->click();
            indicator << v->Label4->text();
            if (walk) {
                v->Button10->click(); // the walk records the print of the image it leaves
                indicator << v->Label4->text();
                print->click();
                indicator << v->Label4->text();
            }
            v->Button4->click();
            closed = true;
        });
        if (walk) {
            ui().Button15->click();
        } else {
            ui().ConnExamen.setAbsolutePosition(1);
            m_window->TDBGrid1_DblClick(3); // a double click on the image list
        }
        QVERIFY(closed);
        QCOMPARE(capture.documents.size(), walk ? 2 : 1);
        const QString after = image ? QStringLiteral("Oui") : QStringLiteral("Non");
        QCOMPARE(indicator, walk ? QStringList({after, "Non", after}) : QStringList{after});
        const QList<int> shown = walk ? QList<int>{0, 1} : QList<int>{1};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(printRecord(i), image && shown.contains(i) ? printedToday() : notPrinted());
        QVERIFY(m_boxes.isEmpty());
    }

    // No printer installed: the user is told, nothing is recorded as printed, the viewer goes on.
    void noPrinter_data()
    {
        QTest::addColumn<bool>("image");
        QTest::newRow("image print") << true;
        QTest::newRow("screen print") << false;
    }
    void noPrinter()
    {
        QFETCH(bool, image);
        openExam(2);
        m_window->show();
        TestSupport::ScopedValue printers(Printers::TestSeams().InstalledNames, std::function<QStringList()>([] { return QStringList(); }));
        QString indicator;
        bool panelHidden = false, frameHidden = false, closed = false;
        whenModal<FrmDicomViewer>([&](FrmDicomViewer *v) {
            (void)QTest::qWaitForWindowActive(v);
            (image ? v->Button7 : v->Button8)->click();
            indicator = v->Label4->text();
            panelHidden = v->Picture5->isHidden();
            frameHidden = v->FramePrinted->isHidden();
            v->Button4->click();
            closed = true;
        });
        ui().ConnExamen.setAbsolutePosition(1);
        m_window->TDBGrid1_DblClick(3); // a double click on the image list
        QVERIFY(closed);
        QCOMPARE(m_boxes.texts(), QStringList{PrintTarget::NoPrinterText()});
        QCOMPARE(indicator, QStringLiteral("Non"));
        QVERIFY(panelHidden);
        QVERIFY(frameHidden);
        QVERIFY(!m_window->Viewer.ImagePrinted);
        QCOMPARE(printRecord(1), notPrinted());
    }

    // A viewer whose image cannot be read prints nothing (the clipboard's old picture included).
    void unreadableImagePrintsNothing()
    {
        openExam(1);
        QFile::remove(m_images[0].filePath);
        auto v = singleViewer();
        QVERIFY(v);
        QGuiApplication::clipboard()->setImage(QImage(10, 10, QImage::Format_RGB32));
        PrintCapture capture({kPrinter});
        v->Button7->click();
        QVERIFY(capture.documents.isEmpty());
        QCOMPARE(m_boxes.texts(), QStringList{PicturePrinter::NoPictureText()});
        QVERIFY(!v->HandOver().ImagePrinted);
        QCOMPARE(v->Label4->text(), QStringLiteral("Non"));
    }

    // The region-selection window copies the dragged rectangle of its picture into the capture
    // window, which it shows modally; the direction of the drag does not matter.
    void regionSelection_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("release");
        QTest::addColumn<QRect>("region");
        QTest::newRow("down to the right") << QPointF(10.4, 20.6) << QPointF(50, 60) << QRect(10, 21, 40, 39);
        QTest::newRow("up to the left") << QPointF(50, 60) << QPointF(10.4, 20.6) << QRect(10, 21, 40, 39);
        QTest::newRow("click without movement") << QPointF(30, 30) << QPointF(30, 30) << QRect(30, 30, 0, 0);
    }
    void regionSelection()
    {
        QFETCH(QPointF, press);
        QFETCH(QPointF, release);
        QFETCH(QRect, region);
        QImage picture(120, 90, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 2, y * 2, 100));
        frmScreenCopy window;
        window.SetPicture(picture);
        QCOMPARE(window.windowTitle(), QStringLiteral("Form2"));
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        window.show();

        window.Form_MouseMove(QPointF(70, 70)); // no button held: no rubber band
        QVERIFY(!window.Line1.Visible);
        window.Form_MouseDown(1, press);
        window.Form_MouseMove(release);
        const QPoint s = press.toPoint(), e = release.toPoint();
        QCOMPARE(window.Line1.Position, QLine(s.x(), s.y(), s.x(), e.y()));
        QCOMPARE(window.Line2.Position, QLine(s.x(), s.y(), e.x(), s.y()));
        QCOMPARE(window.Line3.Position, QLine(e.x(), s.y(), e.x(), e.y()));
        QCOMPARE(window.Line4.Position, QLine(s.x(), e.y(), e.x(), e.y()));
        QVERIFY(window.Line1.Visible && window.Line2.Visible && window.Line3.Visible && window.Line4.Visible);

        QSize grabSize;
        QImage grabbed;
        bool screenCopyHidden = false;
        whenModal<frmGrab>([&](frmGrab *grab) {
            grabSize = grab->size();
            grabbed = grab->Image;
            screenCopyHidden = window.isHidden();
            grab->reject();
        });
        window.Form_MouseUp(release);
        QVERIFY(!window.Selecting);
        QVERIFY(!window.Line1.Visible && !window.Line2.Visible && !window.Line3.Visible && !window.Line4.Visible);
        QCOMPARE(QRect(QPoint(window.StartX, window.StartY), QPoint(window.EndX - 1, window.EndY - 1)), region);
        QCOMPARE(grabSize, region.size() + QSize(8, 54));
        QCOMPARE(grabbed, region.isEmpty() ? QImage() : picture.copy(region));
        QVERIFY(screenCopyHidden);
        QVERIFY(!frmGrab::IsLoaded()); // closed by the user, it is unloaded
    }

    // The capture window saves its picture as a bitmap under the chosen name, a cancel saves nothing;
    // the main window's unloading closes it.
    void captureWindow()
    {
        frmGrab *grab = frmGrab::Load();
        QCOMPARE(grab->windowTitle(), QStringLiteral("Copie d'écran"));
        QVERIFY(!grab->mnuPrint->isVisible());
        QCOMPARE(grab->mnuSave->text(), QStringLiteral("Sauvegarder l'image"));
        grab->SizeTo(6, 4);
        QImage red(3, 3, QImage::Format_RGB32);
        red.fill(Qt::red);
        grab->CopyToCanvas(red);
        const QString target = m_dir.filePath(QStringLiteral("copie.png"));

        // Answers the save dialog once it shows.
        auto answer = [grab](std::function<void(QFileDialog *)> action) {
            QTimer::singleShot(0, grab, [grab, action] {
                if (QTest::qWaitFor([grab] { return grab->CommonDialog1->isVisible(); }, TestSupport::kGenerousWaitMs))
                    action(grab->CommonDialog1);
                if (grab->CommonDialog1->isVisible())
                    grab->CommonDialog1->reject(); // the answer did not close it: the test fails, not hangs
            });
        };
        answer([](QFileDialog *d) { d->reject(); });
        grab->save_Click();
        QVERIFY(!QFile::exists(target));

        answer([&](QFileDialog *d) {
            // Typed into the dialog's file name box, as the user does.
            d->setDirectory(m_dir.path());
            if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(QStringLiteral("copie.png"));
            static_cast<QDialog *>(d)->accept();
        });
        grab->save_Click();
        QCOMPARE(readBytes(target).left(2), QByteArray("BM"));
        const QImage saved(target, "BMP");
        QCOMPARE(saved.size(), QSize(6, 4));
        QCOMPARE(saved.pixel(1, 1), qRgb(255, 0, 0));
        QCOMPARE(saved.pixel(4, 3), qRgb(0, 0, 0));

        m_window->Form_Unload();
        QVERIFY(!frmGrab::IsLoaded());
    }
};

VELT_TEST_MAIN(TestViewerPrint)
#include "tst_viewerprint.moc"
