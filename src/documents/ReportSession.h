#pragma once
// The report open in the editor, without widgets: opening it with the practice's page header,
// replacing the merge codes, saving it in place and printing it on the report printer.
#include "documents/core/ReportDocument.h"

#include <QString>
#include <array>

class QTextDocument;

// Replaces every occurrence of code in the document (letter case counting, anywhere in the text) by
// value, bold or not, in the code's own look otherwise. The search goes on right after each inserted
// value, so a value holding its own code is inserted once. Returns the count.
int RemplaceChamp(QTextDocument *doc, const QString &code, const QString &value, bool bold);

// The eight codes "#pn" ... "#dj" replaced by slots 1 to 8 of values, in slot order.
void RemplacerChampParValeur(QTextDocument *doc, const std::array<QString, 16> &values);

// A merge value as it goes into the text: control characters (line breaks included) become blanks.
QString MergeText(const QString &value);

class ReportSession
{
public:
    // reportFile: the file to open and save; programFolder: where "entete.rtf" lies.
    ReportSession(const QString &reportFile, const QString &programFolder);

    QString ReportFile() const { return m_reportFile; }
    QString HeaderFile() const; // <program>/entete.rtf

    // True when the file name of reportFile is exactly "entete.rtf" (letter case counting).
    static bool IsHeaderDocument(const QString &reportFile);

    // The opening steps: the stored report, when its file exists, fills the document (its own page
    // header, when it has one, is kept as stored); otherwise, unless the header document itself is
    // edited, the page header gets five blanks, replaced by the content of "entete.rtf" when it
    // exists, and the page footer, when the report has none, gets the footer "entete.rtf" holds.
    // False with error when the report cannot be read: nothing must then be saved over it.
    // A header document that cannot be read leaves the five blanks and its reason in HeaderWarning.
    bool Open(QString *error);
    QString HeaderWarning;
    // The report was read but part of it was left out (the reason for the user); "" otherwise.
    QString ReadWarning;

    // Writes the whole document as RTF into a new file in the report's folder and, only once that is
    // written and flushed, puts it in place of the report. False with error otherwise (the previous
    // file stays as it was). A document whose file the reader would refuse (limits) is not written:
    // tooLarge is then set and error is the reason for the user.
    bool Save(QString *error, bool *tooLarge = nullptr, const Rtf::Limits &limits = {}) const;

    // Prints every page, one sheet each, in one job: on the printer named printerName when installed,
    // else on the current one; the printer named restoreName is made current again afterwards. ""
    // when printed, else the message for the user.
    QString Print(const QString &printerName, const QString &restoreName, const QString &jobName) const;

    ReportDocument doc;

private:
    QString m_reportFile;
    QString m_programFolder;
};
