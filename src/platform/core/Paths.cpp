/*
 * Places the console's Windows locations under the per-user data folder and turns "\" separators
 * into "/". AppDataFolder() creates its folder on every call, so each place that MapWindowsPath()
 * or WindowsFolder() returns lies in a folder that exists.
 */
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace Paths {

QString ProgramFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString AppDataFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.local/share");
    dir += QStringLiteral("/VeltDICOM");
    QDir().mkpath(dir);
    return dir;
}

QString WindowsFolder()
{
    return AppDataFolder();
}

QString MapWindowsPath(const QString &windowsPath)
{
    QString p = windowsPath.trimmed();
    // Both separators and any trailing ones are normalised before the comparison, so "C:/DCM/" and
    // "c:\dcm" match the same place; a trailing separator is put back on the mapped path.
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const bool trailing = p.endsWith(QLatin1Char('\\'));
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    const QString lower = p.toLower();
    QString mapped;
    if (lower == QLatin1String("c:\\toburn.tmp"))
        mapped = AppDataFolder() + QStringLiteral("/ToBurn.tmp");
    else if (lower == QLatin1String("c:\\dcm"))
        mapped = AppDataFolder() + QStringLiteral("/DCM");
    else if (lower == QLatin1String("c:\\update.vel"))
        mapped = AppDataFolder() + QStringLiteral("/update.vel");
    else if (lower == QLatin1String("c:\\windows"))
        mapped = WindowsFolder();
    else
        return windowsPath;
    return trailing ? mapped + QLatin1Char('/') : mapped;
}

QString ToNative(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

bool IsInside(const QString &folder, const QString &path)
{
    if (folder.trimmed().isEmpty() || path.trimmed().isEmpty())
        return false;
    // Both paths are made absolute and cleaned, so ".." cannot climb out: "../y" under "/x" gives
    // "/y", which is outside. Adding "/" to base keeps "/x/dcm2" from counting as inside "/x/dcm".
    const QString base = QDir::cleanPath(QDir(ToNative(folder)).absolutePath());
    const QString target = QDir::cleanPath(QDir(base).absoluteFilePath(ToNative(path)));
    return target == base || target.startsWith(base + QLatin1Char('/'));
}

} // namespace Paths
