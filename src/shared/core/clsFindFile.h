#pragma once
// Recursive search of a folder for the files matching a name mask, files of a folder before its subfolders.
#include <QObject>
#include <QString>
#include <QStringList>

// Finds the files matching a name mask in a folder and in every folder below it.
//
// Separators: the search works on native paths. The folder given to Search may use "\" or "/"; it
// is made native ("\" becomes "/") and gets a final "/" when it has none, and the caller's variable
// receives that form. Every path returned is that folder text followed by the relative path with
// "/" separators ("<folder>/S/c.jpeg"), so each result starts with the caller's updated variable.
//
// Order: entries are taken in the order the file system lists them (QDir::Unsorted, no sorting):
// the matches of the folder itself first, then for each subfolder in listing order its matches
// followed by those of its own subfolders, depth first. Folders are never results, even when their
// name matches the mask. The mask uses the Windows wildcards, letter case ignored
// (ShellFileOps::MatchesWildcard: "*.*" matches every name). Hidden entries are listed too.
// Symbolic links to folders are neither results nor searched (no endless loops through links).
class clsFindFile : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Element 0: the number of paths found, in decimal ("0" when none, also for a missing folder);
    // elements 1 to n: the full paths. path receives its native form with a final "/".
    QStringList Search(QString &path, const QString &mask);

Q_SIGNALS:
    // Each folder (with its final "/") the search works in: once for a folder that holds matches,
    // and once more for each subfolder when its own subfolders are listed. After each, the pending
    // events are processed once. Nothing depends on a handler being connected.
    void ChangeDir(const QString &folder);

private:
    void FindFilesInFolder(QString folder, const QString &mask);
    void SearchSubFolders(QString folder, const QString &mask);
    void announce(const QString &folder);

    QStringList FoundFiles; // element 0 reserved for the count while a search runs
};
