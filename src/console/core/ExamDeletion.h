#pragma once
// Deleting an examination, or one of its images, with their files: the rows go in one transaction,
// and the files only once it has committed, so that no row ever names a deleted file.
#include <QString>
#include <QStringList>

namespace ExamDeletion {

// The files that belong to one image: the image, its measurement sidecar and its two JPEG copies.
QStringList ImageFiles(const QString &imageDir, const QString &objectFile);
// The report of a series: "<SeriesInst>.rtf" in the folder of its first image.
QString ReportFile(const QString &imageDir, const QString &firstObjectFile, const QString &seriesInst);

struct Result {
    bool ok = false;          // the rows were deleted
    QString error;            // the database's reason when they were not (nothing was deleted then)
    QStringList notDeleted;   // files that exist but could not be deleted
    QStringList leftAlone;    // names that lead out of the image folder: never touched
    int filesDeleted = 0;
};

// Deletes the series' image rows and its series row (study and patient rows stay), then the report,
// and every image's files that exist. Nothing is deleted from disk when the database refuses.
Result DeleteExamination(const QString &dbPath, const QString &imageDir, const QString &seriesInst);

// Deletes the image row whose SOPInstanc is given, then its files that exist.
Result DeleteImage(const QString &dbPath, const QString &imageDir, const QString &sopInstance);

// The user-visible account of a result that went wrong; empty when all went well.
QString Describe(const Result &result);

} // namespace ExamDeletion
