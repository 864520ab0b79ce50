#include "console/core/ArrivalWatch.h"

#include "platform/core/Clock.h"
#include "platform/core/DataControl.h"
#include "platform/core/Database.h"
#include "platform/core/Logging.h"
#include "platform/core/ServerActivity.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/StartupConstants.h"
#include "shared/core/Misc.h"
#include "shared/core/Settings.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace {

const QString kSeriesQuery = QStringLiteral("SELECT * FROM DICOMSeries WHERE Burned = 0");

// The image rows not processed yet, a batch at a time in rowid order, with the name of their patient
// (looked up by the identifier the server stored, compared byte for byte: an identifier kept in 8-bit
// text finds its patient as well). Only the columns SetName needs are read, and a hostile name or date
// is read cut, so a batch stays small whatever the rows hold.
const QString kImageBatch = QStringLiteral(
    "SELECT i.rowid, substr(i.ImageDate, 1, 64), i.ScanDate, p.rowid IS NOT NULL, substr(p.PatientNam, 1, 1024) "
    "FROM DICOMImages AS i LEFT JOIN DICOMPatients AS p "
    "ON p.rowid = (SELECT rowid FROM DICOMPatients WHERE PatientID = i.ImagePat LIMIT 1) "
    "WHERE i.Burned = 0 AND i.rowid > ? ORDER BY i.rowid LIMIT ?");
const QString kImageSave = QStringLiteral(
    "UPDATE DICOMImages SET PatientName = CASE WHEN ?1 THEN ?2 ELSE PatientName END, ScanDate = ?3, Burned = -1 "
    "WHERE rowid = ?4 AND Burned = 0");

// The series rows not burned that lack a scan date or a name, with their patient's name.
const QString kSeriesBatch = QStringLiteral(
    "SELECT s.rowid, s.SeriesInst, substr(s.SeriesDate, 1, 64), s.ScanDate, "
    "s.PatientName IS NULL OR s.PatientName = '', p.rowid IS NOT NULL, substr(p.PatientNam, 1, 1024) "
    "FROM DICOMSeries AS s LEFT JOIN DICOMPatients AS p "
    "ON p.rowid = (SELECT rowid FROM DICOMPatients WHERE PatientID = s.SeriesPat LIMIT 1) "
    "WHERE s.Burned = 0 AND s.rowid > ? "
    "AND (s.ScanDate IS NULL OR date(s.ScanDate) IS NOT s.ScanDate OR s.PatientName IS NULL OR s.PatientName = '') "
    "ORDER BY s.rowid LIMIT ?");
const QString kSeriesSave = QStringLiteral(
    "UPDATE DICOMSeries SET PatientName = CASE WHEN ?1 THEN ?2 ELSE PatientName END, ScanDate = ?3 WHERE rowid = ?4");
// The images of a series named late: they were processed before their patient row existed.
const QString kSeriesImagesName = QStringLiteral(
    "UPDATE DICOMImages SET PatientName = ?1 WHERE SeriesInst = ?2 AND (PatientName IS NULL OR PatientName = '')");

// PatientName holds at most this many characters (the column's declared size).
constexpr int kNameLength = 255;

bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A short write transaction around the saves of one batch, so that the server, which writes the same
// file, never waits long: taken after the batch is read and ended before the next batch is read.
// Inside a transaction of the caller's own the saves simply go into it.
class BatchTransaction
{
public:
    explicit BatchTransaction(sqlite3 *handle) : m_handle(handle) {}
    ~BatchTransaction() { Commit(); }
    BatchTransaction(const BatchTransaction &) = delete;
    BatchTransaction &operator=(const BatchTransaction &) = delete;

    bool Begin(QString *error)
    {
        if (!sqlite3_get_autocommit(m_handle))
            return true;
        QString text;
        if (!Database::Execute(m_handle, QStringLiteral("BEGIN IMMEDIATE"), {}, &text))
            return Fail(error, text);
        m_open = true;
        m_held.start();
        return true;
    }

