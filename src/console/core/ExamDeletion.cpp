#include "console/core/ExamDeletion.h"

#include "platform/core/Database.h"
#include "platform/core/Paths.h"
#include "platform/core/SqlFailureText.h"
#include "shared/core/ConquestDatabaseConnector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ExamDeletion {
namespace {

// Files named at most in one message; the rest are counted.
constexpr int kFilesNamed = 20;

QString Folder(const QString &imageDir)
{
    QString folder = Paths::ToNative(imageDir.trimmed());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Reads the rows matching the statement's one parameter; the statement is finished before returning.
bool ReadRows(sqlite3 *handle, const char *sql, const QString &key, std::vector<ImageRow> &out, QString &error)
{
    out.clear();
    Database::Statement statement(handle, QLatin1String(sql));
    statement.bind({key});
    int rc = SQLITE_ROW;
    while ((rc = statement.step()) == SQLITE_ROW)
        out.push_back({statement.integer(0), statement.value(1).toString()});
    if (rc != SQLITE_DONE)
        error = statement.error();
    return rc == SQLITE_DONE;
}

sqlite3 *Open(const QString &dbPath, QString &error)
{
    sqlite3 *handle = Database::Handle(Database::Connection(dbPath, &error));
    if (!handle && error.isEmpty())
        error = QStringLiteral("base de données introuvable");
    return handle;
}

// The rows as they stand now, in a read that ends at once (the server's writes wait only for it).
bool FirstLook(const QString &dbPath, const char *select, const QString &key, std::vector<ImageRow> &rows, QString &error)
{
    sqlite3 *handle = Open(dbPath, error);
    return handle && ReadRows(handle, select, key, rows, error);
}

// Outcome of the deletion's write transaction.
enum class RowsDeleted { Yes, Changed, Failed };

// Looks at the rows again inside one write transaction and deletes them when they are still those of
// the first look; the transaction lasts as long as these few statements.
RowsDeleted DeleteRows(const QString &dbPath, const char *select, const std::vector<const char *> &deletes,
                       const QString &key, const std::vector<ImageRow> &firstLook, QString &error)
{
    sqlite3 *handle = Open(dbPath, error);
    if (!handle)
        return RowsDeleted::Failed;
    if (!Database::Execute(handle, QStringLiteral("BEGIN IMMEDIATE"), {}, &error))
        return RowsDeleted::Failed;
    std::vector<ImageRow> now;
    bool ok = ReadRows(handle, select, key, now, error);
    const bool changed = ok && now != firstLook;
    for (const char *sql : deletes)
        ok = ok && !changed && Database::Execute(handle, QLatin1String(sql), {key}, &error);
    if (ok && !changed)
        ok = Database::Execute(handle, QStringLiteral("COMMIT"), {}, &error);
    if (!ok || changed) {
        Database::Execute(handle, QStringLiteral("ROLLBACK"));
        return changed ? RowsDeleted::Changed : RowsDeleted::Failed;
    }
    return RowsDeleted::Yes;
}

bool InsideReal(const QString &realFolder, const QString &realPath)
{
    return !realFolder.isEmpty() && !realPath.isEmpty() && realPath.startsWith(realFolder + QLatin1Char('/'));
}

// Why the process cannot remove an entry of folder (its own rights, not root's pass): empty when it can.
QString WhyFolderKeepsIt(const QString &folder, const QString &entry)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        if (errno == EROFS)
            return QStringLiteral("le disque qui le contient est en lecture seule");
        if (errno == EACCES || errno == EPERM)
            return QStringLiteral("son dossier est protégé en écriture");
        return QStringLiteral("son dossier ne peut pas être modifié (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
    }
    // A folder with the sticky bit lets only the owners of the entry or of the folder remove it.
    struct stat folderStat {}, entryStat {};
    if (::stat(name.constData(), &folderStat) == 0 && (folderStat.st_mode & S_ISVTX) && ::geteuid() != 0
        && ::lstat(QFile::encodeName(entry).constData(), &entryStat) == 0 && entryStat.st_uid != ::geteuid()
        && folderStat.st_uid != ::geteuid())
        return QStringLiteral("son dossier ne laisse supprimer que les fichiers de leur propriétaire");
    return {};
}

// Checks that every file that exists may be deleted: its real place (the links on the way and a link
// at its own name followed) lies inside the image folder's real place, it is no folder, and its folder
// lets it go. The files that may not are added to refused.
void CheckFiles(const QString &imageDir, const QStringList &files, QList<Refusal> &refused)
{
    const QString realFolder = imageDir.trimmed().isEmpty() ? QString() : QFileInfo(Folder(imageDir)).canonicalFilePath();
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (!info.exists() && !info.isSymLink())
            continue; // a companion never made, a sidecar never written: nothing to delete
        const QString realParent = QFileInfo(info.absolutePath()).canonicalFilePath();
        const QString entry = realParent.isEmpty() ? QString() : realParent + QLatin1Char('/') + info.fileName();
        // The place a link leads to, when it leads anywhere (a dangling link is only its own entry).
        const QString target = info.isSymLink() ? info.canonicalFilePath() : entry;
        const QString outside = QStringLiteral("hors du dossier des images (il se trouve en %1) : il n'est pas touché");
        if (!InsideReal(realFolder, entry)) {
            refused.append({file, outside.arg(entry.isEmpty() ? file : entry)});
        } else if (!target.isEmpty() && !InsideReal(realFolder, target)) {
            refused.append({file, outside.arg(target)});
        } else if (info.isDir() && !info.isSymLink()) {
            refused.append({file, QStringLiteral("c'est un dossier")});
        } else if (const QString why = WhyFolderKeepsIt(realParent, entry); !why.isEmpty()) {
            refused.append({file, why});
        }
    }
}

