#pragma once
// The state of the console's work on examinations, owned by the main window and handed by reference
// to what needs it.
#include <QDate>
#include <QString>

struct ExaminationContext
{
    bool ExamOpen = false;         // an examination is open on page 2 (tab 2 is refused without it)
    QString CurrentSeriesInst;     // SeriesInst of the examination open or being opened
    QDate CurrentDay;              // the day the calendars were last set to
    bool BurnCompleted = false;    // the last CD was burned (or its disc image written and counted as burned)
    int SeriesToBurnCount = 0;     // not-burned count of the last burn check
};
