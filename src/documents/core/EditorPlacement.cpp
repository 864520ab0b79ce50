#include "documents/core/EditorPlacement.h"

#include <QtGlobal>

QRect EditorGeometry(const QRect &mainWindow, int tabHeight, const QMargins &frame, const QRect &available)
{
    // The outer rectangle: the main window less its tab strip.
    QRect outer(mainWindow.x(), mainWindow.y() + tabHeight, mainWindow.width(), qMax(200, mainWindow.height() - tabHeight));
    if (!available.isEmpty()) {
        outer.setWidth(qMin(outer.width(), available.width()));
        outer.setHeight(qMin(outer.height(), available.height()));
        outer.moveLeft(qBound(available.left(), outer.left(), available.right() + 1 - outer.width()));
        outer.moveTop(qBound(available.top(), outer.top(), available.bottom() + 1 - outer.height()));
    }
    // The client keeps at least a pixel when the frame is larger than the room left.
    QRect client = outer.marginsRemoved(frame);
    client.setWidth(qMax(1, client.width()));
    client.setHeight(qMax(1, client.height()));
    return client;
}
