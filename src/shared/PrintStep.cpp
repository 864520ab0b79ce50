/*
 * Builds the header text and the orientation of a printed image, and runs one print through
 * PicturePrinter, telling the user in a message box when it fails.
 */
#include "shared/PrintStep.h"

#include "platform/core/MsgBox.h"
#include "platform/PicturePrinter.h"

#include <QImage>
#include <QSize>
#include <QWidget>

// Example: header "H", name "N" and an empty date give "H|Patient: N|", every part keeping its
// trailing bar.
QString PrintHeaderTextOf(const QString &printHeader, const QString &patientName, const QString &examDate)
{
    QString text;
    if (!printHeader.isEmpty())
        text += printHeader + QLatin1Char('|');
    if (!patientName.isEmpty())
        text += QStringLiteral("Patient: ") + patientName + QLatin1Char('|');
    if (!examDate.isEmpty())
        text += QStringLiteral("Date de l'examen: ") + examDate + QLatin1Char('|');
    return text;
}

int PrintLayoutOf(const QSize &pictureSize)
{
    // A zero height, as from a null image, falls through to portrait.
    if (pictureSize.height() > 0 && pictureSize.width() > pictureSize.height())
        return PicturePrinter::Landscape;
    return PicturePrinter::Portrait;
}

bool PrintPictureStep(PicturePrinter &printer, const QImage &picture, const QString &headerText,
                      const QString &printerName, QWidget *parent)
{
    printer.PrintLayout = PrintLayoutOf(picture.size());
    printer.PrintImage = picture;
    printer.PrintHeaderText = headerText;
    printer.PrinterName = printerName;
    if (printer.PrintNow())
        return true;
    MsgBox::Show(printer.ErrorText(), QStringLiteral("VeltDicom"), MsgBox::Exclamation, MsgBox::Ok, parent);
    return false;
}
