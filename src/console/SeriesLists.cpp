/*
 * Points the series lists at DICOMSeries on ConquestDbPath, by scan date range, by patient-name
 * prefix, or not burned, and toggles a yes/no column. The Set functions only set the query; the
 * Search functions also refresh, position and report whether any rows came back.
 */
#include "console/SeriesLists.h"

#include "platform/DataControl.h"
#include "platform/Database.h"
#include "shared/Settings.h"

namespace {
const QString kSeriesTable = QStringLiteral("DICOMSeries");
} // namespace

void SetSeriesByDateQuery(DataControl &ConnSeriesData, const QDate &firstDay, const QDate &lastDay)
{
    ConnSeriesData.setDatabaseName(ConquestDbPath);
    ConnSeriesData.setRecordSource(
        QStringLiteral("SELECT * FROM DICOMSeries WHERE ScanDate BETWEEN ? AND ? ORDER BY ScanDate, PatientName, Compteur"),
        {firstDay, lastDay}, kSeriesTable);
}

bool SearchSeriesByDate(DataControl &ConnSeriesData, const QDate &firstDay, const QDate &lastDay)
{
    SetSeriesByDateQuery(ConnSeriesData, firstDay, lastDay);
    ConnSeriesData.Refresh();
    // The date list is left on its last row, while the name search starts on its first.
    ConnSeriesData.MoveLast();
    return ConnSeriesData.RecordCount() > 0;
}

void SetSeriesByNameQuery(DataControl &ConnPatientSeries, const QString &text)
{
    // A prefix search when something is typed; an empty pattern otherwise, which only the empty
    // name matches.
    const QString pattern = text.isEmpty() ? QString(QLatin1String("")) : Database::EscapeLike(text) + QLatin1Char('%');
    ConnPatientSeries.setDatabaseName(ConquestDbPath);
    // Both sides go through casefold, so the prefix match ignores case; the ESCAPE clause makes
    // the backslash the escape character of the pattern.
    ConnPatientSeries.setRecordSource(
        QStringLiteral("SELECT * FROM DICOMSeries WHERE casefold(PatientName) LIKE casefold(?) ESCAPE '\\' "
                       "ORDER BY PatientName, ScanDate, Compteur"),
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
    ConnPatientNotBurned.setDatabaseName(ConquestDbPath);
    ConnPatientNotBurned.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries WHERE Burned = 0 ORDER BY Compteur"));
}

bool ToggleYesNo(DataControl &control, const QString &column)
{
    // With no current row (a negative position) nothing is changed and false is returned.
    if (control.AbsolutePosition() < 0)
        return false;
    // Any nonzero value counts as yes; the column is written with the opposite, and Update's
    // result is returned.
    const bool yes = control.Value(column).toLongLong() != 0;
    control.Edit();
    control.SetValue(column, !yes);
    return control.Update();
}