    // Keeps the rows saved so far. A commit that fails gives them up: they stay unprocessed.
    bool Commit(QString *error = nullptr)
    {
        if (!m_open)
            return true;
        m_open = false;
        m_heldMs = m_held.elapsed();
        QString text;
        if (Database::Execute(m_handle, QStringLiteral("COMMIT"), {}, &text)) {
            m_heldMs = m_held.elapsed();
            return true;
        }
        if (!sqlite3_get_autocommit(m_handle))
            Database::Execute(m_handle, QStringLiteral("ROLLBACK"));
        return Fail(error, text);
    }

    // How long the write lock was held, once committed.
    qint64 HeldMs() const { return m_heldMs; }
    // How long it has been held so far.
    qint64 HoldingMs() const { return m_open ? m_held.elapsed() : 0; }

private:
    sqlite3 *m_handle;
    bool m_open = false;
    QElapsedTimer m_held;
    qint64 m_heldMs = 0;
};

// True when a ScanDate value holds a date ("yyyy-MM-dd", as the console writes it).
bool HoldsDate(const QVariant &value)
{
    return !value.isNull() && QDate::fromString(value.toString().trimmed(), Qt::ISODate).isValid();
}

// The scan date a server date column gives: today when it is empty, and also when it gives no valid
// date, so that one damaged row cannot hold up the naming of every row after it at every tick.
QDate ScanDateFrom(const QVariant &serverDate)
{
    const QString text = serverDate.isNull() ? QString() : serverDate.toString();
    const QDate date = text.isEmpty() ? QDate() : ServerDate(text);
    return date.isValid() ? date : Clock::Today();
}

// PatientName as the console shows it: the server's name with every "^" turned into one blank, cut to
// the column's size.
QVariant DisplayName(const QVariant &serverName)
{
    if (serverName.isNull())
        return QVariant();
    return StrReplace(serverName.toString(), QStringLiteral("^"), QStringLiteral(" "), 1, kReplaceAll, 0).left(kNameLength);
}

// One row of a batch as read.
struct PendingRow {
    qint64 rowid = 0;
    QString seriesInst;      // series rows only
    QVariant serverDate;     // ImageDate or SeriesDate
    QVariant scanDate;
    bool nameless = false;   // series rows only: PatientName empty
    bool patientFound = false;
    QVariant patientName;    // the patient's name as shown
};

// Reads the next batch after rowid `after` with query (placeholders: after, count). False on failure.
bool ReadBatch(sqlite3 *handle, const QString &query, bool series, qint64 after, QVector<PendingRow> *rows,
               QString *error)
{
    rows->clear();
    Database::Statement read(handle, query);
    read.bind({after, kSetNameBatchRows});
    while (read.step() == SQLITE_ROW) {
        PendingRow row;
        int c = 0;
        row.rowid = read.value(c++).toLongLong();
        if (series)
            row.seriesInst = read.value(c++).toString();
        row.serverDate = read.value(c++);
        row.scanDate = read.value(c++);
        if (series)
            row.nameless = read.value(c++).toLongLong() != 0;
        row.patientFound = read.value(c++).toLongLong() != 0;
        row.patientName = DisplayName(read.value(c++));
        rows->append(row);
    }
    return read.ok() || Fail(error, read.error());
}

// Walks the backlog of one pass batch by batch. save(row) writes one row inside the batch's
// transaction and returns false (with the reason) when it failed; passOver lets the walk go on after
// such a failure. Stops when the rows run out or the deadline has passed.
//
// The batches go in pieces of work timed to the server's rhythm (ServerActivity): while it stores, a
// piece starts right after one of its stores and ends before the next is due, so that the server,
// which sleeps 0.1 to 2.1 s after any write that meets a lock, seldom meets one; while it is idle, pieces
// of kIdleHoldMs alternate with as long a rest.
class BatchWalk
{
public:
    BatchWalk(sqlite3 *handle, const SetNameOptions &options, const QElapsedTimer &clock, qint64 *done, qint64 total)
        : m_handle(handle), m_options(options), m_clock(clock), m_done(done), m_total(total),
          m_activity(ServerActivity::Of(Settings().ConquestDbPath))
    {
    }

