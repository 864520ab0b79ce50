#include "shared/core/API.h"

#include "platform/core/IniFile.h"
#include "platform/core/WindowSystem.h"

qint16 GetTaskbarHeight()
{
    return static_cast<qint16>(WindowSystem::TaskbarHeight());
}

QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue, const QString &iniFilePath)
{
    return IniFile::ReadString(section, key, defaultValue, iniFilePath);
}

QString AddBackslash(QString &path)
{
    while (path.endsWith(QLatin1Char(' '))) // VB's RTrim: blanks only
        path.chop(1);
    // Paths may hold either separator on Linux: a final "/" counts as the separator already there.
    if (!path.endsWith(QLatin1Char('\\')) && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('\\');
    return path;
}

void DoEventsLoop(int count)
{
    for (int i = 0; i <= count; ++i)
        WindowSystem::ProcessPendingEventsOnce();
}
