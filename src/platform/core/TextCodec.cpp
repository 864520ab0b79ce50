#include "platform/core/TextCodec.h"

#include <QList>
#include <QStringDecoder>
#include <array>

namespace {
// Code points of 0x80..0x9F in Windows-1252; 0 marks the five unassigned bytes.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Letters that Unicode does not decompose into a base letter and marks, with the Latin letter they are read as.
constexpr std::array<std::pair<char32_t, char16_t>, 30> kLatinBase = {{
    {U'Ł', u'L'}, {U'ł', u'l'}, {U'Đ', u'D'}, {U'đ', u'd'}, {U'Ħ', u'H'}, {U'ħ', u'h'}, {U'ı', u'i'}, {U'Ŧ', u'T'},
    {U'ŧ', u't'}, {U'ĸ', u'k'}, {U'Ŋ', u'N'}, {U'ŋ', u'n'}, {U'Ɓ', u'B'}, {U'ƀ', u'b'}, {U'Ɗ', u'D'}, {U'ɗ', u'd'},
    {U'Ɖ', u'D'}, {U'ɖ', u'd'}, {U'Ɨ', u'I'}, {U'ɨ', u'i'}, {U'ƚ', u'l'}, {U'Ƶ', u'Z'}, {U'ƶ', u'z'}, {U'Ǥ', u'G'},
    {U'ǥ', u'g'}, {U'Ƚ', u'L'}, {U'Ɍ', u'R'}, {U'ɍ', u'r'}, {U'Ʉ', u'U'}, {U'ʉ', u'u'},
}};

int Windows1252ByteOf(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || (u >= 0x80 && u <= 0x9F && kHigh[u - 0x80] == 0))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    return -1;
}

char16_t LatinBase(char32_t c)
{
    for (const auto &[letter, base] : kLatinBase)
        if (letter == c)
            return base;
    return 0;
}

bool InCodePage(char32_t c)
{
    return c <= 0xFFFF && Windows1252ByteOf(static_cast<char16_t>(c)) >= 0;
}
} // namespace

namespace TextCodec {

char16_t Windows1252Char(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
        return kHigh[b - 0x80];
    return b; // the unassigned bytes map to the C1 controls, as Windows does
}

int Windows1252Byte(char16_t u)
{
    return Windows1252ByteOf(u);
}

QString FromWindows1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        out.append(QChar(Windows1252Char(static_cast<unsigned char>(c))));
    return out;
}

QByteArray ToWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const int b = Windows1252Byte(ch.unicode());
        out.append(b >= 0 ? static_cast<char>(b) : '?');
    }
    return out;
}

QString ToWindows1252Letters(const QString &text, QString *missing)
{
    QString out;
    out.reserve(text.size());
    QString lacking;
    auto note = [&lacking](char32_t c) {
        const QString one = QString::fromUcs4(&c, 1);
        if (!lacking.contains(one))
            lacking += one;
    };
    // Composed first, so that a letter typed as a base and its marks is taken as the one letter (e + ◌́ → é).
    for (const char32_t c : text.normalized(QString::NormalizationForm_C).toUcs4()) {
        if (InCodePage(c)) {
            out += QChar(static_cast<char16_t>(c));
            continue;
        }
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Format || category == QChar::Mark_NonSpacing
            || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing)
            continue; // invisible, or a mark left without its letter
        if (category == QChar::Other_Control) {
            out += QChar(static_cast<char16_t>(c)); // the caller's to handle, as the code page's own controls
            continue;
        }
        if (category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
            out += QLatin1Char(' ');
            continue;
        }
        if (const char16_t base = LatinBase(c)) {
            out += QChar(base);
            continue;
        }
        // The compatibility decomposition without its combining marks: the letters it is written with.
        const QString parts = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
        QString spelt;
        bool latin = true;
        for (const char32_t p : parts.toUcs4()) {
            const QChar::Category partCategory = QChar::category(p);
            if (partCategory == QChar::Mark_NonSpacing || partCategory == QChar::Mark_SpacingCombining
                || partCategory == QChar::Mark_Enclosing)
                continue;
            if (InCodePage(p))
                spelt += QChar(static_cast<char16_t>(p));
            else if (const char16_t base = LatinBase(p))
                spelt += QChar(base);
            else
                latin = false;
        }
        if (latin && !spelt.isEmpty()) {
            out += spelt;
        } else {
            out += QString::fromUcs4(&c, 1);
            note(c);
        }
    }
    if (missing)
        *missing = lacking;
    return out;
}

QString FromDatabase(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return FromWindows1252(bytes);
}

} // namespace TextCodec
