#pragma once
// Opens the image viewer on one image as the console hands it over, shown modelessly and active.
#include "shared/core/Globals.h"
#include "viewer/FrmDicomViewer.h"

#include <QTest>
#include <functional>
#include <memory>

// Null when the window does not become active. beforeLoad, when given, sees the window before its
// first image loads.
inline std::unique_ptr<FrmDicomViewer> OpenViewerOn(const QString &path, QWidget *owner = nullptr,
                                                    const QString &name = {}, const QString &date = {},
                                                    const std::function<void(FrmDicomViewer &)> &beforeLoad = {})
{
    ViewerImagePath = path;
    ViewerPatientName = name;
    ViewerExamDate = date;
    ImageStep = kSingleImageStep;
    auto viewer = std::make_unique<FrmDicomViewer>(owner);
    if (beforeLoad)
        beforeLoad(*viewer);
    viewer->Form_Load();
    viewer->show();
    if (!QTest::qWaitForWindowActive(viewer.get()))
        return nullptr;
    QCoreApplication::processEvents();
    return viewer;
}
