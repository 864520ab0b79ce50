#include "shared/core/ConquestDatabaseConnector.h"

#include "platform/core/DataControl.h"
#include "platform/core/Database.h"
#include "platform/core/FileList.h"
#include "platform/core/MsgBox.h"
#include "platform/core/SqlFailureText.h"
#include "platform/core/WaitNotice.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "platform/core/ProcessPool.h"
#include "platform/core/ServerActivity.h"
#include "shared/core/API.h"
#include "shared/core/StartupConstants.h"
#include "shared/core/Misc.h"
#include "shared/core/Settings.h"
#include "shared/core/ShellFunctions.h"
#include "shared/core/VbError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>
#include <QThread>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace {

const QString kUpgradeConnection = QStringLiteral("velt-db-upgrade");

// One statement of the upgrade with the statements that complete it (indexes, numbering). They run
// in one short write transaction, so that the server never inserts a row between a new Compteur column
// and the trigger that numbers it. The companions use IF NOT EXISTS or touch only rows that need it, so
// that a second run changes nothing. counterTable names the table whose Compteur the step numbers.
struct Step {
    QString statement;
    QStringList companions;
    QString counterTable = QString();
};

// Rows numbered in one transaction of the upgrade. A larger table (an existing archive at the first
// start) is numbered after the step, this many rows at a time, the lock left free between batches.
constexpr qint64 kNumberingBatch = 5000;

// The index that keeps MAX(Compteur) cheap: created with the column, in the step.
QStringList CounterCompanions(const QString &table)
{
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS %1_Compteur ON %1 (Compteur)").arg(table)};
}

// Numbers up to `limit` rows of table that have no Compteur yet, in arrival order, after the highest
// number at most `ceiling` (every number when ceiling is 0).
QString NumberingStatement(const QString &table, qint64 ceiling, qint64 limit)
{
    const QString highest = ceiling > 0 ? QStringLiteral("(SELECT COALESCE(MAX(Compteur), 0) FROM %1 WHERE Compteur <= %2)")
                                              .arg(table)
                                              .arg(ceiling)
                                        : QStringLiteral("(SELECT COALESCE(MAX(Compteur), 0) FROM %1)").arg(table);
    return QStringLiteral("UPDATE %1 SET Compteur = n.c FROM (SELECT rowid AS r, %2 + ROW_NUMBER() OVER (ORDER BY rowid) AS c "
                          "FROM %1 WHERE Compteur IS NULL ORDER BY rowid LIMIT %3) AS n WHERE %1.rowid = n.r")
        .arg(table, highest)
        .arg(limit);
}

// The trigger that numbers each inserted row above every number, and above floor: the numbers the rows
// still waiting for theirs will get. Triggers and indexes must stay plain SQL: the server's own SQLite
// runs them too.
QString NumberingTrigger(const QString &table, qint64 floor)
{
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_Compteur_insert AFTER INSERT ON %1 FOR EACH ROW "
                          "WHEN NEW.Compteur IS NULL BEGIN "
                          "UPDATE %1 SET Compteur = %2 + 1 WHERE rowid = NEW.rowid; END")
        .arg(table,
             floor > 0 ? QStringLiteral("max(COALESCE((SELECT MAX(Compteur) FROM %1), 0), %2)").arg(table).arg(floor)
                       : QStringLiteral("COALESCE((SELECT MAX(Compteur) FROM %1), 0)").arg(table));
}

QString AddColumn(const char *table, const char *column, const char *type)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
        .arg(QLatin1String(table), QLatin1String(column), QLatin1String(type));
}

// Yes/No columns hold -1 or 0; rows the server inserts get 0. Dates are "yyyy-MM-dd" text (TEXT
// affinity keeps them text).
constexpr const char *kYesNo = "INTEGER NOT NULL DEFAULT 0";
constexpr const char *kDate = "TEXT";
constexpr const char *kName = "VARCHAR(255)";
constexpr const char *kCounter = "INTEGER";

