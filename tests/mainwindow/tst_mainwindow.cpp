// The main window's controls, the viewer-edition reduction, the keys, the data grid and the popup menu.
#include "TestStartup.h"
#include "TestSupport.h"
#include "MainWindowAccess.h"
#include "TestConsole.h"
#include "TestMsgBox.h"

#include "console/SystemTray.h"
#include "console/core/MainWindowLayout.h"
#include "console/frmAbout.h"
#include "console/frmMain.h"
#include "console/frmUtils.h"
#include "platform/core/DataControl.h"
#include "platform/core/Database.h"
#include "platform/DataGrid.h"
#include "platform/core/MsgBox.h"
#include "platform/PictureBox.h"
#include "platform/core/Registry.h"
#include "platform/core/WindowSystem.h"
#include "platform/core/SettingsStore.h"
#include "shared/core/Globals.h"
#include "shared/core/Settings.h"
#include "shared/frmOptions.h"
#include "tools/pacssim/PacsSim.h"

#include <QCalendarWidget>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QHeaderView>
#include <QLayout>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// A small database with series, image and study rows shaped as the console reads them.
QString makeListDatabase(const QString &folder)
{
    // The file goes into the folder handed in, so each run of the test case builds it fresh beside
    // the server database. Its rows cover the cases the grid tests read: a yes value stored as -1,
    // a date with a time part, a NULL date, two image rows of one patient on two days, and a
    // prescriber name with an empty component.
    const QString path = folder + QStringLiteral("/lists.db3");
    {
        // The connection lives only inside this block, so it is destroyed before removeDatabase
        // below runs; Qt would otherwise warn that the named connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        // An empty path tells the caller the database could not be opened; initTestCase checks for
        // it.
        if (!db.open())
            return {};
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE DICOMSeries (SeriesInst TEXT, PatientName TEXT, ScanDate TEXT, Burned INTEGER)"));
        // Burned is -1 for the first series and 0 for the others, so formatsOfCells and the grid
        // tests see one "Oui" and two "Non" from the same column.
        q.exec(QStringLiteral("INSERT INTO DICOMSeries VALUES ('1.1', 'DOE^JOHN', '2024-03-05', -1),"
                              " ('1.2', 'MARTIN^ANNE', '2024-11-30 00:00:00', 0), ('1.3', 'PETIT^LEA', NULL, 0)"));
        q.exec(QStringLiteral("CREATE TABLE DICOMImages (ObjectFile TEXT, PatientName TEXT, ScanDate TEXT,"
                              " Printed INTEGER, NotToBurn INTEGER)"));
        q.exec(QStringLiteral("INSERT INTO DICOMImages VALUES ('P1/a.dcm', 'DOE^JOHN', '2024-03-05', 0, 0),"
                              " ('P1/b.dcm', 'DOE^JOHN', '2024-03-06', -1, 0)"));
        q.exec(QStringLiteral("CREATE TABLE DICOMStudies (StudyInsta TEXT, ReferPhysi TEXT)"));
        // The carets, with an empty component between ANNA and DR, are what
        // examinationLabelsFollowTheirRows turns into a readable name.
        q.exec(QStringLiteral("INSERT INTO DICOMStudies VALUES ('9.9', 'SMITH^ANNA^^DR')"));
    }
    // Only the fixture connection is dropped; the file stays on disk and is read later through
    // DataControl.
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return path;
}

// Points a data control at a database and a query, then reads the rows. A failed refresh is
// recorded as a failure of the running test with the control's own error text, but only this
// helper returns, so the caller goes on.
void query(DataControl &dc, const QString &db, const QString &sql)
{
    dc.setDatabaseName(db);
    dc.setRecordSource(sql);
    QVERIFY2(dc.Refresh(), qPrintable(dc.lastError()));
}

// Only tool buttons and labels have a text to compare here; any other control yields a null
// string, which the caller never compares against.
QString shownText(QWidget *w)
{
    if (auto *b = qobject_cast<QToolButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    return {};
}

// Counts the presses of one key that reach a control, for as long as it lives.
struct KeySpy : QObject {
    // A guarded pointer, so the destructor does not touch a control that was destroyed first.
    QPointer<QWidget> control;
    int key;
    int count = 0;
    // The filter goes on at construction, so only presses sent after the spy exists are counted.
    KeySpy(QWidget *w, int k) : control(w), key(k) { w->installEventFilter(this); }
    ~KeySpy() override
    {
        // Removing the filter keeps the control from calling into a spy that no longer exists when
        // the spy dies before it.
        if (control)
            control->removeEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == key)
            ++count;
        // Returning false lets every key go on to the control, so the spy counts without changing
        // what the window does with the key.
        return false;
    }
};

// A screen as wide as a practice's, without panels.
const WindowSystem::ScreenAreas kWideScreen{QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000)};

