#include "console/core/ExamDeletion.h"

#include "platform/core/Database.h"
#include "platform/core/Paths.h"
#include "shared/core/ConquestDatabaseConnector.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <vector>

namespace ExamDeletion {
namespace {

QString Folder(const QString &imageDir)
{
    QString folder = Paths::ToNative(imageDir.trimmed());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool Inside(const QString &imageDir, const QString &path)
{
    return !imageDir.trimmed().isEmpty() && Paths::IsInside(Folder(imageDir), path)
           && QFileInfo(path).absoluteFilePath() != QFileInfo(Folder(imageDir)).absoluteFilePath();
}


// Reads one column of the rows matching the statement; the statement is finished before returning.
bool ReadObjectFiles(sqlite3 *handle, const char *sql, const QString &key, std::vector<QString> &out, QString &error)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(handle));
        return false;
    }
    Database::Bind(statement, 1, key);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        out.push_back(Database::ColumnValue(statement, 0).toString());
    if (rc != SQLITE_DONE)
        error = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

bool Run(sqlite3 *handle, const char *sql, const QString &key, QString &error)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(handle));
        return false;
    }
    Database::Bind(statement, 1, key);
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    if (!ok)
        error = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(statement);
    return ok;
}

// Reads the rows' file names and deletes the rows in one write transaction.
bool DeleteRows(const QString &dbPath, const char *select, const std::vector<const char *> &deletes, const QString &key,
                std::vector<QString> &objectFiles, QString &error)
{
    sqlite3 *handle = Database::Handle(Database::Connection(dbPath, &error));
    if (!handle) {
        if (error.isEmpty())
            error = QStringLiteral("base de données introuvable");
        return false;
    }
    if (sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(handle));
        return false;
    }
    bool ok = ReadObjectFiles(handle, select, key, objectFiles, error);
    for (const char *sql : deletes)
        ok = ok && Run(handle, sql, key, error);
    if (ok && sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(handle));
        ok = false;
    }
    if (!ok) {
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        objectFiles.clear();
    }
    return ok;
}

void DeleteFiles(const QString &imageDir, const QStringList &files, Result &result)
{
    for (const QString &file : files) {
        if (!Inside(imageDir, file)) {
            result.leftAlone << file;
            continue;
        }
        const QFileInfo info(file);
        if (!info.exists() && !info.isSymLink())
            continue; // a companion never made, a sidecar never written
        if (QFile::remove(file))
            ++result.filesDeleted;
        else
            result.notDeleted << file;
    }
}

} // namespace

QStringList ImageFiles(const QString &imageDir, const QString &objectFile)
{
    const QString image = Folder(imageDir) + Paths::ToNative(objectFile);
    return {image, image + QStringLiteral(".dgr"), JpegCompanionPath(image, QStringLiteral(".jpeg")),
            JpegCompanionPath(image, QStringLiteral(".jpg"))};
}

QString ReportFile(const QString &imageDir, const QString &firstObjectFile, const QString &seriesInst)
{
    const QString objectFile = Paths::ToNative(firstObjectFile);
    const qsizetype slash = objectFile.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : objectFile.left(slash + 1);
    return Folder(imageDir) + folder + seriesInst + QStringLiteral(".rtf");
}

Result DeleteExamination(const QString &dbPath, const QString &imageDir, const QString &seriesInst)
{
    Result result;
    std::vector<QString> objectFiles;
    result.ok = DeleteRows(dbPath, "SELECT ObjectFile FROM DICOMImages WHERE SeriesInst = ? ORDER BY Compteur",
                           {"DELETE FROM DICOMImages WHERE SeriesInst = ?", "DELETE FROM DICOMSeries WHERE SeriesInst = ?"},
                           seriesInst, objectFiles, result.error);
    if (!result.ok)
        return result;
    QStringList files;
    if (!objectFiles.empty()) {
        // A series identifier that would make a name of its own (a separator, "..") names no report.
        const QString report = ReportFile(imageDir, objectFiles.front(), seriesInst);
        if (!seriesInst.contains(QLatin1Char('/')) && !seriesInst.contains(QLatin1Char('\\')))
            files << report;
        else
            result.leftAlone << report;
    }
    for (const QString &objectFile : objectFiles)
        files << ImageFiles(imageDir, objectFile);
    DeleteFiles(imageDir, files, result);
    return result;
}

Result DeleteImage(const QString &dbPath, const QString &imageDir, const QString &sopInstance)
{
    Result result;
    std::vector<QString> objectFiles;
    result.ok = DeleteRows(dbPath, "SELECT ObjectFile FROM DICOMImages WHERE SOPInstanc = ?",
                           {"DELETE FROM DICOMImages WHERE SOPInstanc = ?"}, sopInstance, objectFiles, result.error);
    if (!result.ok)
        return result;
    QStringList files;
    for (const QString &objectFile : objectFiles)
        files << ImageFiles(imageDir, objectFile);
    DeleteFiles(imageDir, files, result);
    return result;
}

QString Describe(const Result &result)
{
    if (!result.ok)
        return QStringLiteral("La base de données n'a pas pu être modifiée, rien n'a été supprimé :\n%1").arg(result.error);
    QStringList lines;
    if (!result.notDeleted.isEmpty())
        lines << QStringLiteral("Ces fichiers n'ont pas pu être supprimés :") << result.notDeleted;
    if (!result.leftAlone.isEmpty())
        lines << QStringLiteral("Ces fichiers sont hors du dossier des images et n'ont pas été touchés :") << result.leftAlone;
    return lines.join(QLatin1Char('\n'));
}

} // namespace ExamDeletion