QVector<Step> UpgradeSteps()
{
    const QString images = QStringLiteral("DICOMImages");
    const QString series = QStringLiteral("DICOMSeries");
    const QString worklist = QStringLiteral("DICOMWorkList");
    return {
        {AddColumn("DICOMImages", "Compteur", kCounter), CounterCompanions(images), images},
        {AddColumn("DICOMImages", "Printed", kYesNo),
         {QStringLiteral("CREATE INDEX IF NOT EXISTS DICOMImages_Printed ON DICOMImages (Printed)")}},
        {AddColumn("DICOMImages", "Burned", kYesNo),
         {QStringLiteral("CREATE INDEX IF NOT EXISTS DICOMImages_Burned ON DICOMImages (Burned)")}},
        {AddColumn("DICOMImages", "PrintDate", kDate), {}},
        {AddColumn("DICOMImages", "PatientName", kName), {}},
        {AddColumn("DICOMImages", "ScanDate", kDate),
         {QStringLiteral("CREATE INDEX IF NOT EXISTS DICOMImages_ScanDate ON DICOMImages (ScanDate, PatientName, Compteur)")}},
        {AddColumn("DICOMImages", "JpegExported", kYesNo), {}},
        {AddColumn("DICOMImages", "NotToBurn", kYesNo), {}},
        {AddColumn("DICOMSeries", "Compteur", kCounter), CounterCompanions(series), series},
        {AddColumn("DICOMSeries", "Printed", kYesNo), {}},
        {AddColumn("DICOMSeries", "Burned", kYesNo),
         {QStringLiteral("CREATE INDEX IF NOT EXISTS DICOMSeries_Burned ON DICOMSeries (Burned, Compteur)")}},
        {AddColumn("DICOMSeries", "PatientName", kName), {}},
        {AddColumn("DICOMSeries", "ScanDate", kDate),
         {QStringLiteral("CREATE INDEX IF NOT EXISTS DICOMSeries_ScanDate ON DICOMSeries (ScanDate, PatientName, Compteur)"),
          QStringLiteral("CREATE INDEX IF NOT EXISTS DICOMSeries_PatientName ON DICOMSeries (PatientName, ScanDate, Compteur)")}},
        {AddColumn("DICOMSeries", "JpegExported", kYesNo), {}},
        {AddColumn("DICOMWorkList", "Compteur", kCounter), CounterCompanions(worklist), worklist},
        {QStringLiteral("DELETE FROM DICOMWorkList WHERE PatientNam IS NULL OR PatientNam = ''"), {}},
        {QStringLiteral("CREATE TABLE DICOMCompteur (Compteur INTEGER PRIMARY KEY AUTOINCREMENT, Numero INTEGER)"), {}},
        {QStringLiteral("CREATE TABLE DICOMWLCompteur (Compteur INTEGER PRIMARY KEY AUTOINCREMENT, Numero INTEGER)"), {}},
    };
}

// What the upgrade adds: the columns of each server table, then the console's own tables.
struct AddedColumns {
    const char *table;
    QStringList columns;
};

const QVector<AddedColumns> &ConsoleColumns()
{
    static const QVector<AddedColumns> columns = {
        {"DICOMImages",
         {QStringLiteral("Compteur"), QStringLiteral("Printed"), QStringLiteral("Burned"), QStringLiteral("PrintDate"),
          QStringLiteral("PatientName"), QStringLiteral("ScanDate"), QStringLiteral("JpegExported"), QStringLiteral("NotToBurn")}},
        {"DICOMSeries",
         {QStringLiteral("Compteur"), QStringLiteral("Printed"), QStringLiteral("Burned"), QStringLiteral("PatientName"),
          QStringLiteral("ScanDate"), QStringLiteral("JpegExported")}},
        {"DICOMWorkList", {QStringLiteral("Compteur")}},
    };
    return columns;
}

const QStringList kConsoleTables = {QStringLiteral("DICOMCompteur"), QStringLiteral("DICOMWLCompteur")};

enum class Outcome { Done, Ignored, Failed };

