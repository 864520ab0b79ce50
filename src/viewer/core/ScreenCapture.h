#pragma once
// The screen print's capture: how much of the image control it takes, and the temporary bitmap "~tmp.bmp".
#include <QImage>
#include <QSize>
#include <QString>

// The block of the image control that a screen print captures, in pixels. Fitted image: the image
// from the view origin to its right and bottom edges at the current zoom; manual zoom: the control
// less 21 pixels each way (its scroll bars and border). Rounded to whole pixels, never negative.
QSize ScreenCaptureSize(bool fitToWindow, int zoom, QSize imageSize, int originX, int originY, QSize controlSize);

// "~tmp.bmp"
QString ScreenCaptureFileName();

// Writes the capture as a bitmap "~tmp.bmp" in the program's folder, or in the per-user data folder
// when the program's folder cannot be written; the old file is deleted first, whatever fails there.
// Returns the file written, "" when neither place could be written.
QString SaveScreenCapture(const QImage &capture);
