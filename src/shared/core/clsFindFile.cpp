#include "shared/core/clsFindFile.h"

#include "platform/core/Paths.h"
#include "platform/core/ShellFileOps.h"
#include "platform/core/WindowSystem.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr QDir::Filters kEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QString withSeparator(QString folder)
{
    folder = Paths::ToNative(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The names of folder's entries in the file system's order; false when the folder cannot be listed.
bool listFolder(const QString &folder, QStringList &names)
{
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return false;
    names = dir.entryList(kEntries, QDir::Unsorted);
    return true;
}

// A folder to search below: a real folder, not a link to one.
bool isSubFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

} // namespace

void clsFindFile::announce(const QString &folder)
{
    Q_EMIT ChangeDir(folder);
    WindowSystem::ProcessPendingEventsOnce();
}

void clsFindFile::FindFilesInFolder(QString folder, const QString &mask)
{
    folder = withSeparator(folder);
    QStringList names;
    if (!listFolder(folder, names))
        return;
    // Windows lists "." and ".." as well: a mask that matches them ("*", "*.*") starts the listing
    // of any folder, even an empty one; being folders, they are never results.
    names.prepend(QStringLiteral(".."));
    names.prepend(QStringLiteral("."));
    QStringList matches;
    for (const QString &name : names) {
        if (ShellFileOps::MatchesWildcard(name, mask))
            matches << name;
    }
    if (matches.isEmpty())
        return; // the listing "cannot start": no announcement
    announce(folder);
    for (const QString &name : matches) {
        const QFileInfo info(folder + name);
        // An entry whose attributes cannot be read counts as a folder and is skipped, as on Windows.
        if (info.exists() && !info.isDir())
            FoundFiles << folder + name;
    }
}

void clsFindFile::SearchSubFolders(QString folder, const QString &mask)
{
    folder = withSeparator(folder);
    FindFilesInFolder(folder, mask);
    QStringList names;
    if (!listFolder(folder, names))
        return; // (an existing folder always lists, on Windows with "." and "..")
    announce(folder);
    for (const QString &name : names) {
        if (isSubFolder(folder + name))
            SearchSubFolders(folder + name, mask);
    }
}

QStringList clsFindFile::Search(QString &path, const QString &mask)
{
    path = withSeparator(path);
    FoundFiles = QStringList{QString()};
    FindFilesInFolder(path, mask);
    QStringList names;
    if (listFolder(path, names)) {
        for (const QString &name : names) {
            if (isSubFolder(path + name))
                SearchSubFolders(path + name, mask);
        }
    }
    FoundFiles[0] = QString::number(FoundFiles.size() - 1);
    QStringList result;
    result.swap(FoundFiles);
    return result;
}
