#pragma once
// Opens the image viewer on one image as the console hands it over, shown modelessly and active.
#include "viewer/FrmDicomViewer.h"

#include <QTest>
#include <functional>
#include <memory>

// Null when the window does not become active. beforeLoad, when given, sees the window before its
// first image loads. printedBefore: the hand-over still says printed, as an earlier viewing left it.
inline std::unique_ptr<FrmDicomViewer> OpenViewerOn(const QString &path, QWidget *owner = nullptr,
                                                    const QString &name = {}, const QString &date = {},
                                                    const std::function<void(FrmDicomViewer &)> &beforeLoad = {},
                                                    bool printedBefore = false)
{
    ViewerHandOver handOver;
    handOver.ViewerImagePath = path;
    handOver.ViewerPatientName = name;
    handOver.ViewerExamDate = date;
    handOver.ImageStep = kSingleImageStep;
    handOver.ImagePrinted = printedBefore;
    auto viewer = std::make_unique<FrmDicomViewer>(handOver, owner);
    if (beforeLoad)
        beforeLoad(*viewer);
    viewer->Form_Load();
    viewer->show();
    if (!QTest::qWaitForWindowActive(viewer.get()))
        return nullptr;
    QCoreApplication::processEvents();
    return viewer;
}
