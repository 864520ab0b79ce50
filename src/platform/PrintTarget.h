#pragma once
// Where a print document goes: the named printer, the current printer when that name is not
// installed, or, for tests, a PDF file.
#include <QString>
#include <functional>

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

// Tests: when set, every document is written as a PDF into the file this returns, given the name of
// the printer it would have gone to ("" when none is installed). Everything else stays as printed,
// the colour mode the printer starts with included (grey unless its driver says it prints colour).
inline std::function<QString(const QString &printerName)> PdfFileForTests;

} // namespace PrintTarget
