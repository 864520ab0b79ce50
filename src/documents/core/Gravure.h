#pragma once
// Preparing the archive CD of an examination in the staging folder (module Gravure): numbered DICOM
// files with their DICOMDIR, JPEG copies, and "Index.htm" built from "Visu.htm".
#include <QString>
#include <QHash>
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

// An image asked for that is not on the CD, and why.
struct BurnLeftOut {
    int position = 0;   // its row in the examination, from 1
    QString objectFile; // its path as the server's database names it
    QString reason;     // in French, for the user
};

// What a preparation gave.
struct BurnResult {
    bool prepared = false; // the CD image is complete in burnFolder
    QString error;         // why not, in French, for the user (empty when prepared, or when there was no row)
    int imagesAsked = 0;   // image rows not marked "Ne PAS graver"
    int imagesOnDisc = 0;  // DICOM files on the CD
    QVector<BurnLeftOut> leftOut; // every image asked for and not on the CD, in the examination's order
    QStringList notes;            // JPEG copies not put on the CD, and why
};

// The message for a CD that lacks images or JPEG copies: how many images it holds, then every image
// left out and every copy not put on it, with the reason. Empty when nothing was left out.
QString LeftOutMessage(const BurnResult &result);

// The preparation itself, without any window: tests and the benchmark drive it directly.
class BurnFolderBuilder
{
public:
    explicit BurnFolderBuilder(BurnRequest request);

    // Called from the calling thread while the conversions run: images handled so far, of how many.
    std::function<void(int done, int total)> OnProgress;
    // Called once between the conversions and the DICOMDIR, where pending window messages may run.
    std::function<void()> OnPause;

    // Fills the CD image: empties both staging folders (the previous disc's copies are deleted for
    // good), converts the images (several at once, each by "fuji2dcm.sys", the JPEG companions put
    // beside them by the same workers), numbers them from 1 in the examination's order, runs
    // "dcmgpdir.sys", moves the DICOM part into the CD image, writes "Index.htm", copies the program's
    // "CD" folder over it and makes the whole CD image durable. With no image row nothing is done.
    // Left out, and named in the result: an image that cannot be converted (a damaged image the
    // converter refuses, with the damage it names), whose file really lies outside the image folder
    // (links resolved), that the DICOMDIR builder refuses (with its reason), or past the 254 a CD
    // holds; a JPEG companion lying outside the image folder or too large stays off the CD.
    BurnResult PrepareBurnFolder();

    // Adds one server image (full path) under the next free number of the DICOM staging folder, with
    // its JPEG copies; false when it was left out (no free number, its file outside the image folder,
    // or no DICOM file was written).
    bool AddImageToBurn(const QString &serverFile);

    // Runs the DICOMDIR builder over the DICOM staging folder; false when it wrote no DICOMDIR.
    // refused, when given, receives the DICOM files (eight-digit names) that the DICOMDIR does not
    // reference, each with the builder's reason.
    bool MakeDicomDir(QHash<QString, QString> *refused = nullptr);

    // The page made from the template: placeholders replaced (letter case ignored, values made safe
    // for HTML), then the marker of slot i ("<!--Imagei -->") replaced by the i-th thumbnail line.
    // thumbnails: the ".jpeg" names in the CD's "JPG" folder, in slot order.
    static QString BuildIndexPage(const QString &templateText, const QString &structure, const QString &patient,
                                  const QString &date, const QStringList &thumbnails);
    // One thumbnail line: the large image is the ".jpg" copy at the CD's root.
    static QString ThumbnailLine(const QString &thumbnailName);
    // The page as "Index.htm" holds it: Windows-1252, a character the code page lacks written as an
    // HTML character reference ("&#321;"), never as '?'; no NUL.
    static QByteArray IndexPageBytes(const QString &page);

    // One image to convert: its row, its file and its JPEG companions, each where it really lies
    // (links resolved), a companion empty when it is not to go on the CD.
    struct Candidate {
        int row = 0;         // in the request's images
        QString serverFile;
        QString thumbnail;   // ".jpeg" companion
        QString full;        // ".jpg" companion
    };

private:
    QString program(const QString &name) const;
    QString dicomFolder() const;
    QString burnFolder() const;
    // The image row's file and companions where they really lie; false (reason set) when the image
    // cannot go on the CD. Companions that cannot go are noted.
    bool resolve(int row, const QString &serverFile, Candidate *candidate, QString *reason, QStringList *notes) const;
    // Puts the JPEG companions of an image on the CD under the name stem (eight digits, or the name
    // of a conversion): linked when on the same file system, else copied. Safe from worker threads.
    void placeCompanions(const Candidate &candidate, const QString &stem) const;
    // Renames the companions put under one stem to another; those missing stay missing.
    void renameCompanions(const QString &from, const QString &to) const;
    void removeCompanions(const QString &stem) const;
    // Where the conversions of one preparation stand, round after round.
    struct Conversions;
    // Converts the images in parallel and numbers those converted; false when a program is missing.
    bool convertAll(const QVector<Candidate> &candidates, BurnResult *result);
    // Runs one round: the converter once per run, over the candidates it names, and notes what each run
    // wrote. False when the converter could not be started.
    bool runRound(const QVector<Candidate> &candidates, const QList<QList<int>> &runs, Conversions &conversions,
                  BurnResult *result);
    // Gives the converted images their numbers in order, with their companions; the others leave the CD
    // (named in result with the reason) and so does whatever a conversion left behind.
    bool numberConverted(const QVector<Candidate> &candidates, const Conversions &conversions, BurnResult *result);
    // Runs the DICOMDIR builder; the images it refuses leave the CD (named in result) and the others
    // are numbered again without gaps before it runs once more. False when no DICOMDIR was written.
    bool makeDicomDirWithoutRefused(BurnResult *result);

    // The image numbered k on the CD (from 1): its row in the request's images.
    QVector<int> m_rowOfNumber;

    BurnRequest m_request;
};

// The CD command's preparation of the examination shown on page 2: reads the image rows of
// ConnExamen (then set back on its first row) into the request, which brings the rest (folders, title,
// captions; an empty title becomes "Examen radiologique"), shows the wait box "Préparation des fichiers
// pour la gravure. Merci de patienter..." with the conversions' progress, and closes it again whatever
// happens.
BurnResult PrepareBurnFolder(DataControl &ConnExamen, BurnRequest request);
