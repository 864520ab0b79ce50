// The main window's controls, the viewer-edition reduction, the keys, the data grid and the popup menu.
#include "TestSupport.h"

#include "console/SystemTray.h"
#include "console/frmAbout.h"
#include "console/frmMain.h"
#include "platform/DataControl.h"
#include "platform/Database.h"
#include "platform/DataGrid.h"
#include "platform/MsgBox.h"
#include "platform/PictureBox.h"
#include "platform/SettingsStore.h"
#include "shared/Globals.h"
#include "shared/Settings.h"
#include "shared/frmOptions.h"
#include "tools/pacssim/PacsSim.h"

#include <QCalendarWidget>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// Message boxes are answered OK and recorded.
struct BoxRecorder {
    QList<MsgBox::Request> seen;
    BoxRecorder()
    {
        MsgBox::SetHandler([this](const MsgBox::Request &r) {
            seen.append(r);
            return MsgBox::AnswerOk;
        });
    }
    ~BoxRecorder() { MsgBox::SetHandler({}); }
};

// A small database with series, image and study rows shaped as the console reads them.
QString makeListDatabase(const QString &folder)
{
    const QString path = folder + QStringLiteral("/lists.db3");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        if (!db.open())
            return {};
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE DICOMSeries (SeriesInst TEXT, PatientName TEXT, ScanDate TEXT, Burned INTEGER)"));
        q.exec(QStringLiteral("INSERT INTO DICOMSeries VALUES ('1.1', 'DOE^JOHN', '2024-03-05', -1),"
                              " ('1.2', 'MARTIN^ANNE', '2024-11-30 00:00:00', 0), ('1.3', 'PETIT^LEA', NULL, 0)"));
        q.exec(QStringLiteral("CREATE TABLE DICOMImages (ObjectFile TEXT, PatientName TEXT, ScanDate TEXT,"
                              " Printed INTEGER, NotToBurn INTEGER)"));
        q.exec(QStringLiteral("INSERT INTO DICOMImages VALUES ('P1/a.dcm', 'DOE^JOHN', '2024-03-05', 0, 0),"
                              " ('P1/b.dcm', 'DOE^JOHN', '2024-03-06', -1, 0)"));
        q.exec(QStringLiteral("CREATE TABLE DICOMStudies (StudyInsta TEXT, ReferPhysi TEXT)"));
        q.exec(QStringLiteral("INSERT INTO DICOMStudies VALUES ('9.9', 'SMITH^ANNA^^DR')"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return path;
}

void query(DataControl &dc, const QString &db, const QString &sql)
{
    dc.setDatabaseName(db);
    dc.setRecordSource(sql);
    QVERIFY2(dc.Refresh(), qPrintable(dc.lastError()));
}

QString serverDatabase(const QString &folder)
{
    PacsSim::Server server(folder + QStringLiteral("/dbase/conquest.db3"), folder + QStringLiteral("/data/"));
    server.CreateDatabase();
    server.Store(PacsSim::ImageSpec());
    return server.dbPath();
}

QString shownText(QWidget *w)
{
    if (auto *b = qobject_cast<QToolButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    return {};
}

QPoint center(const QRect &r)
{
    return r.center();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_serverDb;
    QString m_listDb;

    // A main window through its start-up, on the server-shaped database.
    std::unique_ptr<frmMain> loadedWindow(bool viewerEdition,
                                          const std::function<void(frmMain &)> &beforeLoad = {})
    {
        auto w = std::make_unique<frmMain>(viewerEdition);
        if (beforeLoad)
            beforeLoad(*w);
        if (!w->Form_Load())
            return {};
        return w;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_serverDb = serverDatabase(m_dir.path());
        m_listDb = makeListDatabase(m_dir.path());
        QVERIFY(!m_listDb.isEmpty());
        QFile::remove(SettingsStore::FilePath(kSettingsApplication));
        WriteSetting(QStringLiteral("Conquest"), QStringLiteral("ConquestPath"), m_serverDb);
        frmMain::OpenSettingsDialog = [](QWidget *) {};
    }

    void init()
    {
        ExamOpen = false;
        ModalWindowOpen = false;
        IsViewerEdition = false;
        SystemTray::EndProgram = [] {};
    }

    void cleanup()
    {
        if (SystemTray::IsLoaded())
            SystemTray::Instance()->mnuSystray->hide();
    }

    // Controls of the window with their captions and tooltips.
    void controlsCarryTheirTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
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
        for (const char *b : {"Button8(0)", "Button8(1)", "Button8(2)"})
            row(b, QStringLiteral("Ouvir l'examen..."), QStringLiteral("Visualiser..."));
        row("Button18", QStringLiteral("Envoyer vers Worklist"), QStringLiteral("WorkList..."));
        row("Button6", any, QStringLiteral("Supprimer l'image sélectionnée..."));
        row("Button9", any, QStringLiteral("Activer l'impression..."));
        row("Button7", QStringLiteral("Impression..."), any);
        row("Label2(0)", QStringLiteral("Visualiser, modifier et imprimer les fichiers Dicom manuellement"), any);
        row("Label2(1)", QStringLiteral("Imprimer l'ensemble des clichés"), any);
        row("Label2(2)", QStringLiteral("       Visualiser-Editer       un compte-rendu"), any);
        row("Label2(3)", QStringLiteral("Graver l'examen sur CD-ROM"), any);
        row("Label2(4)", QStringLiteral("Considérer le dossier comme gravé"), any);
        row("Label2(5)", QStringLiteral("Fermer le dossier"), any);
        row("Label2(6)", QStringLiteral("         VeltUpdate         Mise à jour par Internet"), any);
        row("Label2(7)", QStringLiteral("Considérer tous les dossiers comme gravé"), any);
        row("Label2(8)", QStringLiteral("Aide"), any);
        row("Label2(9)", QStringLiteral("Imprimer une étiquette"), any);
        row("Label2(10)", QStringLiteral("Archiver sur DVD"), any);
        row("Label2(11)", QStringLiteral("Sauvegarder"), any);
        row("Label2(13)", QStringLiteral("Définir l'entête des comptes-rendus"), any);
        row("Label2(14)", QStringLiteral("Créer-modifier un Compte-rendu type"), any);
        row("Label2(17)", QStringLiteral("Supprimer le dossier"), any);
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
        frmMain w(false);
        auto *control = w.findChild<QWidget *>(name);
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
        auto captionsOf = [](QWidget *page) {
            QStringList texts;
            for (QLabel *l : page->findChildren<QLabel *>())
                texts << l->text();
            return texts;
        };
        const QStringList page1 = captionsOf(w.Fond[1]);
        for (const char *t : {"Du", "Au", "Nom du Patient :"})
            QVERIFY2(page1.contains(QString::fromUtf8(t)), t);
        const QStringList page2 = captionsOf(w.Fond[2]);
        for (const char *t : {"Nom du patient :", "Date de l'examen :", "Praticien :"})
            QVERIFY2(page2.contains(QString::fromUtf8(t)), t);

        const QStringList tabs = {QStringLiteral("Rechercher un patient..."), QStringLiteral("Visualiser, editer... un examen"),
                                  QStringLiteral("Outils..."), QStringLiteral("Configuration...")};
        QCOMPARE(w.VeltTab1->count(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(w.VeltTab1->tabText(i), tabs[i]);

        using K = DataGrid::Kind;
        const QVector<std::tuple<QString, QString, K>> series = {{QStringLiteral("Nom"), QStringLiteral("PatientName"), K::Text},
                                                                  {QStringLiteral("Date"), QStringLiteral("ScanDate"), K::Date},
                                                                  {QStringLiteral("Gravé"), QStringLiteral("Burned"), K::YesNo}};
        const QVector<std::tuple<QString, QString, K>> images = {
            {QStringLiteral("Fichier :"), QStringLiteral("ObjectFile"), K::Text},
            {QStringLiteral("Déjà Imprimé :"), QStringLiteral("Printed"), K::YesNo},
            {QStringLiteral("Ne PAS graver"), QStringLiteral("NotToBurn"), K::YesNo}};
        DataControl *const bound[4] = {&w.ConnSeriesData, &w.ConnPatientSeries, &w.ConnPatientNotBurned, &w.ConnExamen};
        for (int g = 0; g < 4; ++g) {
            QCOMPARE(w.TDBGrid1[g]->dataControl(), bound[g]);
            const auto columns = w.TDBGrid1[g]->gridColumns();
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
        // Start-up lists today's series: the by-date open button follows that list.
        // and the not-burned one follows its list after the first tick.
        QCOMPARE(w->Button8[0]->isHidden(), w->ConnSeriesData.RecordCount() == 0);
        QCOMPARE(w->Button8[2]->isHidden(), w->ConnPatientNotBurned.RecordCount() == 0);
        QCOMPARE(w->Image5->isHidden(), w->ConnPatientNotBurned.RecordCount() == 0);
        for (const char *name : {"Button8(1)", "LogoViewer", "Picture2",
                                 "Button9", "Button16", "Button17", "Label2(10)", "Label2(11)", "VScroll1"})
            QVERIFY2(w->findChild<QWidget *>(QString::fromLatin1(name))->isHidden(), name);
        QCOMPARE(w->CalendarVB1[0]->selectedDate(), QDate::currentDate());
        QCOMPARE(w->CalendarVB1[1]->selectedDate(), QDate::currentDate());

        // Two rows of seven, left to right, inside the pictures' frame.
        w->show();
        ExamOpen = true;
        w->SelectTab(2);
        QCOMPARE(w->ShownPage(), 2);
        QApplication::processEvents();
        for (int i = 0; i < 14; ++i) {
            PictureBox *box = w->Thumbnail[i];
            QCOMPARE(box->parentWidget(), static_cast<QWidget *>(w->Shape2[3]));
            const PictureBox *first = w->Thumbnail[i < 7 ? 0 : 7];
            QCOMPARE(box->y(), first->y());
            if (i % 7)
                QVERIFY(box->x() > w->Thumbnail[i - 1]->x());
        }
        QVERIFY(w->Thumbnail[7]->y() > w->Thumbnail[0]->y());
    }

    // The full edition shows the not-burned list's open button when the list has rows; the viewer
    // edition hides its controls and the whole not-burned section, and still takes F12 on page 2.
    void viewerEditionReduction()
    {
        loadedWindow(false); // extends the database, so the not-burned query runs
        const auto withRows = [this](frmMain &w) {
            query(w.ConnPatientNotBurned, m_serverDb,
                  QStringLiteral("SELECT * FROM DICOMSeries WHERE Burned = 0 ORDER BY Compteur"));
            QVERIFY(w.ConnPatientNotBurned.RecordCount() > 0);
        };
        auto full = loadedWindow(false, withRows);
        QVERIFY(full);
        QVERIFY(!full->Button8[2]->isHidden());

        auto w = loadedWindow(true, withRows);
        QVERIFY(w);
        const QStringList hidden = {
            QStringLiteral("Button19"),  QStringLiteral("Button5"),   QStringLiteral("Button20"),  QStringLiteral("Button10"),
            QStringLiteral("Button11"),  QStringLiteral("Button13"),  QStringLiteral("Button23"),  QStringLiteral("Button6"),
            QStringLiteral("Label2(17)"), QStringLiteral("Label2(13)"), QStringLiteral("Label2(14)"), QStringLiteral("Label2(7)"),
            QStringLiteral("Label2(3)"), QStringLiteral("Label2(4)"), QStringLiteral("Label2(9)"), QStringLiteral("Shape2(2)"),
            QStringLiteral("TDBGrid1(2)"), QStringLiteral("Button8(2)"), QStringLiteral("Label4(2)"), QStringLiteral("Image3(2)")};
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
        QVERIFY(!w->LogoViewer->isHidden());

        // F12 on page 2 is taken by the window, in the viewer edition too.
        w->show();
        ExamOpen = true;
        w->SelectTab(2);
        int reached = 0;
        struct Spy : QObject {
            int *count;
            explicit Spy(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F12)
                    ++*count;
                return false;
            }
        } spy(&reached);
        w->TDBGrid1[3]->installEventFilter(&spy);
        QTest::keyClick(w->TDBGrid1[3], Qt::Key_F12);
        QCOMPARE(reached, 0);
        QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
        QVERIFY(w->Form_KeyDown(&f12));
        w->TDBGrid1[3]->removeEventFilter(&spy);
    }

    // Which keys reach the focused control, and F1's help file.
    void keys_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("notBurnedRows");
        QTest::addColumn<bool>("reachesControl");
        QTest::addColumn<int>("helpOpened");
        QTest::addColumn<int>("pageAfter");
        QTest::newRow("F1 page 1") << 1 << int(Qt::Key_F1) << false << true << 1 << 1;
        QTest::newRow("F1 page 3") << 3 << int(Qt::Key_F1) << false << true << 1 << 3;
        QTest::newRow("Enter page 1, list empty") << 1 << int(Qt::Key_Return) << false << false << 0 << 1;
        QTest::newRow("Enter page 1, list with rows") << 1 << int(Qt::Key_Return) << true << false << 0 << 2; // opens the selected examination
        QTest::newRow("Enter page 2") << 2 << int(Qt::Key_Return) << false << false << 0 << 2;
        QTest::newRow("Enter page 3") << 3 << int(Qt::Key_Return) << false << true << 0 << 3;
        QTest::newRow("Esc page 1") << 1 << int(Qt::Key_Escape) << false << true << 0 << 1;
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
        QStringList opened;
        frmMain::ShellOpen = [&](const QString &path) { opened << path; };
        auto w = loadedWindow(false);
        QVERIFY(w);
        w->Button8[2]->setVisible(notBurnedRows);
        w->show();
        if (page == 2)
            ExamOpen = true;
        w->SelectTab(page);
        QCOMPARE(w->ShownPage(), page);

        // A line edit on the shown page takes the focus; it reports the keys it receives.
        auto *field = new QLineEdit(w->Fond[page]);
        int received = 0;
        struct Spy : QObject {
            int *count;
            int key;
            Spy(int *c, int k) : count(c), key(k) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == key)
                    ++*count;
                return false;
            }
        } spy(&received, key);
        field->installEventFilter(&spy);
        QTest::keyClick(field, Qt::Key(key));
        QCOMPARE(received > 0, reachesControl);
        QCOMPARE(opened.size(), helpOpened); // once, though the key goes on to the field's parents
        if (helpOpened)
            QCOMPARE(opened[0], frmMain::HelpFilePath());
        QVERIFY(frmMain::HelpFilePath().endsWith(QStringLiteral("/Aide/index.html")));
        QCOMPARE(w->ShownPage(), pageAfter);
        field->removeEventFilter(&spy);
        frmMain::ShellOpen = {};
    }

    void formatsOfCells_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        const int date = int(DataGrid::Kind::Date), yesNo = int(DataGrid::Kind::YesNo);
        QTest::newRow("iso date") << QVariant(QStringLiteral("2024-03-05")) << date << QStringLiteral("05/03/2024");
        QTest::newRow("date with time") << QVariant(QStringLiteral("2024-11-30 00:00:00")) << date << QStringLiteral("30/11/2024");
        QTest::newRow("null date") << QVariant() << date << QString();
        QTest::newRow("other text") << QVariant(QStringLiteral("20240305")) << date << QStringLiteral("20240305");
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
        int movesSeenBefore = 0;
        dc.OnPositionChanged = [&] { ++movesSeenBefore; };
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
            dc.SetValue(QStringLiteral("Burned"), true);
            QVERIFY(dc.Update());
            QCOMPARE(m->index(1, 2).data().toString(), QStringLiteral("Oui"));
            QCOMPARE(grid.currentIndex().row(), 1);
            dc.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries WHERE PatientName LIKE 'P%'"));
            QVERIFY(dc.Refresh());
            QCOMPARE(m->rowCount(), 1);
            QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("PETIT^LEA"));
            QCOMPARE(m->index(0, 1).data().toString(), QString());
            dc.Close();
            QCOMPARE(m->rowCount(), 0);
            QVERIFY(!grid.selectionModel()->hasSelection());
        }
        // The grid is gone: the data control is left with its own hook and nothing dangling.
        movesSeenBefore = 0;
        query(dc, m_listDb, QStringLiteral("SELECT * FROM DICOMSeries ORDER BY rowid"));
        dc.setAbsolutePosition(1);
        QCOMPARE(movesSeenBefore, 1);
        QVERIFY(Database::Execute(m_listDb, QStringLiteral("UPDATE DICOMSeries SET Burned = 0 WHERE SeriesInst = '1.2'")));
    }

    // The button of a Yes/No cell raises ButtonClick with its column, after its row became current;
    // a click elsewhere in the cell does not; a double click raises DblClick.
    void gridButtonsAndDoubleClick()
    {
        DataControl dc;
        query(dc, m_listDb, QStringLiteral("SELECT * FROM DICOMImages ORDER BY rowid"));
        DataGrid grid;
        grid.setColumns({{QStringLiteral("Fichier :"), QStringLiteral("ObjectFile"), DataGrid::Kind::Text},
                         {QStringLiteral("Déjà Imprimé :"), QStringLiteral("Printed"), DataGrid::Kind::YesNo},
                         {QStringLiteral("Ne PAS graver"), QStringLiteral("NotToBurn"), DataGrid::Kind::YesNo}});
        grid.setDataControl(&dc);
        grid.resize(600, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy clicks(&grid, &DataGrid::ButtonClick);
        QSignalSpy doubles(&grid, &DataGrid::DblClick);
        int rowWhenClicked = -1;
        connect(&grid, &DataGrid::ButtonClick, this, [&] { rowWhenClicked = dc.AbsolutePosition(); });

        QVERIFY(grid.ButtonRect(1, 0).isEmpty());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, center(grid.ButtonRect(1, 2)));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks[0][0].toInt(), 2);
        QCOMPARE(rowWhenClicked, 1);

        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, center(grid.ButtonRect(0, 1)));
        QCOMPARE(clicks.size(), 2);
        QCOMPARE(clicks[1][0].toInt(), 1);
        QCOMPARE(rowWhenClicked, 0);

        const QRect cell = grid.visualRect(grid.model()->index(1, 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3, cell.center().y()));
        QCOMPARE(clicks.size(), 2);
        QCOMPARE(dc.AbsolutePosition(), 1);

        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(0, 0)).center());
        QCOMPARE(doubles.size(), 1);
        QCOMPARE(dc.AbsolutePosition(), 0);
    }

    // The labels of page 2 show the open examination's current image row and its study.
    void examinationLabelsFollowTheirRows()
    {
        frmMain w(false);
        query(w.ConnExamen, m_listDb, QStringLiteral("SELECT * FROM DICOMImages ORDER BY rowid"));
        QCOMPARE(w.NomPatient->text(), QStringLiteral("DOE^JOHN"));
        QCOMPARE(w.DateExam->text(), QStringLiteral("05/03/2024"));
        w.ConnExamen.MoveNext();
        QCOMPARE(w.DateExam->text(), QStringLiteral("06/03/2024"));
        QCOMPARE(w.TDBGrid1[3]->currentIndex().row(), 1);
        query(w.ConnExamenStudy, m_listDb, QStringLiteral("SELECT * FROM DICOMStudies"));
        QCOMPARE(w.Label6->text(), QStringLiteral("SMITH^ANNA^^DR"));
    }

    void popupMenuItems()
    {
        SystemTray *tray = SystemTray::Instance();
        QVERIFY(tray->isHidden());
        QCOMPARE(tray->windowTitle(), QStringLiteral("Corvane"));
        struct Item {
            const char *name;
            const char *caption; // nullptr: separator
            bool visible;
        };
        const Item expected[] = {
            {"mnuTitle", "VeltDicom", true},  {"sep10", nullptr, true},        {"mnuHelp", "&? Aide...", true},
            {"sep0", nullptr, true},          {"mnuAfficher", "&Afficher ...", false}, {"mnuOutils", "&Outils...", false},
            {"mnuConfig", "&Configurer", true}, {"sep1", nullptr, true},       {"mnuAbout", "A &propos...", true},
            {"Sep2", nullptr, true},          {"mnuQuit", "&Quitter...", true},
        };
        const QList<QAction *> actions = tray->mnuSystray->actions();
        QCOMPARE(actions.size(), int(std::size(expected)));
        for (int i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions[i]->objectName(), QString::fromLatin1(expected[i].name));
            QCOMPARE(actions[i]->isSeparator(), expected[i].caption == nullptr);
            if (expected[i].caption)
                QCOMPARE(actions[i]->text(), QString::fromUtf8(expected[i].caption));
            QCOMPARE(actions[i]->isVisible(), expected[i].visible);
        }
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
        ExamOpen = true;
        w->SelectTab(2);
        QCOMPARE(w->TimerSurvey.Interval(), 0);
        w->TimerSurvey.SetInterval(1234); // whatever runs before, the command stops it
        int intervalDuring = -1;
        bool modalFlagDuring = false;
        bool seen = false;
        whenModal<QDialog>([&](QDialog *dlg) {
            seen = true;
            intervalDuring = w->TimerSurvey.Interval();
            modalFlagDuring = ModalWindowOpen;
            if (auto *box = qobject_cast<frmAbout *>(dlg))
                box->Button2->click();
            else if (auto *options = qobject_cast<frmOptions *>(dlg))
                options->cmdCancel->click();
            else
                dlg->reject();
        });
        SystemTray *tray = SystemTray::Instance();
        if (about)
            tray->mnuAbout->trigger();
        else
            tray->mnuConfig->trigger();
        QVERIFY(seen);
        QCOMPARE(intervalDuring, 0);
        QVERIFY(modalFlagDuring);
        QVERIFY(!ModalWindowOpen);
        QCOMPARE(w->TimerSurvey.Interval(), SurveyInterval);
        QCOMPARE(w->ShownPage(), 2);
    }

    void showCommandRestoresTheWindow()
    {
        auto w = loadedWindow(false);
        QVERIFY(w);
        w->show();
        w->SelectTab(3);
        QCOMPARE(w->TimerSurvey.Interval(), 0);
        w->setWindowState(Qt::WindowMinimized);
        SystemTray::Instance()->mnuTitle->trigger();
        QVERIFY(!(w->windowState() & Qt::WindowMinimized));
        QVERIFY(w->isVisible());
        QCOMPARE(w->TimerSurvey.Interval(), SurveyInterval);
    }

    void trayHandler_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("modalOpen");
        QTest::addColumn<bool>("pops");
        QTest::newRow("516 px") << 516.0 * 15 << false << true;
        QTest::newRow("rounds to 516") << 7739.0 << false << true;
        QTest::newRow("515 px") << 515.0 * 15 << false << false;
        QTest::newRow("517 px") << 517.0 * 15 << false << false;
        QTest::newRow("516 twips") << 516.0 << false << false;
        QTest::newRow("516 px, modal window") << 516.0 * 15 << true << false;
    }
    void trayHandler()
    {
        QFETCH(double, x);
        QFETCH(bool, modalOpen);
        QFETCH(bool, pops);
        SystemTray *tray = SystemTray::Instance();
        tray->mnuSystray->hide();
        ModalWindowOpen = modalOpen;
        tray->Form_MouseMove(0, 0, x);
        QCOMPARE(tray->mnuSystray->isVisible(), pops);
    }

    // Where a mouse press opens the popup menu.
    void pressesThatOpenTheMenu_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("pops");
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
        SystemTray::Instance()->mnuSystray->hide();
        auto *control = w->findChild<QWidget *>(target);
        QVERIFY(control);
        QTest::mousePress(control, Qt::MouseButton(button), {}, QPoint(2, 2));
        QCOMPARE(SystemTray::IsLoaded() && SystemTray::Instance()->mnuSystray->isVisible(), pops);
    }

    void unloadingTheWindowUnloadsTheMenu()
    {
        auto w = loadedWindow(false);
        QVERIFY(w);
        w->show();
        SystemTray::Instance();
        QVERIFY(SystemTray::IsLoaded());
        w->close();
        QVERIFY(!SystemTray::IsLoaded());
    }

    // Quit closes the windows of the program, the menu's own window, and ends.
    void quitCommand()
    {
        int ended = 0;
        SystemTray::EndProgram = [&] { ++ended; };
        auto w = loadedWindow(false);
        QVERIFY(w);
        w->show();
        auto *about = new frmAbout;
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->show();
        QPointer<frmAbout> aboutAlive(about);
        SystemTray::Instance()->mnuQuit->trigger();
        QCOMPARE(ended, 1);
        QVERIFY(!w->isVisible());
        QVERIFY(!SystemTray::IsLoaded());
        QTRY_VERIFY(aboutAlive.isNull());
        QVERIFY(!ModalWindowOpen);
    }
};

VELT_TEST_MAIN(TestMainWindow)

#include "tst_mainwindow.moc"
