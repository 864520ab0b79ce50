/*
 * Computes list numbers and labels as a report prints them, and maps Qt list styles to RTF
 * numbering kinds and back. Start reads the first number kept in the list format, Number spells
 * one number in a style through Alpha or Roman, and Label joins them with the prefix and suffix.
 * Where the format has a level pattern under kLevelTextProperty, Label fills it in instead,
 * looking back through earlier blocks for the numbers of outer levels.
 */
#include "documents/core/RtfLists.h"

#include <QTextBlock>
#include <QTextList>

namespace RtfLists {

int Start(const QTextListFormat &f)
{
    return f.hasProperty(kStartProperty) ? f.intProperty(kStartProperty) : 1;
}

namespace {

QString Alpha(int n, bool upper)
{
    // 1 a, 26 z, 27 aa (as Word and LibreOffice count)
    QString s;
    if (n <= 0)
        return QString::number(n);
    // The letter repeats once more every 26 numbers, with at most 10 letters: 28 gives repeat 2
    // and letter b, so "bb". Zero and negative numbers are written as digits.
    const int repeat = (n - 1) / 26 + 1;
    const QChar c(char16_t((upper ? u'A' : u'a') + (n - 1) % 26));
    for (int i = 0; i < qMin(repeat, 10); ++i)
        s += c;
    return s;
}

QString Roman(int n, bool upper)
{
    // Zero, negative numbers and 4000 or more are written as digits.
    if (n <= 0 || n >= 4000)
        return QString::number(n);
    static const struct { int v; const char *s; } table[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
        {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    QString s;
    // Greedy subtraction from the largest value down: 1994 gives m, cm, xc, iv, that is "mcmxciv".
    for (const auto &t : table)
        while (n >= t.v) {
            s += QLatin1String(t.s);
            n -= t.v;
        }
    return upper ? s.toUpper() : s;
}

} // namespace

QString Number(QTextListFormat::Style style, int n)
{
    switch (style) {
    case QTextListFormat::ListDisc: return QString(QChar(0x2022));
    case QTextListFormat::ListCircle: return QString(QChar(0x25E6));
    case QTextListFormat::ListSquare: return QString(QChar(0x25AA));
    case QTextListFormat::ListLowerAlpha: return Alpha(n, false);
    case QTextListFormat::ListUpperAlpha: return Alpha(n, true);
    case QTextListFormat::ListLowerRoman: return Roman(n, false);
    case QTextListFormat::ListUpperRoman: return Roman(n, true);
    default: return QString::number(n);
    }
}

QString Label(const QTextList *list, const QTextBlock &block)
{
    if (!list)
        return {};
    const QTextListFormat f = list->format();
    const QTextListFormat::Style style = f.style();
    // itemNumber counts from 0 and is clamped to 0 for a block outside the list: with start 3, the
    // item at index 2 is numbered 5.
    const QString number = Number(style, Start(f) + qMax(0, list->itemNumber(block)));
    if (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle || style == QTextListFormat::ListSquare)
        return f.hasProperty(kLevelTextProperty) ? f.stringProperty(kLevelTextProperty) : number;
    const QString pattern = f.stringProperty(kLevelTextProperty);
    if (!pattern.isEmpty()) {
        // Outer levels' numbers are those of the items before this one at a smaller indent.
        QString out;
        for (const QChar ch : pattern) {
            const int level = ch.unicode() - kLevelPlaceholder;
            // Characters outside the placeholder range are literal parts of the label.
            if (level < 0 || level >= kMaxLevels) {
                out += ch;
                continue;
            }
            // The format's indent is its level plus one, so a placeholder for this level or a
            // deeper one takes this item's number.
            if (level >= f.indent() - 1) {
                out += number;
                continue;
            }
            int n = 0;
            int looked = 0; // a bounded look back, so that labelling a long list stays linear
            // The nearest earlier block whose list is at that level gives the number, written in
            // that list's own style.
            for (QTextBlock b = block.previous(); b.isValid() && looked < 2000; b = b.previous(), ++looked) {
                const QTextList *outer = b.textList();
                if (outer && outer->format().indent() - 1 == level) {
                    n = Start(outer->format()) + outer->itemNumber(b);
                    out += Number(outer->format().style(), n);
                    break;
                }
            }
            // When no outer item is found within the look back, that level shows 1.
            if (n == 0)
                out += QLatin1Char('1');
        }
        return out;
    }
    // The "." default applies only when no suffix property is set; an explicit empty suffix stays
    // empty.
    const QString suffix = f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix() : QStringLiteral(".");
    return f.numberPrefix() + number + suffix;
}

int NfcOf(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListUpperRoman: return 1;
    case QTextListFormat::ListLowerRoman: return 2;
    case QTextListFormat::ListUpperAlpha: return 3;
    case QTextListFormat::ListLowerAlpha: return 4;
    case QTextListFormat::ListDisc:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListSquare: return 23;
    default: return 0;
    }
}

// The bullet character chooses between circle, square and disc; any other numbering kind falls
// back to decimal.
QTextListFormat::Style StyleOf(int nfc, QChar bullet)
{
    switch (nfc) {
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    case 23:
        switch (bullet.unicode()) {
        case u'o': case 0x25E6: case 0x25CB: case 0xF06F: return QTextListFormat::ListCircle;
        case 0x25AA: case 0x25A0: case 0xF0A7: case 0xF0A8: case 0xF06E: case 0x00A7: return QTextListFormat::ListSquare;
        default: return QTextListFormat::ListDisc;
        }
    default: return QTextListFormat::ListDecimal;
    }
}

} // namespace RtfLists
