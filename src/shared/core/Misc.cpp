#include "shared/core/Misc.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Lower case, one character for one: every position of the text stays where it was (a character
// whose lower-case form would take another number of UTF-16 units is kept as it is).
QString lowerKeepingPositions(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(c, out.at(i + 1)));
            if (QChar::requiresSurrogates(lower)) {
                out[i] = QChar(QChar::highSurrogate(lower));
                out[i + 1] = QChar(QChar::lowSurrogate(lower));
            }
            ++i;
            continue;
        }
        const char32_t lower = QChar::toLower(char32_t(c.unicode()));
        if (!QChar::requiresSurrogates(lower))
            out[i] = QChar(char16_t(lower));
    }
    return out;
}

// True when position i of text lies between two characters (not inside a surrogate pair).
bool onBoundary(const QString &text, qsizetype i)
{
    return i <= 0 || i >= text.size() || !(text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate());
}

} // namespace

QString StrReplace(const QString &expression, const QString &find, const QString &replacement,
                   qint32 start, qint32 count, qint32 compare)
{
    // 1. An empty find changes nothing.
    if (find.isEmpty())
        return expression;

    // 2. Compare 0: exact; any other value: on the lower-case forms, whose positions are those of
    //    the expression, while the pieces copied come from the expression itself.
    const bool exact = compare == 0;
    const QString haystack = exact ? expression : lowerKeepingPositions(expression);
    const QString needle = exact ? find : lowerKeepingPositions(find);

    // 3. The search starts at position start (from 1; 1 or less: the beginning).
    const qsizetype from = start <= 1 ? 0 : qsizetype(start) - 1;
    if (from >= expression.size() || count <= 0)
        return expression;

    auto next = [&](qsizetype pos) {
        for (;;) {
            const qsizetype hit = haystack.indexOf(needle, pos, Qt::CaseSensitive);
            if (hit < 0 || (onBoundary(expression, hit) && onBoundary(expression, hit + needle.size())))
                return hit;
            pos = hit + 1; // a match that would split a character does not count
        }
    };
    qsizetype hit = next(from);
    if (hit < 0)
        return expression;

    // 4.-5. Left to right, without overlap, at most count times; the text before start, between
    //       the occurrences and after the last one replaced is copied unchanged.
    QString result;
    // One allocation in the common case: the expression plus one replacement's growth; a result
    // that grows further is extended by QString's own (geometric) growth.
    result.reserve(expression.size() + (replacement.size() > find.size() ? replacement.size() : 0));
    qsizetype copied = 0;
    qint32 done = 0;
    while (hit >= 0 && done < count) {
        result.append(QStringView(expression).mid(copied, hit - copied));
        result.append(replacement);
        copied = hit + needle.size();
        ++done;
        hit = done < count ? next(copied) : -1;
    }
    result.append(QStringView(expression).mid(copied));
    return result;
}

QString PersonNameText(const QString &dicomName)
{
    QStringList parts;
    for (const QString &part : dicomName.split(QLatin1Char('^'))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts.join(QLatin1Char(' '));
}

QString CaptionLines(const QString &caption)
{
    static const QRegularExpression longBlank(QStringLiteral(" {3,}"));
    return caption.trimmed().replace(longBlank, QStringLiteral("\n"));
}
