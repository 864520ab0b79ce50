#pragma once
// The header rule and the print step of a printed image, shared by the viewer's print and the
// console's print of a whole examination.
#include <QString>

class PicturePrinter;
class QImage;
class QSize;
class QWidget;

// The header text: printHeader & "|", "Patient: " & name & "|", "Date de l'examen: " & date & "|",
// each part only when its value is not empty.
QString PrintHeaderTextOf(const QString &printHeader, const QString &patientName, const QString &examDate);

// 4 (landscape) when the picture is wider than high, else 2 (a square picture included).
int PrintLayoutOf(const QSize &pictureSize);

// The print step: the printer receives the layout, the picture, the header text and the printer
// name, in that order, and prints one page. False when no page was printed: the user has then been
// told why in a message box (parent is its owner).
bool PrintPictureStep(PicturePrinter &printer, const QImage &picture, const QString &headerText,
                      const QString &printerName, QWidget *parent = nullptr);
