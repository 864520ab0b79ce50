// The server's database as the console sees it: schema upgrade, connections and data controls.
#include "TestStartup.h"
#include "TestSupport.h"
#include "TestDatabase.h"
#include "OrdinaryUser.h"
#include "TestMsgBox.h"

#include "platform/core/DataControl.h"
#include "platform/core/Database.h"
#include "platform/core/MsgBox.h"
#include "platform/core/ServerActivity.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/Settings.h"
#include "tools/pacssim/PacsSim.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace {


// Takes one column from each row and turns it into a string, so a whole result can be compared
// with a short list; for example rows {{1, "a"}, {2, "b"}} give {"1", "2"} at index 0. A row too
// short for the index gives an empty string, because QList::value returns a default QVariant when
// the index is out of range.
QStringList column(const QList<QVariantList> &rows, int index = 0)
{
    QStringList out;
    for (const auto &r : rows)
        out.append(r.value(index).toString());
    return out;
}

// Builds the spec of one image of a given patient, series and image number. The study date is
// fixed, so every run stores the same date. writeFile is cleared because these tests read only the
// database rows.
PacsSim::ImageSpec Image(const QString &patientId, const QByteArray &name, const QString &seriesUid, int number)
{
    PacsSim::ImageSpec spec;
    spec.patientId = patientId;
    spec.patientName = name;
    spec.seriesUid = seriesUid;
    spec.imageNumber = number;
    spec.studyDate = QStringLiteral("20241103");
    spec.writeFile = false;
    return spec;
}

// Everything the console's upgrade could touch, besides the worklist.
QList<QVariantList> Snapshot(RawDb &db)
{
    // Reads the schema first, then every row of the three main tables with its rowid, then the two
    // counter tables. The schema and main tables are ordered by name or rowid, so two snapshots
    // are equal only if nothing was added, removed, renumbered or altered. The worklist is left
    // out because each run of the upgrade is expected to delete its nameless rows.
    QList<QVariantList> out = db.rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name"));
    out += db.rows(QStringLiteral("SELECT rowid, * FROM DICOMImages ORDER BY rowid"));
    out += db.rows(QStringLiteral("SELECT rowid, * FROM DICOMSeries ORDER BY rowid"));
    out += db.rows(QStringLiteral("SELECT rowid, * FROM DICOMPatients ORDER BY rowid"));
    out += db.rows(QStringLiteral("SELECT * FROM DICOMCompteur"));
    out += db.rows(QStringLiteral("SELECT * FROM DICOMWLCompteur"));
    return out;
}

} // namespace

// Drives the upgrade, the connections and the data control on server-shaped database files.
class TestDatabase : public QObject
{
    Q_OBJECT

    std::optional<SettingsOwner> m_settings; // each test's own, made in init()
    // Created in init() and deleted in cleanup(), so each test works in its own empty folder.
    QTemporaryDir *m_dir = nullptr;
    // Collects the message boxes shown during a test, so a test can check their count, titles,
    // texts, icons and buttons, and answer them through its answer field.
    BoxRecorder m_boxes;

    // Every file a test makes goes into the test's temporary folder, so nothing is left behind
    // between tests.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // A server database with two series of P0001 (three images) and one of P0002, and worklist rows.
    QString serverDatabase(const QString &name = QStringLiteral("conquest.db"))
    {
        // The helper returns a QString, and QVERIFY can only be used in a function returning void,
        // so a failure here calls qFatal and ends the whole run instead.
        PacsSim::Server server(path(name), path(QStringLiteral("images")));
        QString error;
        if (!server.CreateDatabase(&error))
            qFatal("CreateDatabase: %s", qPrintable(error));
        // Four images make four image rows and three series: 1.1 holds images 1 and 2 of P0001,
        // 1.2 holds one more of P0001, and 2.1 holds the one image of P0002. The expected numbers
        // of the later tests (Compteur 1 to 4 on images, 1 to 3 on series) come from this order.
        server.Store(Image(QStringLiteral("P0001"), "DOE^JOHN", QStringLiteral("1.1"), 1));
        server.Store(Image(QStringLiteral("P0001"), "DOE^JOHN", QStringLiteral("1.1"), 2));
        server.Store(Image(QStringLiteral("P0001"), "DOE^JOHN", QStringLiteral("1.2"), 1));
        server.Store(Image(QStringLiteral("P0002"), "ROE^JANE", QStringLiteral("2.1"), 1));
        // One named worklist row, one with a null name and one with an empty name; after the
        // upgrade only W1 is expected to remain.
        server.AddWorklistRow(QStringLiteral("W1"), QStringLiteral("NAMED^ONE"));
        server.AddWorklistRow(QStringLiteral("W2"), QVariant());
        server.AddWorklistRow(QStringLiteral("W3"), QStringLiteral(""));
        return path(name);
    }

    // An upgraded server database.
    QString consoleDatabase(const QString &name = QStringLiteral("conquest.db"))
    {
        const QString db = serverDatabase(name);
        // Runs the console's upgrade on the fresh server database. Like serverDatabase(), this
        // helper cannot use QVERIFY, so a failure ends the run through qFatal.
        const ConquestDatabaseResult r = OpenConquestDatabase(db, false);
        if (!r.ok)
            qFatal("upgrade: %s", qPrintable(r.error));
        return db;
    }

private Q_SLOTS:
    void init()
    {
        // emplace destroys the previous test's settings before building new ones, so no path or
        // option carries over between tests.
        m_settings.emplace();
        m_dir = new QTemporaryDir;
        m_boxes.Listen();
        // openFailures sets a callback that captures its own local variables by reference.
        // Clearing it here stops that callback from being called after the test has returned.
        OpenSettingsOnDatabaseFailure = nullptr;
        // Each test starts as the full edition; viewerEditionOnlyOpens switches to the viewer
        // edition only for its own scope.
        TestSupport::ChangeStartup([&](StartupConstants &s) { s.IsViewerEdition = false; });
    }
    void cleanup()
    {
        // Closes the console's connection to each file in the folder before the folder is deleted,
        // so no database file is still open when it is removed.
        for (const QString &name : QDir(m_dir->path()).entryList(QDir::Files))
            Database::Close(path(name));
        delete m_dir;
        m_dir = nullptr;
        // Resets the message box handler between tests.
        MsgBox::SetHandler(nullptr);
    }

