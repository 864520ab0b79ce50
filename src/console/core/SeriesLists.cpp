#include "console/core/SeriesLists.h"

#include "platform/core/DataControl.h"
#include "platform/core/Database.h"

#include <QStringList>

namespace {
const QString kSeriesTable = QStringLiteral("DICOMSeries");

// The lists show names as a French reader sorts them (FRENCH collation of the console's connections),
// and cut hostile texts to a length a row can show.
void PrepareList(DataControl &list, const QString &dbPath)
{
    list.setDatabaseName(dbPath);
    list.setMaxTextLength(kListTextLength);
}
} // namespace

void SetSeriesByDateQuery(DataControl &ConnSeriesData, const QString &dbPath, const QDate &firstDay, const QDate &lastDay)
{
    PrepareList(ConnSeriesData, dbPath);
    ConnSeriesData.setRecordSource(
        QStringLiteral("SELECT * FROM DICOMSeries WHERE ScanDate BETWEEN ? AND ? "
                       "ORDER BY ScanDate, PatientName COLLATE FRENCH, Compteur"),
        {firstDay, lastDay}, kSeriesTable);
}

bool SearchSeriesByDate(DataControl &ConnSeriesData, const QString &dbPath, const QDate &firstDay, const QDate &lastDay)
{
    SetSeriesByDateQuery(ConnSeriesData, dbPath, firstDay, lastDay);
    ConnSeriesData.Refresh();
    ConnSeriesData.MoveLast();
    return ConnSeriesData.RecordCount() > 0;
}

void SetSeriesByNameQuery(DataControl &ConnPatientSeries, const QString &dbPath, const QString &text)
{
    // A prefix search when something is typed; an empty pattern otherwise, which only the empty
    // name matches. Both the names and the typed text are compared without case or accents.
    const QString key = Database::NameKey(text);
    const QString pattern = text.isEmpty() ? QString(QLatin1String("")) : Database::EscapeLike(key) + QLatin1Char('%');
    PrepareList(ConnPatientSeries, dbPath);
    // The names that may match are read through the plain index on PatientName (no index may use the
    // console's own functions or collation: the server's writes would fail), by the ranges of texts
    // whose first character may begin the typed name; namekey() then decides. The whole table is not
    // read, however many series it holds.
    const QList<Database::TextRange> ranges = Database::NameKeyPrefixRanges(key);
    if (ranges.isEmpty()) {
        ConnPatientSeries.setRecordSource(
            QStringLiteral("SELECT * FROM DICOMSeries WHERE namekey(PatientName) LIKE ? ESCAPE '\\' "
                           "ORDER BY PatientName COLLATE FRENCH, ScanDate, Compteur"),
            {pattern}, kSeriesTable);
        return;
    }
    QStringList rows;
    QVariantList values;
    for (const Database::TextRange &range : ranges) {
        rows.append(QStringLiteral("(?, ?)"));
        values << range.lower << range.upper;
    }
    values << pattern;
    ConnPatientSeries.setRecordSource(
        QStringLiteral("SELECT * FROM DICOMSeries WHERE rowid IN (SELECT s.rowid FROM (VALUES %1) AS r "
                       "JOIN DICOMSeries AS s ON s.PatientName >= r.column1 AND s.PatientName < r.column2) "
                       "AND namekey(PatientName) LIKE ? ESCAPE '\\' "
                       "ORDER BY PatientName COLLATE FRENCH, ScanDate, Compteur")
            .arg(rows.join(QLatin1String(", "))),
        values, kSeriesTable);
}

bool SearchSeriesByName(DataControl &ConnPatientSeries, const QString &dbPath, const QString &text)
{
    SetSeriesByNameQuery(ConnPatientSeries, dbPath, text);
    ConnPatientSeries.Refresh();
    ConnPatientSeries.MoveFirst();
    return ConnPatientSeries.RecordCount() > 0;
}

void SetNotBurnedQuery(DataControl &ConnPatientNotBurned, const QString &dbPath)
{
    PrepareList(ConnPatientNotBurned, dbPath);
    ConnPatientNotBurned.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries WHERE Burned = 0 ORDER BY Compteur"));
}

bool ToggleYesNo(DataControl &control, const QString &column)
{
    if (control.AbsolutePosition() < 0)
        return false;
    const bool yes = control.Value(column).toLongLong() != 0;
    control.Edit();
    control.SetValue(column, !yes);
    return control.Update();
}
