#pragma once
// Windows INI files, read the way GetPrivateProfileString reads them.
#include <QList>
#include <QString>
#include <optional>

namespace IniFile {

struct Entry {
    QString key;
    QString value;
};
struct Section {
    QString name;
    QList<Entry> entries;
};
using Content = QList<Section>;

// The sections and keys of INI text: "[name]" opens a section, "key=value" lines fill it; blanks
// around names and values are dropped, as are matching quotes (" or ') around a whole value. Lines
// before the first section, and lines without "=", hold no value. Comments (";") need no rule:
// such a key is never asked for.
Content Parse(const QString &text);

// The value of the first key named key in the first section named section, letter case ignored in
// both names; nothing when either is missing.
std::optional<QString> Find(const Content &content, const QString &section, const QString &key);

// File bytes as text: UTF-8 or UTF-16 when the file starts with their byte-order mark, else the
// 8-bit Windows code page (Windows-1252).
QString Decode(const QByteArray &bytes);

// The file a profile name refers to: a name without any folder ("veltreg.reg") lies in the Windows
// folder (Paths::WindowsFolder()); "\" separators become "/".
QString ResolvePath(const QString &path);

// GetPrivateProfileString with a buffer of 255 characters: the value (cut to 254 characters), or
// the default (trailing blanks removed, cut the same way) when the file, the section or the key is
// missing.
QString ReadString(const QString &section, const QString &key, const QString &defaultValue, const QString &path);

// INI text with key set to value in section (the first section and key of those names, letter case
// ignored; a missing section is appended at the end, a missing key at the end of its section).
QString SetValue(const QString &text, const QString &section, const QString &key, const QString &value);

} // namespace IniFile
