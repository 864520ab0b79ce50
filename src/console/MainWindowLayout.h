#pragma once
// Where the main window goes: full screen width, beside a taskbar at the top or bottom.
#include <QRect>

namespace MainWindowLayout {

constexpr int kTwipsPerPixel = 15;

// The window's rectangle in pixels for a screen and the taskbar height of GetTaskbarHeight
// (positive at the bottom, negative at the top).
QRect WindowRect(const QRect &screen, int taskbarHeight);

} // namespace MainWindowLayout