// The engine's answers for a column or a table that exists already: passed over.
bool IsIgnoredError(const QString &message)
{
    return message.startsWith(QLatin1String("duplicate column name"))
           || (message.startsWith(QLatin1String("table ")) && message.endsWith(QLatin1String("already exists")));
}

Outcome Run(sqlite3 *handle, const QString &sql, QString *error)
{
    QString text;
    if (Database::Execute(handle, sql, {}, &text))
        return Outcome::Done;
    if (IsIgnoredError(text))
        return Outcome::Ignored;
    *error = text;
    return Outcome::Failed;
}

// One value of a query run inside the upgrade's transaction (0 when it fails).
qint64 Count(sqlite3 *handle, const QString &sql)
{
    Database::Statement count(handle, sql);
    return count.step() == SQLITE_ROW ? count.value(0).toLongLong() : 0;
}

// A table of more than kNumberingBatch rows to number after its step, and the highest number its rows
// may get (the floor of its trigger).
struct PendingNumbering {
    QString table;
    qint64 ceiling = 0;
};

bool RunStep(sqlite3 *handle, const Step &step, QString *error, PendingNumbering *pending, qint64 *heldMs)
{
    QElapsedTimer held;
    held.start();
    if (Run(handle, QStringLiteral("BEGIN IMMEDIATE"), error) != Outcome::Done)
        return false;
    bool ok = Run(handle, step.statement, error) != Outcome::Failed;
    for (int i = 0; ok && i < step.companions.size(); ++i)
        ok = Run(handle, step.companions.at(i), error) != Outcome::Failed;
    if (ok && !step.counterTable.isEmpty()) {
        const QString &table = step.counterTable;
        // The rows without a number, at most: the span of their rowids, two lookups in the index where
        // a count would read every row of a large table with the lock held.
        const qint64 waiting = Count(handle, QStringLiteral("SELECT COALESCE((SELECT rowid FROM %1 WHERE Compteur IS NULL "
                                                            "ORDER BY rowid DESC LIMIT 1) - (SELECT rowid FROM %1 "
                                                            "WHERE Compteur IS NULL ORDER BY rowid LIMIT 1) + 1, 0)")
                                                 .arg(table));
        if (waiting <= kNumberingBatch) {
            ok = Run(handle, NumberingStatement(table, 0, waiting + 1), error) != Outcome::Failed
                 && Run(handle, NumberingTrigger(table, 0), error) != Outcome::Failed;
        } else {
            // Numbered after the step in short batches; meanwhile new rows go above them all.
            pending->table = table;
            pending->ceiling = Count(handle, QStringLiteral("SELECT COALESCE(MAX(Compteur), 0) FROM %1").arg(table)) + waiting;
            ok = Run(handle, NumberingTrigger(table, pending->ceiling), error) != Outcome::Failed;
        }
    }
    if (ok)
        ok = Run(handle, QStringLiteral("COMMIT"), error) == Outcome::Done;
    if (!ok) {
        QString ignored;
        Run(handle, QStringLiteral("ROLLBACK"), &ignored);
        pending->table.clear();
    }
    *heldMs = held.elapsed();
    return ok;
}

// Rows numbered per statement after the step: small enough to fit in a gap between two of the
// server's stores, several of them per gap.
constexpr qint64 kNumberingPieceRows = 1000;
// How long the numbering waits for a gap in the server's stores before it works all the same, and how
// long it then holds the database at most (less than the server's shortest retry sleep).
constexpr int kUpgradeGapWaitMs = 2500;
constexpr int kUpgradeForcedHoldMs = 80;

