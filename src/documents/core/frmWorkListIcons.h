#pragma once
// The pictures of the worklist form's image buttons: SVG files in the library's resources (pictures/),
// drawn at whatever size is asked.
#include <QIcon>
#include <QPixmap>

enum class WorkListPicture {
    Send, // Button3: a sheet going into a tray
    Quit, // Button2: a cross on a red disc
};

// Side of the worklist form's image buttons, in pixels.
constexpr int kWorkListButtonSide = 40;
// The picture drawn on a square of side pixels.
QPixmap DrawWorkListPicture(WorkListPicture picture, int side = kWorkListButtonSide);
// The picture as an icon drawn at the size each button asks; side is the size it is drawn at should
// Qt's SVG icon engine be missing.
QIcon WorkListIcon(WorkListPicture picture, int side = kWorkListButtonSide);
