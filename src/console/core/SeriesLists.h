#pragma once
// The queries of the three examination lists of the first page (by date, by patient name, not
// burned) and the turning over of a Yes/No cell. Every list reads DICOMSeries rows of the server's
// database at dbPath and can save them.
#include <QDate>
#include <QString>

class DataControl;

// The by-date list: the series scanned from the first day to the last, both included, in the order
// ScanDate, PatientName, Compteur.
void SetSeriesByDateQuery(DataControl &ConnSeriesData, const QString &dbPath, const QDate &firstDay, const QDate &lastDay);
// Sets the query, refreshes the list and moves to its last row. True when the list has rows.
bool SearchSeriesByDate(DataControl &ConnSeriesData, const QString &dbPath, const QDate &firstDay, const QDate &lastDay);

// The by-name list: the series whose patient name begins with text, letter case and accented
// capitals alike; every typed character is taken literally. An empty text lists only the series
// whose name is the empty text. Order: PatientName, ScanDate, Compteur.
void SetSeriesByNameQuery(DataControl &ConnPatientSeries, const QString &dbPath, const QString &text);
// Sets the query, refreshes the list and moves to its first row. True when the list has rows.
bool SearchSeriesByName(DataControl &ConnPatientSeries, const QString &dbPath, const QString &text);

// The not-burned list: every series whose Burned mark is not set, in Compteur order. Not refreshed.
void SetNotBurnedQuery(DataControl &ConnPatientNotBurned, const QString &dbPath);

// Negates the Yes/No value of column in the current row (a set value becomes 0, 0 becomes -1) and saves
// the row. False when there is no current row or the save fails.
bool ToggleYesNo(DataControl &control, const QString &column);