// Numbers the rows a step left waiting, a thousand at a time, each statement its own transaction, in
// the gaps between the server's stores (ServerActivity): the server, which sleeps 0.1 to 2.1 s after a
// write that meets a lock, seldom meets one.
bool NumberInBatches(sqlite3 *handle, const PendingNumbering &pending, ServerActivity &activity, QString *error)
{
    const QString statement = NumberingStatement(pending.table, pending.ceiling, kNumberingPieceRows);
    qint64 restMs = 0;
    qint64 statementMs = 0; // how long the last statement with its commit took
    for (;;) {
        if (restMs > 0)
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(restMs, 200)));
        const ServerActivity::Piece gap = activity.WaitForGap(kUpgradeGapWaitMs, int(statementMs) + 2);
        const int holdMs = gap.holdMs > 0 ? gap.holdMs : kUpgradeForcedHoldMs;
        QElapsedTimer piece;
        piece.start();
        do {
            QElapsedTimer one;
            one.start();
            if (Run(handle, QStringLiteral("BEGIN IMMEDIATE"), error) != Outcome::Done)
                return false;
            const bool ok = Run(handle, statement, error) == Outcome::Done;
            const int numbered = sqlite3_changes(handle);
            if (!ok || Run(handle, QStringLiteral("COMMIT"), error) != Outcome::Done) {
                QString ignored;
                Run(handle, QStringLiteral("ROLLBACK"), &ignored);
                return false;
            }
            activity.AfterOwnWrite();
            statementMs = one.elapsed();
            if (numbered < kNumberingPieceRows)
                return true;
        } while (piece.elapsed() + statementMs < holdMs);
        restMs = piece.elapsed() * gap.restFactor;
    }
}

// A step that adds a column to a table of more rows than this builds an index over a large table: it
// waits for the server to be idle first, if it can.
constexpr qint64 kLargeTableRows = 20000;
// How long the whole upgrade waits at most for the server to be idle before its long steps.
constexpr int kUpgradeIdleWaitMs = 5000;

// The table a step adds a column to ("ALTER TABLE <table> ADD COLUMN <column> ..."), and the column.
bool AddedColumnOf(const QString &statement, QString *table, QString *column)
{
    const QStringList words = statement.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 6 || words.at(0) != QLatin1String("ALTER") || words.at(3) != QLatin1String("ADD"))
        return false;
    *table = words.at(2);
    *column = words.at(5);
    return true;
}

} // namespace

