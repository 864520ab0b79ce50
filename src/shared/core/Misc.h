#pragma once
// Text replacement with start position, count and compare mode; person names as the user reads them.
#include <QString>

// The count that replaces every occurrence.
constexpr qint32 kReplaceAll = 2147483647;

// compare 0: letter case counts; any other value: ignored. Positions count from 1.
QString StrReplace(const QString &expression, const QString &find, const QString &replacement,
                   qint32 start = 1, qint32 count = kReplaceAll, qint32 compare = 0);

// A person's name from the server (family^given^middle^prefix^suffix) as the user reads it: its
// parts separated by one blank, empty parts left out ("SMITH^ANNA^^DR" gives "SMITH ANNA DR").
QString PersonNameText(const QString &dicomName);

// A caption as shown: its runs of three blanks or more between words stood for line breaks (the
// designer's font broke the line there) and become line breaks, so the caption breaks where it was
// meant to at any font size; blanks at its ends go. "   VeltUpdate      Mise à jour par Internet"
// gives "VeltUpdate" and "Mise à jour par Internet" on two lines.
QString CaptionLines(const QString &caption);
