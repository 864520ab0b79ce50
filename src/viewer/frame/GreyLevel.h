#pragma once
// The grey level the image control shows for a value under a linear window, shared by its drawing model and by
// velt-render. No Qt.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace GreyLevel {

// Grey level (0..255) of a value under a linear window, as DICOM defines it.
inline uint8_t Windowed(double value, double centre, double width)
{
    if (width <= 1)
        return value <= centre - 0.5 ? 0 : 255;
    const double low = centre - 0.5 - (width - 1) / 2;
    const double high = centre - 0.5 + (width - 1) / 2;
    if (value <= low)
        return 0;
    if (value > high)
        return 255;
    return static_cast<uint8_t>(std::clamp(std::lround(((value - (centre - 0.5)) / (width - 1) + 0.5) * 255), 0L, 255L));
}

// The level shown: inverted when the display is inverted with respect to the stored values (a MONOCHROME1 image
// not inverted by the user, or a MONOCHROME2 one inverted).
inline uint8_t Shown(int64_t value, double centre, double width, bool inverted)
{
    const uint8_t level = Windowed(static_cast<double>(value), centre, width);
    return inverted ? static_cast<uint8_t>(255 - level) : level;
}

} // namespace GreyLevel
