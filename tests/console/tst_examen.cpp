// The open examination: opening from a list, thumbnails, the viewer on one image with its print
// record, and closing.
#include "TestStartup.h"
#include "TestSupport.h"
#include "TestMainWindow.h"

#include "viewer/core/ViewerHandOver.h"
#include "console/frmMain.h"
#include "platform/DataGrid.h"
#include "platform/core/ConsoleColours.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "platform/PictureBox.h"
#include "platform/core/SettingsStore.h"
#include "shared/core/Settings.h"
#include "shared/WaitBoxes.h"
#include "tools/pacssim/PacsSim.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTimer>

// Each test runs on a console that init starts and cleanup stops. Images go into the simulated
// server through storeSeries, and most tests then reach page 2 through open or openSeries. Later
// checks read m_images in store order, along with m_boxes, whose entries carry the text, title and
// icon of each message box raised.
class TestExamen : public QObject, MainWindowFixture
{
    Q_OBJECT

    QString storeSeries(const QString &patientId, const QByteArray &name, int count)
    {
        // Later checks read this patient's name as "DURAND PAUL" and the physician's as "DR
        // HOUSE", so a '^' in a stored name is shown as a space.
        PacsSim::ImageSpec spec;
        spec.patientId = patientId;
        spec.patientName = name;
        spec.referringPhysician = QStringLiteral("DR^HOUSE");
        spec.rows = spec.columns = 64;
        // The returned string is used as the series identifier. Later checks treat the second
        // image (index 1) as a .v2 file, whose companion drops ".v2", and the third (index 2) as a
        // .dcm file, whose companion is its whole name plus ".jpeg".
        return storeImages(spec, count, SeriesFiles::EverySecondV2);
    }

    // Opens the series from the not-burned list after one more tick of the arrival watch.
    void open(const QString &series)
    {
        // The extra tick lets the not-burned list catch up with series stored since the last tick;
        // without it FindFirst could miss a new series.
        m_window->TimerSurvey_Timer();
        // FindFirst makes the series the current row of the not-burned list, so the click below
        // opens that row and not the list's previous selection.
        QVERIFY(ui().ConnPatientNotBurned.FindFirst(QStringLiteral("SeriesInst"), series));
        // Button index 2 stands for the not-burned list, the same order as the lists arrays in the
        // tests below: 0 by date, 1 by name, 2 not burned.
        m_window->Button8_Click(2);
    }

private Q_SLOTS:
    // The console is restarted for every test, so no examination, timer state or list position
    // carries over from one test to the next.
    void init() { QVERIFY(startConsole()); }
    void cleanup() { stopConsole(); }

    void openingShowsTheExamination()
    {
        const QString series = storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 20);
        storeSeries(QStringLiteral("P2"), "MARTIN^LEA", 1);
        m_window->TimerSurvey_Timer();
        // The first tick lists the series; the second fills in the patient names that the checks
        // below compare.
        m_window->TimerSurvey_Timer(); // names filled
        QString waitText;
        // The zero-delay timer only fires once opening spins the event loop, which is while the
        // wait box is up. If the box is not loaded and visible at that moment, waitText stays
        // empty and the comparison fails.
        QTimer::singleShot(0, this, [&waitText] {
            if (frmWaitLoad::IsLoaded() && frmWaitLoad::Instance()->isVisible())
                waitText = frmWaitLoad::Instance()->Message->text();
        });
        open(series);
        QCOMPARE(waitText, QStringLiteral("Veuillez patienter :  Réceptions des images en cours..."));
        // An empty m_boxes means opening raised no message box at all.
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(m_window->Exam.ExamOpen);
        QCOMPARE(m_window->Exam.CurrentSeriesInst, series);
        QCOMPARE(m_window->ShownPage(), 2);
        // While the examination is open, the survey timer is stopped (interval 0). Closing
        // restores Startup().SurveyInterval, as closingReturnsToTheLists checks.
        QCOMPARE(ui().TimerSurvey.Interval(), 0);
        QCOMPARE(ui().ConnExamen.RecordCount(), 20);
        QCOMPARE(ui().NomPatient->text(), QStringLiteral("DURAND PAUL"));
        QCOMPARE(ui().Label6->text(), QStringLiteral("DR HOUSE"));
        QCOMPARE(ui().Label1->text(), QStringLiteral("Il y a des nouveaux dossiers à traiter"));
        QCOMPARE(ui().TimerMessage.Interval(), 0);
        QVERIFY(!ui().Image5->isHidden());
        // There are 14 boxes, so of the 20 images only the first 14 in store order are shown, each
        // tagged with its ObjectFile.
        for (int i = 0; i < 14; ++i) {
            QVERIFY2(ui().Thumbnail[i]->HasPicture(), qPrintable(QString::number(i)));
            QCOMPARE(ui().Thumbnail[i]->Tag, m_images[i].objectFile);
        }
        // After opening, the wait box has not only been hidden but unloaded.
        QVERIFY(!frmWaitLoad::IsLoaded());

