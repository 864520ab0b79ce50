#pragma once
// The pictures of the wait boxes: SVG files in the library's resources (pictures/), drawn at whatever size
// is asked.
#include <QPixmap>
#include <QRectF>

class QPainter;

enum class WaitPicture {
    Hourglass, // the console is busy
    Done,      // a tick on a green disc: the worklist line was sent
};

// Side the wait boxes draw their picture at, in pixels.
constexpr int kWaitPictureSide = 48;
// The picture drawn over bounds.
void DrawWaitPicture(QPainter &painter, WaitPicture picture, const QRectF &bounds);
// The picture drawn on a transparent square of side pixels.
QPixmap DrawWaitPicture(WaitPicture picture, int side = kWaitPictureSide);
