/*
 * Fills the viewer hand-over from the current image row, builds the viewer's date and title text,
 * records prints on the row, and keeps the graphics sidecar of the image on screen.
 * SidecarKeeper's Load must run before Save for an image: Load sets m_unreadable, which Save
 * checks so that a sidecar it could not read is never overwritten. m_warned holds every path
 * already warned for, so each image gets at most one message, whichever failure comes first.
 */
#include "viewer/core/ViewerHandOver.h"

#include <QDir>

#include "platform/core/Clock.h"
#include "platform/core/DataControl.h"
#include "shared/core/API.h"
#include "viewer/core/Mesures.h"

#include <QDate>

QString ViewerDateOf(const QString &acqDate, const QString &imageDate)
{
    const QString date = acqDate.isEmpty() ? imageDate : acqDate;
    if (date.isEmpty())
        return date;
    // For eight digits year first, the last two, the two from index 4 and the first four are
    // rejoined day/month/year.
    return date.right(2) + QLatin1Char('/') + date.mid(4, 2) + QLatin1Char('/') + date.left(4);
}

QString ViewerTitleLine(const QString &patientName, const QString &examDate)
{
    QString line;
    if (!patientName.isEmpty())
        line = QStringLiteral("Patient : ") + patientName + QStringLiteral(" ; ");
    if (!examDate.isEmpty())
        line += QStringLiteral("Date de l'examen : ") + examDate;
    return line;
}

void HandOverImageRow(const DataControl &images, QString &imageDir, ViewerHandOver &handOver)
{
    handOver.ViewerExamDate = ViewerDateOf(images.Value(QStringLiteral("AcqDate")).toString(),
                                           images.Value(QStringLiteral("ImageDate")).toString());
    handOver.ViewerPatientName = images.Value(QStringLiteral("PatientName")).toString();
    handOver.ViewerImagePath = AddBackslash(imageDir) + images.Value(QStringLiteral("ObjectFile")).toString();
}

bool RecordPrint(DataControl &images)
{
    // The position is kept so that the same row can be made current again at the end, whether the
    // save succeeded or not.
    const int row = images.AbsolutePosition();
    if (row < 0)
        return false;
    // An edit already open on the row is used as it is instead of being started again.
    if (!images.EditMode())
        images.Edit();
    images.SetValue(QStringLiteral("Printed"), true);
    images.SetValue(QStringLiteral("PrintDate"), Clock::Today());
    const bool saved = images.Update();
    // A failed save drops the edit, so the row is not left holding unsaved Printed and PrintDate
    // values.
    if (!saved)
        images.CancelUpdate();
    images.setAbsolutePosition(row);
    return saved;
}

QString SidecarKeeper::CannotSaveText()
{
    return QStringLiteral("Les mesures de cette image ne peuvent pas être enregistrées.");
}

QString SidecarKeeper::CannotReadText()
{
    return QStringLiteral("Les mesures enregistrées de cette image ne peuvent pas être lues : elles ne seront pas "
                          "remplacées.");
}

QString SidecarKeeper::warnOnce(const QString &imagePath, const QString &text)
{
    // One set serves both messages: after a read warning, a later save failure on the same path
    // stays silent.
    if (m_warned.contains(imagePath))
        return {};
    m_warned.insert(imagePath);
    return text;
}

QString SidecarKeeper::Load(GraphicsArray &graphics, const QString &imagePath, const QString &imageDir)
{
    // The overlay starts empty; an empty path returns here with it empty and with no warning.
    graphics.Allocate();
    m_unreadable.clear();
    if (imagePath.isEmpty() || LoadGraphicsFile(graphics, imagePath, imageDir))
        return {};
    // Allocating again drops whatever a failed read may have put into graphics, so the overlay
    // stays empty.
    graphics.Allocate();
    // Remembered so that Save skips this image until Load succeeds or clears it for another image.
    m_unreadable = imagePath;
    return warnOnce(imagePath, CannotReadText());
}

QString SidecarKeeper::Save(const GraphicsArray &graphics, const QString &imagePath, const QString &imageDir)
{
    // Silent skip: no message for an empty path or for an image whose sidecar could not be read.
    if (imagePath.isEmpty() || imagePath == m_unreadable)
        return {};
    // A path read from the database, or a link in the folder, must not lead the sidecar out of the
    // image folder.
    if (!SaveGraphicsFile(graphics, imagePath, imageDir))
        return warnOnce(imagePath, CannotSaveText());
    return {};
}

QString PrintNotRecordedText(const QString &imagePath)
{
    return QStringLiteral("L'impression de l'image %1 n'a pas pu être enregistrée.").arg(QDir::toNativeSeparators(imagePath));
}
