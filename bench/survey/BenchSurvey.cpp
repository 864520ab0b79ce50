// Times one survey tick on a large and a small server database holding the same 1,000 new image rows,
// and shows the query plans of the tick's statements.
#include "console/core/ArrivalWatch.h"
#include "console/core/SeriesLists.h"
#include "platform/core/Clock.h"
#include "platform/core/DataControl.h"
#include "platform/core/Database.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/Settings.h"
#include "tools/pacssim/PacsSim.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

// Both database shapes end with the same 1000 new image rows spread over 20 new series, 50 rows
// each.
constexpr int kNewImages = 1000;
constexpr int kNewSeries = 20;
// These old series are left with Burned = 0, so every tick also meets them, on top of the new
// series.
constexpr int kRecentNotBurned = 30; // old series still on the not-burned list

struct Shape {
    const char *label;
    int images;
    int series;
};

// oldImages and oldSeries are rowid boundaries: rows above them are the new ones. This holds
// because the tables start empty and are filled in order from rowid 1.
struct Built {
    QString path;
    qint64 oldImages = 0;
    qint64 oldSeries = 0;
};

void Check(int rc, sqlite3 *db, const char *what)
{
    // SQLITE_DONE and SQLITE_ROW also count as success, so a single check serves both prepare and
    // step. Any other code prints SQLite's message and ends the process.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

void Exec(sqlite3 *db, const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", message, qPrintable(sql));
        std::exit(1);
    }
}

