/*
 * Reads and edits INI text the way the Windows profile functions do. Decode() turns file bytes
 * into text, Parse() splits that text into sections and entries, and Find() looks a key up in
 * them. ReadString() chains the three over the file that ResolvePath() names. SetValue() works on
 * the raw lines instead of a parsed Content, so every other line keeps its place in the text it
 * returns.
 */
#include "platform/core/IniFile.h"

#include "platform/core/Paths.h"
#include "platform/core/TextCodec.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>

namespace IniFile {
namespace {

constexpr qsizetype kMaxValue = 254; // a 255-character buffer keeps 254 characters and the NUL

// Drops one trailing "\r" from each line so that Windows and Unix line ends give the same lines;
// text ending in a line break gives an empty last line.
QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    return lines;
}

// The section name of a "[name]" line, or nothing for any other line.
std::optional<QString> sectionName(const QString &trimmedLine)
{
    if (!trimmedLine.startsWith(QLatin1Char('[')))
        return std::nullopt;
    // The last "]" closes the name, so a name may itself hold "]"; a "[" line with no "]" at all
    // is no header.
    const qsizetype close = trimmedLine.lastIndexOf(QLatin1Char(']'));
    if (close < 1)
        return std::nullopt;
    return trimmedLine.mid(1, close - 1).trimmed();
}

QString unquote(const QString &value)
{
    // A matching pair needs two characters, so a value that is a lone quote stays as it is.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString rtrimBlanks(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

} // namespace

Content Parse(const QString &text)
{
    Content content;
    // Keys before the first header have no section to go in, and content.last() below needs a
    // section to exist.
    bool inSection = false;
    for (const QString &raw : splitLines(text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (const auto name = sectionName(line)) {
            content.append(Section{*name, {}});
            inSection = true;
            continue;
        }
        if (!inSection)
            continue;
        // The first "=" splits key from value, so "a=b=c" gives key "a" and value "b=c".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        content.last().entries.append(Entry{line.left(eq).trimmed(), unquote(line.mid(eq + 1).trimmed())});
    }
    return content;
}

std::optional<QString> Find(const Content &content, const QString &section, const QString &key)
{
    for (const Section &s : content) {
        if (!sameName(s.name, section))
            continue;
        for (const Entry &e : s.entries) {
            if (sameName(e.key, key))
                return e.value;
        }
        return std::nullopt; // only the first section of that name is searched
    }
    return std::nullopt;
}

QString Decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16); // honours the byte-order mark
        return utf16.decode(bytes);
    }
    return TextCodec::FromWindows1252(bytes);
}

QString ResolvePath(const QString &path)
{
    const QString native = Paths::ToNative(path);
    if (!native.isEmpty() && !native.contains(QLatin1Char('/')))
        return Paths::WindowsFolder() + QLatin1Char('/') + native;
    return native;
}

QString ReadString(const QString &section, const QString &key, const QString &defaultValue, const QString &path)
{
    // The default is trimmed and cut like a value; a value from the file is only cut, since
    // Parse() has trimmed it already.
    QString result = rtrimBlanks(defaultValue);
    QFile file(ResolvePath(path));
    if (file.open(QIODevice::ReadOnly)) {
        if (const auto value = Find(Parse(Decode(file.readAll())), section, key))
            result = *value;
    }
    if (result.size() > kMaxValue)
        result.truncate(kMaxValue);
    return result;
}

QString SetValue(const QString &text, const QString &section, const QString &key, const QString &value)
{
    // An empty text gives no lines rather than one empty line; "a\n" splits into "a" and an empty
    // last line, which is removed here and restored by the final join.
    QStringList lines = text.isEmpty() ? QStringList() : splitLines(text);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line break
    const QString entry = key + QLatin1Char('=') + value;

    qsizetype start = -1; // index of the section's header line
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines.at(i).trimmed());
        if (name && sameName(*name, section)) {
            start = i;
            break;
        }
    }
    // A new section goes at the end, after a blank line when text comes before it.
    if (start < 0) {
        if (!lines.isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    // Starting at the header means a key added to a section with no entries lands right after the
    // header, before any blank lines that part it from the next section.
    qsizetype lastEntry = start; // last non-empty line of the section
    for (qsizetype i = start + 1; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (sectionName(line))
            break;
        if (line.isEmpty())
            continue;
        lastEntry = i;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && sameName(line.left(eq).trimmed(), key)) {
            lines[i] = entry;
            return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    }
    lines.insert(lastEntry + 1, entry);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace IniFile