// True when the series is still arriving: an image file, or the folder of an image whose file is not
// written yet, changed less than kReceivingSeconds before now.
bool StillReceiving(const QString &imageDir, const std::vector<ImageRow> &rows, const QDateTime &now)
{
    const auto recent = [&now](const QDateTime &time) {
        return time.isValid() && qAbs(time.secsTo(now)) < kReceivingSeconds;
    };
    for (const ImageRow &row : rows) {
        if (row.objectFile.trimmed().isEmpty())
            continue;
        const QFileInfo image(Folder(imageDir) + Paths::ToNative(row.objectFile));
        const QDateTime changed = image.exists() ? image.lastModified() : QFileInfo(image.absolutePath()).lastModified();
        if (recent(changed))
            return true;
    }
    return false;
}

void DeleteFiles(const QStringList &files, Result &result)
{
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (!info.exists() && !info.isSymLink())
            continue;
        if (QFile::remove(file))
            ++result.filesDeleted;
        else
            result.notDeleted << file;
    }
}

QStringList FilesOf(const QString &imageDir, const std::vector<ImageRow> &rows)
{
    QStringList files;
    for (const ImageRow &row : rows)
        files << ImageFiles(imageDir, row.objectFile);
    return files;
}

// The files named in a message: the first kFilesNamed, then how many more.
QStringList Named(const QStringList &lines)
{
    QStringList out = lines.mid(0, kFilesNamed);
    if (lines.size() > kFilesNamed)
        out << QStringLiteral("... et %1 autre(s) fichier(s)").arg(lines.size() - kFilesNamed);
    return out;
}

} // namespace

QStringList ImageFiles(const QString &imageDir, const QString &objectFile)
{
    const QString relative = Paths::ToNative(objectFile);
    if (relative.trimmed().isEmpty())
        return {};
    const QString folder = Folder(imageDir);
    const QString image = folder + relative;
    return {image, image + QStringLiteral(".dgr"), folder + JpegCompanionPath(relative, QStringLiteral(".jpeg")),
            folder + JpegCompanionPath(relative, QStringLiteral(".jpg"))};
}

QString ReportFile(const QString &imageDir, const QString &firstObjectFile, const QString &seriesInst)
{
    const QString objectFile = Paths::ToNative(firstObjectFile);
    const qsizetype slash = objectFile.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : objectFile.left(slash + 1);
    return Folder(imageDir) + folder + seriesInst + QStringLiteral(".rtf");
}

