/*
 * StyleSheet replaces each @name token in a sheet with its colour written as rgb text, using a
 * fixed table of the seven named colours.
 */
#include "platform/core/ConsoleColours.h"

#include <array>
#include <utility>

QString ConsoleColours::StyleSheet(QLatin1StringView sheet)
{
    static const std::array<std::pair<QLatin1StringView, QColor>, 7> names = {{
        {QLatin1StringView("@text"), kText},
        {QLatin1StringView("@dimText"), kDimText},
        {QLatin1StringView("@hot"), kHot},
        {QLatin1StringView("@band"), kBand},
        {QLatin1StringView("@selection"), kSelection},
        {QLatin1StringView("@gridLine"), kGridLine},
        {QLatin1StringView("@captionBack"), kCaptionBack},
    }};
    QString text = sheet;
    for (const auto &[name, colour] : names)
        text.replace(name, QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue()));
    return text;
}
