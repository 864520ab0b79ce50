#pragma once
// Where a print document goes: the named printer, the current printer when that name is not
// installed, or, for tests, a PDF file (Printers::Seams::PdfFile).
#include <QString>

class QPrinter;

namespace PrintTarget {

// The installed printer that a document for deviceName goes to: deviceName itself when a printer of
// that exact name is installed, else the program's current printer, else the first installed one;
// "" when no printer is installed.
QString Resolve(const QString &deviceName);

// Points printer at the printer for deviceName (Resolve). Returns "" when the document can start,
// else the message for the user (no printer installed).
QString Setup(QPrinter &printer, const QString &deviceName);

// "Il n'y a pas d'imprimante sur votre station."
QString NoPrinterText();
// The document could not be started or finished on the printer.
QString PrintFailedText();

} // namespace PrintTarget