// A prepared insert whose values are bound as text in order.
class Insert
{
public:
    Insert(sqlite3 *db, const char *sql) : m_db(db) { Check(sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr), db, sql); }
    ~Insert() { sqlite3_finalize(m_st); }
    // Copying is deleted so that each prepared statement is finalized exactly once.
    Insert(const Insert &) = delete;
    Insert &operator=(const Insert &) = delete;
    void Run(std::initializer_list<QByteArray> values)
    {
        int i = 0;
        for (const QByteArray &v : values)
            sqlite3_bind_text(m_st, ++i, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        Check(sqlite3_step(m_st), m_db, "insert");
        // The reset lets the same statement be stepped again by the next Run, whose binds replace
        // these ones.
        sqlite3_reset(m_st);
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
};

QByteArray Num(qint64 n)
{
    return QByteArray::number(n);
}

const char *const kSurnames[] = {"MARTIN", "BERNARD", "THOMAS", "PETIT", "ROBERT", "RICHARD", "DURAND", "DUBOIS",
                                 "MOREAU", "LAURENT", "SIMON", "MICHEL", "LEFEBVRE", "LEROY", "ROUX", "DAVID",
                                 "BERTRAND", "MOREL", "FOURNIER", "GIRARD", "BONNET", "DUPONT", "LAMBERT", "FONTAINE",
                                 "ROUSSEAU", "VINCENT", "MULLER", "LEFEVRE", "FAURE", "ANDRE", "MERCIER", "BLANC"};
const char *const kGivenNames[] = {"JEAN", "MARIE", "PIERRE", "ANNE", "LUC", "SOPHIE", "PAUL", "JULIE", "ELODIE", "MARC"};

// The server's database with shape.images image rows in shape.series series, the last kNewImages of
// them in kNewSeries new series dated today; upgraded by the console; every older row processed.
Built BuildDatabase(const QString &path, const Shape &shape)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    Check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    // With no journal and no syncing, the bulk load runs fast. The journal goes back to DELETE
    // once the load is committed.
    Exec(db, QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"));
    Exec(db, PacsSim::SchemaSql());
    // All the inserts go into one transaction.
    Exec(db, QStringLiteral("BEGIN"));
    const int oldSeries = shape.series - kNewSeries;
    const qint64 oldImages = shape.images - kNewImages;
    // Two series per patient: the large shape has 10000 patients, the small one 100.
    const int patients = std::max(1, shape.series / 2);
    {
        Insert patient(db, "INSERT INTO DICOMPatients (PatientID, PatientNam, PatientBir, PatientSex) VALUES (?, ?, '19700101', 'F')");
        for (int p = 0; p < patients; ++p) {
            // For example, p = 40 gives MOREAU (40 % 32 = 8), then 1 (40 / 32), then SOPHIE ((40 /
            // 7) % 10 = 5), making "MOREAU1^SOPHIE". The number keeps surnames apart once the 32
            // of them repeat.
            const QByteArray name = QByteArray(kSurnames[p % std::size(kSurnames)]) + Num(p / 32) + '^'
                                    + kGivenNames[(p / 7) % std::size(kGivenNames)];
            patient.Run({"P" + Num(p), name});
        }
        Insert series(db, "INSERT INTO DICOMSeries (SeriesInst, SeriesNumb, SeriesDate, SeriesTime, SeriesDesc, Modality, "
                          "SeriesPat, StudyInsta) VALUES (?, '1', ?, '093100', 'AXIAL', 'CT', ?, ?)");
        Insert image(db, "INSERT INTO DICOMImages (SOPInstanc, SOPClassUI, ImageNumbe, ImageDate, ImageTime, AcqDate, "
                         "SamplesPer, PhotoMetri, QRows, QColumns, BitsStored, ImagePat, SeriesInst, ObjectFile, DeviceName) "
                         "VALUES (?, '1.2.840.10008.5.1.4.1.1.2', ?, ?, '093101', ?, '1', 'MONOCHROME2', '512', '512', '12', "
                         "?, ?, ?, 'MAG0')");
        const QDate today = Clock::Today();
        qint64 sop = 0;
        for (int s = 0; s < shape.series; ++s) {
            const bool fresh = s >= oldSeries;
            // Old series spread over the past years, newest last; the new ones today.
            const QDate day = fresh ? today : today.addDays(-(oldSeries - s) / 8 - 1);
            const QByteArray date = day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
            const QByteArray seriesUid = "1.2.826.0.1.3680043.9.7." + Num(s);
            // Series s belongs to patient s % patients, so in the large shape patient P0 owns
            // series 0 and 10000.
            const QByteArray patientId = "P" + Num(s % patients);
            series.Run({seriesUid, date, patientId, seriesUid + ".1"});
            // An old series gets the even share of the old images, and the first oldImages %
            // oldSeries series take one more. For the large shape, 999000 / 19980 = 50 with no
            // remainder.
            const qint64 count = fresh ? kNewImages / kNewSeries
                                       : oldImages / oldSeries + (s < oldImages % oldSeries ? 1 : 0);
            for (qint64 i = 1; i <= count; ++i, ++sop) {
                const QByteArray sopUid = seriesUid + '.' + Num(i);
                image.Run({sopUid, Num(i), date, date, patientId, seriesUid,
                           patientId + '/' + seriesUid + "_0001_" + Num(i) + "_17300000000000.dcm"});
            }
        }
    }
    Exec(db, QStringLiteral("COMMIT"));
    Exec(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    sqlite3_close(db);
    // restart returns the elapsed milliseconds and starts the next stage's timing.
    const qint64 built = timer.restart();

    // The console's own opening upgrades the schema, adding the columns that the updates below and
    // the tick use.
    const ConquestDatabaseResult upgrade = OpenConquestDatabase(path, false);
    if (!upgrade.ok) {
        std::fprintf(stderr, "upgrade: %s\n", qPrintable(upgrade.error));
        std::exit(1);
    }
    const qint64 upgraded = timer.restart();

    Check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    Exec(db, QStringLiteral("PRAGMA synchronous=OFF"));
    Exec(db, QStringLiteral("BEGIN"));
    // Old images are marked processed. ScanDate becomes ISO form (20240315 becomes 2024-03-15) and
    // PatientName takes the patient's name with spaces in place of the carets ("MOREAU1^SOPHIE"
    // becomes "MOREAU1 SOPHIE").
    Exec(db, QStringLiteral("UPDATE DICOMImages SET Burned = -1, "
                            "ScanDate = substr(ImageDate, 1, 4) || '-' || substr(ImageDate, 5, 2) || '-' || substr(ImageDate, 7, 2), "
                            "PatientName = replace(p.PatientNam, '^', ' ') FROM DICOMPatients AS p "
                            "WHERE p.PatientID = DICOMImages.ImagePat AND DICOMImages.rowid <= %1")
                 .arg(oldImages));
    // Every old series gets its date and name. All but the last kRecentNotBurned of them are
    // marked -1 and those last ones are set to 0; the new series, above oldSeries, are left
    // untouched.
    Exec(db, QStringLiteral("UPDATE DICOMSeries SET Burned = CASE WHEN DICOMSeries.rowid <= %1 THEN -1 ELSE 0 END, "
                            "ScanDate = substr(SeriesDate, 1, 4) || '-' || substr(SeriesDate, 5, 2) || '-' || substr(SeriesDate, 7, 2), "
                            "PatientName = replace(p.PatientNam, '^', ' ') FROM DICOMPatients AS p "
                            "WHERE p.PatientID = DICOMSeries.SeriesPat AND DICOMSeries.rowid <= %2")
                 .arg(oldSeries - kRecentNotBurned)
                 .arg(oldSeries));
    Exec(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
    std::printf("%s: %d image rows, %d series built in %.1f s, upgraded in %.1f s, old rows marked in %.1f s\n",
                shape.label, shape.images, shape.series, built / 1000.0, upgraded / 1000.0, timer.elapsed() / 1000.0);
    return {path, oldImages, oldSeries};
}

// The new rows as the server left them: not processed, no name, no date.
void ResetNewRows(const Built &b)
{
    QString error;
    // Only the new rows are reset: images go back to Burned = 0 with no scan date or name, and
    // series lose only their scan date and name. Each timed tick then faces the same 1000 rows.
    if (!Database::Execute(b.path, QStringLiteral("UPDATE DICOMImages SET Burned = 0, ScanDate = NULL, PatientName = NULL WHERE rowid > ?"),
                           {b.oldImages}, &error)
        || !Database::Execute(b.path, QStringLiteral("UPDATE DICOMSeries SET ScanDate = NULL, PatientName = NULL WHERE rowid > ?"),
                              {b.oldSeries}, &error)) {
        std::fprintf(stderr, "reset: %s\n", qPrintable(error));
        std::exit(1);
    }
}

void ShowPlans(const QString &path)
{
    // The statements are prepared without binding their parameters, which is enough for EXPLAIN
    // QUERY PLAN.
    const char *const statements[] = {
        "SELECT rowid FROM DICOMImages WHERE Burned = 0 LIMIT 1",
        "SELECT * FROM DICOMSeries WHERE Burned = 0",
        "SELECT * FROM DICOMSeries WHERE Burned = 0 ORDER BY Compteur",
        "SELECT i.rowid, substr(i.ImageDate, 1, 64), i.ScanDate, p.rowid IS NOT NULL, substr(p.PatientNam, 1, 1024) "
        "FROM DICOMImages AS i LEFT JOIN DICOMPatients AS p "
        "ON p.rowid = (SELECT rowid FROM DICOMPatients WHERE PatientID = i.ImagePat LIMIT 1) "
        "WHERE i.Burned = 0 AND i.rowid > ? ORDER BY i.rowid LIMIT ?",
        "UPDATE DICOMImages SET PatientName = ?, ScanDate = ?, Burned = ? WHERE rowid = ?",
        "SELECT * FROM DICOMSeries WHERE ScanDate BETWEEN ? AND ? ORDER BY ScanDate, PatientName COLLATE FRENCH, Compteur",
    };
    DataControl byName;
    SetSeriesByNameQuery(byName, path, QStringLiteral("dupont"));
    // The by-name query is read back from the DataControl as SetSeriesByNameQuery built it.
    // byNameQuery stays alive while all holds a pointer into it.
    const QByteArray byNameQuery = byName.recordSource().toUtf8();
    sqlite3 *db = Database::Handle(Database::Connection(path));
    std::printf("\nQuery plans:\n");
    std::vector<const char *> all(std::begin(statements), std::end(statements));
    all.push_back(byNameQuery.constData());
    for (const char *sql : all) {
        std::printf("  %s\n", sql);
        sqlite3_stmt *st = nullptr;
        const QByteArray explain = QByteArray("EXPLAIN QUERY PLAN ") + sql;
        Check(sqlite3_prepare_v2(db, explain.constData(), -1, &st, nullptr), db, sql);
        while (sqlite3_step(st) == SQLITE_ROW)
            std::printf("      %s\n", reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count this takes the upper of the two middle values, and it gives 0 when there
    // are no values.
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Timing {
    double tick = 0;
    double burnCheck = 0;
    double setName = 0;
    double refreshes = 0;
};

// Median over runs of a full tick, then of its parts taken one by one.
Timing TimeTicks(const Built &b, int runs)
{
    // The console code finds the database through the settings, so the path is set before any of
    // its queries are built.
    Settings().ConquestDbPath = b.path;
    DataControl Conn, DataIdentities, NotBurned, ByName, ByDate;
    // As after an earlier tick: the not-burned list loaded, a day and a name searched.
    SetNotBurnedQuery(NotBurned, b.path);
    NotBurned.Refresh();
    SearchSeriesByDate(ByDate, b.path, Clock::Today(), Clock::Today());
    SearchSeriesByName(ByName, b.path, QStringLiteral("dupont"));
    int seriesToBurn = 0;
    // The tick keeps references to the five controls and to seriesToBurn, and the lambda captures
    // Conn and NotBurned by reference. All of them live in this scope and outlast the tick.
    SurveyTick tick(NotBurned, ByName, ByDate, Conn, DataIdentities, seriesToBurn,
                    [&Conn, &NotBurned](int &count) { return HasSeriesToBurn(Conn, NotBurned, count); });

    std::vector<double> ticks, burns, names, refreshes;
    for (int run = 0; run < runs; ++run) {
        ResetNewRows(b);
        QElapsedTimer t;
        t.start();
        const SurveyTickResult r = tick.Run();
        ticks.push_back(t.nsecsElapsed() / 1e6);
        // Each tick must report 50: the 20 new series plus the 30 old ones still not burned. A
        // SetName error or any other count ends the benchmark.
        if (!r.setNameError.isEmpty() || r.n != kNewSeries + kRecentNotBurned) {
            std::fprintf(stderr, "tick: n = %d, %s\n", r.n, qPrintable(r.setNameError));
            std::exit(1);
        }
    }
    // The same work is then timed in parts on freshly reset rows: the burn check, SetName, and the
    // three list refreshes together.
    for (int run = 0; run < runs; ++run) {
        ResetNewRows(b);
        QElapsedTimer t;
        t.start();
        HasSeriesToBurn(Conn, NotBurned, seriesToBurn);
        burns.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        SetName(Conn, DataIdentities);
        names.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        NotBurned.Refresh();
        ByName.Refresh();
        ByDate.Refresh();
        refreshes.push_back(t.nsecsElapsed() / 1e6);
    }
    // Once all runs are over, no image row may remain with Burned = 0. Otherwise SetName has left
    // some rows behind and the timings would not cover the full work.
    const QVariant processed = [&] {
        DataControl count;
        count.setDatabaseName(b.path);
        count.setRecordSource(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE Burned = 0"));
        count.Refresh();
        return count.ValueAt(0, 0);
    }();
    if (processed.toInt() != 0) {
        std::fprintf(stderr, "%d rows left unprocessed\n", processed.toInt());
        std::exit(1);
    }
    std::printf("  lists: not burned %d rows, by date %d, by name %d\n", NotBurned.RecordCount(), ByDate.RecordCount(),
                ByName.RecordCount());
    return {Median(ticks), Median(burns), Median(names), Median(refreshes)};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SettingsOwner settings; // the settings the console's code reads, for the whole run
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // Both shapes hold the same 1000 new rows in 20 series. Only the history differs: 999000 old
    // rows against 9000.
    const Shape shapes[] = {{"large", 1000000, 20000}, {"small", 10000, 200}};
    Timing timings[2];
    for (int i = 0; i < 2; ++i) {
        const Built b = BuildDatabase(dir.filePath(QStringLiteral("%1.db").arg(QLatin1String(shapes[i].label))), shapes[i]);
        // Plans are shown only for the large database, where the choice of index matters most.
        if (i == 0)
            ShowPlans(b.path);
        std::printf("\n%s database, %d runs:\n", shapes[i].label, runs);
        timings[i] = TimeTicks(b, runs);
        std::printf("  tick %.1f ms (burn check %.1f ms, SetName %.1f ms, three refreshes %.1f ms)\n", timings[i].tick,
                    timings[i].burnCheck, timings[i].setName, timings[i].refreshes);
        // This releases the connection Database keeps for this path before the next database is
        // built.
        Database::Close(b.path);
    }
    // For example, a 30 ms tick on the large database against 24 ms on the small one gives 1.25,
    // which is within the 1.5 target. The ratio is printed but does not change the exit code.
    const double ratio = timings[0].tick / timings[1].tick;
    std::printf("\nSurvey tick with %d new image rows: %d rows %.1f ms, %d rows %.1f ms, ratio %.2f (target at most 1.5)\n",
                kNewImages, shapes[0].images, timings[0].tick, shapes[1].images, timings[1].tick, ratio);
    return 0; // the temporary folder and its databases go with dir
}
