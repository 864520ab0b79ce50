#pragma once
// Deleting an examination, or one of its images, with their files. All or nothing: every file that
// exists must be one the console may delete (its real place, links followed, inside the image folder,
// in a folder that lets it go) before anything changes; the rows then go in one short transaction,
// and the files once it has committed, so that no row names a deleted file and no file loses its row.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace ExamDeletion {

// The files that belong to one image: the image, its measurement sidecar and its two JPEG copies.
// The copies are named by removing ".v2" from the image's name within the image folder (never from the
// folder's own path). An empty ObjectFile names no file.
QStringList ImageFiles(const QString &imageDir, const QString &objectFile);
// The report of a series: "<SeriesInst>.rtf" in the folder of its first image.
QString ReportFile(const QString &imageDir, const QString &firstObjectFile, const QString &seriesInst);

// A series whose newest image arrived less than this long ago is still being received.
constexpr qint64 kReceivingSeconds = 60;

// A file that keeps the deletion from happening, and why (in French, for the user).
struct Refusal {
    QString file;
    QString reason;
};

struct Result {
    bool ok = false;              // the rows were deleted
    QString error;                // the database's reason when they were not
    bool stillReceiving = false;  // refused: the server is still storing images of the series
    QList<Refusal> refused;       // refused: files that cannot go (nothing was changed)
    QStringList notDeleted;       // files that could not be deleted after all once the rows had gone
    int filesDeleted = 0;
};

// One image row as a look at the database sees it.
struct ImageRow {
    qint64 rowId = 0;
    QString objectFile;
    bool operator==(const ImageRow &) const = default;
};

// The image rows of a series in one short read (the server's writes wait only for it).
struct SeriesLook {
    bool ok = false;
    QString error; // the database's reason when the look failed
    std::vector<ImageRow> rows;
};
SeriesLook LookAtSeries(const QString &dbPath, const QString &seriesInst);

// Deletes the series' image rows and its series row (study and patient rows stay), then the report,
// and every image's files that exist. Refused, with nothing changed, when a file cannot go or the
// series is still being received: an image less than kReceivingSeconds old at now, or rows that are
// no longer those of firstLook (taken before the user confirmed) when the deletion comes.
Result DeleteExamination(const QString &dbPath, const QString &imageDir, const QString &seriesInst,
                         const SeriesLook &firstLook, const QDateTime &now = QDateTime::currentDateTimeUtc());

// Deletes the image row whose SOPInstanc is given, then its files that exist; refused, with nothing
// changed, when one of its files cannot go.
Result DeleteImage(const QString &dbPath, const QString &imageDir, const QString &sopInstance);

// The user-visible account of a result that went wrong; empty when all went well.
QString Describe(const Result &result);

} // namespace ExamDeletion
