#include "platform/WindowSystem.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace WindowSystem {

int TaskbarHeight(const QRect &screen, const QRect &available)
{
    if (!screen.isValid() || !available.isValid())
        return 0;
    // QRect::bottom() is the last row inside the rectangle, so the difference is the band's height.
    if (available.bottom() < screen.bottom())
        return screen.bottom() - available.bottom();
    if (available.top() > screen.top())
        return -(available.top() - screen.top());
    if (available.left() > screen.left() || available.right() < screen.right())
        return -screen.height();
    return 0;
}

int TaskbarHeight()
{
    const ScreenAreas areas = AreasOf();
    return TaskbarHeight(areas.geometry, areas.available);
}

ScreenAreas AreasOf(const QScreen *screen)
{
    if (AreasForTests)
        return AreasForTests(screen);
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return {screen->geometry(), screen->availableGeometry()};
}

bool IsStaysOnTop(const QWidget *window)
{
    return window && window->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void SetStaysOnTop(QWidget *window, bool on)
{
    if (!window)
        return;
    QWidget *top = window->window();
    Qt::WindowFlags flags = top->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == on)
        return; // already in that band: nothing to do (the activation handlers call this every time)
    flags.setFlag(Qt::WindowStaysOnTopHint, on);

    if (top->isVisible() && top->windowHandle()) {
        // QWidget::setWindowFlags() would hide the window (ending a running QDialog::exec()) and
        // show it again, activated. Changing the native window's flags instead keeps it where it
        // is, as big as it is, visible and not activated; overrideWindowFlags() keeps the widget's
        // own copy of the flags in step without telling the window system a second time.
        top->overrideWindowFlags(flags);
        top->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, on);
        return;
    }
    // Not shown yet: the flag takes effect when the window's owner shows it. Showing it here would
    // make a later QDialog::exec() non-modal (modality is fixed when a window is shown).
    const QRect geometry = top->geometry();
    const bool placed = top->testAttribute(Qt::WA_Moved) || top->testAttribute(Qt::WA_Resized);
    top->setWindowFlags(flags);
    if (placed)
        top->setGeometry(geometry);
}

void SetPointer(Qt::CursorShape shape)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    else
        QGuiApplication::setOverrideCursor(QCursor(shape));
}

void ResetPointer()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void ProcessPendingEventsOnce()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace WindowSystem