    void upgradeFreshDatabase()
    {
        Settings().ConquestDbPath = serverDatabase();
        // InitConquestDatabase takes the path from the settings, not from an argument, which is
        // why the path is set on the line before.
        QVERIFY(InitConquestDatabase());
        QVERIFY(m_boxes.isEmpty());

        RawDb db(Settings().ConquestDbPath);
        struct Expected { const char *table, *column, *type; int notNull; QVariant dflt; };
        const Expected columns[] = {
            {"DICOMImages", "Compteur", "INTEGER", 0, {}},
            {"DICOMImages", "Printed", "INTEGER", 1, QStringLiteral("0")},
            {"DICOMImages", "Burned", "INTEGER", 1, QStringLiteral("0")},
            {"DICOMImages", "PrintDate", "TEXT", 0, {}},
            {"DICOMImages", "PatientName", "VARCHAR(255)", 0, {}},
            {"DICOMImages", "ScanDate", "TEXT", 0, {}},
            {"DICOMImages", "JpegExported", "INTEGER", 1, QStringLiteral("0")},
            {"DICOMImages", "NotToBurn", "INTEGER", 1, QStringLiteral("0")},
            {"DICOMSeries", "Compteur", "INTEGER", 0, {}},
            {"DICOMSeries", "Printed", "INTEGER", 1, QStringLiteral("0")},
            {"DICOMSeries", "Burned", "INTEGER", 1, QStringLiteral("0")},
            {"DICOMSeries", "PatientName", "VARCHAR(255)", 0, {}},
            {"DICOMSeries", "ScanDate", "TEXT", 0, {}},
            {"DICOMSeries", "JpegExported", "INTEGER", 1, QStringLiteral("0")},
            {"DICOMWorkList", "Compteur", "INTEGER", 0, {}},
        };
        for (const Expected &e : columns) {
            // There is one row per column name, so an empty result means the upgrade did not add
            // that column.
            const auto info = db.rows(QStringLiteral("SELECT type, \"notnull\", dflt_value FROM pragma_table_info(?) WHERE name = ?"),
                                      {QString::fromLatin1(e.table), QString::fromLatin1(e.column)});
            QVERIFY2(info.size() == 1, qPrintable(QStringLiteral("%1.%2 missing").arg(e.table, e.column)));
            QCOMPARE(info.first().value(0).toString(), QString::fromLatin1(e.type));
            QCOMPARE(info.first().value(1).toInt(), e.notNull);
            // Comparing the QVariant itself, and not its string, tells a missing default (null)
            // apart from a default of "0".
            QCOMPARE(info.first().value(2), e.dflt);
        }

        // Rows already there: numbered in arrival order, Yes/No columns read 0.
        QCOMPARE(column(db.rows(QStringLiteral("SELECT Compteur FROM DICOMImages ORDER BY rowid"))),
                 (QStringList{"1", "2", "3", "4"}));
        // The three series rows are numbered 1 to 3 in rowid order, the same way as the four image
        // rows.
        QCOMPARE(column(db.rows(QStringLiteral("SELECT Compteur FROM DICOMSeries ORDER BY rowid"))),
                 (QStringList{"1", "2", "3"}));
        // All four images must read 0 in every one of the four flag columns at once.
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE Burned = 0 AND Printed = 0 "
                                         "AND JpegExported = 0 AND NotToBurn = 0")).toInt(), 4);

        // Nameless worklist rows are gone, null and empty alike; the named one stays, numbered.
        QCOMPARE(db.rows(QStringLiteral("SELECT PatientID, Compteur FROM DICOMWorkList")),
                 (QList<QVariantList>{{QStringLiteral("W1"), qlonglong(1)}}));

        // The counter tables number their rows.
        for (const QString &table : {QStringLiteral("DICOMCompteur"), QStringLiteral("DICOMWLCompteur")}) {
            // The counter tables get their Compteur values from the database itself: inserting
            // Numero 7 and then 8 must give Compteur 1 and 2 without the insert naming Compteur.
            QCOMPARE(db.exec(QStringLiteral("INSERT INTO %1 (Numero) VALUES (7)").arg(table)), SQLITE_OK);
            QCOMPARE(db.exec(QStringLiteral("INSERT INTO %1 (Numero) VALUES (8)").arg(table)), SQLITE_OK);
            QCOMPARE(db.rows(QStringLiteral("SELECT Compteur, Numero FROM %1 ORDER BY Compteur").arg(table)),
                     (QList<QVariantList>{{qlonglong(1), qlonglong(7)}, {qlonglong(2), qlonglong(8)}}));
        }

        // The console's repeated queries find an index instead of scanning the tables.
        const QStringList queries = {
            QStringLiteral("SELECT * FROM DICOMImages WHERE Burned = 0"),
            QStringLiteral("SELECT * FROM DICOMImages WHERE Printed = 0"),
            QStringLiteral("SELECT * FROM DICOMImages WHERE ScanDate = '2024-11-03' ORDER BY PatientName, Compteur"),
            QStringLiteral("SELECT * FROM DICOMSeries WHERE Burned = 0 ORDER BY Compteur"),
            QStringLiteral("SELECT * FROM DICOMSeries WHERE ScanDate BETWEEN '2024-11-01' AND '2024-11-03' "
                           "ORDER BY ScanDate, PatientName, Compteur"),
            QStringLiteral("SELECT COALESCE((SELECT MAX(Compteur) FROM DICOMImages), 0) + 1"),
        };
        for (const QString &q : queries) {
            // Column 3 of EXPLAIN QUERY PLAN is the text of each step. The joined plan must name
            // an index ("USING") and must not sort in a temporary B-tree. For example, "SEARCH
            // DICOMImages USING INDEX ..." passes, while a plain "SCAN DICOMImages" fails.
            const QString plan = column(db.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + q), 3).join(QLatin1Char('|'));
            QVERIFY2(plan.contains(QLatin1String("USING")) && !plan.contains(QLatin1String("TEMP B-TREE")),
                     qPrintable(q + QStringLiteral(" -> ") + plan));
        }
    }

    void secondRunOnlyCleansTheWorklist()
    {
        // The database has already been upgraded once. The server then adds more worklist rows and
        // a counter row, and a second upgrade runs over them.
        const QString dbPath = consoleDatabase();
        PacsSim::Server server(dbPath, path(QStringLiteral("images")));
        server.AddWorklistRow(QStringLiteral("W4"), QVariant());
        server.AddWorklistRow(QStringLiteral("W5"), QStringLiteral(""));
        server.AddWorklistRow(QStringLiteral("W6"), QStringLiteral("NAMED^TWO"));
        RawDb db(dbPath);
        // This counter row, with Numero 42, must survive the second run unchanged. It would show
        // up in the snapshot comparison if the counter tables were rebuilt.
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO DICOMCompteur (Numero) VALUES (42)")), SQLITE_OK);
        const auto before = Snapshot(db);

        Settings().ConquestDbPath = dbPath;
        QVERIFY(InitConquestDatabase());
        QVERIFY(m_boxes.isEmpty());

        // An unchanged snapshot shows the second run added no column or index and renumbered no
        // row.
        QCOMPARE(Snapshot(db), before);
        // W4 (null name) and W5 (empty name) are removed, while W1 from the first run and the
        // named W6 stay.
        QCOMPARE(column(db.rows(QStringLiteral("SELECT PatientID FROM DICOMWorkList ORDER BY rowid"))),
                 (QStringList{"W1", "W6"}));
    }

    void viewerEditionOnlyOpens()
    {
        const QString dbPath = serverDatabase();
        Settings().ConquestDbPath = dbPath;
        // The viewer edition holds only within this scope, so init() restores the full edition for
        // the next test.
        const TestSupport::ScopedStartup viewer([&](StartupConstants &s) { s.IsViewerEdition = true; });
        QVERIFY(InitConquestDatabase());
        QVERIFY(m_boxes.isEmpty());
        RawDb db(dbPath);
        // The viewer edition leaves the server's schema as it is: no Compteur column and no
        // counter table are added.
        QVERIFY(db.rows(QStringLiteral("SELECT name FROM pragma_table_info('DICOMImages') WHERE name = 'Compteur'")).isEmpty());
        QVERIFY(db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'DICOMCompteur'")).isEmpty());
        // All three worklist rows, including the two without a name, are still there, so the
        // viewer edition did not clean the worklist.
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMWorkList")).toInt(), 3);
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("answerYes");
        // Six kinds of unusable path, each answered Yes and No, make twelve data rows.
        for (const char *kind : {"missing", "empty path", "text file", "directory", "other database", "unreadable"}) {
            QTest::addRow("%s, Yes", kind) << QString::fromLatin1(kind) << true;
            QTest::addRow("%s, No", kind) << QString::fromLatin1(kind) << false;
        }
    }
    void openFailures()
    {
        QFETCH(QString, kind);
        QFETCH(bool, answerYes);
        QString dbPath = path(QStringLiteral("conquest.db"));
        if (kind == QLatin1String("empty path")) {
            dbPath.clear();
        } else if (kind == QLatin1String("text file")) {
            QFile f(dbPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The text is long enough to fill a database header, so the open fails on the header
            // check; this is why the final message checked below says the file is not a database.
            f.write("[Conquest]\r\nThis is not a database, but long enough to hold a header of one.\r\n");
        } else if (kind == QLatin1String("directory")) {
            // A folder takes the database's place, so the path exists but is not a file.
            QVERIFY(QDir().mkpath(dbPath));
        } else if (kind == QLatin1String("other database")) {
            // A valid SQLite file without the server's tables: the first statement fails.
            sqlite3 *h = nullptr;
            // The return codes are not checked. A failure here would only make the row test a
            // missing file instead of another database.
            sqlite3_open(dbPath.toUtf8().constData(), &h);
            sqlite3_exec(h, "CREATE TABLE Other (x)", nullptr, nullptr, nullptr);
            sqlite3_close(h);
        } else if (kind == QLatin1String("unreadable")) {
            VELT_RUN_AS_ORDINARY_USER_WHEN_ROOT();
            serverDatabase();
            // With every permission removed, only a user subject to file permissions is refused;
            // the macro above is there for runs started as root.
            QVERIFY(QFile::setPermissions(dbPath, QFileDevice::Permissions()));
        }

        int settingsOpened = 0;
        // The callback stands in for the settings dialog. It checks that the error and the
        // question have been shown before it opens, and counts how often it opens.
        OpenSettingsOnDatabaseFailure = [&] {
            // The dialog opens after the question, before the restart warning.
            QCOMPARE(m_boxes.size(), 2);
            ++settingsOpened;
        };
        m_boxes.answer = answerYes ? MsgBox::AnswerYes : MsgBox::AnswerNo;
        Settings().ConquestDbPath = dbPath;
        // In every kind of failure the upgrade reports failure, whatever the answer to the
        // question.
        QVERIFY(!InitConquestDatabase());

        // A Yes adds the dialog and then a third box asking for a restart; a No ends after the
        // question.
        QCOMPARE(m_boxes.size(), answerYes ? 3 : 2);
        const QString prefix = QStringLiteral("Impossible d'ouvrir la base de données du PACS :\n\n");
        QCOMPARE(m_boxes[0].title, QStringLiteral("Erreur à l'ouverture de la base de données"));
        // The text must have a reason after the fixed prefix, not just the prefix alone.
        QVERIFY2(m_boxes[0].text.startsWith(prefix) && m_boxes[0].text.size() > prefix.size(), qPrintable(m_boxes[0].text));
        QCOMPARE(m_boxes[0].icon, MsgBox::Critical);
        QCOMPARE(m_boxes[1].title, QStringLiteral("VeltDICOM"));
        QCOMPARE(m_boxes[1].text, QStringLiteral("La base de donnée du MicroPACS CONQUEST est introuvable.\n"
                                                 "Voulez-vous modifier la configuration d'VeltDICOM ? "));
        QCOMPARE(m_boxes[1].icon, MsgBox::Question);
        QCOMPARE(m_boxes[1].buttons, MsgBox::YesNo);
        QCOMPARE(settingsOpened, answerYes ? 1 : 0);
        if (answerYes) {
            QCOMPARE(m_boxes[2].title, QStringLiteral("VeltDICOM"));
            QCOMPARE(m_boxes[2].text, QStringLiteral("Veuillez relancer VeltDICOM pour que la configuration prenne effet."));
            QCOMPARE(m_boxes[2].icon, MsgBox::Exclamation);
        }
        // Opening must not create an empty database where none existed, which a plain SQLite open
        // with create rights would do.
        if (kind == QLatin1String("missing"))
            QVERIFY2(!QFile::exists(dbPath), "a missing database file must not be created");
        if (kind == QLatin1String("text file"))
            QVERIFY(m_boxes[0].text.endsWith(QStringLiteral("Ce fichier n'est pas une base de données.")));
    }

    void rowsInsertedLaterAreNumbered()
    {
        const QString dbPath = consoleDatabase();
        PacsSim::Server server(dbPath, path(QStringLiteral("images")));
        // Hole below the highest number: new numbers still go above every existing one.
        RawDb db(dbPath);
        // After this delete the images are numbered 1, 3 and 4. The next two images must get 5 and
        // 6, above the highest number, and not fill the gap at 2.
        QCOMPARE(db.exec(QStringLiteral("DELETE FROM DICOMImages WHERE Compteur = 2")), SQLITE_OK);

        QVERIFY(server.Store(Image(QStringLiteral("P0003"), "NEW^ONE", QStringLiteral("3.1"), 1)));
        QVERIFY(server.Store(Image(QStringLiteral("P0003"), "NEW^ONE", QStringLiteral("3.1"), 2)));
        QVERIFY(server.AddWorklistRow(QStringLiteral("W9"), QStringLiteral("LATE^ROW")));

        QCOMPARE(db.rows(QStringLiteral("SELECT ImageNumbe, Compteur, Burned FROM DICOMImages WHERE SeriesInst = '3.1' ORDER BY rowid")),
                 (QList<QVariantList>{{QStringLiteral("1"), qlonglong(5), qlonglong(0)},
                                      {QStringLiteral("2"), qlonglong(6), qlonglong(0)}}));
        // The new series comes after the three series of the fixture, so it is numbered 4.
        QCOMPARE(db.value(QStringLiteral("SELECT Compteur FROM DICOMSeries WHERE SeriesInst = '3.1'")), QVariant(qlonglong(4)));
        // W9 is numbered 2, because only W1 of the fixture's worklist rows survived the upgrade to
        // be numbered 1.
        QCOMPARE(db.value(QStringLiteral("SELECT Compteur FROM DICOMWorkList WHERE PatientID = 'W9'")), QVariant(qlonglong(2)));
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE Compteur IS NULL")).toInt(), 0);
        // The numbers are unique: the count of distinct values equals the count of rows, which the
        // SQL comparison turns into 1.
        QCOMPARE(db.value(QStringLiteral("SELECT count(DISTINCT Compteur) = count(*) FROM DICOMImages")).toInt(), 1);
    }

    void dataControlMoves()
    {
        const QString dbPath = consoleDatabase();
        DataControl c;
        c.setDatabaseName(dbPath);
        // Descending order puts Compteur 3 (series 2.1) at row 0 and Compteur 1 (series 1.1) at
        // row 2, which the moves below rely on.
        c.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries ORDER BY Compteur DESC"));
        QVERIFY2(c.Refresh(), qPrintable(c.lastError()));
        QCOMPARE(c.RecordCount(), 3);
        // The control's own rowid column is kept out of the column list that a grid would show.
        QVERIFY(!c.columns().contains(QStringLiteral("velt_rowid")));
        QVERIFY(c.columns().contains(QStringLiteral("SeriesInst")));
        QCOMPARE(c.AbsolutePosition(), 0);
        QVERIFY(!c.BOF() && !c.EOF_());
        QCOMPARE(c.Value(QStringLiteral("compteur")), QVariant(qlonglong(3))); // names without regard to case

        // Two moves from row 0 reach row 2, which holds Compteur 1, that is series 1.1.
        c.MoveNext();
        c.MoveNext();
        QCOMPARE(c.Value(QStringLiteral("SeriesInst")).toString(), QStringLiteral("1.1"));
        c.MoveNext();
        QVERIFY(c.EOF_() && !c.BOF());
        // Past the end, the position reads -1 and Value returns an invalid QVariant instead of the
        // last row's value.
        QCOMPARE(c.AbsolutePosition(), -1);
        QVERIFY(!c.Value(QStringLiteral("SeriesInst")).isValid());
        // A second MoveNext past the end does not go further, so a single MovePrevious comes back
        // to the last row, row 2.
        c.MoveNext(); // stays past the end
        c.MovePrevious();
        QCOMPARE(c.AbsolutePosition(), 2);
        c.MoveFirst();
        c.MovePrevious();
        QVERIFY(c.BOF() && !c.EOF_());
        c.MoveLast();
        QCOMPARE(c.AbsolutePosition(), 2);
        // ValueAt reads a row by its index and does not change or need the current row.
        QCOMPARE(c.ValueAt(0, QStringLiteral("SeriesInst")).toString(), QStringLiteral("2.1"));
        QVERIFY(!c.Value(QStringLiteral("NoSuchColumn")).isValid());
        QVERIFY(!c.Value(QStringLiteral("SeriesDesc")).isNull() && c.Value(QStringLiteral("Modality")) == QStringLiteral("CT"));
        // The upgrade adds PatientName to the series table without filling it for the rows already
        // there, so the value is NULL and reaches the caller as a null QVariant.
        QVERIFY(c.ValueAt(0, QStringLiteral("PatientName")).isNull()); // NULL as a null QVariant

        // FindFirst by a counter, as a refreshed list finds its previous row.
        QVERIFY(c.FindFirst(QStringLiteral("Compteur"), 2));
        QCOMPARE(c.AbsolutePosition(), 1);
        // A search that finds nothing returns false and leaves the current row where it was (row
        // 1).
        QVERIFY(!c.FindFirst(QStringLiteral("Compteur"), 99));
        QCOMPARE(c.AbsolutePosition(), 1);
        QVERIFY(c.FindFirst(QStringLiteral("SeriesInst"), QStringLiteral("2.1")));
        QCOMPARE(c.AbsolutePosition(), 0);

        // An empty answer: both ends at once, moves change nothing.
        c.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries WHERE SeriesInst = ?"), {QStringLiteral("none")});
        QVERIFY(c.Refresh());
        QCOMPARE(c.RecordCount(), 0);
        QVERIFY(c.EOF_() && c.BOF());
        c.MoveLast();
        c.MoveNext();
        QVERIFY(c.EOF_() && c.BOF());
        // With no row to save, Update reports failure.
        QVERIFY(!c.Update());

        // The console's query texts end with " ;"; a second statement is refused.
        c.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries WHERE Burned = 0 ORDER BY  PatientName, Scandate, Compteur ;"));
        QVERIFY2(c.Refresh(), qPrintable(c.lastError()));
        QCOMPARE(c.RecordCount(), 3);
        // A query on one table can be updated; compare with the join below, which cannot.
        QVERIFY(c.CanUpdate());
        c.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries; DELETE FROM DICOMSeries"));
        QVERIFY(!c.Refresh());
        // The DELETE did not run: the table still has its three series.
        QCOMPARE(RawDb(dbPath).value(QStringLiteral("SELECT count(*) FROM DICOMSeries")).toInt(), 3);

        // A refused query and a missing file fail without rows; the file is not created.
        c.setRecordSource(QStringLiteral("SELECT * FROM NoSuchTable"));
        QVERIFY(!c.Refresh());
        // The error text of the failed query is kept for the caller to read.
        QVERIFY(c.lastError().contains(QLatin1String("no such table")));
        c.setDatabaseName(path(QStringLiteral("missing.db")));
        c.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries"));
        QVERIFY(!c.Refresh());
        QCOMPARE(c.RecordCount(), 0);
        // A refresh against a missing file must not create it as an empty database.
        QVERIFY(!QFile::exists(path(QStringLiteral("missing.db"))));
    }

    void dataControlEditsByRowid()
    {
        const QString dbPath = consoleDatabase();
        DataControl c;
        c.setDatabaseName(dbPath);
        c.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries WHERE Burned = 0 ORDER BY Compteur"));
        QVERIFY(c.Refresh());
        QVERIFY(c.CanUpdate());
        // Ordered by Compteur, the second row is series 1.2, the only one the checks below expect
        // to change.
        c.MoveNext();
        c.Edit();
        QVERIFY(c.EditMode());
        // A true value is stored as -1, as the Burned check below shows. The column name Scandate
        // is written in another case than the ScanDate of the reload check.
        c.SetValue(QStringLiteral("Burned"), true);
        c.SetValue(QStringLiteral("PatientName"), QStringLiteral("O'BRIEN Zoé"));
        // A QDate is stored as ISO text (2024-11-03).
        c.SetValue(QStringLiteral("Scandate"), QDate(2024, 11, 3));
        QVERIFY2(c.Update(), qPrintable(c.lastError()));
        QVERIFY(!c.EditMode());
        // The row holds what the database holds now.
        QCOMPARE(c.Value(QStringLiteral("Burned")), QVariant(qlonglong(-1)));
        QCOMPARE(c.Value(QStringLiteral("ScanDate")), QVariant(QStringLiteral("2024-11-03")));
        QCOMPARE(c.Value(QStringLiteral("PatientName")), QVariant(QStringLiteral("O'BRIEN Zoé")));

        RawDb db(dbPath);
        // Only series 1.2 changed; 1.1 and 2.1 keep Burned 0 and a NULL ScanDate.
        QCOMPARE(db.rows(QStringLiteral("SELECT SeriesInst, Burned, ScanDate FROM DICOMSeries ORDER BY Compteur")),
                 (QList<QVariantList>{{QStringLiteral("1.1"), qlonglong(0), QVariant()},
                                      {QStringLiteral("1.2"), qlonglong(-1), QStringLiteral("2024-11-03")},
                                      {QStringLiteral("2.1"), qlonglong(0), QVariant()}}));
        // The name is stored as UTF-8 bytes, quote and accent included.
        QCOMPARE(db.bytes(QStringLiteral("SELECT PatientName FROM DICOMSeries WHERE SeriesInst = '1.2'")),
                 QStringLiteral("O'BRIEN Zoé").toUtf8());

        // A move drops an edit not saved; CancelUpdate too.
        c.MoveFirst();
        // SetValue is called without Edit; moving to the next row then drops the change, so the
        // later Update has nothing to save and 1.1 keeps Burned 0.
        c.SetValue(QStringLiteral("Burned"), true);
        c.MoveNext();
        QVERIFY(!c.EditMode());
        QVERIFY(c.Update()); // nothing pending
        QCOMPARE(db.value(QStringLiteral("SELECT Burned FROM DICOMSeries WHERE SeriesInst = '1.1'")), QVariant(qlonglong(0)));

        // Delete removes the current row only.
        QVERIFY(c.FindFirst(QStringLiteral("SeriesInst"), QStringLiteral("2.1")));
        // Series 2.1 is the last row, so after it is deleted no row follows and the control stands
        // past the end.
        QVERIFY(c.Delete());
        QCOMPARE(c.RecordCount(), 2);
        QVERIFY(c.EOF_());
        QCOMPARE(column(db.rows(QStringLiteral("SELECT SeriesInst FROM DICOMSeries ORDER BY Compteur"))),
                 (QStringList{"1.1", "1.2"}));

        // A query that joins tables gives read-only rows.
        c.setRecordSource(QStringLiteral("SELECT s.SeriesInst, p.PatientNam FROM DICOMSeries s JOIN DICOMPatients p "
                                         "ON p.PatientID = s.SeriesPat"));
        QVERIFY(c.Refresh());
        // The columns come from two tables, so the control cannot tell which table to write and
        // refuses updates.
        QVERIFY(!c.CanUpdate());
        c.SetValue(QStringLiteral("SeriesInst"), QStringLiteral("x"));
        QVERIFY(!c.Update());
        // Unless the edited table is named.
        c.setRecordSource(QStringLiteral("SELECT SeriesInst, Burned FROM DICOMSeries WHERE SeriesInst = ?"),
                          {QStringLiteral("1.1")}, QStringLiteral("DICOMSeries"));
        QVERIFY(c.Refresh());
        c.SetValue(QStringLiteral("Burned"), -1);
        QVERIFY(c.Update());
        QCOMPARE(db.value(QStringLiteral("SELECT Burned FROM DICOMSeries WHERE SeriesInst = '1.1'")), QVariant(qlonglong(-1)));
    }

    void likeTakesTypedTextLiterally_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // Each typed text has a name that only a literal match finds, next to a name that a
        // wildcard reading would also find: for example "a_" must find A_B and not AXB, and "100%"
        // must find "100% SURE" and not 1000.
        QTest::newRow("quote") << QStringLiteral("o'b") << QStringList{"O'BRIEN"};
        QTest::newRow("star") << QStringLiteral("a*") << QStringList{"A*B"};
        QTest::newRow("question mark") << QStringLiteral("A?") << QStringList{"A?B"};
        QTest::newRow("percent") << QStringLiteral("100%") << QStringList{"100% SURE"};
        QTest::newRow("underscore") << QStringLiteral("a_") << QStringList{"A_B"};
        QTest::newRow("backslash") << QStringLiteral("c\\") << QStringList{"C\\D"};
        QTest::newRow("bracket and hash") << QStringLiteral("[#") << QStringList{"[#1]"};
        QTest::newRow("prefix only") << QStringLiteral("B") << QStringList{"BRIEN"};
        // The search folds case but keeps accents: "zoé" finds "ZOÉ DUPONT" and not "ZOE DUPONT".
        QTest::newRow("accented capital") << QStringLiteral("ÉLO") << QStringList{"élodie martin"};
        QTest::newRow("accented small") << QStringLiteral("zoé") << QStringList{"ZOÉ DUPONT"};
        QTest::newRow("plain letters") << QStringLiteral("AxB") << QStringList{"AXB"};
    }
    void likeTakesTypedTextLiterally()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        const QString dbPath = consoleDatabase();
        const QStringList names = {"O'BRIEN", "BRIEN", "A*B", "A?B", "AXB", "A_B", "100% SURE", "1000",
                                   "C\\D", "CD", "[#1]", "élodie martin", "ZOÉ DUPONT", "ZOE DUPONT"};
        for (int i = 0; i < names.size(); ++i) {
            QString error;
            // Each name gets its own series id 9.0, 9.1 and so on, so the inserted rows never
            // clash with the fixture's series.
            QVERIFY2(Database::Execute(dbPath, QStringLiteral("INSERT INTO DICOMSeries (SeriesInst, PatientName) VALUES (?, ?)"),
                                       {QStringLiteral("9.%1").arg(i), names.at(i)}, &error),
                     qPrintable(error));
        }
        DataControl c;
        c.setDatabaseName(dbPath);
        // EscapeLike makes every typed character literal under ESCAPE '\', and the appended %
        // keeps the match a prefix. Without the escape, "a_" would also match AXB through the
        // underscore.
        c.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries WHERE casefold(PatientName) LIKE casefold(?) || '%' "
                                         "ESCAPE '\\' ORDER BY PatientName"),
                          {Database::EscapeLike(typed)});
        QVERIFY2(c.Refresh(), qPrintable(c.lastError()));
        QStringList got;
        // The loop runs from the first row to past the end; on an empty result EOF is already
        // true, so nothing is read.
        for (c.MoveFirst(); !c.EOF_(); c.MoveNext())
            got.append(c.Value(QStringLiteral("PatientName")).toString());
        QCOMPARE(got, found);
    }

    void serverNamesAreDecoded()
    {
        const QString dbPath = consoleDatabase();
        PacsSim::Server server(dbPath, path(QStringLiteral("images")));
        // Three patients whose names are stored as different raw bytes: one single-byte name, one
        // UTF-8 name and one whose byte is read as Windows-1252.
        QVERIFY(server.Store(Image(QStringLiteral("L1"), QByteArray("DUPR\xC9^JOS\xC9"), QStringLiteral("5.1"), 1)));
        QVERIFY(server.Store(Image(QStringLiteral("U1"), QStringLiteral("DUPRÉ^MAËL").toUtf8(), QStringLiteral("5.2"), 1)));
        QVERIFY(server.Store(Image(QStringLiteral("W1"), QByteArray("CH\x80RLES"), QStringLiteral("5.3"), 1)));
        RawDb db(dbPath);
        // Reading the bytes back without decoding shows the database holds the raw single-byte
        // form, so the decoding checked below is done by the control.
        QCOMPARE(db.bytes(QStringLiteral("SELECT PatientNam FROM DICOMPatients WHERE PatientID = 'L1'")),
                 QByteArray("DUPR\xC9^JOS\xC9")); // the fixture stores the raw bytes

        DataControl c;
        c.setDatabaseName(dbPath);
        c.setRecordSource(QStringLiteral("SELECT * FROM DICOMPatients WHERE PatientID IN ('L1', 'U1', 'W1') ORDER BY PatientID"));
        QVERIFY(c.Refresh());
        QCOMPARE(c.RecordCount(), 3);
        QCOMPARE(c.ValueAt(0, QStringLiteral("PatientNam")), QVariant(QStringLiteral("DUPRÉ^JOSÉ")));
        QCOMPARE(c.ValueAt(1, QStringLiteral("PatientNam")), QVariant(QStringLiteral("DUPRÉ^MAËL")));
        QCOMPARE(c.ValueAt(2, QStringLiteral("PatientNam")), QVariant(QStringLiteral("CH€RLES"))); // Windows-1252

        // The name search folds the raw Latin-1 and the UTF-8 names alike.
        c.setRecordSource(QStringLiteral("SELECT * FROM DICOMPatients WHERE casefold(PatientNam) LIKE casefold(?) || '%' "
                                         "ESCAPE '\\' ORDER BY PatientID"),
                          {Database::EscapeLike(QStringLiteral("dupré^"))});
        QVERIFY(c.Refresh());
        QCOMPARE(c.RecordCount(), 2);
        QVERIFY(c.FindFirst(QStringLiteral("PatientID"), QStringLiteral("U1")));
    }

    // While a data control holds its rows, another process can write at once: no read lock is left.
    void noReadLockBetweenEvents()
    {
        const QString dbPath = consoleDatabase();
        // A second argument of 0 makes this connection get SQLITE_BUSY at once instead of waiting,
        // as the checks below use.
        RawDb writer(dbPath, 0);
        // Two thousand rows are added to the fixture's three, which gives the 2003 rows the
        // refresh must hold.
        QCOMPARE(writer.exec(QStringLiteral(
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                     "INSERT INTO DICOMSeries (SeriesInst, PatientName) SELECT 'S' || i, 'NAME ' || i FROM n")),
                 SQLITE_OK);

        DataControl c;
        c.setDatabaseName(dbPath);
        c.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries ORDER BY Compteur"));
        QVERIFY(c.Refresh());
        QCOMPARE(c.RecordCount(), 2003);
        // An exclusive lock taken right after Refresh shows that the control holds its rows
        // without any statement left open on the file.
        QCOMPARE(writer.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
        QCOMPARE(writer.exec(QStringLiteral("ROLLBACK")), SQLITE_OK);

        // The same check sees the lock of a statement left unfinished on the console's connection.
        {
            // Leaving a statement open on purpose shows that the check above would catch a read
            // lock: the exclusive lock is refused while the query is open and granted once it is
            // finished.
            QSqlQuery q(Database::Connection(dbPath));
            QVERIFY(q.exec(QStringLiteral("SELECT * FROM DICOMSeries")));
            QVERIFY(q.next());
            QCOMPARE(writer.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_BUSY);
            q.finish();
        }
        QCOMPARE(writer.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
        QCOMPARE(writer.exec(QStringLiteral("ROLLBACK")), SQLITE_OK);
    }

    // Execute runs exactly the one statement it is given: text holding a second one is refused whole
    // instead of running its first statement alone and reporting success.
    void executeRunsOneStatement()
    {
        const QString dbPath = consoleDatabase();
        QString error;
        // The UPDATE must not run by itself: the sum of Burned stays 0 below.
        QVERIFY(!Database::Execute(dbPath, QStringLiteral("UPDATE DICOMSeries SET Burned = -1; DELETE FROM DICOMSeries"), {},
                                   &error));
        QCOMPARE(error, QStringLiteral("one statement at a time"));
        RawDb db(dbPath);
        QCOMPARE(db.rows(QStringLiteral("SELECT count(*), sum(Burned) FROM DICOMSeries")),
                 (QList<QVariantList>{{qlonglong(3), qlonglong(0)}}));
        // One statement with a closing semicolon runs, and says how many rows it changed.
        int changed = -1;
        QVERIFY2(Database::Execute(dbPath, QStringLiteral("UPDATE DICOMSeries SET Burned = -1 WHERE SeriesInst <> ?;"),
                                   {QStringLiteral("1.1")}, &error, &changed),
                 qPrintable(error));
        // Every series except 1.1 changed, that is 2 of the 3.
        QCOMPARE(changed, 2);
    }

    // A short write of the server makes a refresh wait for it instead of failing.
    void refreshWaitsForABriefLock()
    {
        const QString dbPath = consoleDatabase();
        QSemaphore locked;
        QSemaphore release;
        // The thread stands in for the server. It takes the exclusive lock, writes one row,
        // signals that the lock is held, and commits after about a second, since it is released
        // only after Refresh returns.
        std::thread server([&] {
            RawDb db(dbPath, 0);
            db.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            db.exec(QStringLiteral("INSERT INTO DICOMSeries (SeriesInst) VALUES ('written under lock')"));
            locked.release();
            release.tryAcquire(1, 1000); // holds the lock about a second
            db.exec(QStringLiteral("COMMIT"));
        });
        locked.acquire();
        {
            RawDb impatient(dbPath, 0);
            // A connection that does not wait is refused, which proves the lock is really held
            // when the refresh starts.
            QCOMPARE(impatient.exec(QStringLiteral("SELECT count(*) FROM DICOMSeries")), SQLITE_BUSY);
        }
        DataControl c;
        c.setDatabaseName(dbPath);
        c.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries ORDER BY Compteur"));
        // The refresh blocks until the writer's one-second wait ends and it commits; it then sees
        // four rows, the new one included.
        const bool ok = c.Refresh();
        release.release();
        server.join();
        QVERIFY2(ok, qPrintable(c.lastError()));
        QCOMPARE(c.RecordCount(), 4);
        c.MoveLast();
        QCOMPARE(c.Value(QStringLiteral("SeriesInst")).toString(), QStringLiteral("written under lock"));
        // The row written under lock was numbered 4 by the upgraded schema, after the fixture's
        // three series.
        QCOMPARE(c.Value(QStringLiteral("Compteur")), QVariant(qlonglong(4)));
    }

    // An existing archive at the first start: its rows are numbered in short batches while the server
    // keeps storing; old rows keep their arrival order from 1, rows stored meanwhile come after them all,
    // and the server never waits long for the lock.
    void largeArchiveNumberedInBatches()
    {
        const QString dbPath = serverDatabase();
        constexpr int kRows = 30000;
        RawDb db(dbPath);
        // The recursive query yields old.5 to old.30000, which is 29996 rows; with the fixture's
        // four images this makes 30000 rows to number.
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO DICOMImages (SOPInstanc, ImagePat, SeriesInst, ObjectFile) "
                                        "WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                        "SELECT 'old.' || i, 'P0001', '1.1', 'P0001/' || i || '.dcm' FROM n"),
                         {kRows}),
                 SQLITE_OK);
        // These values are shared between the test thread and the writer thread, so they are
        // atomic.
        std::atomic<bool> stop{false};
        std::atomic<qint64> longestWait{0};
        std::atomic<int> written{0};
        std::thread server([&] {
            // The writer uses its own connection with no busy wait and retries by itself, so it
            // can measure how long the upgrade keeps it out.
            RawDb writer(dbPath, 0);
            while (!stop) {
                // The wait for the lock: from the first try to the start of the one that got it.
                QElapsedTimer waited;
                waited.start();
                // Only the start of the try that finally succeeded is kept, so the time the insert
                // itself takes does not count as waiting.
                qint64 lastTry = 0;
                sqlite3_stmt *st = nullptr;
                int rc = SQLITE_BUSY;
                while (rc == SQLITE_BUSY && waited.elapsed() < 30000) {
                    lastTry = waited.elapsed();
                    // Prepared again at each try: the upgrade changes the schema meanwhile.
                    sqlite3_prepare_v2(writer.handle(), "INSERT INTO DICOMImages (SOPInstanc, ImagePat, SeriesInst, ObjectFile) "
                                                        "VALUES ('new.' || random(), 'P0001', '1.1', 'x')",
                                       -1, &st, nullptr);
                    // While the upgrade holds the schema, the prepare can fail and leave no
                    // statement; this case counts as busy and is retried.
                    rc = st ? sqlite3_step(st) : SQLITE_BUSY;
                    sqlite3_finalize(st);
                    st = nullptr;
                    if (rc == SQLITE_BUSY)
                        QThread::msleep(1);
                }
                // Only the writer thread updates longestWait, so this read and then write cannot
                // race with another writer.
                longestWait = std::max<qint64>(longestWait, lastTry);
                if (rc == SQLITE_DONE)
                    ++written;
                // A short pause between stores gives the upgrade's batches a chance to take the
                // lock.
                QThread::msleep(2);
            }
        });
        // The upgrade starts only once the writer has stored at least once, so stores are sure to
        // happen during the upgrade.
        QTRY_VERIFY_WITH_TIMEOUT(written > 0, TestSupport::kGenerousWaitMs); // the server is storing
        const int writtenBefore = written;
        const ConquestDatabaseResult r = OpenConquestDatabase(dbPath, false);
        // This is the number of stores the writer completed while the upgrade ran.
        const int writtenDuring = written - writtenBefore;
        stop = true;
        server.join();
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(writtenDuring > 0); // the server's stores went on between the batches
        QVERIFY2(longestWait < TestSupport::kServerStoreWaitBoundMs, qPrintable(QStringLiteral("writer waited %1 ms").arg(longestWait.load())));

        // Rows there before the upgrade (the 4 of the fixture, then the bulk), numbered 1.. in rowid order.
        const qint64 before = db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE SOPInstanc NOT LIKE 'new.%'")).toLongLong();
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE Compteur IS NULL")).toInt(), 0);
        QCOMPARE(db.value(QStringLiteral("SELECT count(DISTINCT Compteur) = count(*) FROM DICOMImages")).toInt(), 1);
        // The old rows are numbered from 1 to their count with no gap. For example, 30000 old rows
        // give "1-30000".
        QCOMPARE(db.value(QStringLiteral("SELECT min(Compteur) || '-' || max(Compteur) FROM DICOMImages WHERE SOPInstanc NOT LIKE 'new.%'"))
                     .toString(),
                 QStringLiteral("1-%1").arg(before));
        // Each pair of old rows with consecutive rowids must have consecutive numbers, so the
        // batches keep the old arrival order.
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages AS a JOIN DICOMImages AS b ON b.rowid = a.rowid + 1 "
                                         "WHERE a.SOPInstanc NOT LIKE 'new.%' AND b.SOPInstanc NOT LIKE 'new.%' "
                                         "AND b.Compteur <> a.Compteur + 1")).toInt(),
                 0);
        // Rows stored during the upgrade and after it: above every old row, in their own order.
        QVERIFY(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE SOPInstanc LIKE 'new.%' AND Compteur <= ?"), {before})
                    .toInt()
                == 0);
        // A row inserted after the upgrade is numbered above every other row, new ones included.
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO DICOMImages (SOPInstanc, SeriesInst) VALUES ('new.last', '1.1')")), SQLITE_OK);
        QCOMPARE(db.value(QStringLiteral("SELECT Compteur = (SELECT max(Compteur) FROM DICOMImages) FROM DICOMImages "
                                         "WHERE SOPInstanc = 'new.last'")).toInt(),
                 1);
    }

    // A lock held past the (short) busy timeout: the refresh fails and says so, the control keeps the
    // rows it had, and the normal timeout comes back after the short one.
    void refreshKeepsItsRowsWhileLocked()
    {
        const QString dbPath = consoleDatabase();
        DataControl c;
        c.setDatabaseName(dbPath);
        c.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries ORDER BY Compteur"));
        QVERIFY(c.Refresh());
        // The control is moved to its last row, so the check after the failed refresh can see that
        // its position was kept.
        c.MoveLast();
        RawDb other(dbPath, 0);
        QCOMPARE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
        {
            // The short timeout lasts only until the end of this block; the refresh at the end of
            // the test shows that the normal timeout is back.
            Database::ShortBusyTimeout shortWait(dbPath, 100);
            QElapsedTimer took;
            took.start();
            QVERIFY(!c.Refresh());
            QVERIFY(took.elapsed() < Database::kBusyTimeoutMs); // the short wait, not the normal one
        }
        // IsBusyError recognises the lock failure from the error text, which is how a caller tells
        // this case apart from other failures.
        QVERIFY2(Database::IsBusyError(c.lastError()), qPrintable(c.lastError()));
        QCOMPARE(c.RecordCount(), 3);
        // Both the rows and the position (row 2) are those from before the failed refresh.
        QCOMPARE(c.AbsolutePosition(), 2);
        // Any other failure leaves no rows.
        c.setRecordSource(QStringLiteral("SELECT * FROM NoSuchTable"));
        // The lock is released before this refresh, so it fails for the missing table and not for
        // the lock.
        QCOMPARE(other.exec(QStringLiteral("ROLLBACK")), SQLITE_OK);
        QVERIFY(!c.Refresh());
        QVERIFY(!Database::IsBusyError(c.lastError()));
        QCOMPARE(c.RecordCount(), 0);

        QCOMPARE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
        // The lock is held for 500 ms. The refresh after the short timeout's block waits it out,
        // which shows the normal timeout is in force again.
        std::thread release([&] {
            QThread::msleep(500);
            other.exec(QStringLiteral("ROLLBACK"));
        });
        c.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries"));
        const bool waited = c.Refresh();
        release.join();
        QVERIFY2(waited, qPrintable(c.lastError()));
    }

    void nameKeyFoldsCaseAndAccents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("accented capitals") << QString::fromUtf8("LEFÈVRE") << "lefevre";
        QTest::newRow("cedilla and diaeresis") << QString::fromUtf8("François Noël") << "francois noel";
        QTest::newRow("decomposed accent") << QString::fromUtf8("E\u0301lise") << "elise";
        QTest::newRow("stroke letters") << QString::fromUtf8("ŁUKASZ Øster Đorđe") << "lukasz oster dorde";
        QTest::newRow("ligatures") << QString::fromUtf8("CŒUR Æther Straße") << "coeur aether strasse";
        // Pattern characters are only lowered, not escaped or removed.
        QTest::newRow("pattern characters kept") << "O'B_%\\" << "o'b_%\\";
        QTest::newRow("empty") << "" << "";
    }
    void nameKeyFoldsCaseAndAccents()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(Database::NameKey(name), key);
        // The SQL function gives the same key, from the server's Latin-1 bytes as from UTF-8.
        const QString dbPath = consoleDatabase();
        const QSqlDatabase db = Database::Connection(dbPath);
        // namekey is also available in SQL. The same function must give the same key for a bound
        // QString and for raw single-byte text cast to TEXT.
        Database::Statement st(Database::Handle(db), QStringLiteral("SELECT namekey(?), namekey(CAST(? AS TEXT))"));
        st.bind({name, QByteArray("LEF\xC8VRE")});
        QCOMPARE(st.step(), SQLITE_ROW);
        QCOMPARE(st.value(0).toString(), key);
        // The raw bytes fold to the same key as their UTF-8 form.
        QCOMPARE(st.value(1).toString(), QStringLiteral("lefevre"));
    }

    // The watch on the server's writes sees another connection's write and not the console's own,
    // and lets a piece of work go at once on a database nobody has written for long.
    void serverActivitySeesOnlyTheServersWrites()
    {
        QTemporaryDir dir;
        PacsSim::Server server(dir.filePath(QStringLiteral("conquest.db")), dir.filePath(QStringLiteral("images")));
        QVERIFY(server.CreateDatabase());
        QVERIFY(OpenConquestDatabase(server.dbPath(), false).ok);
        QFile file(server.dbPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The file's modification time is set an hour back, so the watch sees a database that
        // nobody has written for long.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        file.close();

        ServerActivity watch(server.dbPath());
        QVERIFY(watch.Idle());
        // On an idle database, WaitForGap(0) returns at once with the idle hold time.
        QCOMPARE(watch.WaitForGap(0).holdMs, int(ServerActivity::kIdleHoldMs));
        // The console's own write, noted as such, leaves the server idle.
        QString error;
        QVERIFY2(Database::Execute(server.dbPath(), QStringLiteral("INSERT INTO DICOMCompteur (Numero) VALUES (1)"), {}, &error),
                 qPrintable(error));
        // The console reports its own write through AfterOwnWrite, so that write is not taken for
        // the server's.
        watch.AfterOwnWrite();
        QVERIFY(watch.Idle());
        // A write of the server's own connection is seen.
        {
            // This connection is closed at the end of the block, so only its write remains for the
            // watch to see.
            RawDb other(server.dbPath());
            QCOMPARE(other.exec(QStringLiteral("INSERT INTO DICOMPatients (PatientID, PatientNam) VALUES ('A1', 'SEEN^ONE')")),
                     SQLITE_OK);
        }
        QVERIFY(!watch.Idle());
        Database::Close(server.dbPath());
    }

    void namesCompareTheFrenchWay()
    {
        QStringList names = {"ZOLA", "durand marie", QString::fromUtf8("ÉTIENNE PAUL"), QString::fromUtf8("ŁUKASZ ÉMILE"),
                             "MUNOZ", QString::fromUtf8("MÜLLER"), "Durand Marie", "DURAND MARIE", "cote",
                             QString::fromUtf8("Côte"), "10 B", "9 A", ""};
        // CompareNames returns a negative, zero or positive value, so it is turned into a
        // less-than test for std::sort.
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return Database::CompareNames(a, b) < 0; });
        // The empty name comes first. Digits come before letters and are compared one character at
        // a time, so "10 B" comes before "9 A". Cases of the same name go from small letters to
        // capitals, and accented letters sort with their plain letter: "cote" before "Côte", Ł
        // among the L's, and MÜLLER before MUNOZ because L comes before N.
        QCOMPARE(names, (QStringList{"", "10 B", "9 A", "cote", QString::fromUtf8("Côte"),
                                     "durand marie", "Durand Marie", "DURAND MARIE", QString::fromUtf8("ÉTIENNE PAUL"),
                                     QString::fromUtf8("ŁUKASZ ÉMILE"), QString::fromUtf8("MÜLLER"), "MUNOZ", "ZOLA"}));
        // Equal names compare as 0.
        QCOMPARE(Database::CompareNames(QStringLiteral("A"), QStringLiteral("A")), 0);
    }
};

VELT_TEST_MAIN(TestDatabase)
#include "tst_database.moc"
