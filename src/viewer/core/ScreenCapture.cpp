/*
 * Works out the block of the image control that a screen print captures and writes the capture as
 * a temporary bitmap, trying the program folder first and then the per-user data folder.
 */
#include "viewer/core/ScreenCapture.h"

#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kScrollBarsAndBorder = 21; // pixels of the image control left out of a capture, each way
}

QSize ScreenCaptureSize(bool fitToWindow, int zoom, QSize imageSize, int originX, int originY, QSize controlSize)
{
    double width = 0;
    double height = 0;
    if (fitToWindow) {
        // Only the part of the image right of and below the view origin is shown; e.g. zoom 150,
        // width 512, originX 112 gives 1.5 x 400 = 600 pixels.
        width = zoom / 100.0 * (imageSize.width() - originX);
        height = zoom / 100.0 * (imageSize.height() - originY);
    } else {
        width = controlSize.width() - kScrollBarsAndBorder;
        height = controlSize.height() - kScrollBarsAndBorder;
    }
    // A control narrower than 21 pixels would give a negative size, which is clamped to 0.
    return QSize(std::max(0, int(std::lround(width))), std::max(0, int(std::lround(height))));
}

QString ScreenCaptureFileName()
{
    return QStringLiteral("~tmp.bmp");
}

QString SaveScreenCapture(const QImage &capture)
{
    // The first folder where the save succeeds wins; with a null capture, both old files are
    // removed and "" is returned.
    for (const QString &folder : {Paths::ProgramFolder(), Paths::AppDataFolder()}) {
        const QString path = QDir(folder).filePath(ScreenCaptureFileName());
        QFile::remove(path); // a missing or locked file is no reason to stop
        if (!capture.isNull() && capture.save(path, "BMP"))
            return path;
    }
    return {};
}
