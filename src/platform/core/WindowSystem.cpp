/*
 * Reads a screen's areas and derives the taskbar band from them, sets or clears the
 * application-wide pointer, and runs one pass of events. Calls that need an application object do
 * nothing without one, and AreasOf uses the test seam whenever it is set.
 */
#include "platform/core/WindowSystem.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace WindowSystem {

int TaskbarHeight(const QRect &screen, const QRect &available)
{
    // Invalid rectangles, such as the empty ones AreasOf returns without a screen, give 0.
    if (!screen.isValid() || !available.isValid())
        return 0;
    // QRect::bottom() is the last row inside the rectangle, so the difference is the band's height.
    if (available.bottom() < screen.bottom())
        return screen.bottom() - available.bottom();
    // Example: screen rows 0..1079 with available area starting at row 40 gives -40.
    if (available.top() > screen.top())
        return -(available.top() - screen.top());
    // A band on the left or right side gives minus the screen's height, for example -1080.
    if (available.left() > screen.left() || available.right() < screen.right())
        return -screen.height();
    return 0;
}

int TaskbarHeight()
{
    const ScreenAreas areas = AreasOf();
    return TaskbarHeight(areas.geometry, areas.available);
}

Seams &TestSeams()
{
    static Seams seams;
    return seams;
}

ScreenAreas AreasOf(const QScreen *screen)
{
    if (const Seams &seams = TestSeams(); seams.Areas)
        return seams.Areas(screen);
    // A console-only application has no screens, so empty areas are returned.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return {screen->geometry(), screen->availableGeometry()};
}

void SetPointer(Qt::CursorShape shape)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // changeOverrideCursor replaces the top of Qt's override stack, so repeated calls do not pile
    // up; only the first call pushes a cursor.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    else
        QGuiApplication::setOverrideCursor(QCursor(shape));
}

void ResetPointer()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // Every stacked override is popped, since several setOverrideCursor calls may have pushed more
    // than one.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void ProcessPendingEventsOnce()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace WindowSystem
