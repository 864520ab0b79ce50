#pragma once
// Preparing the archive CD of an examination in the staging folder (module Gravure): numbered DICOM
// files with their DICOMDIR, JPEG copies, and "Index.htm" built from "Visu.htm".
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class DataControl;

// A CD holds at most this many images (numbered 00000001 to 00000254).
constexpr int kMaxImagesOnDisc = 254;

// The eight-digit name of the k-th image of the CD: "0" followed by k in seven digits.
QString BurnFileNumber(int k);

// One image row of the examination, as the preparation reads it.
struct BurnImageRow {
    QString objectFile;     // the image's path relative to the server's image folder (either separator)
    bool notToBurn = false; // left off the CD
};

// Everything the preparation reads, gathered by the caller.
struct BurnRequest {
    QVector<BurnImageRow> images; // in the examination's order
    QString imageDir;             // the server's image folder (ConquestImageDir)
    QString structure;            // the page's "**Structure**" (setting Print/Entete)
    QString patientCaption;       // the "Nom du patient" caption of the first image row
    QString dateCaption;          // the "Date de l'examen" caption of the first image row
    QString programFolder;        // where "Visu.htm", "Blank.jpg", "CD", and the two programs are
    QString burnFolder;           // the CD image (BurnStagingPath)
    QString dicomFolder;          // where the DICOM files and the DICOMDIR are made (DicomStagingPath)
    int jobs = 0;                 // conversions run at once; 0: one per processor core
};

// What a preparation gave.
struct BurnResult {
    bool prepared = false; // the CD image is complete in burnFolder
    QString error;         // why not, in French, for the user (empty when prepared, or when there was no row)
    int imagesAsked = 0;   // image rows not marked "Ne PAS graver"
    int imagesOnDisc = 0;  // DICOM files on the CD
};

// The preparation itself, without any window: tests and the benchmark drive it directly.
class BurnFolderBuilder
{
public:
    explicit BurnFolderBuilder(BurnRequest request);

    // Called from the calling thread while the conversions run: images handled so far, of how many.
    std::function<void(int done, int total)> OnProgress;
    // Called once between the conversions and the DICOMDIR, where pending window messages may run.
    std::function<void()> OnPause;

    // Fills the CD image: empties both staging folders, converts the images (several at once, each by
    // "fuji2dcm.sys"), numbers them from 1 in the examination's order, copies their JPEG companions,
    // runs "dcmgpdir.sys", moves the DICOM part into the CD image, writes "Index.htm" and copies the
    // program's "CD" folder over it. With no image row nothing is done. An image that cannot be
    // converted, or whose file lies outside the image folder, is left out; at most 254 go on the CD.
    BurnResult PrepareBurnFolder();

    // Adds one server image (full path) under the next free number of the DICOM staging folder, with
    // its JPEG copies; false when it was left out (no free number, or no DICOM file was written).
    bool AddImageToBurn(const QString &serverFile);

    // Runs the DICOMDIR builder over the DICOM staging folder; false when it wrote no DICOMDIR.
    bool MakeDicomDir();

    // The page made from the template: placeholders replaced (letter case ignored, values made safe
    // for HTML), then the marker of slot i ("<!--Imagei -->") replaced by the i-th thumbnail line.
    // thumbnails: the ".jpeg" names in the CD's "JPG" folder, in slot order.
    static QString BuildIndexPage(const QString &templateText, const QString &structure, const QString &patient,
                                  const QString &date, const QStringList &thumbnails);
    // One thumbnail line: the large image is the ".jpg" copy at the CD's root.
    static QString ThumbnailLine(const QString &thumbnailName);

private:
    QString program(const QString &name) const;
    QString dicomFolder() const;
    QString burnFolder() const;
    // Copies the JPEG companions of serverFile for the image numbered number.
    void copyCompanions(const QString &serverFile, const QString &number) const;
    // Converts the images in parallel and numbers those converted; false when a program is missing.
    bool convertAll(const QStringList &serverFiles, int *onDisc, QString *error);

    BurnRequest m_request;
};

// The CD command's preparation of the examination shown on page 2: reads the image rows of
// ConnExamen (then set back on its first row), the captions, the setting Print/Entete and the staging
// folders, shows the wait box "Préparation des fichiers pour la gravure. Merci de patienter..." with
// the conversions' progress, and closes it again whatever happens.
BurnResult PrepareBurnFolder(DataControl &ConnExamen, const QString &patientCaption, const QString &dateCaption);
