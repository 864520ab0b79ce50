#pragma once
// The window-system service that works on widgets: the topmost band.
class QWidget;

namespace WindowSystem {

// Puts a top-level window into the topmost band (on) or back among ordinary windows (off), keeping
// its place and size and without activating it. The change is made on the window's native handle
// (no hide and re-show), so a modal dialog running its own loop keeps running; calling it again
// with the same state changes nothing, which makes it safe in an activation handler. A window not
// shown yet only gets the flag and is NOT shown here (Windows' SWP_SHOWWINDOW would show it): its
// owner shows it, so that a later QDialog::exec() is still modal.
void SetStaysOnTop(QWidget *window, bool on);
bool IsStaysOnTop(const QWidget *window);

} // namespace WindowSystem