        // Reopening an exported series converts again only the images whose companions are gone, marked or not.
        const QString companion = m_images[0].filePath + QStringLiteral(".jpeg");
        // Image 0 is a .dcm file, so its companion is the full file name plus ".jpeg".
        QVERIFY(QFile::remove(companion));
        RawDb db(m_server->dbPath());
        // Image 0 is marked not exported and every other row is marked exported. Rows 0 and 1 then
        // differ only in their flags, while both have lost their companions.
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMImages SET JpegExported = 0 WHERE SOPInstanc = ?"), {m_images[0].sopUid}), SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMImages SET JpegExported = -1 WHERE SOPInstanc <> ?"), {m_images[0].sopUid}), SQLITE_OK);
        // chopped(3) drops ".v2", which gives the companion's name for the .v2 image. That row
        // keeps its exported mark, yet it must be converted again because its file is gone.
        QVERIFY(QFile::remove(m_images[1].filePath.chopped(3) + QStringLiteral(".jpeg"))); // a .v2 companion
        // Closing first is needed for open to run the opening path again on the same series.
        m_window->Button3_Click();
        open(series);
        QVERIFY(QFile::exists(companion));                                                 // first row exported again
        QVERIFY(QFile::exists(m_images[1].filePath.chopped(3) + QStringLiteral(".jpeg"))); // its companion made again
        // Every row ends marked exported, including row 0, which was reset to 0 above.
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE JpegExported = 0")).toInt(), 0);
        QVERIFY(ui().Thumbnail[0]->HasPicture());
        QVERIFY(ui().Thumbnail[1]->HasPicture());
    }

    // A thumbnail companion that is no picture ends the row there; later boxes stay empty, also those
    // the examination shown before had filled.
    void unreadableThumbnailEndsTheRow()
    {
        // Five images fit in the boxes, so after this open boxes 2 to 4 are filled; the reopen
        // below must clear them.
        const QString series = storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 5);
        open(series);
        QVERIFY(ui().Thumbnail[4]->HasPicture());
        // Index 2 is a .dcm image, so the text overwrites the companion that the thumbnail loads.
        QFile companion(m_images[2].filePath + QStringLiteral(".jpeg")); // image 3 is a .dcm file
        QVERIFY(companion.open(QIODevice::WriteOnly | QIODevice::Truncate));
        companion.write("no picture");
        companion.close();
        m_window->Button3_Click();
        open(series);
        // The unreadable companion raises no message box; it only cuts the row of thumbnails
        // short.
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(ui().Thumbnail[1]->Tag, m_images[1].objectFile);
        QVERIFY(ui().Thumbnail[1]->HasPicture());
        // Boxes 2 to 13 are empty and untagged, although box 4 held a picture from the first open.
        for (int i = 2; i < 14; ++i) {
            QVERIFY2(!ui().Thumbnail[i]->HasPicture(), qPrintable(QString::number(i)));
            QVERIFY(ui().Thumbnail[i]->Tag.isEmpty());
        }
    }

    // The thumbnail box: a failed load keeps the picture; the picture is fitted with its proportions.
    void pictureBox()
    {
        // A 40 x 20 picture has a 2:1 ratio, which makes the fitted band easy to locate below.
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString picture = m_dir.filePath(QStringLiteral("red.jpeg"));
        QVERIFY(red.save(picture, "JPEG"));
        QFile text(m_dir.filePath(QStringLiteral("text.jpeg")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("no picture");
        text.close();

        PictureBox b;
        b.resize(100, 100);
        QVERIFY(!b.HasPicture());
        QVERIFY(b.LoadPicture(picture));
        // A missing file and a file that is no picture both fail. Neither replaces the red picture
        // loaded first, as the size check confirms.
        QVERIFY(!b.LoadPicture(m_dir.filePath(QStringLiteral("missing.jpeg"))));
        QVERIFY(!b.LoadPicture(text.fileName()));
        QVERIFY(b.HasPicture());
        QCOMPARE(b.Picture().size(), QSize(40, 20));

        // 40 x 20 in 100 x 100: a 100 x 50 band in the middle, black above and below.
        const QImage shown = b.grab().toImage();
        // The fit scale is min(100/40, 100/20) = 2.5, which gives a 100 x 50 band from y 25 to 75.
        // The point (50, 50) is inside it, while y 10 and y 90 fall outside. JPEG is lossy, so the
        // red is checked with thresholds, not compared exactly.
        const QColor middle = shown.pixelColor(50, 50);
        QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60, qPrintable(middle.name()));
        QCOMPARE(shown.pixelColor(50, 10), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(50, 90), QColor(Qt::black));

        b.ClearPicture();
        QVERIFY(!b.HasPicture());
        // Once cleared, the box paints plain black where the picture was.
        QCOMPARE(b.grab().toImage().pixelColor(50, 50), QColor(Qt::black));
    }

    void openingFromEachList_data()
    {
        // The value indexes both the lists array and Button8_Click, in the same order.
        QTest::addColumn<int>("list");
        QTest::newRow("by date") << 0;
        QTest::newRow("by name") << 1;
        QTest::newRow("not burned") << 2;
    }
    void openingFromEachList()
    {
        QFETCH(int, list);
        storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 2);
        const QString series = storeSeries(QStringLiteral("P2"), "MARTIN^LEA", 3);
        m_window->TimerSurvey_Timer();
        m_window->TimerSurvey_Timer();
        // The date click and the "mar" text are set before the lookup so that the series can be
        // found in each list. "mar" matches MARTIN^LEA and not DURAND^PAUL.
        m_window->CalendarVB1_DateClick();
        ui().Text1->setText(QStringLiteral("mar"));
        DataControl *lists[3] = {&ui().ConnSeriesData, &ui().ConnPatientSeries, &ui().ConnPatientNotBurned};
        QVERIFY(lists[list]->FindFirst(QStringLiteral("SeriesInst"), series));
        m_window->Button8_Click(list);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(m_window->ShownPage(), 2);
        QCOMPARE(m_window->Exam.CurrentSeriesInst, series);
        // The opened examination holds only this series' three images, not the other patient's
        // two.
        QCOMPARE(ui().ConnExamen.RecordCount(), 3);
        QCOMPARE(ui().NomPatient->text(), QStringLiteral("MARTIN LEA"));
        // The exam date is the test day in day/month/year form.
        QCOMPARE(ui().DateExam->text(), TestSupport::TestDay().toString(QStringLiteral("dd/MM/yyyy")));
    }

    // Enter on page 1 opens the selection of the list the user is in (the focus's list, else the last
    // list the user went into), never that of the not-burned list behind the user's back. Tab from the
    // name box goes into the by-name list, which shows the focus, and Down moves in it at once.
    void enterOpensTheListTheUserIsIn_data()
    {
        // The steps string selects one of the branches below; "none" does nothing but move the
        // focus away from the lists.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("list"); // whose selection opens
        QTest::newRow("name typed, Tab, Down, Enter") << "type" << 1;
        QTest::newRow("a row clicked in the by-date list") << "click0" << 0;
        QTest::newRow("a row clicked in the by-name list, then the focus outside the lists") << "click1away" << 1;
        QTest::newRow("a row clicked in the not-burned list") << "click2" << 2;
        QTest::newRow("nothing done yet: the not-burned list") << "none" << 2;
    }
    void enterOpensTheListTheUserIsIn()
    {
        QFETCH(QString, steps);
        QFETCH(int, list);
        storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 1);
        storeSeries(QStringLiteral("P2"), "GARCIA^LUC", 1);
        storeSeries(QStringLiteral("P3"), "GARNIER^ANNE", 2);
        m_window->TimerSurvey_Timer();
        m_window->TimerSurvey_Timer();
        m_window->CalendarVB1_DateClick();
        // Real key and mouse events go to the focus widget, so the window has to be shown and
        // active before any of them is sent.
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // The button is parented to page 1's Fond, so it is destroyed along with the window. Its
        // only job is to take the focus away from every list.
        const auto awayFromTheLists = [this] {
            auto *away = new QPushButton(ui().Fond[1]);
            away->show();
            away->setFocus(); // a control of no list
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(away));
        };
        // The click lands in the middle of column 0 of the given row. visualRect is in viewport
        // coordinates, so the viewport receives the click.
        const auto clickRow = [this](int grid, int row) {
            DataGrid *view = ui().TDBGrid1[grid];
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
        };
        // Keys are sent wherever the focus is, as a user's keys would be, so the check covers the
        // focus chain and not a chosen widget.
        const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
        if (steps == QLatin1String("type")) {
            QTest::mouseClick(ui().Text1, Qt::LeftButton);
            QTest::keyClicks(ui().Text1, QStringLiteral("gar"));
            // "gar" matches GARCIA^LUC and GARNIER^ANNE, which is two rows.
            QCOMPARE(ui().ConnPatientSeries.RecordCount(), 2);
            // Tab leads into the by-name list, which shows that it has the keys; the first Down moves.
            DataGrid *byName = ui().TDBGrid1[1];
            // The grab taken before Tab is the reference that shows the colour change on focus.
            const QImage before = byName->grab().toImage();
            key(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(byName));
            const QImage focused = byName->grab().toImage();
            // Its frame lights up, and so does the outline of its current row (the first).
            const QPoint frame(0, byName->height() / 2);
            // The row's top edge is mapped from the viewport into the grid's own coordinates,
            // because the grabbed image covers the whole grid, frame included.
            const QRect firstRow = byName->visualRect(byName->model()->index(0, 0));
            const QPoint rowEdge = byName->viewport()->mapTo(byName, QPoint(firstRow.center().x(), firstRow.top()));
            QCOMPARE(before.pixelColor(frame), ConsoleColours::kText);
            QCOMPARE(focused.pixelColor(frame), ConsoleColours::kHot);
            QVERIFY(before.pixelColor(rowEdge) != ConsoleColours::kHot);
            QCOMPARE(focused.pixelColor(rowEdge), ConsoleColours::kHot);
            // The first Down moves from row 0 to row 1, which is GARNIER^ANNE, the name checked
            // after Enter.
            key(Qt::Key_Down);
            QCOMPARE(ui().ConnPatientSeries.AbsolutePosition(), 1);
        } else if (steps == QLatin1String("click0")) {
            clickRow(0, 2);
        } else if (steps == QLatin1String("click1away")) {
            // The text is set directly, without typing, so the by-name list has two rows to click
            // while the focus stays out of it.
            ui().Text1->setText(QStringLiteral("gar"));
            clickRow(1, 1);
            awayFromTheLists();
        } else if (steps == QLatin1String("click2")) {
            clickRow(2, 1);
        } else {
            awayFromTheLists();
        }
        DataControl *lists[3] = {&ui().ConnSeriesData, &ui().ConnPatientSeries, &ui().ConnPatientNotBurned};
        // The expected series is read from that list's current row before Enter. A non-empty value
        // shows that the list really had a selection to open.
        const QString expected = lists[list]->Value(QStringLiteral("SeriesInst")).toString();
        QVERIFY(!expected.isEmpty());
        // Return goes to whatever holds the focus. Depending on the branch, that is a grid, the
        // name box's successor or the stray button.
        key(Qt::Key_Return);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(m_window->ShownPage(), 2);
        QCOMPARE(m_window->Exam.CurrentSeriesInst, expected);
        if (steps == QLatin1String("type"))
            QCOMPARE(ui().NomPatient->text(), QStringLiteral("GARNIER ANNE")); // the second row
    }

    void seriesWithoutImagesIsRefused()
    {
        const QString series = storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 2);
        // The first opening succeeds, so the refusal below applies to a later reopen, with an
        // examination already open.
        QVERIFY(openSeries(series));
        QCOMPARE(m_window->ShownPage(), 2);
        // Its image rows disappear, then it is opened again from page 1.
        RawDb db(m_server->dbPath());
        // Deleting every image row leaves the series itself listed, so it can still be selected on
        // page 1.
        QCOMPARE(db.exec(QStringLiteral("DELETE FROM DICOMImages")), SQLITE_OK);
        // The test goes back to page 1 without closing, so the earlier examination stays open
        // during the refused opening.
        m_window->SelectTab(1);
        m_window->Button8_Click(2);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QStringLiteral("Cet examen ne contient pas d'images"));
        QCOMPARE(m_boxes[0].title, QStringLiteral("VeltDicom"));
        QCOMPARE(m_window->ShownPage(), 1);
        QVERIFY(m_window->Exam.ExamOpen); // the earlier examination stays open
        // The examination query is reloaded and now has no rows, yet thumbnail 0 keeps the picture
        // of the earlier opening.
        QCOMPARE(ui().ConnExamen.RecordCount(), 0);
        QVERIFY(ui().Thumbnail[0]->HasPicture());
    }

    void unreadableImagesAreToldAsSuch_data()
    {
        QTest::addColumn<bool>("databaseGone");
        QTest::addColumn<QString>("reason");
        // Each case's reason is appended to the fixed message after a blank line.
        QTest::newRow("database file gone") << true
                                            << "Le fichier de la base de données est introuvable ou ne peut pas être ouvert.";
        QTest::newRow("image table gone") << false << "no such table: DICOMImages";
    }
    void unreadableImagesAreToldAsSuch()
    {
        QFETCH(bool, databaseGone);
        QFETCH(QString, reason);
        const QString series = storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 2);
        // The list is loaded while the database is still whole, so the row can be found even after
        // the database fails below.
        m_window->TimerSurvey_Timer();
        QVERIFY(ui().ConnPatientNotBurned.FindFirst(QStringLiteral("SeriesInst"), series));
        if (databaseGone) {
            // The file is removed after the list was read, so only the opening query meets the
            // missing database.
            QVERIFY(QFile::remove(m_server->dbPath()));
        } else {
            RawDb db(m_server->dbPath());
            // After the rename, the image query fails with SQLite's own message, which becomes the
            // reason shown.
            QCOMPARE(db.exec(QStringLiteral("ALTER TABLE DICOMImages RENAME TO OldImages")), SQLITE_OK);
        }
        m_window->Button8_Click(2);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, "La base de données n'a pas pu être lue : l'examen ne peut pas être ouvert.\n\n" + reason);
        QCOMPARE(m_boxes[0].icon, MsgBox::Exclamation);
        QCOMPARE(m_window->ShownPage(), 1);
        // Unlike the no-images case, a read failure leaves no examination open and no thumbnail
        // filled.
        QVERIFY(!m_window->Exam.ExamOpen);
        QVERIFY(!ui().Thumbnail[0]->HasPicture());
    }

    void viewerOnOneImageRecordsItsPrint_data()
    {
        QTest::addColumn<bool>("printed");
        QTest::addColumn<bool>("refused"); // the database refuses to record it
        QTest::newRow("printed in the viewer") << true << false;
        QTest::newRow("closed without printing") << false << false;
        QTest::newRow("printed, not recorded") << true << true;
    }
    void viewerOnOneImageRecordsItsPrint()
    {
        QFETCH(bool, printed);
        QFETCH(bool, refused);
        const QString series = storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 3);
        RawDb db(m_server->dbPath());
        // With no acquisition date, the viewer date falls back to the image date: '20241103'
        // becomes "03/11/2024".
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMImages SET AcqDate = NULL, ImageDate = '20241103'")), SQLITE_OK);
        m_window->TimerSurvey_Timer();
        m_window->TimerSurvey_Timer();
        open(series);
        // The trigger is created only after opening, so only updates made from here on are
        // refused, including the print record.
        if (refused)
            QCOMPARE(db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON DICOMImages "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")),
                     SQLITE_OK);
        // Image 1 becomes the current row that the grid double click hands to the viewer.
        QVERIFY(ui().ConnExamen.FindFirst(QStringLiteral("SOPInstanc"), m_images[1].sopUid));
        QString shownPath;
        int step = 0;
        // For the scope of this object, the lambda takes the viewer's place. It records the path
        // and the step, and answers ImagePrinted as the row demands.
        TestSupport::ScopedValue viewer(ui().seams.OpenViewer,
                                        std::function<void(QWidget *, ViewerHandOver &)>([&](QWidget *, ViewerHandOver &handOver) {
                                            shownPath = handOver.ViewerImagePath;
                                            step = handOver.ImageStep;
                                            handOver.ImagePrinted = printed;
                                        }));
        // Grid 3 is the examination's image grid; a double click there opens the viewer on its
        // current row.
        m_window->TDBGrid1_DblClick(3);
        QCOMPARE(step, kSingleImageStep);
        // Both sides are compared in native form, so a difference in separators alone does not
        // fail the check.
        QCOMPARE(Paths::ToNative(shownPath), Paths::ToNative(m_server->imageDir() + m_images[1].objectFile));
        QCOMPARE(m_window->Viewer.ViewerExamDate, QStringLiteral("03/11/2024"));
        QCOMPARE(m_window->Viewer.ViewerPatientName, QStringLiteral("DURAND PAUL"));
        QVERIFY(!frmWLOK::IsLoaded());
        // The examination query is still on the viewed image after the viewer returns.
        QCOMPARE(ui().ConnExamen.Value(QStringLiteral("SOPInstanc")).toString(), m_images[1].sopUid);
        // The print is recorded only when the viewer reports it and the database accepts the
        // update. Then Printed becomes -1 and the date becomes the test day in ISO form.
        const bool recorded = printed && !refused;
        const QVariantList row = printRecord(1);
        QCOMPARE(row.value(0).toInt(), recorded ? -1 : 0);
        QCOMPARE(row.value(1).toString(), recorded ? TestSupport::TestDay().toString(Qt::ISODate) : QString());
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE Printed <> 0")).toInt(), recorded ? 1 : 0);
        if (refused) {
            QCOMPARE(m_boxes.size(), 1);
            QCOMPARE(m_boxes[0].text, "L'impression de l'image " + QDir::toNativeSeparators(shownPath)
                                          + " n'a pas pu être enregistrée.");
            // On refusal, the pending edit is dropped and the query is not left in edit mode.
            QVERIFY(!ui().ConnExamen.EditMode()); // the edit is dropped
        } else {
            QVERIFY(m_boxes.isEmpty());
        }
    }

    void thumbnailsSelectTheirImage()
    {
        const QString series = storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 3);
        QVERIFY(openSeries(series));
        // Clicking box 2 moves both the examination query and the grid to row 2.
        m_window->Thumbnail_Click(2);
        QCOMPARE(ui().ConnExamen.AbsolutePosition(), 2);
        QCOMPARE(ui().TDBGrid1[3]->currentIndex().row(), 2);
        // An empty box leaves the row; its double click opens the viewer on the current row.
        m_window->Thumbnail_Click(10);
        QCOMPARE(ui().ConnExamen.AbsolutePosition(), 2);
        QString shownPath;
        TestSupport::ScopedValue viewer(ui().seams.OpenViewer, std::function<void(QWidget *, ViewerHandOver &)>(
                                                                 [&](QWidget *, ViewerHandOver &handOver) { shownPath = handOver.ViewerImagePath; }));
        // Double-clicking an empty box opens the current row, image 2. Box 0 below opens its own
        // image.
        m_window->Thumbnail_DblClick(10);
        QVERIFY(shownPath.endsWith(m_images[2].objectFile));
        m_window->Thumbnail_DblClick(0);
        QVERIFY(shownPath.endsWith(m_images[0].objectFile));
    }

    void closingReturnsToTheLists_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Fermer button") << false;
        QTest::newRow("Esc key") << true;
    }
    void closingReturnsToTheLists()
    {
        QFETCH(bool, byEscape);
        const QString series = storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 1);
        QVERIFY(openSeries(series));
        // Esc is sent to the window itself, not to a child, so the check covers the window's own
        // handling of the key.
        if (byEscape)
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        else
            m_window->Button3_Click();
        QVERIFY(!m_window->Exam.ExamOpen);
        QVERIFY(m_window->Exam.CurrentSeriesInst.isEmpty());
        QCOMPARE(m_window->ShownPage(), 1);
        // Closing restarts the survey timer at the start-up interval.
        QCOMPARE(ui().TimerSurvey.Interval(), Startup().SurveyInterval);
        m_window->SelectTab(2);
        // Without an open examination, page 2 is refused and page 1 stays shown.
        QCOMPARE(m_window->ShownPage(), 1); // refused without an open examination
    }

    // The examination belongs to its main window: a console started after one that was left with an
    // examination open has none, and refuses page 2.
    void nextConsoleHasNoExamination()
    {
        const QString series = storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 1);
        QVERIFY(openSeries(series));
        QVERIFY(m_window->Exam.ExamOpen);
        // Stopping and starting gives a new main window. The examination state does not outlive
        // the window it was opened in.
        stopConsole();
        QVERIFY(startConsole());
        QVERIFY(!m_window->Exam.ExamOpen);
        QVERIFY(m_window->Exam.CurrentSeriesInst.isEmpty());
        m_window->SelectTab(2);
        QCOMPARE(m_window->ShownPage(), 1);
    }

    void viewerDate_data()
    {
        QTest::addColumn<QString>("acq");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("expected");
        // The acquisition date wins when present: "20241103" becomes "03/11/2024".
        QTest::newRow("acquisition") << "20241103" << "20240101" << "03/11/2024";
        QTest::newRow("image date when no acquisition") << "" << "20240102" << "02/01/2024";
        // With both dates empty, the result is an empty string.
        QTest::newRow("neither") << "" << "" << "";
    }
    void viewerDate()
    {
        QFETCH(QString, acq);
        QFETCH(QString, image);
        QFETCH(QString, expected);
        QCOMPARE(ViewerDateOf(acq, image), expected);
    }
};

VELT_TEST_MAIN(TestExamen)
#include "tst_examen.moc"
