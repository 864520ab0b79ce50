#pragma once
// The console's access to the DICOM server's database: opening and upgrading it at start-up, the checks
// for images to print and series to burn, the JPEG export of a series and its thumbnails.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class DataControl;

// What opening (and upgrading) the server's database gave.
struct ConquestDatabaseResult {
    bool ok = false;
    QString error; // the engine's text of the failure
};

// Opens the database file at path (never creating it) and, unless viewerEdition, runs the schema
// upgrade; closes it again. No dialog: the caller reports a failure.
ConquestDatabaseResult OpenConquestDatabase(const QString &path, bool viewerEdition);

// The columns and tables the console adds that the database at path lacks ("DICOMSeries.Burned",
// "DICOMCompteur"...), in the upgrade's order; empty when it carries them all, or when the schema cannot
// be read (error, when given, then receives the engine's text). The server drops the console's columns
// when it rebuilds its database ("regenerate"); the viewer edition finds none on a database the full
// edition never prepared.
QStringList MissingConsoleSchema(const QString &path, QString *error = nullptr);

// Opens the settings dialog modally; set by start-up. Called when the user asks for it after a failure.
inline std::function<void()> OpenSettingsOnDatabaseFailure;

// Start-up step: opens and upgrades ConquestDbPath (IsViewerEdition: opens only). On failure it shows
// the failure dialogs, offers the settings dialog, and returns false: the program must then end.
bool InitConquestDatabase();

// Whether anything waits to be printed, and what the status line then says.
struct ImagesToPrint {
    bool answer = false;
    QString statusText; // empty: the status line stays as it was
};

// Yes when an image is not printed yet or the folder WatchedImageDir holds a picture
// ("*.jpg;*.bmp;*.jpeg"); the status text tells which. When the folder cannot be listed the database's
// answer is given without a status text; when the query fails the answer is no, without a text.
ImagesToPrint HasImagesToPrint();

// True when the list of series not burned yet (notBurned), as loaded before this call, has rows; their
// number goes to SeriesToBurnCount. Sets that list's query without refreshing it: the caller refreshes.
// The pending-image check runs on conn, the caller's scratch query, so that a database error (a lock held
// by the server) stays in conn.lastError() for the caller to see. On a database error returns false and
// leaves SeriesToBurnCount as it was.
bool HasSeriesToBurn(DataControl &conn, DataControl &notBurned, int &SeriesToBurnCount);

// Makes the JPEG companions of every image of the series that lacks them (not exported yet, or
// marked exported but with a companion gone), running the two converters on many images at once
// (one per core, each ended after a minute), with the count of images done in the wait box
// (WaitNotice). An image is marked exported, in a few short write transactions at the end, once both
// companions exist: one whose file is not written yet or that the converters cannot read is tried
// again at the next opening. An image whose file name leads out of the image folder is never converted nor marked.
// False when a converter cannot be started or the database fails (the images converted are still
// marked).
bool ExportSeriesJpeg(const QString &seriesInst);

// The main window shows this many thumbnails of the open examination.
constexpr int kSeriesThumbnailCount = 14;

// One thumbnail to show: the companion picture and the ObjectFile of its image.
struct SeriesThumbnail {
    QString path;
    QString objectFile;
};

// The thumbnail companions of the series' images, from image firstIndex (counted from 0 in arrival
// order) on, at most kSeriesThumbnailCount. The list ends before the first image whose companion is
// missing or outside the image folder (the caller also stops at the first it cannot read); empty when
// the query fails.
QList<SeriesThumbnail> LoadSeriesThumbnails(const QString &seriesInst, int firstIndex);

// The JPEG companion the export writes beside an image (full path): the path followed by suffix
// (".jpeg" the thumbnail, ".jpg" full size), every ".v2" removed, letter case respected.
QString JpegCompanionPath(const QString &imagePath, const QString &suffix);

// The file LoadSeriesThumbnails shows for an image: the image's full path followed by ".jpeg",
// every ".v2" removed, in native form.
QString ThumbnailPathOf(const QString &objectFile);
