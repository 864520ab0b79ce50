#pragma once
// The installed printers and the program's current printer.
#include <QString>
#include <QStringList>
#include <functional>

namespace Printers {

// Device names of the installed printers, in the platform's order.
QStringList InstalledNames();
// Tests stand in for the system's list of installed printers here (unset: the system's list).
inline std::function<QStringList()> InstalledNamesForTests;
// The system's default printer ("" when none is installed).
QString DefaultName();
// The program's current printer: the default until Select() changes it.
QString CurrentName();
// Makes the first installed printer whose name equals deviceName exactly current; false when none does.
bool Select(const QString &deviceName);

// The matching rule of Select(), on a given list: the first name equal to deviceName, letter case
// counting; "" when none is (tests use it where no printer is installed).
QString FirstExactMatch(const QStringList &installedNames, const QString &deviceName);

} // namespace Printers
