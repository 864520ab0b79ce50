#include "viewer/core/ScreenCapture.h"

#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

QSize ScreenCaptureSize(bool fitToWindow, int zoom, QSize imageSize, int originX, int originY, QSize controlSize)
{
    double width = 0;
    double height = 0;
    if (fitToWindow) {
        width = zoom / 100.0 * (imageSize.width() - originX);
        height = zoom / 100.0 * (imageSize.height() - originY);
    } else {
        width = controlSize.width() - 21;
        height = controlSize.height() - 21;
    }
    return QSize(std::max(0, int(std::lround(width))), std::max(0, int(std::lround(height))));
}

QString ScreenCaptureFileName()
{
    return QStringLiteral("~tmp.bmp");
}

QString SaveScreenCapture(const QImage &capture)
{
    for (const QString &folder : {Paths::ProgramFolder(), Paths::AppDataFolder()}) {
        const QString path = QDir(folder).filePath(ScreenCaptureFileName());
        QFile::remove(path); // a missing or locked file is no reason to stop
        if (!capture.isNull() && capture.save(path, "BMP"))
            return path;
    }
    return {};
}