ConquestDatabaseResult OpenConquestDatabase(const QString &path, bool viewerEdition)
{
    ConquestDatabaseResult result;
    {
        QSqlDatabase db = Database::OpenConnection(kUpgradeConnection, path, &result.error);
        sqlite3 *handle = Database::Handle(db);
        if (handle) {
            result.ok = true;
            if (!viewerEdition) {
                ServerActivity &activity = ServerActivity::Of(path);
                const Database::ServerPaceCommits pace(handle);
                const QStringList missing = MissingConsoleSchema(path);
                QElapsedTimer idleWait;
                idleWait.start();
                for (const Step &step : UpgradeSteps()) {
                    // A column to add to a large table: its index is built in one statement, which keeps
                    // the server out for a while. Built when the server is idle, if it comes to be so.
                    QString table, column;
                    if (AddedColumnOf(step.statement, &table, &column) && missing.contains(table + QLatin1Char('.') + column)
                        && Count(handle, QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM %1").arg(table)) > kLargeTableRows)
                        activity.WaitForIdle(int(std::max<qint64>(0, kUpgradeIdleWaitMs - idleWait.elapsed())));
                    PendingNumbering pending;
                    qint64 heldMs = 0;
                    const bool ok = RunStep(handle, step, &result.error, &pending, &heldMs);
                    activity.AfterOwnWrite();
                    if (!ok || (!pending.table.isEmpty() && !NumberInBatches(handle, pending, activity, &result.error))) {
                        result.ok = false;
                        break;
                    }
                    // A step over a large table (an index to build) held the lock a while: let the
                    // server in before the next one.
                    if (heldMs >= 20)
                        Database::GiveWay(heldMs);
                }
            }
            db.close();
        }
    }
    if (QSqlDatabase::contains(kUpgradeConnection))
        QSqlDatabase::removeDatabase(kUpgradeConnection);
    if (result.ok)
        result.error.clear();
    return result;
}

QStringList MissingConsoleSchema(const QString &path, QString *error)
{
    QString openError;
    sqlite3 *handle = Database::Handle(Database::Connection(path, &openError));
    if (!handle) {
        if (error)
            *error = openError;
        return {};
    }
    // Every table and column in one statement, so that one short read sees a single state of the schema.
    Database::Statement read(handle, QStringLiteral("SELECT m.name, c.name FROM sqlite_schema AS m "
                                                    "LEFT JOIN pragma_table_info(m.name) AS c WHERE m.type = 'table'"));
    QHash<QString, QSet<QString>> present; // table (case folded) -> its columns (case folded)
    while (read.step() == SQLITE_ROW) {
        QSet<QString> &columns = present[read.value(0).toString().toCaseFolded()];
        if (!read.value(1).isNull())
            columns.insert(read.value(1).toString().toCaseFolded());
    }
    if (!read.ok()) {
        if (error)
            *error = read.error();
        return {};
    }
    QStringList missing;
    for (const AddedColumns &table : ConsoleColumns()) {
        const QString name = QLatin1String(table.table);
        const QSet<QString> columns = present.value(name.toCaseFolded());
        for (const QString &column : table.columns) {
            if (!columns.contains(column.toCaseFolded()))
                missing.append(name + QLatin1Char('.') + column);
        }
    }
    for (const QString &table : kConsoleTables) {
        if (!present.contains(table.toCaseFolded()))
            missing.append(table);
    }
    return missing;
}

bool InitConquestDatabase()
{
    const ConquestDatabaseResult result = OpenConquestDatabase(Settings().ConquestDbPath, Startup().IsViewerEdition);
    if (result.ok)
        return true;
    MsgBox::Show(QStringLiteral("Impossible d'ouvrir la base de données du PACS :\n\n") + SqlFailureText::InFrench(result.error),
                 QStringLiteral("Erreur à l'ouverture de la base de données"), MsgBox::Critical);
    const MsgBox::Answer answer =
        MsgBox::Show(QStringLiteral("La base de donnée du MicroPACS CONQUEST est introuvable.\n"
                                    "Voulez-vous modifier la configuration d'VeltDICOM ? "),
                     QStringLiteral("VeltDICOM"), MsgBox::Question, MsgBox::YesNo);
    if (answer == MsgBox::AnswerYes) {
        if (OpenSettingsOnDatabaseFailure)
            OpenSettingsOnDatabaseFailure();
        MsgBox::Show(QStringLiteral("Veuillez relancer VeltDICOM pour que la configuration prenne effet."),
                     QStringLiteral("VeltDICOM"), MsgBox::Exclamation);
    }
    return false;
}

// ---- Checks, JPEG export and thumbnails ----

namespace {

// The images of one series in arrival order.
const QString kSeriesImagesQuery = QStringLiteral("SELECT * FROM DICOMImages WHERE SeriesInst = ? ORDER BY Compteur");

// The image folder with its final separator.
QString ImageFolder()
{
    QString folder = Settings().ConquestImageDir;
    return AddBackslash(folder);
}

// The full path of an image file from its ObjectFile (either separator).
QString ImageFullPath(const QString &objectFile)
{
    return ImageFolder() + objectFile;
}

QString CleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QDir(Paths::ToNative(path)).absolutePath());
}

// True when path names a file below the image folder (not the folder itself), once ".." is resolved.
bool InImageFolder(const QString &path)
{
    const QString folder = ImageFolder();
    return !Settings().ConquestImageDir.trimmed().isEmpty() && Paths::IsInside(folder, path)
           && CleanAbsolute(path) != CleanAbsolute(folder);
}

// An image the converters may read, and whose two companions they may write, without leaving the
// image folder. A name read from the database that leads elsewhere ("..", or a ".v2" whose removal
// makes one) is not converted.
bool MayConvert(const QString &imagePath)
{
    return InImageFolder(imagePath) && InImageFolder(JpegCompanionPath(imagePath, QStringLiteral(".jpeg")))
           && InImageFolder(JpegCompanionPath(imagePath, QStringLiteral(".jpg")));
}

// Images marked exported per write transaction: the server waits a moment at most.
constexpr int kMarksPerTransaction = 500;

// One image of the series as the export needs it.
struct SeriesImage {
    qint64 rowId = 0;
    QString path;        // full path of the image file
    bool exported = false;
};

bool HasBothCompanions(const QString &imagePath)
{
    return QFileInfo::exists(Paths::ToNative(JpegCompanionPath(imagePath, QStringLiteral(".jpeg"))))
           && QFileInfo::exists(Paths::ToNative(JpegCompanionPath(imagePath, QStringLiteral(".jpg"))));
}

// The series' images in Compteur order; the statement is finished before returning.
bool ReadSeriesImages(const QString &seriesInst, std::vector<SeriesImage> &images)
{
    sqlite3 *handle = Database::Handle(Database::Connection(Settings().ConquestDbPath));
    if (!handle)
        return false;
    Database::Statement read(
        handle, QStringLiteral("SELECT rowid, ObjectFile, JpegExported FROM DICOMImages WHERE SeriesInst = ? ORDER BY Compteur"));
    read.bind({seriesInst});
    int rc = SQLITE_ROW;
    while ((rc = read.step()) == SQLITE_ROW) {
        SeriesImage image;
        image.rowId = read.integer(0);
        image.path = ImageFullPath(read.value(1).toString());
        image.exported = read.integer(2) != 0;
        images.push_back(image);
    }
    return rc == SQLITE_DONE;
}

// Sets JpegExported on the rows, a few hundred per short write transaction.
bool MarkExported(const std::vector<qint64> &rowIds)
{
    sqlite3 *handle = Database::Handle(Database::Connection(Settings().ConquestDbPath));
    if (!handle)
        return false;
    for (size_t first = 0; first < rowIds.size(); first += kMarksPerTransaction) {
        if (!Database::Execute(handle, QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        bool ok = true;
        {
            Database::Statement mark(handle, QStringLiteral("UPDATE DICOMImages SET JpegExported = -1 WHERE rowid = ?"));
            for (size_t i = first; ok && i < std::min(rowIds.size(), first + kMarksPerTransaction); ++i) {
                ok = mark.bind({qlonglong(rowIds[i])}) && mark.step() == SQLITE_DONE;
                mark.reset();
            }
        }
        if (!ok || !Database::Execute(handle, QStringLiteral("COMMIT"))) {
            Database::Execute(handle, QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    return true;
}

// The export itself: converts every image that lacks a companion, as many at once as the machine
// has cores, then marks in a few short transactions the images whose two companions exist.
bool ExportImages(const QString &seriesInst)
{
    std::vector<SeriesImage> images;
    if (!ReadSeriesImages(seriesInst, images))
        return false;
    std::vector<Process::Job> jobs;
    std::vector<size_t> converted; // index in images of each pair of jobs
    for (size_t i = 0; i < images.size(); ++i) {
        const SeriesImage &image = images[i];
        // An image marked long ago whose companions have gone is converted again; a name that leads
        // out of the image folder is never given to the converters.
        if ((image.exported && HasBothCompanions(image.path)) || !MayConvert(image.path))
            continue;
        if (HasBothCompanions(image.path))
            continue; // converted before, not marked yet
        for (const QString &converter : {QStringLiteral("dcm2jpeg.sys"), QStringLiteral("dcm2jpg.sys")})
            jobs.push_back({Paths::ProgramFolder() + QLatin1Char('/') + converter,
                            {QStringLiteral("-s"), QStringLiteral("y"), Paths::ToNative(image.path)}});
        converted.push_back(i);
    }
    const std::vector<Process::Outcome> outcomes =
        Process::RunAll(jobs, Process::DefaultParallelism(), Process::kDefaultTimeLimitMs, [](int finished, int total) {
            WaitNotice::Progress(finished / 2, total / 2);
        });
    const bool allStarted = std::all_of(outcomes.begin(), outcomes.end(), [](const Process::Outcome &o) { return o.started; });

    // Marked only once both companions exist: an image whose file the server has not written yet, or
    // that the converters cannot read, is tried again the next time the examination is opened.
    std::vector<qint64> marks;
    for (const SeriesImage &image : images) {
        if (!image.exported && MayConvert(image.path) && HasBothCompanions(image.path))
            marks.push_back(image.rowId);
    }
    return MarkExported(marks) && allStarted;
}

} // namespace

QString JpegCompanionPath(const QString &imagePath, const QString &suffix)
{
    return StrReplace(imagePath + suffix, QStringLiteral(".v2"), QString(), 1, kReplaceAll, 0);
}

QString ThumbnailPathOf(const QString &objectFile)
{
    return Paths::ToNative(JpegCompanionPath(ImageFullPath(objectFile), QStringLiteral(".jpeg")));
}

ImagesToPrint HasImagesToPrint()
{
    // One row is enough to answer; the index on Printed finds it without reading the others.
    DataControl conn;
    conn.setDatabaseName(Settings().ConquestDbPath);
    conn.setRecordSource(QStringLiteral("SELECT * FROM DICOMImages WHERE Printed = 0 LIMIT 1"));
    if (!conn.Refresh())
        return {};
    ImagesToPrint result;
    result.answer = conn.RecordCount() > 0;
    FileList pictures(QStringLiteral("*.jpg;*.bmp;*.jpeg"));
    pictures.Path = Settings().WatchedImageDir;
    if (!pictures.Refresh())
        return result;
    if (pictures.ListCount() > 0)
        result.answer = true;
    result.statusText = result.answer ? QStringLiteral("Il y a des images à imprimer")
                                      : QStringLiteral("Il n'y a pas d'images à imprimer");
    return result;
}

bool HasSeriesToBurn(DataControl &conn, DataControl &notBurned, int &SeriesToBurnCount)
{
    // Whether a row waits is all the answer needs: one row, found by the index on Burned, however
    // large the backlog.
    conn.setDatabaseName(Settings().ConquestDbPath);
    conn.setRecordSource(QStringLiteral("SELECT rowid FROM DICOMImages WHERE Burned = 0 LIMIT 1"));
    if (!conn.Refresh())
        return false;
    // The list's query is set for the caller's refresh; until then it keeps its previous rows.
    notBurned.setDatabaseName(Settings().ConquestDbPath);
    notBurned.setMaxTextLength(kListTextLength);
    notBurned.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries WHERE Burned = 0 ORDER BY Compteur"));
    if (!conn.Refresh())
        return false;
    // The list holds all its rows, so its count needs no walk to the last row.
    SeriesToBurnCount = notBurned.RecordCount();
    return SeriesToBurnCount != 0;
}

bool ExportSeriesJpeg(const QString &seriesInst)
{
    WaitNotice::Show();
    DoEventsLoop(kEventBurst);
    const bool ok = ExportImages(seriesInst);
    WaitNotice::Hide();
    return ok;
}

QList<SeriesThumbnail> LoadSeriesThumbnails(const QString &seriesInst, int firstIndex)
{
    QList<SeriesThumbnail> thumbnails;
    DataControl conn;
    conn.setDatabaseName(Settings().ConquestDbPath);
    conn.setRecordSource(kSeriesImagesQuery, {seriesInst});
    if (!conn.Refresh())
        return thumbnails;
    int index = 0;
    for (conn.MoveFirst(); !conn.EOF_() && thumbnails.size() < kSeriesThumbnailCount; conn.MoveNext(), ++index) {
        if (index < firstIndex)
            continue;
        const QString objectFile = conn.Value(QStringLiteral("ObjectFile")).toString();
        const QString path = ThumbnailPathOf(objectFile);
        // A companion missing or outside the image folder ends the list here.
        if (!InImageFolder(path) || !QFileInfo(path).isFile())
            break;
        thumbnails.append({path, objectFile});
    }
    return thumbnails;
}
