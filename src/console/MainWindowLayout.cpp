/*
 * Places the main window at full screen width, leaving out the taskbar's band.
 */
#include "console/MainWindowLayout.h"

#include <cstdlib>

namespace MainWindowLayout {

QRect WindowRect(const QRect &screen, int taskbarHeight)
{
    // Example: a height of 40 keeps top 0 and a height of -40 starts 40 down; both lose 40.
    const int top = taskbarHeight > 0 ? 0 : -taskbarHeight;
    const int height = screen.height() - std::abs(taskbarHeight);
    return QRect(screen.left(), screen.top() + top, screen.width(), height);
}

} // namespace MainWindowLayout
