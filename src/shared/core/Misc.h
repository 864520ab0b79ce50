#pragma once
// Text replacement with start position, count and compare mode.
#include <QString>

// The count that replaces every occurrence.
constexpr qint32 kReplaceAll = 2147483647;

// compare 0: letter case counts; any other value: ignored. Positions count from 1.
QString StrReplace(const QString &expression, const QString &find, const QString &replacement,
                   qint32 start = 1, qint32 count = kReplaceAll, qint32 compare = 0);