namespace {
const char kSeriesSelect[] = "SELECT rowid, ObjectFile FROM DICOMImages WHERE SeriesInst = ? ORDER BY Compteur, rowid";
} // namespace

SeriesLook LookAtSeries(const QString &dbPath, const QString &seriesInst)
{
    SeriesLook look;
    look.ok = FirstLook(dbPath, kSeriesSelect, seriesInst, look.rows, look.error);
    return look;
}

Result DeleteExamination(const QString &dbPath, const QString &imageDir, const QString &seriesInst,
                         const SeriesLook &firstLook, const QDateTime &now)
{
    static const char *const kSelect = kSeriesSelect;
    Result result;
    if (!firstLook.ok) {
        result.error = firstLook.error;
        return result;
    }
    const std::vector<ImageRow> &rows = firstLook.rows;
    QStringList files;
    if (!rows.empty()) {
        // A series identifier that would make a name of its own (a separator) names no report.
        const QString report = ReportFile(imageDir, rows.front().objectFile, seriesInst);
        if (!seriesInst.contains(QLatin1Char('/')) && !seriesInst.contains(QLatin1Char('\\')))
            files << report;
    }
    files << FilesOf(imageDir, rows);
    CheckFiles(imageDir, files, result.refused);
    if (!result.refused.isEmpty())
        return result;
    if (StillReceiving(imageDir, rows, now)) {
        result.stillReceiving = true;
        return result;
    }
    switch (DeleteRows(dbPath, kSelect,
                       {"DELETE FROM DICOMImages WHERE SeriesInst = ?", "DELETE FROM DICOMSeries WHERE SeriesInst = ?"},
                       seriesInst, rows, result.error)) {
    case RowsDeleted::Failed:
        return result;
    case RowsDeleted::Changed:
        result.stillReceiving = true;
        return result;
    case RowsDeleted::Yes:
        break;
    }
    result.ok = true;
    DeleteFiles(files, result);
    return result;
}

Result DeleteImage(const QString &dbPath, const QString &imageDir, const QString &sopInstance)
{
    static const char kSelect[] = "SELECT rowid, ObjectFile FROM DICOMImages WHERE SOPInstanc = ?";
    Result result;
    std::vector<ImageRow> rows;
    if (!FirstLook(dbPath, kSelect, sopInstance, rows, result.error))
        return result;
    const QStringList files = FilesOf(imageDir, rows);
    CheckFiles(imageDir, files, result.refused);
    if (!result.refused.isEmpty())
        return result;
    switch (DeleteRows(dbPath, kSelect, {"DELETE FROM DICOMImages WHERE SOPInstanc = ?"}, sopInstance, rows, result.error)) {
    case RowsDeleted::Failed:
        return result;
    case RowsDeleted::Changed:
        result.error = QStringLiteral("l'image a été modifiée par le serveur pendant la suppression");
        return result;
    case RowsDeleted::Yes:
        break;
    }
    result.ok = true;
    DeleteFiles(files, result);
    return result;
}

QString Describe(const Result &result)
{
    if (result.stillReceiving)
        return QStringLiteral("Cet examen est encore en cours de réception : le serveur y a ajouté des images il y a moins "
                              "d'une minute.\nRien n'a été supprimé. Réessayez une fois la réception terminée.");
    if (!result.refused.isEmpty()) {
        QStringList lines;
        for (const Refusal &refusal : result.refused)
            lines << QStringLiteral("%1 : %2").arg(refusal.file, refusal.reason);
        return (QStringList{QStringLiteral("Rien n'a été supprimé : ces fichiers ne peuvent pas être supprimés.")} + Named(lines))
            .join(QLatin1Char('\n'));
    }
    if (!result.ok)
        return QStringLiteral("La base de données n'a pas pu être modifiée, rien n'a été supprimé :\n%1").arg(SqlFailureText::InFrench(result.error));
    if (!result.notDeleted.isEmpty())
        return (QStringList{QStringLiteral("Ces fichiers n'ont pas pu être supprimés :")} + Named(result.notDeleted))
            .join(QLatin1Char('\n'));
    return {};
}

} // namespace ExamDeletion
