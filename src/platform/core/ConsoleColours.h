#pragma once
// The console's colours, yellow writing on black, named once for its style sheets and its painting.
#include <QColor>
#include <QLatin1StringView>
#include <QString>

namespace ConsoleColours {
constexpr QColor kText(255, 255, 0);      // @text: writing, frames and ticks
constexpr QColor kDimText(192, 192, 0);   // @dimText: tab captions, the calendars' day names
constexpr QColor kHot(255, 128, 0);       // @hot: the tab under the pointer, week-end days
constexpr QColor kBand(32, 32, 32);       // @band: tab strip, list headers, the calendars' top bar
constexpr QColor kSelection(0, 0, 128);   // @selection: chosen rows and days
constexpr QColor kGridLine(96, 96, 0);    // @gridLine: lines between the cells of a list
constexpr QColor kCaptionBack(64, 64, 0); // @captionBack: title band of the tools and print windows

// The style sheet with each @name above written as its colour, "rgb(r,g,b)".
QString StyleSheet(QLatin1StringView sheet);
} // namespace ConsoleColours
