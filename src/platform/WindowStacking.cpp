#include "platform/WindowStacking.h"

#include <QWidget>
#include <QWindow>

namespace WindowSystem {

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

} // namespace WindowSystem
