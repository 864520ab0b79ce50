/*
 * Emulates registry reads and writes on one UTF-8 INI file. Each key maps to a section named after
 * its root and its backslash-separated path. Each value is stored as text that encode writes and
 * decode reads back. Query and Read parse the whole file on every call. WriteRaw rewrites the
 * whole file through a QSaveFile.
 */
#include "platform/core/Registry.h"

#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/core/TextCodec.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace Registry {
namespace {

// Read rejects data longer than this: 1024 bytes fit, 1025 do not.
constexpr qsizetype kBufferSize = 1024; // GetKeyValue's buffer, in characters (ANSI: bytes)

// Builds the section name. Root LocalMachine with "/Software/X/" gives
// "HKEY_LOCAL_MACHINE\Software\X", and an empty key gives the root name alone.
QString sectionFor(qint32 root, const QString &keyName)
{
    QString key = keyName;
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    const QString rootName = RootName(root);
    return key.isEmpty() ? rootName : rootName + QLatin1Char('\\') + key;
}

bool decode(const QString &stored, Value &value)
{
    if (stored.startsWith(QLatin1String("sz:"), Qt::CaseInsensitive)) {
        value.type = TypeText;
        // The text is stored with its terminating NUL, as WriteText stores it.
        value.data = TextCodec::ToWindows1252(stored.mid(3)) + '\0';
        return true;
    }
    if (stored.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        bool ok = false;
        // The digits are hexadecimal: "dword:00000105" is 261 and is stored little-endian as 05 01
        // 00 00.
        const quint32 n = stored.mid(6).trimmed().toUInt(&ok, 16);
        if (!ok)
            return false;
        value.type = TypeNumber;
        value.data = QByteArray(4, '\0');
        for (int i = 0; i < 4; ++i)
            value.data[i] = char((n >> (8 * i)) & 0xFF);
        return true;
    }
    // A line that starts with "hex" but does not match the forms below makes decode fail, and
    // Query then reports the value as absent.
    if (stored.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        // "hex:" (type 3) or "hex(N):" with N in hexadecimal, as regedit writes them.
        const qsizetype colon = stored.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return false;
        const QString head = stored.left(colon);
        int type = TypeBinary;
        // A head of just "hex" is the binary type. "hex(1)" gives mid(4, 1) = "1", which is type
        // 1.
        if (head.size() > 3) {
            if (!head.startsWith(QLatin1String("hex("), Qt::CaseInsensitive) || !head.endsWith(QLatin1Char(')')))
                return false;
            bool ok = false;
            type = head.mid(4, head.size() - 5).toInt(&ok, 16);
            if (!ok)
                return false;
        }
        QByteArray bytes;
        const QString list = stored.mid(colon + 1).trimmed();
        // "hex:" with nothing after it is valid and gives empty data.
        if (!list.isEmpty()) {
            for (const QString &b : list.split(QLatin1Char(','))) {
                bool ok = false;
                const uint v = b.trimmed().toUInt(&ok, 16);
                if (!ok || v > 0xFF)
                    return false;
                bytes.append(char(v));
            }
        }
        value.type = type;
        value.data = bytes;
        return true;
    }
    // Anything without a known prefix is text, kept without a NUL.
    value.type = TypeText; // plain text, no terminating NUL
    value.data = TextCodec::ToWindows1252(stored);
    return true;
}

QString encode(const Value &value)
{
    // The sz: form is used only for data that ends in one NUL and holds no other NUL. Text such as
    // " a" falls through to "hex(1):20,61,00".
    if (value.type == TypeText && value.data.endsWith('\0') && !value.data.chopped(1).contains('\0')) {
        const QString text = TextCodec::FromWindows1252(value.data.chopped(1));
        // The INI line keeps the text as it is only when reading it back gives the same text.
        const bool plain = text == text.trimmed() && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))
                           && !text.startsWith(QLatin1Char('"')) && !text.startsWith(QLatin1Char('\''));
        if (plain)
            return QStringLiteral("sz:") + text;
    }
    // A number value whose data is not exactly 4 bytes is written in the hex(4) form.
    if (value.type == TypeNumber && value.data.size() == 4) {
        quint32 n = 0;
        for (int i = 0; i < 4; ++i)
            n |= quint32(quint8(value.data.at(i))) << (8 * i);
        return QStringLiteral("dword:%1").arg(n, 8, 16, QLatin1Char('0'));
    }
    QStringList bytes;
    for (const char c : value.data)
        bytes << QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0'));
    // Type 3 is written as "hex:", and any other type as its number in hexadecimal: type 2 gives
    // "hex(2):".
    const QString head = value.type == TypeBinary ? QStringLiteral("hex") : QStringLiteral("hex(%1)").arg(value.type, 0, 16);
    return head + QLatin1Char(':') + bytes.join(QLatin1Char(','));
}

} // namespace