    bool Run(const QString &query, bool series, bool passOver,
             const std::function<bool(const PendingRow &, QString *)> &save, QString *error)
    {
        qint64 after = std::numeric_limits<qint64>::min();
        QVector<PendingRow> rows;
        bool first = true;
        for (;;) {
            if (!first && m_options.budgetMs > 0 && m_clock.elapsed() >= m_options.budgetMs)
                return true; // the rest at the next call
            // One piece of work: as many batches as its time allows, at least one.
            if (m_restMs > 0)
                QThread::msleep(static_cast<unsigned long>(std::min<qint64>(m_restMs, 200)));
            int waitMs = m_options.gapWaitMs;
            if (m_options.budgetMs > 0)
                waitMs = int(std::clamp<qint64>(m_options.budgetMs - m_clock.elapsed(), 0, waitMs));
            // The shortest piece: one read, one row and the commit, whose disk flushes take the longest.
            const ServerActivity::Piece gap = m_activity.WaitForGap(waitMs, int(m_commitMs) + 2);
            // No gap came: the server stores without pause, a short piece all the same.
            const int holdMs = gap.holdMs > 0 ? gap.holdMs : kForcedHoldMs;
            QElapsedTimer piece;
            piece.start();
            first = false;
            do {
                if (!ReadBatch(m_handle, query, series, after, &rows, error))
                    return false;
                if (rows.isEmpty())
                    return true;
                BatchTransaction transaction(m_handle);
                if (!transaction.Begin(error))
                    return false;
                QString failure;
                bool ok = true;
                // A batch that outlasts the piece is cut short: the rows not saved are read again later.
                // The commit's own time (its disk flushes) counts: the saves stop that much earlier.
                int saved = 0;
                while (saved < rows.size() && (saved == 0 || piece.elapsed() + m_commitMs < holdMs)) {
                    if (!save(rows.at(saved), &failure) && !passOver) {
                        ok = false;
                        break;
                    }
                    ++saved;
                }
                QString commitFailure;
                QElapsedTimer commit;
                commit.start();
                const bool committed = transaction.Commit(&commitFailure);
                m_commitMs = commit.elapsed();
                m_activity.AfterOwnWrite();
                if (!ok)
                    return Fail(error, failure);
                if (!committed)
                    return Fail(error, commitFailure);
                *m_done += saved;
                if (m_options.progress)
                    m_options.progress(*m_done, m_total);
                if (saved == rows.size() && rows.size() < kSetNameBatchRows)
                    return true;
                after = rows.at(saved - 1).rowid;
                // Another batch only when one more read and commit still fit in the piece.
            } while (piece.elapsed() + 2 * m_commitMs + 1 < holdMs);
            m_restMs = piece.elapsed() * gap.restFactor;
        }
    }

private:
    sqlite3 *m_handle;
    const SetNameOptions &m_options;
    const QElapsedTimer &m_clock;
    qint64 *m_done;
    qint64 m_total;
    ServerActivity &m_activity;
    qint64 m_restMs = 0;   // the rest before the next piece
    qint64 m_commitMs = 0; // how long the last commit took
};

// Runs an update prepared once per pass; false with the engine's text when it fails.
bool RunSave(Database::Statement &statement, const QVariantList &values, QString *error)
{
    statement.reset();
    statement.bind(values);
    statement.step();
    return statement.ok() || Fail(error, statement.error());
}

} // namespace

QDate ServerDate(const QString &text)
{
    bool okYear = false;
    bool okMonth = false;
    bool okDay = false;
    const int year = text.left(4).toInt(&okYear);
    const int month = text.mid(4, 2).toInt(&okMonth);
    const int day = text.right(2).toInt(&okDay);
    if (!okYear || !okMonth || !okDay || text.size() < 6)
        return {};
    return QDate(year, month, day);
}

qint64 PendingImageRows(const QString &path)
{
    sqlite3 *handle = Database::Handle(Database::Connection(path));
    if (!handle)
        return 0;
    // Two lookups in the index on Burned: counting a million rows would hold a read lock, which stops
    // the server's writes, for a second or more.
    Database::Statement span(handle, QStringLiteral(
        "SELECT (SELECT rowid FROM DICOMImages WHERE Burned = 0 ORDER BY rowid DESC LIMIT 1) "
        "- (SELECT rowid FROM DICOMImages WHERE Burned = 0 ORDER BY rowid LIMIT 1) + 1"));
    return span.step() == SQLITE_ROW ? span.value(0).toLongLong() : 0;
}

