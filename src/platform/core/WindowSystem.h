#pragma once
// Window-system services of the console: the taskbar band, the application-wide pointer and one pass
// of pending events (the topmost band, which works on widgets, is in WindowStacking.h).
#include <QRect>
#include <Qt>
#include <functional>

class QScreen;

namespace WindowSystem {

// Twips (the unit of the stored window positions and of the windows' drawn sizes) per pixel.
constexpr int kTwipsPerPixel = 15;

// The taskbar's height as Windows' shell reports it, computed from a screen's full rectangle and
// the part of it left to ordinary windows (the band the desktop's panels reserve):
//   band at the bottom  -> +its height
//   band at the top     -> -its height
//   band at the left or right side -> -the screen's height (the taskbar's rectangle then starts at
//                          the top of the screen and spans its whole height)
//   no band             -> 0
// When several sides are reserved (a top bar and a bottom dock), the bottom band wins, then the top.
int TaskbarHeight(const QRect &screenGeometry, const QRect &availableGeometry);
// The same for the primary screen (0 when there is none).
int TaskbarHeight();

// A screen's full rectangle and the part of it left to ordinary windows (every panel, dock and
// taskbar taken off, on whichever side), in pixels.
struct ScreenAreas {
    QRect geometry;
    QRect available;
};
// The areas of a screen (the primary one when screen is null) as the window system reports them;
// empty rectangles without a screen.
ScreenAreas AreasOf(const QScreen *screen = nullptr);

// What tests put in place of the window system's answers; a member left empty keeps the real one.
struct Seams {
    // The areas of a screen (AreasOf): tests play panels on any side with it.
    std::function<ScreenAreas(const QScreen *)> Areas;
};
// The one set of window-system seams of the program (tests reset it whole with TestSeams() = {}).
Seams &TestSeams();

// The application-wide pointer: any shape but the default shows over every window of the program.
// SetPointer(Qt::ArrowCursor) is VB's arrow (not the default: it hides the windows' own pointers);
// ResetPointer() is VB's default (each window's own pointer shows again).
void SetPointer(Qt::CursorShape shape);
void ResetPointer();

// Processes the pending events once (one pass of VB's DoEvents).
void ProcessPendingEventsOnce();

} // namespace WindowSystem
