// Start-up of the console: single instance, first start, database failures, pages and the layout rule.
#include "TestStartup.h"
#include "TestSupport.h"
#include "MainWindowAccess.h"
#include "TestConsole.h"
#include "TestMsgBox.h"

#include "console/core/MainWindowLayout.h"
#include "console/frmAbout.h"
#include "console/frmMain.h"
#include "platform/core/Database.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/WindowSystem.h"
#include "shared/core/Globals.h"
#include "shared/core/Settings.h"
#include "shared/frmOptions.h"
#include "tools/pacssim/PacsSim.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTimer>

namespace {
// Deletes the application's settings file so the next start-up finds no stored values;
// QFile::remove returns false when the file is already absent, so repeated calls do not fail a
// test.
void clearSettings()
{
    QFile::remove(SettingsStore::FilePath(kSettingsApplication));
}

// Settings naming only a new server database under folder.
void useNewServer(const QString &folder)
{
    // Clearing first leaves the database path as the only stored key, so every test using this
    // helper starts from defaults apart from that path.
    clearSettings();
    WriteSetting(QStringLiteral("Conquest"), QStringLiteral("ConquestPath"), NewServerDatabase(folder));
}
} // namespace

// Qt Test runs these private slots in declaration order and calls init() before each one, which is
// why secondInstanceIsRefused runs first; each slot builds its own frmMain and checks start-up
// through the window's accessors and the seams reached with inside().
class TestStartup : public QObject
{
    Q_OBJECT

    std::optional<SettingsOwner> m_settings; // each test's own, made in init()

private Q_SLOTS:
    void init()
    {
        // emplace destroys the previous test's SettingsOwner before making a new one; the edition
        // flag is reset because constructing frmMain(true) leaves Startup().IsViewerEdition set,
        // as viewerEditionShowsItsMark checks.
        m_settings.emplace();
        TestSupport::ChangeStartup([&](StartupConstants &s) { s.IsViewerEdition = false; });
    }