bool SetName(DataControl &Conn, DataControl &DataIdentities, QString *error, const SetNameOptions &options)
{
    QElapsedTimer clock;
    clock.start();
    QString openError;
    sqlite3 *handle = Database::Handle(Database::Connection(Settings().ConquestDbPath, &openError));
    if (!handle)
        return Fail(error, openError);
    DataIdentities.Close();

    const qint64 total = options.progress ? PendingImageRows(Settings().ConquestDbPath) : 0;
    qint64 done = 0;
    BatchWalk walk(handle, options, clock, &done, total);
    const Database::ServerPaceCommits pace(handle);

    // Pass 1, images: every row not processed yet gets its name (when its patient is known) and its date,
    // and is marked processed. The first failing step ends SetName; the batches saved before stay saved.
    bool imagesProcessed = false;
    {
        Database::Statement save(handle, kImageSave);
        const bool ok = walk.Run(kImageBatch, false, false,
                                 [&](const PendingRow &row, QString *failure) {
                                     const QVariant scanDate = HoldsDate(row.scanDate) ? row.scanDate
                                                                                       : QVariant(ScanDateFrom(row.serverDate));
                                     imagesProcessed = true;
                                     return RunSave(save, {row.patientFound, row.patientName, scanDate, row.rowid}, failure);
                                 },
                                 error);
        if (!ok)
            return false;
    }

    // Pass 2, series: the rows without a scan date get their name and date; a dated row whose name is
    // still empty (its patient row came after it) is named once its patient exists, with its images.
    // Once pass 1 has processed rows, a failing step here is passed over; otherwise it ends SetName.
    const bool passOver = imagesProcessed;
    {
        Database::Statement save(handle, kSeriesSave);
        Database::Statement nameImages(handle, kSeriesImagesName);
        QString seriesFailure;
        const bool ok = walk.Run(kSeriesBatch, true, passOver,
                                 [&](const PendingRow &row, QString *failure) {
                                     const bool dated = HoldsDate(row.scanDate);
                                     const bool named = row.patientFound && !row.patientName.toString().isEmpty();
                                     if (dated && !(row.nameless && named))
                                         return true; // named later, once its patient exists
                                     const QVariant scanDate = dated ? row.scanDate : QVariant(ScanDateFrom(row.serverDate));
                                     if (!RunSave(save, {row.patientFound, row.patientName, scanDate, row.rowid}, failure))
                                         return false;
                                     return !named || RunSave(nameImages, {row.patientName, row.seriesInst}, failure);
                                 },
                                 &seriesFailure);
        if (!ok && !passOver)
            return Fail(error, seriesFailure);
    }

    // Conn is left on the series query, as the callers that count it expect.
    Conn.setDatabaseName(Settings().ConquestDbPath);
    Conn.setRecordSource(kSeriesQuery);
    Conn.Refresh();
    return true;
}

ArrivalNotice ComputeArrivalNotice(int n, int c, int old)
{
    static const QString nothing = QStringLiteral("Il n'y a pas de nouveau dossier à traiter");
    static const QString receiving = QStringLiteral("Réception des données en cours...");
    static const QString newFiles = QStringLiteral("Il y a des nouveaux dossiers à traiter");
    if (n <= 0)
        return {false, nothing, false, 0};
    if (c <= 0)
        return {false, receiving, true, 100};
    if (n > c)
        return {true, receiving, true, 100};
    if (old < c)
        return {true, newFiles, true, 500};
    return {true, newFiles, true, 0};
}

