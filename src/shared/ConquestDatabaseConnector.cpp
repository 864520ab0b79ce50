/*
 * Opens the DICOM server's SQLite file under its own connection and, in the full edition, brings
 * its schema up to the console's needs. Each Step runs in its own immediate write transaction,
 * through Run calling sqlite3 directly on the connection's handle. An engine answer that a column
 * or table already exists counts as success, so every start can rerun the whole list. The first
 * failing step ends the upgrade, and the steps before it stay committed. InitConquestDatabase
 * turns a failure into the user's dialogs.
 */
#include "shared/ConquestDatabaseConnector.h"

#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "shared/Globals.h"
#include "shared/Settings.h"

#include <QSqlDatabase>
#include <QStringList>
#include <sqlite3.h>

namespace {

// A connection name of its own, so the upgrade never shares or closes the program's other
// connections; it is removed once the upgrade ends.
const QString kUpgradeConnection = QStringLiteral("velt-db-upgrade");

// One statement of the upgrade with the statements that complete it (indexes, numbering). They run
// in one write transaction, so that the server never inserts a row between a new Compteur column and
// the trigger that numbers it. The companions use IF NOT EXISTS or touch only rows that need it, so
// that a second run changes nothing.
struct Step {
    QString statement;
    QStringList companions;
};

// The SQL that keeps table.Compteur numbered: an index for MAX(), the numbering of rows that have
// none yet (in arrival order, after the highest number) and a trigger that numbers each inserted row.
// Triggers and indexes must stay plain SQL: the server's own SQLite runs them too.
QStringList CounterCompanions(const QString &table)
{
    // Worked example: with MAX(Compteur) at 10 and three unnumbered rows of rowids 4, 7 and 9, the
    // UPDATE gives them 11, 12 and 13; a row inserted afterwards gets 14 from the trigger, since
    // MAX passes over the new row's own NULL.
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1_Compteur ON %1 (Compteur)").arg(table),
        QStringLiteral("UPDATE %1 SET Compteur = n.c FROM (SELECT rowid AS r, "
                       "(SELECT COALESCE(MAX(Compteur), 0) FROM %1) + ROW_NUMBER() OVER (ORDER BY rowid) AS c "
                       "FROM %1 WHERE Compteur IS NULL) AS n WHERE %1.rowid = n.r")
            .arg(table),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_Compteur_insert AFTER INSERT ON %1 FOR EACH ROW "
                       "WHEN NEW.Compteur IS NULL BEGIN "
                       "UPDATE %1 SET Compteur = COALESCE((SELECT MAX(Compteur) FROM %1), 0) + 1 "
                       "WHERE rowid = NEW.rowid; END")
            .arg(table),
    };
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
// Nullable with no default, so rows that exist when the column is added hold NULL, which is
// exactly what the numbering UPDATE and the trigger select on.
constexpr const char *kCounter = "INTEGER";

// Order matters: each table gets Compteur and PatientName before its ScanDate step, whose indexes
// name both columns and would fail on a missing one.
QVector<Step> UpgradeSteps()
{
    const QString images = QStringLiteral("DICOMImages");
    const QString series = QStringLiteral("DICOMSeries");
    const QString worklist = QStringLiteral("DICOMWorkList");
    return {
        {AddColumn("DICOMImages", "Compteur", kCounter), CounterCompanions(images)},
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
        {AddColumn("DICOMSeries", "Compteur", kCounter), CounterCompanions(series)},
        {AddColumn("DICOMSeries", "Printed", kYesNo), {}},
        {AddColumn("DICOMSeries", "Burned", kYesNo),
         {QStringLiteral("CREATE INDEX IF NOT EXISTS DICOMSeries_Burned ON DICOMSeries (Burned, Compteur)")}},
        {AddColumn("DICOMSeries", "PatientName", kName), {}},
        {AddColumn("DICOMSeries", "ScanDate", kDate),
         {QStringLiteral("CREATE INDEX IF NOT EXISTS DICOMSeries_ScanDate ON DICOMSeries (ScanDate, PatientName, Compteur)"),
          QStringLiteral("CREATE INDEX IF NOT EXISTS DICOMSeries_PatientName ON DICOMSeries (PatientName, ScanDate, Compteur)")}},
        {AddColumn("DICOMSeries", "JpegExported", kYesNo), {}},
        {AddColumn("DICOMWorkList", "Compteur", kCounter), CounterCompanions(worklist)},
        {QStringLiteral("DELETE FROM DICOMWorkList WHERE PatientNam IS NULL OR PatientNam = ''"), {}},
        {QStringLiteral("CREATE TABLE DICOMCompteur (Compteur INTEGER PRIMARY KEY AUTOINCREMENT, Numero INTEGER)"), {}},
        {QStringLiteral("CREATE TABLE DICOMWLCompteur (Compteur INTEGER PRIMARY KEY AUTOINCREMENT, Numero INTEGER)"), {}},
    };
}