QString FilePath()
{
    return Paths::AppDataFolder() + QStringLiteral("/registry.ini");
}

QString RootName(qint32 root)
{
    // The handle is compared as unsigned, to match the unsigned case labels. Any other value gives
    // an empty name, which every entry point treats as invalid.
    switch (quint32(root)) {
    case 0x80000000u: return QStringLiteral("HKEY_CLASSES_ROOT");
    case 0x80000001u: return QStringLiteral("HKEY_CURRENT_USER");
    case 0x80000002u: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case 0x80000003u: return QStringLiteral("HKEY_USERS");
    case 0x80000005u: return QStringLiteral("HKEY_CURRENT_CONFIG");
    default: return {};
    }
}

bool Query(qint32 root, const QString &keyName, const QString &valueName, Value &value)
{
    if (RootName(root).isEmpty())
        return false;
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A file that is missing or unreadable and a key or value that is absent all give false. value
    // is then left as the caller passed it.
    const auto stored = IniFile::Find(IniFile::Parse(QString::fromUtf8(file.readAll())), sectionFor(root, keyName), valueName);
    if (!stored)
        return false;
    Value v;
    if (!decode(*stored, v))
        return false;
    value = v;
    return true;
}

bool Read(qint32 root, const QString &keyName, const QString &valueName, QString &value)
{
    Value v;
    // A value whose data is too long fails the same way as a missing one, with an empty value.
    if (!Query(root, keyName, valueName, v) || v.data.size() > kBufferSize) {
        value.clear();
        return false;
    }
    QByteArray data = v.data;
    if (data.endsWith('\0'))
        data.chop(1);
    if (v.type == TypeText) {
        value = TextCodec::FromWindows1252(data);
    } else if (v.type == TypeNumber) {
        quint32 n = 0;
        // Reads v.data rather than data, because chopping a trailing NUL would drop the high byte
        // of a number such as 05 01 00 00.
        for (qsizetype i = 0; i < qMin<qsizetype>(v.data.size(), 4); ++i)
            n |= quint32(quint8(v.data.at(i))) << (8 * i);
        value = QString::number(n);
    }
    return true;
}

bool WriteRaw(qint32 root, const QString &keyName, const QString &valueName, const Value &value)
{
    // A value name holding "=" would break the INI line into another name, so it is refused.
    if (RootName(root).isEmpty() || valueName.contains(QLatin1Char('=')))
        return false;
    QString text;
    {
        QFile file(FilePath());
        // A missing file gives an empty text, and SetValue then starts the file with this section.
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
    }
    text = IniFile::SetValue(text, sectionFor(root, keyName), valueName, encode(value));
    // QSaveFile replaces the file only on commit, so a failed write leaves the old file as it was.
    QSaveFile out(FilePath());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(text.toUtf8());
    return out.commit();
}

bool WriteText(qint32 root, const QString &keyName, const QString &valueName, const QString &text)
{
    return WriteRaw(root, keyName, valueName, Value{TypeText, TextCodec::ToWindows1252(text) + '\0'});
}

bool WriteNumber(qint32 root, const QString &keyName, const QString &valueName, quint32 number)
{
    // Little-endian: 261 is stored as 05 01 00 00, which decode and Read read back as 261.
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = char((number >> (8 * i)) & 0xFF);
    return WriteRaw(root, keyName, valueName, Value{TypeNumber, data});
}

} // namespace Registry
