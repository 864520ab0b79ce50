/*
 * Resolve picks a printer name by falling through an exact match, the program's current printer
 * and the first installed one. Setup applies that name to a QPrinter, or sends the document to a
 * PDF file when the test seam is set. The two text functions supply the user messages returned on
 * failure.
 */
#include "platform/PrintTarget.h"

#include "platform/Printers.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace PrintTarget {

QString Resolve(const QString &deviceName)
{
    const QStringList installed = Printers::InstalledNames();
    QString name = Printers::FirstExactMatch(installed, deviceName);
    // The current printer is also matched against the installed list, so one no longer installed
    // is passed over.
    if (name.isEmpty())
        name = Printers::FirstExactMatch(installed, Printers::CurrentName());
    if (name.isEmpty() && !installed.isEmpty())
        name = installed.first();
    return name;
}

QString Setup(QPrinter &printer, const QString &deviceName)
{
    const QString name = Resolve(deviceName);
    // With the PDF seam set, the document goes ahead even when name is "", so the no-printer
    // message belongs to native printing only.
    if (const Printers::Seams &seams = Printers::TestSeams(); seams.PdfFile) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(seams.PdfFile(name));
        // The colour mode a native print on that printer starts with: grey for a printer whose
        // driver description says nothing of colour (driverless queues, every test printer).
        printer.setColorMode(QPrinterInfo::printerInfo(name).defaultColorMode() == QPrinter::Color ? QPrinter::Color
                                                                                                   : QPrinter::GrayScale);
        return {};
    }
    if (name.isEmpty())
        return NoPrinterText();
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    // A name that was found but that Qt cannot use gives the failure message, not the no-printer
    // one.
    if (!printer.isValid())
        return PrintFailedText();
    return {};
}

QString NoPrinterText()
{
    return QStringLiteral("Il n'y a pas d'imprimante sur votre station.");
}

QString PrintFailedText()
{
    return QStringLiteral("L'impression n'a pas pu se faire.");
}

} // namespace PrintTarget