enum class Outcome { Done, Ignored, Failed };

// The engine's answers for a column or a table that exists already: passed over.
bool IsIgnoredError(const QString &message)
{
    return message.startsWith(QLatin1String("duplicate column name"))
           || (message.startsWith(QLatin1String("table ")) && message.endsWith(QLatin1String("already exists")));
}

Outcome Run(sqlite3 *handle, const QString &sql, QString *error)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &message);
    // The text is taken before the free: the exec message when there is one, else the connection's
    // last error; sqlite3_free accepts the null that a success leaves.
    const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(handle));
    sqlite3_free(message);
    if (rc == SQLITE_OK)
        return Outcome::Done;
    if (IsIgnoredError(text))
        return Outcome::Ignored;
    *error = text;
    return Outcome::Failed;
}

// A companion still runs when the main statement was Ignored, so a column already present gets its
// index and trigger too; *error receives the first failing statement's text.
bool RunStep(sqlite3 *handle, const Step &step, QString *error)
{
    // IMMEDIATE takes the write lock at once; if it cannot, no transaction is open and nothing
    // needs rolling back.
    if (Run(handle, QStringLiteral("BEGIN IMMEDIATE"), error) != Outcome::Done)
        return false;
    bool ok = Run(handle, step.statement, error) != Outcome::Failed;
    for (int i = 0; ok && i < step.companions.size(); ++i)
        ok = Run(handle, step.companions.at(i), error) != Outcome::Failed;
    if (ok)
        ok = Run(handle, QStringLiteral("COMMIT"), error) == Outcome::Done;
    if (!ok) {
        // The rollback's own error goes to a throwaway string, so *error keeps the cause of the
        // failure.
        QString ignored;
        Run(handle, QStringLiteral("ROLLBACK"), &ignored);
    }
    return ok;
}

} // namespace

// The viewer edition only proves the file opens; in the full edition the steps run in list order
// and the first failure stops them.
ConquestDatabaseResult OpenConquestDatabase(const QString &path, bool viewerEdition)
{
    ConquestDatabaseResult result;
    {
        // db lives in an inner scope so that it is destroyed before removeDatabase below, which Qt
        // expects no live QSqlDatabase object to hold.
        QSqlDatabase db = Database::OpenConnection(kUpgradeConnection, path, &result.error);
        sqlite3 *handle = Database::Handle(db);
        // A null handle leaves ok false, with whatever the open call put in error.
        if (handle) {
            result.ok = true;
            if (!viewerEdition) {
                for (const Step &step : UpgradeSteps()) {
                    if (!RunStep(handle, step, &result.error)) {
                        result.ok = false;
                        break;
                    }
                }
            }
            db.close();
        }
    }
    if (QSqlDatabase::contains(kUpgradeConnection))
        QSqlDatabase::removeDatabase(kUpgradeConnection);
    // A success returns an empty error, whatever was written into it on the way.
    if (result.ok)
        result.error.clear();
    return result;
}

bool InitConquestDatabase()
{
    const ConquestDatabaseResult result = OpenConquestDatabase(ConquestDbPath, IsViewerEdition);
    if (result.ok)
        return true;
    MsgBox::Show(QStringLiteral("Impossible d'ouvrir la base de données du PACS :\n\n") + result.error,
                 QStringLiteral("Erreur à l'ouverture de la base de données"), MsgBox::Critical);
    const MsgBox::Answer answer =
        MsgBox::Show(QStringLiteral("La base de donnée du MicroPACS CONQUEST est introuvable.\n"
                                    "Voulez-vous modifier la configuration d'VeltDICOM ? "),
                     QStringLiteral("VeltDICOM"), MsgBox::Question, MsgBox::YesNo);
    // The settings hook runs only if start-up set it; either way false is returned, and the user
    // is told to restart.
    if (answer == MsgBox::AnswerYes) {
        if (OpenSettingsOnDatabaseFailure)
            OpenSettingsOnDatabaseFailure();
        MsgBox::Show(QStringLiteral("Veuillez relancer VeltDICOM pour que la configuration prenne effet."),
                     QStringLiteral("VeltDICOM"), MsgBox::Exclamation);
    }
    return false;
}
