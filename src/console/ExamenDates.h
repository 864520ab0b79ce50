#pragma once
// The examination date handed to the viewer: a server date (8 digits, year first) as DD/MM/YYYY.
#include <QString>

// AcqDate when it is not empty, else ImageDate; rewritten from year-month-day to day/month/year.
QString ViewerDateOf(const QString &acqDate, const QString &imageDate);