    // Runs first: another process holds the program's lock.
    void secondInstanceIsRefused()
    {
        QProcess holder;
        // The child is this same test binary; main sees --hold-instance, takes the single-instance
        // lock and prints a line.
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-instance")});
        // Waiting for that line avoids a race: Form_Load must run only after the child holds the
        // lock, or the test would see a normal start.
        QVERIFY(holder.waitForReadyRead(10000)); // the holder says when it has the lock
        BoxRecorder boxes;
        bool settingsOpened = false;
        {
            // The inner scope destroys the window before the boxes are checked, so anything shown
            // during its destruction is counted too.
            frmMain w(false);
            // The settings dialog is replaced by a flag, so a refused start can prove it stopped
            // before the first-start path.
            inside(w).seams.OpenSettingsDialog = [&](QWidget *) { settingsOpened = true; };
            QVERIFY(!w.Form_Load());
            QVERIFY(!w.isVisible());
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Ce programme est déjà lancé sur votre machine !"));
        QCOMPARE(boxes[0].title, QStringLiteral("Velt Corvane"));
        QCOMPARE(boxes[0].icon, MsgBox::Exclamation);
        QVERIFY(boxes[0].systemModal);
        QVERIFY(!settingsOpened); // nothing else ran
        // The refusal only reports; the holder must still be running afterwards, and is then
        // killed and reaped so no process outlives the test.
        QCOMPARE(holder.state(), QProcess::Running); // the first instance keeps running
        holder.kill();
        holder.waitForFinished();
    }

    void firstStartOpensSettingsBeforeTheWindow()
    {
        // With no settings file there is no database path, which sends Form_Load into the
        // first-start settings dialog.
        clearSettings();
        QTemporaryDir dir;
        const QString db = NewServerDatabase(dir.path());
        // Starts true so the check below fails if the dialog never opens and the callback never
        // records anything.
        bool windowShownDuringDialog = true;
        frmMain w(false);
        // The real dialog: type the database path and press OK.
        QString initials;
        // The callback drives the real frmOptions dialog: it notes whether the main window was
        // already visible and the default initials, then types the database path and clicks OK.
        whenModal<frmOptions>([&](frmOptions *dlg) {
            windowShownDuringDialog = w.isVisible();
            // Text1[10] holds the initials; the default "VD" is what OK later stores under
            // WorkList/FujiPraticien.
            initials = dlg->Text1[10]->text();
            dlg->Text11->setText(db);
            dlg->cmdOK->click();
        });
        // Created before Form_Load so any message box raised by the start-up is recorded instead
        // of waiting for a user.
        BoxRecorder boxes;
        QVERIFY(w.Form_Load());
        QVERIFY(!windowShownDuringDialog);
        QCOMPARE(initials, QStringLiteral("VD"));
        QVERIFY(boxes.isEmpty());
        QCOMPARE(Settings().ConquestDbPath, db);

        // OK stored every key in its stored form.
        const auto stored = [](const char *section, const char *key) {
            return SettingsStore::Read(kSettingsApplication, QString::fromLatin1(section), QString::fromLatin1(key));
        };
        QCOMPARE(stored("Conquest", "ConquestPath"), std::optional<QString>(db));
        // The image path is expected to be the database folder with a trailing slash, e.g. folder
        // /tmp/x gives /tmp/x/.
        QCOMPARE(stored("Conquest", "ConquestImagePath"), std::optional<QString>(dir.path() + QStringLiteral("/")));
        // Flags are stored as the text "0" or "1", numbers as their decimal text.
        QCOMPARE(stored("Print", "Inverse"), std::optional<QString>(QStringLiteral("0")));
        QCOMPARE(stored("Print", "IsEtiquette"), std::optional<QString>(QStringLiteral("0")));
        QCOMPARE(stored("Print", "EtiquetteAutoPrint"), std::optional<QString>(QStringLiteral("0")));
        QCOMPARE(stored("Print", "FormatEtiquette"), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(stored("Print", "NbEtiquette"), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(stored("WorkList", "FujiPraticien"), std::optional<QString>(QStringLiteral("VD")));
        QCOMPARE(stored("Windows", "LetOnTop"), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(stored("Windows", "Position"), std::optional<QString>(QStringLiteral("0")));

        // The database was extended on the way.
        {
            // A separately named connection keeps this check apart from the window's own; it is
            // removed only after the scope ends, once c and q no longer use it, since Qt warns
            // about removing a connection still in use.
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            c.setDatabaseName(db);
            QVERIFY(c.open());
            QSqlQuery q(c);
            // The query fails if the start-up did not add the Compteur and Burned columns; the
            // first row's Compteur must also be filled in.
            QVERIFY(q.exec(QStringLiteral("SELECT Compteur, Burned FROM DICOMSeries")));
            QVERIFY(q.next());
            QVERIFY(!q.value(0).isNull());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));

        // Start-up state.
        QCOMPARE(w.SelectedTab(), 1);
        QCOMPARE(w.ShownPage(), 1);
        // The survey timer ticks every 6000 ms and the day timer every 60000 ms; elsewhere an
        // interval of 0 means the timer was stopped.
        QCOMPARE(inside(w).TimerSurvey.Interval(), 6000);
        QCOMPARE(inside(w).TimerDay.Interval(), 60000);
        // CurrentDay is the fixed test day set by UseTestDay in main, not the real date.
        QCOMPARE(w.Exam.CurrentDay, TestSupport::TestDay());
        QVERIFY(QDir(Startup().BurnStagingPath).exists());
        QVERIFY(QDir(Startup().DicomStagingPath).exists());
        // The staging folders must exist and lie under the application data folder, which main
        // redirected to isolated folders.
        QVERIFY(Startup().BurnStagingPath.startsWith(Paths::AppDataFolder()));

        // A second start reads the stored settings and asks for nothing.
        bool settingsOpened = false;
        // A second window in the same process reads the settings the dialog just stored, so no
        // dialog and no box may appear.
        frmMain again(false);
        inside(again).seams.OpenSettingsDialog = [&](QWidget *) { settingsOpened = true; };
        QVERIFY(again.Form_Load());
        QVERIFY(!settingsOpened);
        QVERIFY(boxes.isEmpty());
        QCOMPARE(Settings().ConquestDbPath, db);
    }

    void databaseFailureEndsTheProgram_data()
    {
        // Each row gives the stored database path, the answer the recorder returns to the yes/no
        // question, and the reason expected in the first box.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("reason");
        const QString missing = QStringLiteral("Le fichier de la base de données est introuvable ou ne peut pas être ouvert.");
        QTest::newRow("missing file, Yes") << QStringLiteral("/nonexistent/conquest.db3") << int(MsgBox::AnswerYes) << missing;
        QTest::newRow("missing file, No") << QStringLiteral("/nonexistent/conquest.db3") << int(MsgBox::AnswerNo) << missing;
        // "TEXT" is a marker that the test replaces with the path of a real file that is not a
        // database.
        QTest::newRow("not a database") << QStringLiteral("TEXT") << int(MsgBox::AnswerNo)
                                        << QStringLiteral("Ce fichier n'est pas une base de données.");
    }
    void databaseFailureEndsTheProgram()
    {
        QFETCH(QString, path);
        QFETCH(int, answer);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // 4096 'x' bytes make a file that exists and opens but is not a database, so this row
        // reaches the second reason rather than the missing-file one.
        if (path == QLatin1String("TEXT")) {
            path = dir.filePath(QStringLiteral("notes.db3"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        clearSettings();
        WriteSetting(QStringLiteral("Conquest"), QStringLiteral("ConquestPath"), path);
        int settingsOpened = 0;
        BoxRecorder boxes;
        boxes.answer = MsgBox::Answer(answer);
        frmMain w(false);
        inside(w).seams.OpenSettingsDialog = [&](QWidget *) { ++settingsOpened; };
        QVERIFY(!w.Form_Load());
        // Interval 0 shows the survey timer was never started, since the failure ends the start-up
        // earlier.
        QCOMPARE(inside(w).TimerSurvey.Interval(), 0); // start-up went no further
        const bool yes = answer == MsgBox::AnswerYes;
        // The boxes come as error, yes/no question, then a restart notice only after Yes, so Yes
        // gives 3 boxes and No gives 2; Yes also opens the settings exactly once.
        QCOMPARE(boxes.size(), yes ? 3 : 2);
        QCOMPARE(boxes[0].title, QStringLiteral("Erreur à l'ouverture de la base de données"));
        QCOMPARE(boxes[0].text, QStringLiteral("Impossible d'ouvrir la base de données du PACS :\n\n") + reason);
        QVERIFY(!w.SplashShown()); // the splash went with the start-up
        QCOMPARE(boxes[0].icon, MsgBox::Critical);
        QCOMPARE(boxes[1].title, QStringLiteral("VeltDICOM"));
        QCOMPARE(boxes[1].buttons, MsgBox::YesNo);
        QCOMPARE(settingsOpened, yes ? 1 : 0);
        if (yes)
            QCOMPARE(boxes[2].text, QStringLiteral("Veuillez relancer VeltDICOM pour que la configuration prenne effet."));
        // The failed open must not create the missing database file.
        QVERIFY(!QFile::exists(QStringLiteral("/nonexistent/conquest.db3")));
    }

    void pagesFollowTheTabStrip()
    {
        QTemporaryDir dir;
        useNewServer(dir.path());
        int settingsOpened = 0;
        BoxRecorder boxes;
        frmMain w(false);
        inside(w).seams.OpenSettingsDialog = [&](QWidget *) { ++settingsOpened; };
        QVERIFY(w.Form_Load());

        // Tab 2 without an open examination: the message, then page 1 with the survey running.
        inside(w).VeltTab1->setCurrentIndex(1);
        // setCurrentIndex counts from 0 while SelectedTab and ShownPage count from 1, so index 1
        // is tab 2; without an open examination one box appears and selection returns to tab 1
        // with the survey still at 6000 ms.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Vous n'avez pas sélectionné de patient.\r\nVeuillez choisir un patient "
                                                    "dans une des listes, puis cliquer sur 'Ouvrir l'examen'."));
        QCOMPARE(boxes[0].title, QStringLiteral("VeltDicom"));
        QCOMPARE(w.SelectedTab(), 1);
        QCOMPARE(w.ShownPage(), 1);
        QCOMPARE(inside(w).TimerSurvey.Interval(), 6000);

        // Tab 3 stops the survey; tab 4 opens the settings and comes back to page 1.
        inside(w).VeltTab1->setCurrentIndex(2);
        // Index 2 shows page 3 and stops the survey timer.
        QCOMPARE(w.ShownPage(), 3);
        QCOMPARE(inside(w).TimerSurvey.Interval(), 0);
        inside(w).VeltTab1->setCurrentIndex(3);
        // Tab 4 calls the settings seam once and, unlike tab 3, returns to tab 1 and restarts the
        // survey.
        QCOMPARE(settingsOpened, 1);
        QCOMPARE(w.SelectedTab(), 1);
        QCOMPARE(w.ShownPage(), 1);
        QCOMPARE(inside(w).TimerSurvey.Interval(), 6000);

        // With an examination open, tab 2 shows page 2 and stops the survey; Esc goes back.
        w.Exam.ExamOpen = true;
        // ExamOpen is set directly rather than through a patient list, so tab 2 is now accepted
        // and shows page 2.
        inside(w).VeltTab1->setCurrentIndex(1);
        QCOMPARE(w.ShownPage(), 2);
        QCOMPARE(inside(w).TimerSurvey.Interval(), 0);
        // The window is shown so the Esc key press reaches the tab strip.
        w.show();
        QTest::keyClick(inside(w).VeltTab1, Qt::Key_Escape);
        QVERIFY(!w.Exam.ExamOpen);
        QCOMPARE(w.ShownPage(), 1);
        // Still one box: none of the later tab changes or Esc raised a message.
        QCOMPARE(boxes.size(), 1);
    }

    void viewerEditionShowsItsMark()
    {
        QTemporaryDir dir;
        useNewServer(dir.path());
        // The constructor argument picks the edition: false keeps LogoViewer hidden, true shows it
        // with the text "Viewer" and sets Startup().IsViewerEdition.
        frmMain full(false);
        QVERIFY(full.Form_Load());
        QVERIFY(inside(full).LogoViewer->isHidden());
        frmMain viewer(true);
        QVERIFY(viewer.Form_Load());
        QVERIFY(Startup().IsViewerEdition);
        QVERIFY(!inside(viewer).LogoViewer->isHidden());
        QCOMPARE(inside(viewer).LogoViewer->text(), QStringLiteral("Viewer"));
    }

    // After midnight the day timer puts both calendars on the new day, which lists that day's series; on
    // the same day it leaves the days the user chose.
    void dayTimerFollowsTheNewDay()
    {
        QTemporaryDir dir;
        useNewServer(dir.path()); // one examination of today
        const QDate today = TestSupport::TestDay();
        const QDate tomorrow = today.addDays(1);
        // A second examination dated tomorrow is stored through the simulated server, so the
        // new-day listing has a row to show.
        PacsSim::ImageSpec next;
        next.patientId = QStringLiteral("P0002");
        // The caret separates DICOM name parts; the list shows it as a space, giving "LENDEMAIN
        // LEA".
        next.patientName = "LENDEMAIN^LEA";
        next.studyDate = tomorrow.toString(QStringLiteral("yyyyMMdd"));
        QVERIFY(ServerUnder(dir.path())->Store(next));
        frmMain w(false);
        QVERIFY(w.Form_Load());
        // Only today's series is listed, so the count is 1 although two examinations are stored.
        QCOMPARE(inside(w).ConnSeriesData.RecordCount(), 1);
        // A day the user picked, three days back, must survive a tick on the same day, and
        // CurrentDay stays today.
        inside(w).CalendarVB1[0]->setSelectedDate(today.addDays(-3));
        w.TimerDay_Timer();
        QCOMPARE(inside(w).CalendarVB1[0]->selectedDate(), today.addDays(-3));
        QCOMPARE(w.Exam.CurrentDay, today);

        // ScopedValue swaps the clock's Today seam until the end of the test, so the next tick
        // sees tomorrow as a new day.
        TestSupport::ScopedValue day(Clock::TestSeams().Today, std::function<QDate()>([tomorrow] { return tomorrow; }));
        w.TimerDay_Timer();
        QCOMPARE(inside(w).CalendarVB1[0]->selectedDate(), tomorrow);
        QCOMPARE(inside(w).CalendarVB1[1]->selectedDate(), tomorrow);
        QCOMPARE(w.Exam.CurrentDay, tomorrow);
        // Still one row, but now tomorrow's examination.
        QCOMPARE(inside(w).ConnSeriesData.RecordCount(), 1);
        QCOMPARE(inside(w).ConnSeriesData.Value(QStringLiteral("PatientName")).toString(), QStringLiteral("LENDEMAIN LEA"));
        Database::Close(Settings().ConquestDbPath);
    }

    // The demo for the viewer edition: velt-make-demo --prepare (what demo.sh --viewer runs) leaves a
    // database the viewer edition lists at once without a word; left unprepared, the viewer edition
    // says why its lists are empty.
    void viewerEditionOnTheDemo_data()
    {
        QTest::addColumn<bool>("prepare");
        QTest::newRow("prepared") << true;
        QTest::newRow("not prepared") << false;
    }
    void viewerEditionOnTheDemo()
    {
        QFETCH(bool, prepare);
        QTemporaryDir dir;
        QStringList arguments;
        if (prepare)
            arguments << QStringLiteral("--prepare");
        // The demo's examinations dated from the day the console reads.
        arguments << QStringLiteral("--today") << TestSupport::TestDay().toString(Qt::ISODate) << dir.path();
        QProcess make;
        // The demo tool is expected beside the test binary; --today pins its examinations to the
        // test day so they count as today's.
        make.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velt-make-demo"), arguments);
        QVERIFY(make.waitForFinished(TestSupport::kGenerousWaitMs));
        // On failure the tool's standard error is printed with the check.
        QVERIFY2(make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0, make.readAllStandardError().constData());
        clearSettings();
        // The paths point into the dbase and data subfolders the tool creates under the folder.
        WriteSetting(QStringLiteral("Conquest"), QStringLiteral("ConquestPath"), dir.filePath(QStringLiteral("dbase/conquest.db3")));
        WriteSetting(QStringLiteral("Conquest"), QStringLiteral("ConquestImagePath"), dir.filePath(QStringLiteral("data/")));

        BoxRecorder boxes;
        frmMain viewer(true);
        QVERIFY(viewer.Form_Load());
        if (prepare) {
            // On failure all recorded box texts are printed to show what the viewer said.
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
            QCOMPARE(inside(viewer).ConnSeriesData.RecordCount(), 2); // the demo's two examinations of today
        } else {
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes.first().text.contains(QStringLiteral("n'a pas été préparée")), qPrintable(boxes.first().text));
            QCOMPARE(inside(viewer).ConnSeriesData.RecordCount(), 0);
        }
        Database::Close(Settings().ConquestDbPath);
    }

    // Where the started window lands beside the desktop's panels, on any side.
    void windowLandsBesideThePanels_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        // Each row gives the full screen, the free area beside its panels and the expected
        // geometry; expected equals the free area except when that is reported empty, when the
        // whole screen is used. For a 48 px dock at the left, x is 48 and width 1280 − 48 = 1232.
        const QRect screen(0, 0, 1280, 1024);
        QTest::newRow("taskbar at the bottom") << screen << QRect(0, 0, 1280, 994) << QRect(0, 0, 1280, 994);
        QTest::newRow("taskbar at the top") << screen << QRect(0, 30, 1280, 994) << QRect(0, 30, 1280, 994);
        QTest::newRow("dock at the left") << screen << QRect(48, 0, 1232, 1024) << QRect(48, 0, 1232, 1024);
        QTest::newRow("dock at the right") << screen << QRect(0, 0, 1232, 1024) << QRect(0, 0, 1232, 1024);
        QTest::newRow("top bar and bottom dock") << screen << QRect(0, 27, 1280, 949) << QRect(0, 27, 1280, 949);
        QTest::newRow("no panel") << screen << screen << screen;
        QTest::newRow("second screen, panel at its bottom")
            << QRect(1280, 0, 1920, 1080) << QRect(1280, 0, 1920, 1040) << QRect(1280, 0, 1920, 1040);
        QTest::newRow("free part reported empty") << screen << QRect() << screen;
    }
    void windowLandsBesideThePanels()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        // The Areas seam is swapped for this test, so every screen reports the row's two
        // rectangles.
        TestSupport::ScopedValue areas(WindowSystem::TestSeams().Areas,
                                       std::function<WindowSystem::ScreenAreas(const QScreen *)>(
                                           [=](const QScreen *) { return WindowSystem::ScreenAreas{screen, available}; }));
        QTemporaryDir dir;
        useNewServer(dir.path());
        frmMain w(false);
        QVERIFY(w.Form_Load());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Form_Resize is called once the window is exposed, so the layout rule is applied to a
        // mapped window.
        w.Form_Resize();
        QCOMPARE(w.geometry(), expected);
        // Restored after minimising, it lands there again.
        w.setWindowState(Qt::WindowMinimized);
        // QTRY waits until minimising takes effect, which the caption change shows.
        QTRY_COMPARE(w.windowTitle(), QStringLiteral("VeltDicom"));
        w.setWindowState(Qt::WindowNoState);
        // Restoring applies the same rule again, so the window comes back to the expected
        // rectangle.
        QTRY_COMPARE(w.geometry(), expected);
    }

    // The splash shows while the start-up runs, steps aside for the settings dialog, and stays at
    // least the minimum time before it closes by itself.
    void splashShowsDuringTheStartUp()
    {
        QTemporaryDir dir;
        clearSettings(); // no database yet: the settings dialog opens during the start-up
        const QString db = NewServerDatabase(dir.path());
        // Counts visible frmAbout top-level windows; the splash is such a window.
        auto visibleAbouts = [] {
            int n = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                n += qobject_cast<frmAbout *>(w) && w->isVisible() ? 1 : 0;
            return n;
        };
        // Starts at -1 so the check fails if the settings seam is never called.
        int splashesDuringDialog = -1;
        QElapsedTimer clock;
        clock.start();
        frmMain w(false);
        w.SplashMinimumMs = 3000; // longer than the start-up, even on a busy machine
        // Instead of a dialog the seam writes the path and reloads the settings, so the start-up
        // can go on.
        inside(w).seams.OpenSettingsDialog = [&](QWidget *) {
            splashesDuringDialog = visibleAbouts();
            WriteSetting(QStringLiteral("Conquest"), QStringLiteral("ConquestPath"), db);
            LoadSettings();
        };
        QVERIFY(w.Form_Load());
        // Zero visible splashes while the dialog seam ran: the splash steps aside for it.
        QCOMPARE(splashesDuringDialog, 0);
        QVERIFY(w.SplashShown());
        QCOMPARE(visibleAbouts(), 1);
        QVERIFY(ModalWindowOpen()); // the About box is loaded
        // The splash must close by itself within the generous wait; the clock started before the
        // window was built, so at least 3000 ms have passed.
        QTRY_VERIFY_WITH_TIMEOUT(!w.SplashShown(), TestSupport::kGenerousWaitMs);
        QVERIFY(clock.elapsed() >= 3000);
        QCOMPARE(visibleAbouts(), 0);
        QVERIFY(!ModalWindowOpen());
    }

    void minimisingSetsTheTaskbarCaption()
    {
        QTemporaryDir dir;
        useNewServer(dir.path());
        frmMain w(false);
        QVERIFY(w.Form_Load());
        w.show();
        w.setWindowState(Qt::WindowMinimized);
        // Minimised, the window title becomes the taskbar caption; restored, it is emptied again.
        QTRY_COMPARE(w.windowTitle(), QStringLiteral("VeltDicom"));
        w.setWindowState(Qt::WindowNoState);
        QTRY_COMPARE(w.windowTitle(), QString());
    }
};

int main(int argc, char **argv)
{
    // Child mode uses a QCoreApplication without widgets; it exits with 1 if the lock is already
    // held, otherwise prints ready and runs the event loop until the parent kills it.
    if (argc > 1 && qstrcmp(argv[1], "--hold-instance") == 0) {
        // Plays the first instance in the parent's folders: takes the program's lock, says so, waits.
        QCoreApplication app(argc, argv);
        if (SingleInstance::AnotherInstanceRunning())
            return 1;
        fputs("ready\n", stdout);
        fflush(stdout);
        return app.exec();
    }
    // Isolating the user folders and fixing the test day come before QApplication and before any
    // test, so settings, staging folders and dates never touch the real user's data or clock.
    TestSupport::IsolateUserFolders();
    TestSupport::UseTestDay();
    QApplication app(argc, argv);
    TestStartup tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_startup.moc"