// The centre of a rectangle, used as the point to click inside a grid's cell button.
QPoint center(const QRect &r)
{
    return r.center();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    std::optional<SettingsOwner> m_settings; // each test's own, made in init()
    // One temporary folder for the whole test case, holding the server database and the list
    // database.
    QTemporaryDir m_dir;
    // Path of the server-shaped database that start-up reads; initTestCase also writes it into the
    // settings as ConquestPath.
    QString m_serverDb;
    // Path of the small database from makeListDatabase, read by the grid and label tests.
    QString m_listDb;

    // A main window through its start-up, on the server-shaped database; the settings dialog opens nothing.
    std::unique_ptr<frmMain> loadedWindow(bool viewerEdition,
                                          const std::function<void(frmMain &)> &beforeLoad = {})
    {
        // The seams are replaced before Form_Load, so nothing run during start-up can open the
        // settings dialog or end the test program.
        auto w = std::make_unique<frmMain>(viewerEdition);
        inside(*w).seams.OpenSettingsDialog = [](QWidget *) {};
        inside(*w).seams.EndProgram = [] {};
        // The hook runs after the seams are set and before Form_Load, so a test can fill a data
        // control that start-up then finds already filled.
        if (beforeLoad)
            beforeLoad(*w);
        // A failed start-up gives a null pointer; every caller checks it with QVERIFY before using
        // the window.
        if (!w->Form_Load())
            return {};
        return w;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The temporary folder must exist before either database is made in it.
        QVERIFY(m_dir.isValid());
        m_serverDb = NewServerDatabase(m_dir.path());
        m_listDb = makeListDatabase(m_dir.path());
        QVERIFY(!m_listDb.isEmpty());
        // Removing the settings file makes every test start from the default settings, with only
        // the server path written back below.
        QFile::remove(SettingsStore::FilePath(kSettingsApplication));
        WriteSetting(QStringLiteral("Conquest"), QStringLiteral("ConquestPath"), m_serverDb);
    }

    void init()
    {
        // emplace destroys the previous test's settings owner before making a new one, so no test
        // sees settings left by another.
        m_settings.emplace();
        // Every test starts as the full edition; viewerEditionReduction and topBandStaysStill
        // choose the viewer edition through the frmMain constructor.
        TestSupport::ChangeStartup([&](StartupConstants &s) { s.IsViewerEdition = false; });
    }

    // Controls of the window with their captions and tooltips.
    void controlsCarryTheirTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        // A null QString, not an empty one: controlsCarryTheirTexts skips a comparison only when
        // the expected value isNull, so an empty literal here would demand an empty caption.
        const QString any; // null: not checked
        auto row = [](const char *name, const QString &text, const QString &tip) {
            QTest::newRow(name) << QString::fromLatin1(name) << text << tip;
        };
        row("Image2", any, QStringLiteral("Menu..."));
        row("Label1", QStringLiteral("Il n'y a pas de nouveau dossier à traiter"), any);
        row("LogoViewer", QStringLiteral("Viewer"), any);
        row("Button4", any, QStringLiteral("Iconiser..."));
        row("Button2", any, QStringLiteral("Quitter..."));
        row("Label4(0)", QStringLiteral("Recherche par date..."), any);
        row("Label4(1)", QStringLiteral("Recherche par patient..."), any);
        row("Label4(2)", QStringLiteral("Dossiers récents non gravés"), any);
        row("Label4(3)", QStringLiteral("Clichés :"), any);
        row("Label4(4)", QStringLiteral("Examen sélectionné :"), any);
        // The three open buttons of page 1's lists share one caption and one tooltip.
        for (const char *b : {"Button8(0)", "Button8(1)", "Button8(2)"})
            row(b, QStringLiteral("Ouvir l'examen..."), QStringLiteral("Visualiser..."));
        row("Button18", QStringLiteral("Envoyer vers Worklist"), QStringLiteral("WorkList..."));
        row("Button6", any, QStringLiteral("Supprimer l'image sélectionnée..."));
        row("Button9", any, QStringLiteral("Activer l'impression..."));
        row("Button7", QStringLiteral("Impression..."), any);
        row("Label2(0)", QStringLiteral("Visualiser, modifier et imprimer les fichiers Dicom manuellement"), any);
        row("Label2(1)", QStringLiteral("Imprimer l'ensemble des clichés"), any);
        row("Label2(2)", QStringLiteral("Visualiser-Editer\nun compte-rendu"), any); // broken where its blanks were
        row("Label2(3)", QStringLiteral("Graver l'examen sur CD-ROM"), any);
        row("Label2(4)", QStringLiteral("Considérer le dossier comme gravé"), any);
        row("Label2(5)", QStringLiteral("Fermer le dossier"), any);
        row("Label2(6)", QStringLiteral("VeltUpdate\nMise à jour par Internet"), any);
        row("Label2(7)", QStringLiteral("Considérer tous les dossiers comme gravé"), any);
        row("Label2(8)", QStringLiteral("Aide"), any);
        row("Label2(9)", QStringLiteral("Imprimer une étiquette"), any);
        row("Label2(10)", QStringLiteral("Archiver sur DVD"), any);
        row("Label2(11)", QStringLiteral("Sauvegarder"), any);
        row("Label2(13)", QStringLiteral("Définir l'entête des comptes-rendus"), any);
        row("Label2(14)", QStringLiteral("Créer-modifier un Compte-rendu type"), any);
        row("Label2(17)", QStringLiteral("Supprimer le dossier"), any);
        // These rows give neither text nor tooltip, so for them only the existence of a child with
        // that object name is checked.
        for (const char *name : {"Button1", "Button3", "Button5", "Button10", "Button11", "Button12", "Button13",
                                 "Button14", "Button15", "Button16", "Button17", "Button19", "Button20", "Button21",
                                 "Button22", "Button23", "Text1", "CalendarVB1(0)", "CalendarVB1(1)", "NomPatient",
                                 "DateExam", "Label6", "Image1", "Image4", "Image5", "PicturePrint", "VScroll1",
                                 "Picture2", "Shape2(0)", "Shape2(1)", "Shape2(2)", "Shape2(3)", "Shape2(4)",
                                 "Image3(0)", "Image3(1)", "Image3(2)", "Image3(3)", "Image3(4)"})
            row(name, any, any);
    }
    void controlsCarryTheirTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        // The window is built but not loaded, so the texts checked are the ones set at
        // construction, before start-up changes anything.
        frmMain w(false);
        auto *control = w.findChild<QWidget *>(name);
        // A missing control fails the row with its name as the message.
        QVERIFY2(control, qPrintable(name));
        if (!text.isNull())
            QCOMPARE(shownText(control), text);
        if (!tooltip.isNull())
            QCOMPARE(control->toolTip(), tooltip);
    }

    // The captions without names of their own, each on its page; the tabs; the grids' columns.
    void pagesCarryTheirCaptionsAndColumns()
    {
        frmMain w(false);
        // Gathers the text of every label on a page, however deeply nested, so captions are found
        // without object names of their own.
        auto captionsOf = [](QWidget *page) {
            QStringList texts;
            for (QLabel *l : page->findChildren<QLabel *>())
                texts << l->text();
            return texts;
        };
        // Fond is indexed from 1 here, matching the page numbers used by SelectTab and ShownPage.
        const QStringList page1 = captionsOf(inside(w).Fond[1]);
        for (const char *t : {"Du", "Au", "Nom du Patient :"})
            QVERIFY2(page1.contains(QString::fromUtf8(t)), t);
        const QStringList page2 = captionsOf(inside(w).Fond[2]);
        for (const char *t : {"Nom du patient :", "Date de l'examen :", "Praticien :"})
            QVERIFY2(page2.contains(QString::fromUtf8(t)), t);

        const QStringList tabs = {QStringLiteral("Rechercher un patient..."), QStringLiteral("Visualiser, editer... un examen"),
                                  QStringLiteral("Outils..."), QStringLiteral("Configuration...")};
        QCOMPARE(inside(w).VeltTab1->count(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(inside(w).VeltTab1->tabText(i), tabs[i]);

        using K = DataGrid::Kind;
        // Grids 0 to 2 list series with these three columns; grid 3 lists the open examination's
        // images with the three below.
        const QVector<std::tuple<QString, QString, K>> series = {{QStringLiteral("Nom"), QStringLiteral("PatientName"), K::Text},
                                                                  {QStringLiteral("Date"), QStringLiteral("ScanDate"), K::Date},
                                                                  {QStringLiteral("Gravé"), QStringLiteral("Burned"), K::YesNo}};
        const QVector<std::tuple<QString, QString, K>> images = {
            {QStringLiteral("Fichier :"), QStringLiteral("ObjectFile"), K::Text},
            {QStringLiteral("Déjà Imprimé :"), QStringLiteral("Printed"), K::YesNo},
            {QStringLiteral("Ne PAS graver"), QStringLiteral("NotToBurn"), K::YesNo}};
        // The data control each grid is bound to, in grid order: today's series, the patient
        // search, the not-burned list and the examination's images.
        DataControl *const bound[4] = {&inside(w).ConnSeriesData, &inside(w).ConnPatientSeries, &inside(w).ConnPatientNotBurned, &inside(w).ConnExamen};
        for (int g = 0; g < 4; ++g) {
            QCOMPARE(inside(w).TDBGrid1[g]->dataControl(), bound[g]);
            const auto columns = inside(w).TDBGrid1[g]->gridColumns();
            // For example, g = 3 is the only grid compared with the image columns.
            const auto &expected = g < 3 ? series : images;
            QCOMPARE(columns.size(), expected.size());
            for (int c = 0; c < columns.size(); ++c) {
                QCOMPARE(columns[c].caption, std::get<0>(expected[c]));
                QCOMPARE(columns[c].field, std::get<1>(expected[c]));
                QVERIFY(columns[c].kind == std::get<2>(expected[c]));
            }
        }
    }

    void firstStateAndThumbnailRows()
    {
        auto w = loadedWindow(false);
        QVERIFY(w);
        // The server holds one series, scanned today and not burned. Start-up lists today's series
        // (that one: its open button shows) and the not-burned list; the first tick has never seen
        // that list before, so it tells of a reception in progress, blinking fast.
        QCOMPARE(inside(*w).ConnSeriesData.RecordCount(), 1);
        // The name reads with a space where the stored patient name separates its parts, so the
        // console's value is already made readable.
        QCOMPARE(inside(*w).ConnSeriesData.Value(QStringLiteral("PatientName")).toString(), QStringLiteral("DOE JOHN"));
        QVERIFY(!inside(*w).Button8[0]->isHidden());
        QCOMPARE(inside(*w).ConnPatientNotBurned.RecordCount(), 1);
        QVERIFY(!inside(*w).Button8[2]->isHidden());
        QCOMPARE(inside(*w).Label1->text(), QStringLiteral("Réception des données en cours..."));
        QVERIFY(!inside(*w).Image5->isHidden());
        // A 100 ms message timer is the fast blink of a reception in progress; the survey runs
        // every 6000 ms.
        QCOMPARE(inside(*w).TimerMessage.Interval(), 100);
        QCOMPARE(inside(*w).TimerSurvey.Interval(), 6000);
        for (const char *name : {"Button8(1)", "LogoViewer", "Picture2",
                                 "Button9", "Button16", "Button17", "Label2(10)", "Label2(11)", "VScroll1"})
            QVERIFY2(w->findChild<QWidget *>(QString::fromLatin1(name))->isHidden(), name);
        // Both calendars start on the test's fixed day, so the series list covers that one day.
        QCOMPARE(inside(*w).CalendarVB1[0]->selectedDate(), TestSupport::TestDay());
        QCOMPARE(inside(*w).CalendarVB1[1]->selectedDate(), TestSupport::TestDay());

        // Two rows of seven, left to right, inside the pictures' frame.
        w->show();
        // The examination is marked open before page 2 is selected, as the other tests that show
        // page 2 without opening one also do.
        w->Exam.ExamOpen = true;
        w->SelectTab(2);
        QCOMPARE(w->ShownPage(), 2);
        // Events are processed so the layout has placed the boxes before their positions are read.
        QApplication::processEvents();
        for (int i = 0; i < 14; ++i) {
            PictureBox *box = inside(*w).Thumbnail[i];
            // Every thumbnail sits in the frame Shape2(3), so positions are compared in that
            // frame's coordinates.
            QCOMPARE(box->parentWidget(), static_cast<QWidget *>(inside(*w).Shape2[3]));
            // Boxes 0 to 6 make the first row and 7 to 13 the second; each box's y is compared
            // with its row's first box.
            const PictureBox *first = inside(*w).Thumbnail[i < 7 ? 0 : 7];
            QCOMPARE(box->y(), first->y());
            // i % 7 is zero at the start of each row, where there is no box to its left in the
            // same row to compare with.
            if (i % 7)
                QVERIFY(box->x() > inside(*w).Thumbnail[i - 1]->x());
        }
        // The second row lies below the first.
        QVERIFY(inside(*w).Thumbnail[7]->y() > inside(*w).Thumbnail[0]->y());
    }

    // The tab strip shows the selected tab in yellow, the others olive, the one under the pointer
    // orange; the first two tabs are wider than the last two.
    void tabStripShowsTheCurrentPage()
    {
        // For the test's scope the window system reports the wide screen, so tab widths do not
        // depend on the machine's own screen.
        TestSupport::ScopedValue areas(WindowSystem::TestSeams().Areas, std::function<WindowSystem::ScreenAreas(const QScreen *)>(
                                                                       [](const QScreen *) { return kWideScreen; }));
        auto w = loadedWindow(false);
        QVERIFY(w);
        w->show();
        // Tab rectangles and pixels are only meaningful once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTabBar *tabs = inside(*w).VeltTab1;
        for (int i : {0, 1})
            for (int j : {2, 3})
                QVERIFY2(tabs->tabRect(i).width() > tabs->tabRect(j).width() + 40, qPrintable(QStringLiteral("%1 %2").arg(i).arg(j)));

        // The colour of a tab's text: its brightest pixel among the yellows, olives and oranges (the
        // edges of the letters are blended into the strip's grey).
        const auto ink = [tabs](int tab) {
            // The strip is grabbed from the widget itself, so only the tab's own pixels are
            // examined.
            const QImage image = tabs->grab(tabs->tabRect(tab)).toImage();
            QColor brightest(Qt::black);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Blue below 48 keeps the yellows, olives and oranges and drops the grey strip
                    // and the blended edges; among them the largest red plus green wins. Yellow
                    // gives 255 + 255 = 510, olive 192 + 192 = 384, orange 255 + 128 = 383, so a
                    // tab's full ink colour beats any blend of it with the grey.
                    if (c.blue() < 48 && c.red() + c.green() > brightest.red() + brightest.green())
                        brightest = c;
                }
            return brightest.name();
        };
        const QString yellow = QColor(255, 255, 0).name(), olive = QColor(192, 192, 0).name(),
                      orange = QColor(255, 128, 0).name();
        // Start-up leaves the first tab selected.
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(ink(0), yellow);
        for (int tab : {1, 2, 3})
            QCOMPARE(ink(tab), olive);
        // SelectTab counts pages from 1, so page 3 is tab index 2, as the colour check on the next
        // line shows.
        w->SelectTab(3);
        QCOMPARE(ink(2), yellow);
        QCOMPARE(ink(0), olive);
        w->SelectTab(1);
        // The pointer moves over the fourth tab while the second is selected.
        QTest::mouseMove(tabs, tabs->tabRect(3).center());
        // The hover colour appears only after the repaint the move triggers, so the comparison is
        // retried until it holds.
        QTRY_COMPARE(ink(3), orange);
        QCOMPARE(ink(2), olive);
    }

    // Nothing in the top band moves when the arrival icon blinks, the status line changes or the
    // page changes; in the viewer edition neither, also when an examination opens.
    void topBandStaysStill_data()
    {
        QTest::addColumn<bool>("viewerEdition");
        QTest::newRow("full console") << false;
        QTest::newRow("viewer edition") << true;
    }
    void topBandStaysStill()
    {
        QFETCH(bool, viewerEdition);
        TestSupport::ScopedValue areas(WindowSystem::TestSeams().Areas, std::function<WindowSystem::ScreenAreas(const QScreen *)>(
                                                                       [](const QScreen *) { return kWideScreen; }));
        auto w = loadedWindow(viewerEdition);
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QList<QWidget *> band = {inside(*w).Image2, inside(*w).VeltTab1, inside(*w).Label1, inside(*w).Image4, inside(*w).LogoViewer, inside(*w).Button2, inside(*w).Button4};
        const auto places = [&] {
            QList<QRect> r;
            for (QWidget *c : band)
                r << QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size());
            return r;
        };
        // The tab strip begins right after the logo: the logo's right edge plus one pixel plus the
        // top band's layout spacing.
        QCOMPARE(inside(*w).VeltTab1->mapTo(w.get(), QPoint(0, 0)).x(), inside(*w).Image2->geometry().right() + 1 + inside(*w).TopBand->layout()->spacing());
        const QList<QRect> before = places();
        // A slower message interval; the blinks are then driven by calling the timer handler
        // directly.
        inside(*w).TimerMessage.SetInterval(500);
        // Three blinks cover the icon's shown and hidden states, each checked against the places
        // taken at the start.
        for (int blink = 0; blink < 3; ++blink) {
            w->TimerMessage_Timer();
            QApplication::processEvents();
            QCOMPARE(places(), before);
        }
        // A 300-character status text, far wider than its label, must not push the other controls
        // of the band.
        inside(*w).Label1->setText(QString(300, QLatin1Char('W')));
        QApplication::processEvents();
        QCOMPARE(places(), before);
        w->SelectTab(3);
        QApplication::processEvents();
        QCOMPARE(places(), before);
        w->SelectTab(1);
        // The examination of today's series opens, which shows page 2.
        w->Button8_Click(0); // opens today's examination: page 2, the notice shown
        QCOMPARE(w->ShownPage(), 2);
        QApplication::processEvents();
        // Opening an examination also leaves every control of the band where it was.
        QCOMPARE(places(), before);
    }

    // Enter typed into an editor of page 1's lists (a calendar, its year box, the name box) stays
    // there and opens nothing.
    void enterStaysInListEditors_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::newRow("year box") << QStringLiteral("year");
        QTest::newRow("calendar days") << QStringLiteral("days");
        QTest::newRow("name box") << QStringLiteral("name");
    }
    void enterStaysInListEditors()
    {
        QFETCH(QString, editor);
        auto w = loadedWindow(false);
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // With the not-burned list's open button shown, an Enter that reached the window would
        // open that examination; the checks below tell that this did not happen.
        QVERIFY(!inside(*w).Button8[2]->isHidden()); // Enter elsewhere would open the not-burned examination
        QWidget *target = nullptr;
        if (editor == QLatin1String("year")) {
            // The year editor of a calendar only appears after its year button is clicked; the
            // object names are those the calendar widget gives its own parts.
            auto *yearButton = inside(*w).CalendarVB1[0]->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
            QVERIFY(yearButton);
            QTest::mouseClick(yearButton, Qt::LeftButton);
            auto *yearBox = inside(*w).CalendarVB1[0]->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
            QVERIFY(yearBox && yearBox->isVisible());
            target = yearBox;
        } else if (editor == QLatin1String("days")) {
            target = inside(*w).CalendarVB1[0]->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        } else {
            target = inside(*w).Text1;
        }
        QVERIFY(target);
        // Focus goes to the editor first, so the key clicked below is sent to it.
        target->setFocus();
        KeySpy spy(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Return);
        // The editor received Enter, and the page and the examination state show the window did
        // nothing with it.
        QVERIFY(spy.count > 0);
        QCOMPARE(w->ShownPage(), 1);
        QVERIFY(!w->Exam.ExamOpen);
    }

    // A date picked with the keyboard lists the days between the calendars, as a click does.
    void keyboardPickedDateListsItsDays()
    {
        auto w = loadedWindow(false);
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Start-up lists the single series scanned today.
        QCOMPARE(inside(*w).ConnSeriesData.RecordCount(), 1); // today's series
        auto *days = inside(*w).CalendarVB1[1]->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        days->setFocus();
        // Moving the second calendar to yesterday gives a range from today to yesterday, which
        // holds no day, so the list empties and its open button hides.
        QTest::keyClick(days, Qt::Key_Left); // "Au" on yesterday: nothing between today and yesterday
        QCOMPARE(inside(*w).CalendarVB1[1]->selectedDate(), TestSupport::TestDay().addDays(-1));
        QCOMPARE(inside(*w).ConnSeriesData.RecordCount(), 0);
        QVERIFY(inside(*w).Button8[0]->isHidden());
        // Right brings the day back to today and Return confirms it, and the range again holds
        // today's series.
        QTest::keyClick(days, Qt::Key_Right);
        QTest::keyClick(days, Qt::Key_Return);
        QCOMPARE(inside(*w).CalendarVB1[1]->selectedDate(), TestSupport::TestDay());
        QCOMPARE(inside(*w).ConnSeriesData.RecordCount(), 1);
        QVERIFY(!inside(*w).Button8[0]->isHidden());
        // The Return that confirmed the date opened nothing.
        QCOMPARE(w->ShownPage(), 1);
    }

    // The not-burned list shows new arrivals at its end while its current row stays in sight,
    // unless the user has scrolled away from the end.
    void notBurnedListShowsArrivals()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("arrivals.db3"));
        {
            // A database of its own with a Compteur column, so rows arrive in a known order and a
            // row can be found again by that value.
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("arrivals"));
            c.setDatabaseName(db);
            QVERIFY(c.open());
            QVERIFY(QSqlQuery(c).exec(QStringLiteral("CREATE TABLE DICOMSeries (Compteur INTEGER, PatientName TEXT,"
                                                     " ScanDate TEXT, Burned INTEGER)")));
        }
        // The named connection goes once its object is out of scope; later writes go through
        // Database::Execute.
        QSqlDatabase::removeDatabase(QStringLiteral("arrivals"));
        int next = 0;
        // Each arrival inserts not-burned rows numbered from next, so after arrive(40) the rows
        // are 0 to 39 and the next arrival starts at 40.
        const auto arrive = [&](int count) {
            for (int i = 0; i < count; ++i, ++next)
                QVERIFY(Database::Execute(db, QStringLiteral("INSERT INTO DICOMSeries VALUES (%1, 'PATIENT %1', '2024-05-01', 0)")
                                                  .arg(next)));
        };
        arrive(40);
        DataControl dc;
        query(dc, db, QStringLiteral("SELECT * FROM DICOMSeries WHERE Burned = 0 ORDER BY Compteur"));
        DataGrid grid;
        grid.setColumns({{QStringLiteral("Nom"), QStringLiteral("PatientName"), DataGrid::Kind::Text}});
        // Following new rows is what the test checks; the grid is then bound to the data control.
        grid.setFollowNewRows(true);
        grid.setDataControl(&dc);
        // The height fits exactly ten rows: ten default row heights, the frame on both sides and
        // the header.
        grid.resize(300, 10 * grid.verticalHeader()->defaultSectionSize() + 2 * grid.frameWidth()
                             + grid.horizontalHeader()->height());
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // A row counts as shown only when its whole rectangle lies inside the viewport.
        const auto shown = [&grid](int row) {
            const QRect r = grid.visualRect(grid.model()->index(row, 0));
            return r.isValid() && r.top() >= 0 && r.bottom() <= grid.viewport()->height();
        };
        // A refresh as the survey makes it: read again, then back on the kept row.
        const auto tick = [&] {
            // The current row's Compteur is read before the refresh and found again after it, so
            // the data control ends on the same row even though the refresh reads every row anew.
            const QVariant kept = dc.Value(QStringLiteral("Compteur"));
            QVERIFY(dc.Refresh());
            dc.FindFirst(QStringLiteral("Compteur"), kept);
            QApplication::processEvents();
        };

        // Current row near the end: the newest rows come into view with it.
        dc.setAbsolutePosition(35);
        QVERIFY(shown(35));
        // Three arrivals make rows 0 to 42; with ten rows visible the view can hold both row 35
        // and row 42.
        arrive(3);
        tick();
        QCOMPARE(dc.AbsolutePosition(), 35);
        QVERIFY(shown(35));
        QVERIFY(shown(42));

        // Current row at the top of a long list: it stays in sight, the view as far down as it allows.
        dc.setAbsolutePosition(0);
        arrive(20);
        tick();
        QVERIFY(shown(0));
        QCOMPARE(grid.verticalScrollBar()->value(), 0);
        // Row 55 current and two arrivals make rows 0 to 64; the ten rows 55 to 64 fill the view
        // exactly.
        dc.setAbsolutePosition(55);
        arrive(2);
        tick();
        QVERIFY(shown(55));
        QVERIFY(shown(64));

        // The user scrolls up: the view stays there through later arrivals.
        QScrollBar *bar = grid.verticalScrollBar();
        // The user moves the view away from the end.
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        const int userPlace = bar->value();
        // Four arrivals make rows 0 to 68; the scroll bar keeps the user's place and row 68 stays
        // out of view.
        arrive(4);
        tick();
        QCOMPARE(bar->value(), userPlace);
        QVERIFY(!shown(68));
        // Back at the end, the list follows the arrivals again, as far as its current row allows.
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        dc.setAbsolutePosition(66);
        // One arrival makes rows 0 to 69; the view at the end holds both the current row 66 and
        // row 68.
        arrive(1);
        tick();
        QVERIFY(shown(66));
        QVERIFY(shown(68));
    }

    // The About box reads the registry stand-in and starts the system-information tool it names.
    void aboutBoxReadsTheRegistry()
    {
        const QString msinfo = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
        const QString location = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
        // Removing the registry file first means neither key exists at the start.
        QFile::remove(Registry::FilePath());
        QString value = QStringLiteral("before");
        // A failed read clears the output, which was set to "before" to show it.
        QVERIFY(!frmAbout::GetKeyValue(Registry::LocalMachine, msinfo, QStringLiteral("PATH"), value));
        QCOMPARE(value, QString());
        QVERIFY(Registry::WriteText(Registry::LocalMachine, location, QStringLiteral("Text"), QStringLiteral("abc")));
        // A number is stored to check that it is read back as its decimal text.
        QVERIFY(Registry::WriteNumber(Registry::LocalMachine, location, QStringLiteral("Count"), 261));
        QVERIFY(frmAbout::GetKeyValue(Registry::LocalMachine, location, QStringLiteral("Text"), value));
        QCOMPARE(value, QStringLiteral("abc")); // stored with its NUL, read without it
        QVERIFY(frmAbout::GetKeyValue(Registry::LocalMachine, location, QStringLiteral("Count"), value));
        QCOMPARE(value, QStringLiteral("261"));
        // The output is set again so the clearing on a missing value is seen.
        value = QStringLiteral("kept");
        QVERIFY(!frmAbout::GetKeyValue(Registry::LocalMachine, location, QStringLiteral("Missing"), value));
        QCOMPARE(value, QString());

        // Records every message box shown from here on, so their count tells whether the About box
        // showed its message.
        BoxRecorder boxes;
        QTemporaryDir dir;
        frmAbout about;
        // Neither key: the message.
        about.StartSysInfo();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Les informations système ne sont pas disponibles actuellement"));

        // The tool's folder, with "MSINFO32.EXE" in it.
        const QString folderMark = dir.filePath(QStringLiteral("from-folder"));
        // The file named for the tool is a shell script that creates a marker file, so its start
        // can be seen from the test.
        writeBytes(dir.filePath(QStringLiteral("MSINFO32.EXE")), "#!/bin/sh\ntouch '" + folderMark.toUtf8() + "'\n");
        // Owner read and execute rights make the script runnable.
        QFile::setPermissions(dir.filePath(QStringLiteral("MSINFO32.EXE")), QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(Registry::WriteText(Registry::LocalMachine, location, QStringLiteral("MSINFO"), dir.path()));
        about.StartSysInfo();
        // The program is started apart from the test, so the check waits for the marker with a
        // generous timeout; the box count staying at 1 shows no message this time.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folderMark), TestSupport::kGenerousWaitMs);
        QCOMPARE(boxes.size(), 1);

        // The tool's command line comes first.
        const QString lineMark = dir.filePath(QStringLiteral("from line"));
        // The command line is written while the folder entry is still present; only the command
        // line's marker appearing shows it is used first. The quotes keep the marker's path, which
        // has a space, one argument.
        QVERIFY(Registry::WriteText(Registry::LocalMachine, msinfo, QStringLiteral("PATH"),
                                    QStringLiteral("/usr/bin/touch \"%1\"").arg(lineMark)));
        about.StartSysInfo();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lineMark), TestSupport::kGenerousWaitMs);
        QCOMPARE(boxes.size(), 1);

        // A command line naming no program that exists: the message again.
        QVERIFY(Registry::WriteText(Registry::LocalMachine, msinfo, QStringLiteral("PATH"), dir.filePath(QStringLiteral("none"))));
        about.StartSysInfo();
        QCOMPARE(boxes.size(), 2);
        // The registry file is removed so later tests do not see these keys.
        QFile::remove(Registry::FilePath());
    }

    // The full edition shows the not-burned list's open button when the list has rows; the viewer
    // edition hides its controls and the whole not-burned section, and still takes F12 on page 2.
    void viewerEditionReduction()
    {
        // The window is dropped at once; it runs start-up against the server database once before
        // the windows that are checked.
        loadedWindow(false); // extends the database, so the not-burned query runs
        // Runs before Form_Load and fills the not-burned list with at least one row from the
        // server database.
        const auto withRows = [this](frmMain &w) {
            query(inside(w).ConnPatientNotBurned, m_serverDb,
                  QStringLiteral("SELECT * FROM DICOMSeries WHERE Burned = 0 ORDER BY Compteur"));
            QVERIFY(inside(w).ConnPatientNotBurned.RecordCount() > 0);
        };
        auto full = loadedWindow(false, withRows);
        QVERIFY(full);
        // With rows in the list, the full edition shows the list's open button.
        QVERIFY(!inside(*full).Button8[2]->isHidden());

        auto w = loadedWindow(true, withRows);
        QVERIFY(w);
        const QStringList hidden = {
            QStringLiteral("Button19"),  QStringLiteral("Button5"),   QStringLiteral("Button20"),  QStringLiteral("Button10"),
            QStringLiteral("Button11"),  QStringLiteral("Button13"),  QStringLiteral("Button23"),  QStringLiteral("Button6"),
            QStringLiteral("Label2(17)"), QStringLiteral("Label2(13)"), QStringLiteral("Label2(14)"), QStringLiteral("Label2(7)"),
            QStringLiteral("Label2(3)"), QStringLiteral("Label2(4)"), QStringLiteral("Label2(9)"), QStringLiteral("Shape2(2)"),
            QStringLiteral("TDBGrid1(2)"), QStringLiteral("Button8(2)"), QStringLiteral("Label4(2)"), QStringLiteral("Image3(2)")};
        // Every control is hidden in the viewer edition; the same control is shown in the full
        // edition, Button8(2) being exempt from that second check.
        for (const QString &name : hidden) {
            auto *c = w->findChild<QWidget *>(name);
            QVERIFY2(c && c->isHidden(), qPrintable(name));
            QVERIFY2(!full->findChild<QWidget *>(name)->isHidden() || name == QLatin1String("Button8(2)"), qPrintable(name));
        }
        const QStringList kept = {QStringLiteral("Button15"), QStringLiteral("Button14"), QStringLiteral("Button12"),
                                  QStringLiteral("Button3"),  QStringLiteral("Button18"), QStringLiteral("Button21"),
                                  QStringLiteral("Button22"), QStringLiteral("Label2(0)"), QStringLiteral("Label2(1)"),
                                  QStringLiteral("Label2(2)"), QStringLiteral("Label2(5)"), QStringLiteral("Label2(6)"),
                                  QStringLiteral("Label2(8)"), QStringLiteral("TDBGrid1(0)"), QStringLiteral("TDBGrid1(1)")};
        for (const QString &name : kept)
            QVERIFY2(!w->findChild<QWidget *>(name)->isHidden(), qPrintable(name));
        // The viewer edition shows its logo.
        QVERIFY(!inside(*w).LogoViewer->isHidden());

        // F12 on page 2 is taken by the window, in the viewer edition too (the CD command's question,
        // answered other than Yes, ends it).
        BoxRecorder boxes;
        w->show();
        w->Exam.ExamOpen = true;
        w->SelectTab(2);
        // The spy on the image grid shows that F12 never reaches it: the window takes the key
        // first.
        KeySpy spy(inside(*w).TDBGrid1[3], Qt::Key_F12);
        QTest::keyClick(inside(*w).TDBGrid1[3], Qt::Key_F12);
        QCOMPARE(spy.count, 0);
        QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
        // Sending the key to the window's handler directly returns true and runs the CD command,
        // which shows two boxes, the first titled "Gravure".
        QVERIFY(w->Form_KeyDown(&f12));
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].title, QStringLiteral("Gravure"));
    }

    // Which keys reach the focused control, and F1's help file.
    void keys_data()
    {
        // For each row: the page shown, the key pressed, whether the not-burned list has rows,
        // whether the key reaches the focused button, how many times help opens and the page shown
        // afterwards.
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("notBurnedRows");
        QTest::addColumn<bool>("reachesControl");
        QTest::addColumn<int>("helpOpened");
        QTest::addColumn<int>("pageAfter");
        QTest::newRow("F1 page 1") << 1 << int(Qt::Key_F1) << false << true << 1 << 1;
        QTest::newRow("F1 page 3") << 3 << int(Qt::Key_F1) << false << true << 1 << 3;
        QTest::newRow("Enter page 1, list empty") << 1 << int(Qt::Key_Return) << false << false << 0 << 1;
        // With rows in the not-burned list, Enter opens its selected examination, so page 2 is
        // shown afterwards.
        QTest::newRow("Enter page 1, list with rows") << 1 << int(Qt::Key_Return) << true << false << 0 << 2; // opens the selected examination
        QTest::newRow("Enter page 2") << 2 << int(Qt::Key_Return) << false << false << 0 << 2;
        QTest::newRow("Enter page 3") << 3 << int(Qt::Key_Return) << false << true << 0 << 3;
        QTest::newRow("Esc page 1") << 1 << int(Qt::Key_Escape) << false << true << 0 << 1;
        // Escape on page 2 goes back to page 1 and is not passed on to the control.
        QTest::newRow("Esc page 2") << 2 << int(Qt::Key_Escape) << false << false << 0 << 1;
        QTest::newRow("Esc page 3") << 3 << int(Qt::Key_Escape) << false << true << 0 << 3;
        QTest::newRow("F12 page 1") << 1 << int(Qt::Key_F12) << false << true << 0 << 1;
        QTest::newRow("F12 page 2") << 2 << int(Qt::Key_F12) << false << false << 0 << 2;
    }
    void keys()
    {
        QFETCH(int, page);
        QFETCH(int, key);
        QFETCH(bool, notBurnedRows);
        QFETCH(bool, reachesControl);
        QFETCH(int, helpOpened);
        QFETCH(int, pageAfter);
        BoxRecorder boxes; // F12 on page 2 asks the CD command's question; answered other than Yes
        QStringList opened;
        auto w = loadedWindow(false);
        QVERIFY(w);
        // Help pages are recorded instead of being opened, so the test counts each request and
        // checks its path.
        inside(*w).seams.ShowHelpPage = [&](QWidget *, const QString &path) { opened << path; };
        // The open button's visibility stands for the list having rows, which is what decides what
        // Enter does on page 1.
        inside(*w).Button8[2]->setVisible(notBurnedRows);
        w->show();
        if (page == 2)
            w->Exam.ExamOpen = true;
        w->SelectTab(page);
        QCOMPARE(w->ShownPage(), page);

        // A button on the shown page takes the focus; it reports the keys it receives (editors of
        // the lists keep Enter: enterStaysInListEditors).
        auto *field = new QPushButton(inside(*w).Fond[page]);
        KeySpy spy(field, key);
        QTest::keyClick(field, Qt::Key(key));
        QCOMPARE(spy.count > 0, reachesControl);
        // F1 opens the help file exactly once even though the key goes on to the button's parents.
        QCOMPARE(opened.size(), helpOpened); // once, though the key goes on to the field's parents
        if (helpOpened)
            QCOMPARE(opened[0], frmMain::HelpFilePath());
        // Whatever the row, the help path must end in Aide/index.html and the file must exist.
        QVERIFY(frmMain::HelpFilePath().endsWith(QStringLiteral("/Aide/index.html")));
        QVERIFY(QFileInfo::exists(frmMain::HelpFilePath()));
        QCOMPARE(w->ShownPage(), pageAfter);
    }

    void formatsOfCells_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        // The kinds are passed as ints so they can travel as test data columns.
        const int date = int(DataGrid::Kind::Date), yesNo = int(DataGrid::Kind::YesNo);
        // ISO dates, with or without a time part, show as day/month/year; a NULL shows nothing and
        // text that is not an ISO date shows unchanged.
        QTest::newRow("iso date") << QVariant(QStringLiteral("2024-03-05")) << date << QStringLiteral("05/03/2024");
        QTest::newRow("date with time") << QVariant(QStringLiteral("2024-11-30 00:00:00")) << date << QStringLiteral("30/11/2024");
        QTest::newRow("null date") << QVariant() << date << QString();
        QTest::newRow("other text") << QVariant(QStringLiteral("20240305")) << date << QStringLiteral("20240305");
        // Any nonzero number and the text True show as Oui; zero, the text 0 and NULL show as Non.
        QTest::newRow("yes -1") << QVariant(qlonglong(-1)) << yesNo << QStringLiteral("Oui");
        QTest::newRow("yes 1") << QVariant(qlonglong(1)) << yesNo << QStringLiteral("Oui");
        QTest::newRow("no 0") << QVariant(qlonglong(0)) << yesNo << QStringLiteral("Non");
        QTest::newRow("no null") << QVariant() << yesNo << QStringLiteral("Non");
        QTest::newRow("yes text") << QVariant(QStringLiteral("True")) << yesNo << QStringLiteral("Oui");
        QTest::newRow("no text 0") << QVariant(QStringLiteral("0")) << yesNo << QStringLiteral("Non");
    }
    void formatsOfCells()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QCOMPARE(DataGrid::CellText(value, DataGrid::Kind(kind)), shown);
    }

    // The grid shows the data control's rows and follows its current row both ways.
    void gridFollowsItsDataControl()
    {
        DataControl dc;
        // Counts the moves seen by a hook set on the data control before any grid is bound.
        int movesSeenBefore = 0;
        dc.OnPositionChanged = [&] { ++movesSeenBefore; };
        // Ordering by rowid gives DOE, MARTIN and PETIT at rows 0, 1 and 2.
        query(dc, m_listDb, QStringLiteral("SELECT * FROM DICOMSeries ORDER BY rowid"));
        {
            DataGrid grid;
            grid.setColumns({{QStringLiteral("Nom"), QStringLiteral("PatientName"), DataGrid::Kind::Text},
                             {QStringLiteral("Date"), QStringLiteral("ScanDate"), DataGrid::Kind::Date},
                             {QStringLiteral("Gravé"), QStringLiteral("Burned"), DataGrid::Kind::YesNo}});
            grid.setDataControl(&dc);
            grid.resize(500, 300);
            grid.show();
            QVERIFY(QTest::qWaitForWindowExposed(&grid));
            QAbstractItemModel *m = grid.model();
            // The model shows all three series, with dates and yes/no values formatted as CellText
            // does.
            QCOMPARE(m->rowCount(), 3);
            QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Gravé"));
            QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("DOE^JOHN"));
            QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("05/03/2024"));
            QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("30/11/2024"));
            QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("Oui"));
            QCOMPARE(m->index(1, 2).data().toString(), QStringLiteral("Non"));
            QCOMPARE(grid.currentIndex().row(), 0);

            // The data control moves: the grid follows; a hook set before the grid still runs.
            dc.setAbsolutePosition(2);
            QCOMPARE(grid.currentIndex().row(), 2);
            QVERIFY(grid.selectionModel()->isRowSelected(2, {}));
            QCOMPARE(movesSeenBefore, 1);

            // The user picks a row with the mouse, then with the keyboard: the data control follows.
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(m->index(1, 0)).center());
            QCOMPARE(dc.AbsolutePosition(), 1);
            QTest::keyClick(&grid, Qt::Key_Up);
            QCOMPARE(dc.AbsolutePosition(), 0);

            // A saved edit shows at once; a refresh with fewer rows too.
            dc.setAbsolutePosition(1);
            // The edit is saved to the database, and the grid shows it at once without a refresh.
            dc.SetValue(QStringLiteral("Burned"), true);
            QVERIFY(dc.Update());
            QCOMPARE(m->index(1, 2).data().toString(), QStringLiteral("Oui"));
            QCOMPARE(grid.currentIndex().row(), 1);
            // Only PETIT^LEA starts with P, so one row remains; its NULL date shows as an empty
            // cell.
            dc.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries WHERE PatientName LIKE 'P%'"));
            QVERIFY(dc.Refresh());
            QCOMPARE(m->rowCount(), 1);
            QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("PETIT^LEA"));
            QCOMPARE(m->index(0, 1).data().toString(), QString());
            // Closing the data control empties the grid and leaves nothing selected.
            dc.Close();
            QCOMPARE(m->rowCount(), 0);
            QVERIFY(!grid.selectionModel()->hasSelection());
        }
        // The grid is gone: the data control is left with its own hook and nothing dangling.
        movesSeenBefore = 0;
        query(dc, m_listDb, QStringLiteral("SELECT * FROM DICOMSeries ORDER BY rowid"));
        dc.setAbsolutePosition(1);
        QCOMPARE(movesSeenBefore, 1);
        // Row 1.2 is set back to not burned, as makeListDatabase made it, so the list database is
        // as built for later reads.
        QVERIFY(Database::Execute(m_listDb, QStringLiteral("UPDATE DICOMSeries SET Burned = 0 WHERE SeriesInst = '1.2'")));
    }

    // The button of a Yes/No cell raises ButtonClick with its column, after its row became current;
    // a click elsewhere in the cell does not; a double click raises DblClick.
    void gridButtonsAndDoubleClick()
    {
        DataControl dc;
        // Both image rows, in rowid order: a.dcm then b.dcm.
        query(dc, m_listDb, QStringLiteral("SELECT * FROM DICOMImages ORDER BY rowid"));
        DataGrid grid;
        grid.setColumns({{QStringLiteral("Fichier :"), QStringLiteral("ObjectFile"), DataGrid::Kind::Text},
                         {QStringLiteral("Déjà Imprimé :"), QStringLiteral("Printed"), DataGrid::Kind::YesNo},
                         {QStringLiteral("Ne PAS graver"), QStringLiteral("NotToBurn"), DataGrid::Kind::YesNo}});
        grid.setDataControl(&dc);
        grid.resize(600, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // ButtonClick carries the column; a separate connection records the data control's row at
        // the moment of the click.
        QSignalSpy clicks(&grid, &DataGrid::ButtonClick);
        QSignalSpy doubles(&grid, &DataGrid::DblClick);
        int rowWhenClicked = -1;
        connect(&grid, &DataGrid::ButtonClick, this, [&] { rowWhenClicked = dc.AbsolutePosition(); });

        // ButtonRect takes a row and a column; the text column has no button, so its rectangle is
        // empty.
        QVERIFY(grid.ButtonRect(1, 0).isEmpty());
        // A click on the button of row 1, column 2 raises ButtonClick with column 2, after row 1
        // became current.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, center(grid.ButtonRect(1, 2)));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks[0][0].toInt(), 2);
        QCOMPARE(rowWhenClicked, 1);

        // The button of row 0, column 1 reports column 1, with row 0 current by then.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, center(grid.ButtonRect(0, 1)));
        QCOMPARE(clicks.size(), 2);
        QCOMPARE(clicks[1][0].toInt(), 1);
        QCOMPARE(rowWhenClicked, 0);

        const QRect cell = grid.visualRect(grid.model()->index(1, 1));
        // Three pixels in from the cell's left edge is outside the button: no ButtonClick, though
        // the row still becomes current.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3, cell.center().y()));
        QCOMPARE(clicks.size(), 2);
        QCOMPARE(dc.AbsolutePosition(), 1);

        // A double click on row 0 raises DblClick once and makes row 0 current.
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(0, 0)).center());
        QCOMPARE(doubles.size(), 1);
        QCOMPARE(dc.AbsolutePosition(), 0);
    }

    // The labels of page 2 show the open examination's current image row and its study.
    void examinationLabelsFollowTheirRows()
    {
        // The window is not loaded; filling its data controls directly is enough to drive the
        // labels.
        frmMain w(false);
        // Filling the examination's data control moves to its first row, so the labels show the
        // first image's patient and date.
        query(inside(w).ConnExamen, m_listDb, QStringLiteral("SELECT * FROM DICOMImages ORDER BY rowid"));
        QCOMPARE(inside(w).NomPatient->text(), QStringLiteral("DOE^JOHN"));
        QCOMPARE(inside(w).DateExam->text(), QStringLiteral("05/03/2024"));
        // Moving to the next image row updates the date and the image grid's current row.
        inside(w).ConnExamen.MoveNext();
        QCOMPARE(inside(w).DateExam->text(), QStringLiteral("06/03/2024"));
        QCOMPARE(inside(w).TDBGrid1[3]->currentIndex().row(), 1);
        query(inside(w).ConnExamenStudy, m_listDb, QStringLiteral("SELECT * FROM DICOMStudies"));
        // The prescriber is shown with spaces for the carets and with the empty component dropped,
        // so "SMITH^ANNA^^DR" reads as "SMITH ANNA DR".
        QCOMPARE(inside(w).Label6->text(), QStringLiteral("SMITH ANNA DR")); // the prescriber as the user reads him
    }

    void popupMenuItems()
    {
        SystemTray tray;
        // The menu's own window exists without being shown.
        QVERIFY(tray.isHidden());
        QCOMPARE(tray.windowTitle(), QStringLiteral("Corvane"));
        struct Item {
            const char *name;
            const char *caption; // nullptr: separator
            bool visible;
        };
        // The full list of the popup menu's actions in order; separators are named too and have no
        // caption.
        const Item expected[] = {
            {"mnuTitle", "VeltDicom", true},  {"sep10", nullptr, true},        {"mnuHelp", "&? Aide...", true},
            {"sep0", nullptr, true},          {"mnuAfficher", "&Afficher ...", false}, {"mnuOutils", "&Outils...", true},
            {"mnuConfig", "&Configurer", true}, {"sep1", nullptr, true},       {"mnuAbout", "A &propos...", true},
            {"Sep2", nullptr, true},          {"mnuQuit", "&Quitter...", true},
        };
        const QList<QAction *> actions = tray.mnuSystray->actions();
        // The count is compared first, so a missing or extra action fails before the order is
        // checked.
        QCOMPARE(actions.size(), int(std::size(expected)));
        for (int i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions[i]->objectName(), QString::fromLatin1(expected[i].name));
            QCOMPARE(actions[i]->isSeparator(), expected[i].caption == nullptr);
            if (expected[i].caption)
                QCOMPARE(actions[i]->text(), QString::fromUtf8(expected[i].caption));
            // Every action is visible except mnuAfficher.
            QCOMPARE(actions[i]->isVisible(), expected[i].visible);
        }
    }

    // The settings dialog, however the user opens it from the main window (its tab, the popup menu,
    // the tools window), saves the main window's place and lays the window out again once saved.
    void settingsDialogLaysTheMainWindowOut_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("tab") << "tab";
        QTest::newRow("popup menu") << "popup menu";
        QTest::newRow("tools window") << "tools window";
    }
    void settingsDialogLaysTheMainWindowOut()
    {
        QFETCH(QString, from);
        // The wide screen is reported, so the window's laid-out rectangle is known in advance.
        TestSupport::ScopedValue areas(WindowSystem::TestSeams().Areas, std::function<WindowSystem::ScreenAreas(const QScreen *)>(
                                                                       [](const QScreen *) { return kWideScreen; }));
        // The dialog's OK writes every key: the store is put back as the other tests expect it.
        const QByteArray store = readBytes(SettingsStore::FilePath(kSettingsApplication));
        const auto restore = qScopeGuard([store] { writeBytes(SettingsStore::FilePath(kSettingsApplication), store); });
        // No seam is set on this window, so the real settings dialog opens.
        frmMain w(false); // the real settings dialog
        QVERIFY(w.Form_Load());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Once loaded and shown, the window takes the rectangle the layout computes for the wide
        // screen.
        QCOMPARE(w.geometry(), MainWindowLayout::WindowRect(kWideScreen));
        // The window is moved to 30, 45; the frame's top-left is checked to be exactly there.
        w.setGeometry(30, 45, 700, 500); // moved by hand, in its normal state
        QCOMPARE(w.frameGeometry().topLeft(), QPoint(30, 45));

        bool saved = false;
        // Marks that the dialog really opened, then confirms it with OK.
        const auto pressOk = [&saved](frmOptions *dialog) {
            saved = true;
            dialog->cmdOK->click();
        };
        if (from == QLatin1String("tab")) {
            // The handler is registered before the action, because the dialog is modal and the
            // action only returns once it is closed.
            whenModal<frmOptions>(pressOk);
            w.SelectTab(4);
        } else if (from == QLatin1String("popup menu")) {
            whenModal<frmOptions>(pressOk);
            inside(w).Tray()->mnuConfig->trigger();
        } else {
            // From the tools window the dialogs nest: inside the tools window's handler the
            // options handler is registered, its button opens the dialog, and Escape then closes
            // the tools window.
            whenModal<frmUtils>([&](frmUtils *tools) {
                whenModal<frmOptions>(pressOk);
                tools->Button1->click();
                QTest::keyClick(tools, Qt::Key_Escape);
            });
            w.Button1_Click();
        }
        QVERIFY(saved);
        // The saved place is the moved position times 15: 30 × 15 = 450 and 45 × 15 = 675.
        QCOMPARE(ReadSetting(QStringLiteral("Windows"), QStringLiteral("PositionLeft"), {}), QStringLiteral("450"));
        QCOMPARE(ReadSetting(QStringLiteral("Windows"), QStringLiteral("PositionTop"), {}), QStringLiteral("675"));
        // After saving, the window is laid out again on the computed rectangle rather than kept
        // where it was moved.
        QCOMPARE(w.geometry(), MainWindowLayout::WindowRect(kWideScreen));
    }

    // About and Configure stop the survey while their window is open and set it to the survey
    // period afterwards, on page 2 too.
    void modalCommandsStopTheSurvey_data()
    {
        QTest::addColumn<bool>("about");
        QTest::newRow("about") << true;
        QTest::newRow("configure") << false;
    }
    void modalCommandsStopTheSurvey()
    {
        QFETCH(bool, about);
        auto w = loadedWindow(false);
        QVERIFY(w);
        w->show();
        w->Exam.ExamOpen = true;
        // On page 2 with an examination open the survey is stopped, with an interval of 0.
        w->SelectTab(2);
        QCOMPARE(inside(*w).TimerSurvey.Interval(), 0);
        // A nonzero interval before the command shows that the command itself stops the survey.
        inside(*w).TimerSurvey.SetInterval(1234); // whatever runs before, the command stops it
        int intervalDuring = -1;
        bool modalFlagDuring = false;
        bool seen = false;
        // Inside the modal dialog the survey interval and the modal flag are read, then the dialog
        // is closed by its own button or rejected.
        whenModal<QDialog>([&](QDialog *dlg) {
            seen = true;
            intervalDuring = inside(*w).TimerSurvey.Interval();
            modalFlagDuring = ModalWindowOpen();
            if (auto *box = qobject_cast<frmAbout *>(dlg))
                box->Button2->click();
            else if (auto *options = qobject_cast<frmOptions *>(dlg))
                options->cmdCancel->click();
            else
                dlg->reject();
        });
        SystemTray *tray = inside(*w).Tray();
        if (about)
            tray->mnuAbout->trigger();
        else
            tray->mnuConfig->trigger();
        QVERIFY(seen);
        // While the dialog was open the survey was stopped and the modal flag set.
        QCOMPARE(intervalDuring, 0);
        QVERIFY(modalFlagDuring);
        QVERIFY(!ModalWindowOpen());
        // Once the dialog closes the flag is cleared and the survey runs at its start-up period,
        // even on page 2, which stays shown.
        QCOMPARE(inside(*w).TimerSurvey.Interval(), Startup().SurveyInterval);
        QCOMPARE(w->ShownPage(), 2);
    }

    void showCommandRestoresTheWindow()
    {
        auto w = loadedWindow(false);
        QVERIFY(w);
        w->show();
        w->SelectTab(3);
        // On page 3 the survey is stopped.
        QCOMPARE(inside(*w).TimerSurvey.Interval(), 0);
        w->setWindowState(Qt::WindowMinimized);
        // The menu's title command brings the minimized window back and restarts the survey at its
        // start-up period.
        inside(*w).Tray()->mnuTitle->trigger();
        QVERIFY(!(w->windowState() & Qt::WindowMinimized));
        QVERIFY(w->isVisible());
        QCOMPARE(inside(*w).TimerSurvey.Interval(), Startup().SurveyInterval);
    }

    void trayHandler_data()
    {
        // x comes in units of which 15 make one pixel; only a value that rounds to exactly 516
        // pixels opens the menu, and only while no modal window is open.
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("modalOpen");
        QTest::addColumn<bool>("pops");
        QTest::newRow("516 px") << 516.0 * 15 << false << true;
        // 7739 / 15 = 515.93, which rounds to 516.
        QTest::newRow("rounds to 516") << 7739.0 << false << true;
        QTest::newRow("515 px") << 515.0 * 15 << false << false;
        QTest::newRow("517 px") << 517.0 * 15 << false << false;
        // A raw 516 is 34.4 pixels, so nothing opens.
        QTest::newRow("516 twips") << 516.0 << false << false;
        QTest::newRow("516 px, modal window") << 516.0 * 15 << true << false;
    }
    void trayHandler()
    {
        QFETCH(double, x);
        QFETCH(bool, modalOpen);
        QFETCH(bool, pops);
        SystemTray tray;
        // Marks whether a modal window is open for the call below.
        ModalWindowMark modal;
        modal.Set(modalOpen);
        // The handler receives the pointer position in the units above; the menu's visibility
        // shows whether it opened.
        tray.Form_MouseMove(0, 0, x);
        QCOMPARE(tray.mnuSystray->isVisible(), pops);
    }

    // Where a mouse press opens the popup menu.
    void pressesThatOpenTheMenu_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("pops");
        // Right presses on the status line and the tab strip open the menu; a press of either
        // button on the logo opens it; a right press on a page does not, nor a left press on the
        // status line.
        QTest::newRow("right on the status line") << QStringLiteral("Label1") << int(Qt::RightButton) << true;
        QTest::newRow("left on the status line") << QStringLiteral("Label1") << int(Qt::LeftButton) << false;
        QTest::newRow("right on the tab strip") << QStringLiteral("VeltTab1") << int(Qt::RightButton) << true;
        QTest::newRow("left on the logo") << QStringLiteral("Image2") << int(Qt::LeftButton) << true;
        QTest::newRow("right on the logo") << QStringLiteral("Image2") << int(Qt::RightButton) << true;
        QTest::newRow("right on a page") << QStringLiteral("Fond(1)") << int(Qt::RightButton) << false;
    }
    void pressesThatOpenTheMenu()
    {
        QFETCH(QString, target);
        QFETCH(int, button);
        QFETCH(bool, pops);
        auto w = loadedWindow(false);
        QVERIFY(w);
        w->show();
        auto *control = w->findChild<QWidget *>(target);
        QVERIFY(control);
        // The press lands two pixels inside the control's corner.
        QTest::mousePress(control, Qt::MouseButton(button), {}, QPoint(2, 2));
        // TrayLoaded is checked first, so Tray() is not called when the menu was never loaded;
        // calling it would load the menu just for the check.
        QCOMPARE(inside(*w).TrayLoaded() && inside(*w).Tray()->mnuSystray->isVisible(), pops);
    }

    void unloadingTheWindowUnloadsTheMenu()
    {
        auto w = loadedWindow(false);
        QVERIFY(w);
        w->show();
        // A guarded pointer tells when the menu's window has been destroyed.
        const QPointer<SystemTray> tray = inside(*w).Tray();
        QVERIFY(inside(*w).TrayLoaded());
        // Closing the main window unloads the menu.
        w->close();
        QVERIFY(!inside(*w).TrayLoaded());
        // The menu's window may only go once events are processed, so the check retries until the
        // pointer is null.
        QTRY_VERIFY(tray.isNull());
        // The next use loads it again, its commands answered as before.
        inside(*w).Tray()->mnuTitle->trigger();
        QVERIFY(w->isVisible());
    }

    // Quit closes the windows of the program, the menu's own window, and ends.
    void quitCommand()
    {
        int ended = 0;
        auto w = loadedWindow(false);
        QVERIFY(w);
        // The seam counts how many times the program would end.
        inside(*w).seams.EndProgram = [&] { ++ended; };
        w->show();
        auto *about = new frmAbout;
        // The About box deletes itself when closed, so its guarded pointer becoming null shows
        // that Quit closed it.
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->show();
        QPointer<frmAbout> aboutAlive(about);
        // Quit ends the program once, hides the main window, unloads the menu, closes the About
        // box and leaves no modal window marked open.
        inside(*w).Tray()->mnuQuit->trigger();
        QCOMPARE(ended, 1);
        QVERIFY(!w->isVisible());
        QVERIFY(!inside(*w).TrayLoaded());
        QTRY_VERIFY(aboutAlive.isNull());
        QVERIFY(!ModalWindowOpen());
    }
};

VELT_TEST_MAIN(TestMainWindow)

#include "tst_mainwindow.moc"
