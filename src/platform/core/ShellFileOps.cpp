/*
 * Copies, moves and deletes the entries that a source path names. Copy and Move call transfer,
 * which expands the source into entries (one path, or the matching names of its folder), gives
 * each entry a target through targetsFor, then applies copyEntry or moveEntry to each pair. Delete
 * expands the source the same way and hands each entry to deleteEntry. Folders are handled
 * recursively, a failing entry does not stop the others, and the result is false when any entry
 * failed. guarded wraps each public call so that an exception becomes a logged false.
 */
#include "platform/core/ShellFileOps.h"

#include "platform/core/Logging.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QtDebug>

#include <exception>

namespace ShellFileOps {
namespace {

// Hidden and system entries are included, but "." and ".." are not, so recursion never walks back
// into the folder itself or up into its parent.
constexpr QDir::Filters kAllEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Avoids a doubled separator when the folder already ends with '/', as the root does: join("/",
// "a") gives "/a" and join("/x", "a") gives "/x/a".
QString join(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A symbolic link to a folder counts as a file here, so copy, move and remove act on the link
// itself and never follow it into the folder it points at.
bool isRealDir(const QFileInfo &fi)
{
    return fi.isDir() && !fi.isSymLink();
}

bool existsOrLink(const QString &path)
{
    const QFileInfo fi(path);
    // QFileInfo::exists follows links, so a dangling link reads as missing; isSymLink still
    // catches it, so such a link is replaced or removed like a file.
    return fi.exists() || fi.isSymLink();
}

// The entries a source names. False when the source is empty, names nothing, or its folder is missing.
bool expand(const QString &source, QStringList &entries, bool &wildcard)
{
    const QString s = Paths::ToNative(source);
    wildcard = false;
    if (s.isEmpty())
        return false;
    const qsizetype slash = s.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : s.left(slash));
    const QString name = s.mid(slash + 1);
    if (name.isEmpty())
        return false; // "C:\a\": no entry named
    if (!HasWildcard(name)) {
        if (!existsOrLink(s))
            return false;
        entries << s;
        return true;
    }
    wildcard = true;
    const QDir dir(folder);
    if (!dir.exists())
        return false;
    const QString prefix = s.left(slash + 1); // the folder as given, with its separator ("" for none)
    const QStringList names = dir.entryList(kAllEntries, QDir::Unsorted);
    for (const QString &n : names) {
        if (MatchesWildcard(n, name))
            entries << prefix + n;
    }
    return true;
}

// Where each entry goes: into the destination folder, or (single source, destination not a folder)
// to the destination itself.
bool targetsFor(const QStringList &entries, bool wildcard, const QString &destination, QStringList &targets)
{
    const QString d = Paths::ToNative(destination);
    if (d.isEmpty())
        return false;
    // A wildcard may yield many entries, so it always goes into a folder. Without a wildcard,
    // expand has added exactly one entry, so the else branch's single target still pairs with it.
    const bool intoFolder = wildcard || d.endsWith(QLatin1Char('/')) || QFileInfo(d).isDir();
    if (intoFolder) {
        // mkpath also succeeds when the folder already exists, so an existing destination is
        // accepted as it is.
        if (!QDir().mkpath(d))
            return false;
        for (const QString &e : entries)
            targets << join(d, QFileInfo(e).fileName());
    } else {
        // The new name's parent is created: "/b/c/new.txt" makes /b/c before anything is copied or
        // moved there.
        const QString parent = QFileInfo(d).absolutePath();
        if (!QDir().mkpath(parent))
            return false;
        targets << d;
    }
    return true;
}

bool samePath(const QString &a, const QString &b)
{
    // canonicalFilePath is empty for a missing path, so a target that does not exist yet never
    // counts as its source.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// True when target lies inside the folder source (copying a folder into itself).
bool inside(const QString &source, const QString &target)
{
    const QString cs = QFileInfo(source).canonicalFilePath();
    // The target usually does not exist yet, so it is cleaned rather than canonicalised. The '/'
    // added to cs keeps "/a/bc" from counting as inside "/a/b".
    const QString ct = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    return !cs.isEmpty() && (ct == cs || ct.startsWith(cs + QLatin1Char('/')));
}

bool removeEntry(const QString &path)
{
    const QFileInfo fi(path);
    if (isRealDir(fi))
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

bool copyFile(const QString &source, const QString &target)
{
    const QFileInfo t(target);
    if (isRealDir(t))
        return false;
    if (samePath(source, target))
        return false; // a file is not copied onto itself
    if (existsOrLink(target)) {
        // The owner's write permission is added first so that a read-only file in the way can
        // still be removed and replaced.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        if (!QFile::remove(target))
            return false;
    }
    // QFile::copy refuses an existing target, which is why any file already there was removed
    // above.
    return QFile::copy(source, target);
}

bool copyEntry(const QString &source, const QString &target)
{
    const QFileInfo s(source);
    if (!isRealDir(s))
        return copyFile(source, target);
    // Stops a folder from being copied into itself or below itself, which would recurse without
    // end.
    if (inside(source, target))
        return false;
    const QFileInfo t(target);
    // A file or link already at the target blocks the folder; it is not replaced.
    if (existsOrLink(target) && !isRealDir(t))
        return false;
    if (!QDir().mkpath(target))
        return false;
    bool ok = true;
    const QStringList names = QDir(source).entryList(kAllEntries, QDir::Unsorted);
    for (const QString &n : names)
        ok = copyEntry(join(source, n), join(target, n)) && ok;
    return ok;
}

bool moveEntry(const QString &source, const QString &target)
{
    // Moving an entry onto itself fails at once, before anything could be removed.
    if (samePath(source, target))
        return false;
    const QFileInfo s(source);
    const QFileInfo t(target);
    if (!existsOrLink(target)) {
        if (QFile::rename(source, target))
            return true;
        // Another volume, most likely: copy, then remove what was copied.
        if (!copyEntry(source, target))
            return false;
        // The source is removed only after the whole copy succeeded, so a partial copy leaves the
        // source in place.
        return removeEntry(source);
    }
    // A file never replaces a folder, and a folder never replaces a file; a link counts as a file.
    if (isRealDir(s) != isRealDir(t))
        return false;
    if (!isRealDir(s)) {
        // The existing target is removed first because QFile::rename does not overwrite.
        if (!removeEntry(target))
            return false;
        if (QFile::rename(source, target))
            return true;
        // The source file is removed only after its copy succeeded.
        return copyFile(source, target) && QFile::remove(source);
    }
    if (inside(source, target))
        return false;
    // A folder onto a folder of the same name: merged, entry by entry.
    bool ok = true;
    const QStringList names = QDir(source).entryList(kAllEntries, QDir::Unsorted);
    for (const QString &n : names)
        ok = moveEntry(join(source, n), join(target, n)) && ok;
    // The source folder goes only when every entry moved; rmdir fails while anything is left in
    // it.
    return ok && QDir().rmdir(source);
}

bool deleteEntry(const QString &path)
{
    // Qt 6.4 needs the data folder that holds the user's trash to exist: without it, moveToTrash
    // "succeeds" by moving the entry into "files/" under the current folder.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataHome.isEmpty())
        QDir().mkpath(dataHome);
    QString inTrash;
    if (QFile::moveToTrash(path, &inTrash)) {
        // An absolute path in inTrash means the entry reached a real trash.
        if (QFileInfo(inTrash).isAbsolute())
            return true;
        // The same fault by another way: what landed beside the current folder is deleted for good.
        qCWarning(lcPlatform, "ShellFileOps: '%ls' went to no trash and is deleted for good", qUtf16Printable(path));
        const QFileInfo moved(QDir::current().absoluteFilePath(inTrash));
        removeEntry(moved.absoluteFilePath());
        // The record written beside the misplaced entry is removed too: from "<dir>/files/x" it is
        // "<dir>/files/../info/x.trashinfo".
        QFile::remove(moved.absolutePath() + QStringLiteral("/../info/") + moved.fileName() + QStringLiteral(".trashinfo"));
        return true;
    }
    qCWarning(lcPlatform, "ShellFileOps: '%ls' could not go to the trash and is deleted for good", qUtf16Printable(path));
    return removeEntry(path);
}

template <typename Op>
bool transfer(const QString &source, const QString &destination, Op op)
{
    QStringList entries;
    bool wildcard = false;
    if (!expand(source, entries, wildcard))
        return false;
    // A wildcard that matches nothing succeeds without touching the destination, so no destination
    // folder is created.
    if (entries.isEmpty())
        return true;
    QStringList targets;
    if (!targetsFor(entries, wildcard, destination, targets))
        return false;
    bool ok = true;
    for (qsizetype i = 0; i < entries.size(); ++i)
        ok = op(entries.at(i), targets.at(i)) && ok;
    return ok;
}

// Runs an operation; what it throws (memory running out, most likely) is logged and reported as a failure.
template <typename Op>
bool guarded(const char *operation, const QString &source, Op op)
{
    try {
        return op();
    } catch (const std::exception &e) {
        qCWarning(lcPlatform, "ShellFileOps: %s of '%ls' stopped: %s", operation, qUtf16Printable(source), e.what());
    } catch (...) {
        qCWarning(lcPlatform, "ShellFileOps: %s of '%ls' stopped by an unknown exception", operation, qUtf16Printable(source));
    }
    return false;
}

} // namespace

bool HasWildcard(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

bool MatchesWildcard(const QString &name, const QString &mask)
{
    // Both masks accept every name at once, including names without a dot, which the pattern built
    // from "*.*" alone would reject.
    if (mask == QLatin1String("*") || mask == QLatin1String("*.*"))
        return true;
    QString pattern;
    pattern.reserve(mask.size() * 2);
    for (const QChar c : mask) {
        if (c == QLatin1Char('*'))
            pattern += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            pattern += QLatin1Char('.');
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    // The anchored pattern must match the whole name. DotMatchesEverything lets "*" and "?" cover
    // any character. For example, the mask "a?.TXT" becomes a.\.TXT, which matches "ab.txt"
    // because case is ignored.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (re.match(name).hasMatch())
        return true;
    // For the mask "a.*" and the name "a", the pattern needs a dot, so the mask is retried as "a",
    // which matches; a name that contains a dot is not retried.
    if (mask.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')))
        return MatchesWildcard(name, mask.left(mask.size() - 2));
    return false;
}

bool Copy(const QString &source, const QString &destination)
{
    // copyEntry goes to transfer as a function, which calls it once for each entry and its target.
    return guarded("copy", source, [&] { return transfer(source, destination, copyEntry); });
}

bool Move(const QString &source, const QString &destination)
{
    return guarded("move", source, [&] { return transfer(source, destination, moveEntry); });
}

bool Delete(const QString &source)
{
    return guarded("delete", source, [&] {
        QStringList entries;
        bool wildcard = false;
        // There is no destination here: each entry goes to deleteEntry on its own, and a wildcard
        // that matches nothing returns true.
        if (!expand(source, entries, wildcard))
            return false;
        bool ok = true;
        for (const QString &e : entries)
            ok = deleteEntry(e) && ok;
        return ok;
    });
}

} // namespace ShellFileOps