SurveyTick::SurveyTick(DataControl &ConnPatientNotBurned, DataControl &ConnPatientSeries, DataControl &ConnSeriesData,
                       DataControl &Conn, DataControl &DataIdentities, int &SeriesToBurnCount,
                       std::function<bool(int &SeriesToBurnCount)> hasSeriesToBurn)
    : m_notBurned(ConnPatientNotBurned),
      m_byName(ConnPatientSeries),
      m_byDate(ConnSeriesData),
      m_conn(Conn),
      m_identities(DataIdentities),
      m_seriesToBurnCount(SeriesToBurnCount),
      m_hasSeriesToBurn(std::move(hasSeriesToBurn))
{
}

SurveyTickResult SurveyTick::Run()
{
    bool restart = false;
    SurveyTickResult result = RunOnce(true, &restart);
    if (restart) {
        result = RunOnce(false, &restart);
        result.schemaRestored = true;
    }
    return result;
}

SurveyTickResult SurveyTick::RunOnce(bool mayRestore, bool *restart)
{
    SurveyTickResult result;
    result.old = m_seriesToBurnCount;
    *restart = false;
    // The survey gives way to the server: a database held locked longer than a moment skips the tick.
    Database::ShortBusyTimeout shortWait(Settings().ConquestDbPath, kSurveyBusyTimeoutMs);
    // A step that failed because the console's columns are gone (the server rebuilt its database and
    // dropped what it does not know) stops the tick: the full edition puts them back, the upgrade's
    // steps being safe to run again, and the tick runs once more; otherwise the window says why.
    const auto schemaGone = [&](const QString &failure) {
        if (failure.isEmpty() || Database::IsBusyError(failure))
            return false;
        const QStringList missing = MissingConsoleSchema(Settings().ConquestDbPath);
        if (missing.isEmpty())
            return false;
        if (!Startup().IsViewerEdition && mayRestore) {
            const ConquestDatabaseResult upgrade = OpenConquestDatabase(Settings().ConquestDbPath, false);
            if (upgrade.ok && MissingConsoleSchema(Settings().ConquestDbPath).isEmpty()) {
                qCInfo(lcConsole, "the console's columns were missing from the server's database: put back");
                *restart = true;
                return true;
            }
            // A server holding its lock past the upgrade's wait: tried again at the next tick.
            if (Database::IsBusyError(upgrade.error)) {
                result.skipped = true;
                return true;
            }
            result.schemaError = upgrade.error;
        }
        result.schemaMissing = missing;
        return true;
    };
    const auto busy = [&result, &schemaGone](const QString &failure) {
        if (schemaGone(failure))
            return true;
        result.skipped = Database::IsBusyError(failure);
        return result.skipped;
    };

    DataControl *const lists[] = {&m_notBurned, &m_byName, &m_byDate};
    const QString counter = QStringLiteral("Compteur");

    // The row each list is on, by its counter (nothing for a list without a current row).
    QVariant kept[3];
    for (int i = 0; i < 3; ++i) {
        if (lists[i]->AbsolutePosition() >= 0)
            kept[i] = lists[i]->Value(counter);
    }

    if (m_hasSeriesToBurn) {
        const bool toBurn = m_hasSeriesToBurn(m_seriesToBurnCount);
        if (busy(m_conn.lastError()))
            return result;
        if (toBurn) {
            QString failure;
            SetNameOptions options;
            options.budgetMs = kSurveySetNameBudgetMs;
            options.gapWaitMs = kSurveyGapWaitMs;
            if (!SetName(m_conn, m_identities, &failure, options)) {
                result.setNameError = failure;
                if (busy(failure))
                    return result;
            }
        }
    }

    for (DataControl *list : lists) {
        list->setDatabaseName(Settings().ConquestDbPath);
        // A list the database is too busy to refresh keeps its rows, and the tick ends there.
        if (!list->Refresh() && busy(list->lastError()))
            return result;
    }
    for (int i = 0; i < 3; ++i) {
        if (!kept[i].isNull())
            lists[i]->FindFirst(counter, kept[i]);
    }

    result.n = m_notBurned.RecordCount();
    result.c = m_seriesToBurnCount;
    result.notBurnedHasRows = m_notBurned.RecordCount() > 0;
    result.byNameHasRows = m_byName.RecordCount() > 0;
    result.byDateHasRows = m_byDate.RecordCount() > 0;
    return result;
}
