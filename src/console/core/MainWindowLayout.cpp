/*
 * Clips the free area to the screen; when nothing remains, uses the whole screen.
 */
#include "console/core/MainWindowLayout.h"

namespace MainWindowLayout {

QRect WindowRect(const WindowSystem::ScreenAreas &areas)
{
    const QRect free = areas.available.intersected(areas.geometry);
    if (free.isEmpty())
        return areas.geometry;
    return free;
}

} // namespace MainWindowLayout
