/*
 * Process-wide state sits in two function statics: the test seams and the optional current printer
 * name. CurrentName fills that name on first read with the system default; Select replaces it only
 * with an installed exact match.
 */
#include "platform/Printers.h"

#include <QPrinterInfo>
#include <optional>

namespace Printers {
namespace {
// The program's current printer: one name for the whole process, the system default until Select().
std::optional<QString> &current()
{
    static std::optional<QString> name;
    return name;
}
} // namespace

Seams &TestSeams()
{
    static Seams seams;
    return seams;
}

QStringList InstalledNames()
{
    if (const Seams &seams = TestSeams(); seams.InstalledNames)
        return seams.InstalledNames();
    return QPrinterInfo::availablePrinterNames();
}

QString DefaultName()
{
    return QPrinterInfo::defaultPrinterName();
}

QString CurrentName()
{
    // An empty optional means it was never read or selected; the default is fixed at this first
    // read and later changes to it are not followed.
    if (!current())
        current() = DefaultName();
    return *current();
}

QString FirstExactMatch(const QStringList &installedNames, const QString &deviceName)
{
    for (const QString &name : installedNames) {
        // Letter case counts: "laser" does not match an installed "Laser".
        if (name.compare(deviceName, Qt::CaseSensitive) == 0)
            return name;
    }
    return {};
}

bool Select(const QString &deviceName)
{
    const QString match = FirstExactMatch(InstalledNames(), deviceName);
    if (match.isEmpty())
        return false; // the current printer stays
    current() = match;
    return true;
}

} // namespace Printers
