// Entry point of both editions: the build decides the edition, the main window does the rest.
#include "console/frmMain.h"
#include "platform/core/QtFrench.h"
#include "shared/core/Settings.h"

#include <QApplication>

#ifndef VELT_VIEWER_EDITION
#define VELT_VIEWER_EDITION 0
#endif

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VeltDICOM"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(VELT_VERSION_MAJOR)
                                            .arg(VELT_VERSION_MINOR)
                                            .arg(VELT_VERSION_PATCH));
    QtFrench::Install(); // Qt's own dialogs and buttons speak French too
    SettingsOwner settings; // the settings in effect for the whole run, loaded by the start-up
    frmMain window(VELT_VIEWER_EDITION != 0);
    window.SplashMinimumMs = 1500; // long enough to be seen on a quick start
    if (!window.Form_Load())
        return 0;
    window.show();
    return app.exec();
}
