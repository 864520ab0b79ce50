#pragma once
// The console's access to the DICOM server's database: opening and upgrading it at start-up, the checks
// for images to print and series to burn, the JPEG export of a series and its thumbnails.
#include <QString>
#include <array>
#include <functional>

class DataControl;
class FileList;
class PictureBox;
class QLabel;

// What opening (and upgrading) the server's database gave.
struct ConquestDatabaseResult {
    bool ok = false;
    QString error; // the engine's text of the failure
};

// Opens the database file at path (never creating it) and, unless viewerEdition, runs the schema
// upgrade; closes it again. No dialog: the caller reports a failure.
ConquestDatabaseResult OpenConquestDatabase(const QString &path, bool viewerEdition);

// Opens the settings dialog modally; set by start-up. Called when the user asks for it after a failure.
inline std::function<void()> OpenSettingsOnDatabaseFailure;

// Start-up step: opens and upgrades ConquestDbPath (IsViewerEdition: opens only). On failure it shows
// the failure dialogs, offers the settings dialog, and returns false: the program must then end.
bool InitConquestDatabase();

// The main window's controls that the checks, the export and the thumbnail loading below work on.
struct MainWindowControls {
    DataControl *Conn = nullptr;                 // scratch query
    DataControl *ConnPatientNotBurned = nullptr; // list of the series not burned yet
    FileList *File1 = nullptr;                   // pattern "*.jpg;*.bmp;*.jpeg"
    QLabel *Label1 = nullptr;                    // status line
    std::array<PictureBox *, 14> Thumbnail{};    // thumbnails of the open examination
};

// Hands the main window's controls over; called once by the main window (tests give their own).
void SetMainWindowControls(const MainWindowControls &controls);

// True when an image is not printed yet or the folder WatchedImageDir holds a picture; the status
// line tells which. When the folder cannot be listed the database's answer is returned and the
// status line is left as it was; when the query fails the answer is no.
bool HasImagesToPrint();

// True when the list of series not burned yet, as loaded before this call, has rows; their number
// goes to SeriesToBurnCount. Sets that list's query without refreshing it: the caller refreshes.
// On a database error returns false and leaves SeriesToBurnCount as it was.
bool HasSeriesToBurn();

// Makes the JPEG companions of every image of the series that lacks them (not exported yet, or
// marked exported but with a companion gone), running the two converters on many images at once
// (one per core, each ended after a minute), with the count of images done in frmWaitLoad. An image
// is marked exported, in a few short write transactions at the end, once both companions exist: one
// whose file is not written yet or that the converters cannot read is tried again at the next
// opening. An image whose file name leads out of the image folder is never converted nor marked.
// False when a converter cannot be started or the database fails (the images converted are still
// marked).
bool ExportSeriesJpeg(const QString &seriesInst);

// Shows the thumbnail companions of the series' images, from image firstIndex (counted from 0 in
// arrival order) on, in the 14 boxes, each box keeping its image's ObjectFile as its tag. Loading
// ends at the first image whose companion is missing or unreadable: later boxes stay empty.
void LoadSeriesThumbnails(const QString &seriesInst, int firstIndex);

// The JPEG companion the export writes beside an image (full path): the path followed by suffix
// (".jpeg" the thumbnail, ".jpg" full size), every ".v2" removed, letter case respected.
QString JpegCompanionPath(const QString &imagePath, const QString &suffix);

// The file LoadSeriesThumbnails shows for an image: the image's full path followed by ".jpeg",
// every ".v2" removed, in native form.
QString ThumbnailPathOf(const QString &objectFile);
