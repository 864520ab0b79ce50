/*
 * Takes the acquisition date, else the image date, and rewrites YYYYMMDD as DD/MM/YYYY; an empty
 * date stays empty.
 */
#include "console/ExamenDates.h"

QString ViewerDateOf(const QString &acqDate, const QString &imageDate)
{
    const QString date = acqDate.isEmpty() ? imageDate : acqDate;
    if (date.isEmpty())
        return date;
    return date.right(2) + QLatin1Char('/') + date.mid(4, 2) + QLatin1Char('/') + date.left(4);
}
