#pragma once
// Where the main window goes: the whole part of the screen that the desktop's panels leave free.
#include "platform/core/WindowSystem.h"

#include <QRect>

namespace MainWindowLayout {

// The window's rectangle in pixels: the screen's free part, so that a taskbar at the bottom, a bar
// at the top, a dock at the left or right side, or several of them together are all kept clear.
// A free part that is empty or lies outside the screen gives the whole screen.
QRect WindowRect(const WindowSystem::ScreenAreas &areas);

} // namespace MainWindowLayout
