#pragma once
// The installed printers and the program's current printer.
#include <QString>
#include <QStringList>
#include <functional>

namespace Printers {

// What tests put in place of the system's printers; a member left empty keeps the system's answer.
struct Seams {
    // The list of installed printers (InstalledNames).
    std::function<QStringList()> InstalledNames;
    // Every document is written as a PDF into the file this returns, given the name of the printer it
    // would have gone to ("" when none is installed) (PrintTarget::Setup). Everything else stays as
    // printed, the colour mode the printer starts with included (grey unless its driver says it prints
    // colour).
    std::function<QString(const QString &printerName)> PdfFile;
};
// The one set of printing seams of the program (tests reset it whole with TestSeams() = {}).
Seams &TestSeams();

// Device names of the installed printers, in the platform's order.
QStringList InstalledNames();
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
