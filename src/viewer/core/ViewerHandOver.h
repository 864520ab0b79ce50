#pragma once
// The hand-over between the console and the viewer: the date and title rules, the row of the
// examination that the viewer shows, the print record, and the sidecar kept for the image on screen.
#include <QSet>
#include <QString>

class DataControl;
class GraphicsArray;

// ImageStep for a viewer on one image, with no walk through a series.
constexpr int kSingleImageStep = 99999;

// What a window hands to the viewer when it opens it, and reads back when it closes (the step the
// viewer ended on, whether the image on screen was printed).
struct ViewerHandOver
{
    QString ViewerImagePath; // full path of the image to show; empty: walk SeriesList
    int ImageStep = 0;       // 0 first, 1 next, -1 previous, kSingleImageStep single image
    QString ViewerPatientName;
    QString ViewerExamDate; // DD/MM/YYYY
    bool ImagePrinted = false;
    // The image rows walked in examination mode (the main window's ConnExamen); not owned.
    DataControl *SeriesList = nullptr;
};

// The examination date handed to the viewer: AcqDate when it is not empty, else ImageDate, each a
// server date of eight digits, year first; rewritten as DD/MM/YYYY ("" when both are empty).
QString ViewerDateOf(const QString &acqDate, const QString &imageDate);

// The viewer's title line: "Patient : " name " ; " then "Date de l'examen : " date, each part only
// when its value is not empty.
QString ViewerTitleLine(const QString &patientName, const QString &examDate);

// Sets ViewerExamDate, ViewerPatientName and ViewerImagePath of handOver from the current image row,
// the image's path being its ObjectFile in imageDir (the server's image folder), which keeps the
// trailing "\" that AddBackslash leaves in the text it is given.
void HandOverImageRow(const DataControl &images, QString &imageDir, ViewerHandOver &handOver);

// Records a print on the current image row: Printed True and today's PrintDate, saved, the row
// staying current. False when the list stands on no row or the row cannot be saved (the edit is
// then dropped).
bool RecordPrint(DataControl &images);
// What the user is told when a print could not be recorded on its image row.
QString PrintNotRecordedText(const QString &imagePath);

// Keeps the overlay of the image on screen in its sidecar and tells, once per image, when it cannot.
class SidecarKeeper
{
public:
    // Allocates graphics anew and reads the image's sidecar into it. A sidecar that exists but
    // cannot be read (a read error, not a regular file, a link out of imageDir, the server's image
    // folder) leaves the overlay empty and is not written over when the image is left.
    // Returns the message for the user, or "" when there is nothing to say.
    QString Load(GraphicsArray &graphics, const QString &imagePath, const QString &imageDir);
    // Writes graphics into the image's sidecar. Nothing is written for an empty path, for an image
    // whose sidecar could not be read, nor where the sidecar, links resolved, lies outside
    // imageDir (the image's own folder when it is empty), nor into anything but a regular file.
    // Returns the message for the user, or "".
    QString Save(const GraphicsArray &graphics, const QString &imagePath, const QString &imageDir);

    static QString CannotSaveText();
    static QString CannotReadText();
    static QString Title() { return QStringLiteral("VeltDicom"); }

private:
    QString warnOnce(const QString &imagePath, const QString &text);

    QString m_unreadable; // the image on screen when its sidecar could not be read
    QSet<QString> m_warned;
};
