#include "console/core/SeriesLists.h"

#include "platform/core/DataControl.h"
#include "platform/core/Database.h"
#include "shared/core/Settings.h"

namespace {
const QString kSeriesTable = QStringLiteral("DICOMSeries");

// The lists show names as a French reader sorts them (FRENCH collation of the console's connections),
// and cut hostile texts to a length a row can show.
void PrepareList(DataControl &list)
{
    list.setDatabaseName(ConquestDbPath);
    list.setMaxTextLength(kListTextLength);
}
} // namespace

void SetSeriesByDateQuery(DataControl &ConnSeriesData, const QDate &firstDay, const QDate &lastDay)
{
    PrepareList(ConnSeriesData);
    ConnSeriesData.setRecordSource(
        QStringLiteral("SELECT * FROM DICOMSeries WHERE ScanDate BETWEEN ? AND ? "
                       "ORDER BY ScanDate, PatientName COLLATE FRENCH, Compteur"),
        {firstDay, lastDay}, kSeriesTable);
}

bool SearchSeriesByDate(DataControl &ConnSeriesData, const QDate &firstDay, const QDate &lastDay)
{
    SetSeriesByDateQuery(ConnSeriesData, firstDay, lastDay);
    ConnSeriesData.Refresh();
    ConnSeriesData.MoveLast();
    return ConnSeriesData.RecordCount() > 0;
}

void SetSeriesByNameQuery(DataControl &ConnPatientSeries, const QString &text)
{
    // A prefix search when something is typed; an empty pattern otherwise, which only the empty
    // name matches. Both the names and the typed text are compared without case or accents.
    const QString pattern =
        text.isEmpty() ? QString(QLatin1String("")) : Database::EscapeLike(Database::NameKey(text)) + QLatin1Char('%');
    PrepareList(ConnPatientSeries);
    ConnPatientSeries.setRecordSource(
        QStringLiteral("SELECT * FROM DICOMSeries WHERE namekey(PatientName) LIKE ? ESCAPE '\\' "
                       "ORDER BY PatientName COLLATE FRENCH, ScanDate, Compteur"),
        {pattern}, kSeriesTable);
}

bool SearchSeriesByName(DataControl &ConnPatientSeries, const QString &text)
{
    SetSeriesByNameQuery(ConnPatientSeries, text);
    ConnPatientSeries.Refresh();
    ConnPatientSeries.MoveFirst();
    return ConnPatientSeries.RecordCount() > 0;
}

void SetNotBurnedQuery(DataControl &ConnPatientNotBurned)
{
    PrepareList(ConnPatientNotBurned);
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
