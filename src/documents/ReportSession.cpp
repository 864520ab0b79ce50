/*
 * Loads a report from its RTF file into the session's ReportDocument, saves it back, prints it and
 * fills in field codes. Open reads the report if it exists. Unless the report already has a page
 * header or is the header file itself, it gives the report the header from entete.rtf in the
 * program folder, plus that file's footer when the report has none. Save writes RTF within
 * Rtf::Limits and replaces the stored file only through a committed QSaveFile. Print switches the
 * current printer for the job, then selects restoreName.
 */
#include "documents/ReportSession.h"

#include "platform/core/Paths.h"
#include "platform/PrintTarget.h"
#include "platform/Printers.h"
#include "shared/core/API.h"
#include "shared/core/OperationFichier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <unistd.h>

namespace {
// The eight field codes in slot order: codes().at(k) takes values[k + 1].
const QStringList &codes()
{
    static const QStringList list = {QStringLiteral("#pn"), QStringLiteral("#pp"), QStringLiteral("#pd"),
                                     QStringLiteral("#pg"), QStringLiteral("#ps"), QStringLiteral("#de"),
                                     QStringLiteral("#me"), QStringLiteral("#dj")};
    return list;
}

// The whole file, refused beyond the reader's bound.
bool readFile(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Le fichier %1 ne peut pas être lu : %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (file.size() > Rtf::Limits().maxInputBytes) {
        *error = QStringLiteral("Le fichier %1 est trop grand pour un compte-rendu.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    *bytes = file.readAll();
    return true;
}
} // namespace

QString MergeText(const QString &value)
{
    QString out = value;
    // A value must stay inside the paragraph holding its code, so tabs, newlines, other control
    // characters and Unicode line or paragraph separators become spaces: "a\nb" is inserted as "a
    // b".
    for (QChar &c : out)
        if (c.category() == QChar::Other_Control || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char(' ');
    return out;
}

int RemplaceChamp(QTextDocument *doc, const QString &code, const QString &value, bool bold)
{
    if (!doc || code.isEmpty())
        return 0;
    const QString text = MergeText(value);
    int count = 0;
    int from = 0;
    QTextCursor edit(doc);
    // One edit block per code, so each code's replacements form one undo step.
    edit.beginEditBlock();
    for (;;) {
        // Case-sensitive matching, so "#PN" is not taken for "#pn".
        QTextCursor found = doc->find(code, from, QTextDocument::FindCaseSensitively);
        if (found.isNull())
            break;
        const int start = found.selectionStart();
        QTextCharFormat format = found.charFormat(); // the code's own look
        // The weight is always set, so a bold code gives plain text when bold is false.
        format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        found.insertText(text, format);
        // Resuming after the inserted value keeps a value that contains the code from being
        // replaced again.
        from = start + int(text.size());
        ++count;
    }
    edit.endEditBlock();
    return count;
}

void RemplacerChampParValeur(QTextDocument *doc, const std::array<QString, 16> &values)
{
    // Only slots 1 to 8 are read; values[0] and values[9] to values[15] are not used here.
    for (int slot = 1; slot <= 8; ++slot)
        RemplaceChamp(doc, codes().at(slot - 1), values[slot], false);
}

ReportSession::ReportSession(const QString &reportFile, const QString &programFolder)
    : m_reportFile(Paths::ToNative(reportFile))
    , m_programFolder(Paths::ToNative(programFolder))
{
}

QString ReportSession::HeaderFile() const
{
    QString folder = m_programFolder;
    // After AddBackslash, every backslash in the folder becomes a slash before entete.rtf is
    // appended.
    return AddBackslash(folder).replace(QLatin1Char('\\'), QLatin1Char('/')) + QStringLiteral("entete.rtf");
}

bool ReportSession::IsHeaderDocument(const QString &reportFile)
{
    // Compared by file name only and case-sensitively, so a file called entete.rtf in any folder
    // counts.
    return GetFileName(reportFile) == QLatin1String("entete.rtf");
}

bool ReportSession::Open(QString *error)
{
    QString ignored;
    // error may be null; messages then go into a local string.
    QString &why = error ? *error : ignored;
    const bool editingHeader = IsHeaderDocument(m_reportFile);
    // A report file that does not exist yet leaves doc as it was, and the report opens as a new
    // one.
    if (FileExists(m_reportFile)) {
        QByteArray bytes;
        if (!readFile(m_reportFile, &bytes, &why))
            return false;
        // A readable file with a non-fatal problem still opens, with the problem kept in
        // ReadWarning.
        const Rtf::ReadResult read = Rtf::Read(bytes, doc);
        if (!read.ok) {
            why = QStringLiteral("Le compte-rendu %1 ne peut pas être lu : %2").arg(QDir::toNativeSeparators(m_reportFile), read.error);
            return false;
        }
        ReadWarning = read.warning;
    }
    // The header file is itself edited as a plain report, and a report that carries its own header
    // keeps it.
    if (editingHeader || !doc.header()->isEmpty())
        return true;
    // The page header: five blanks, replaced by the practice's header document when there is one.
    // A header document that cannot be read leaves the blanks and is told: the report still opens.
    QTextCursor cursor(doc.header());
    cursor.insertText(QStringLiteral("     "));
    if (!FileExists(HeaderFile()))
        return true;
    QByteArray bytes;
    Rtf::ReadResult read;
    if (readFile(HeaderFile(), &bytes, &read.error)) {
        // The blanks are removed before the insertion, so the header holds only the header
        // document's content.
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        read = Rtf::Insert(bytes, cursor);
        if (read.ok && !read.warning.isEmpty())
            HeaderWarning = QStringLiteral("L'entête %1 : %2").arg(QDir::toNativeSeparators(HeaderFile()), read.warning);
        if (!read.ok)
            read.error = QStringLiteral("L'entête %1 ne peut pas être lue : %2").arg(QDir::toNativeSeparators(HeaderFile()), read.error);
    }
    // The blanks were already removed before Insert, so on failure the header is cleared of
    // whatever it holds and the five blanks are put back.
    if (!read.ok) {
        doc.header()->clear();
        QTextCursor(doc.header()).insertText(QStringLiteral("     "));
        HeaderWarning = read.error;
        return true;
    }
    // A letterhead with a page footer of its own (the practice's address at the foot of the page)
    // gives it to the report that has none.
    if (doc.footer()->isEmpty()) {
        // The bytes are parsed again into a separate document, because Insert put only the header
        // document's content into the header; its footer is taken from this second copy.
        ReportDocument letterhead;
        if (Rtf::Read(bytes, letterhead).ok && !letterhead.footer()->isEmpty()) {
            // The fragment refers to images by name only, so the loop below registers each image's
            // data from the header document in the footer under the same name.
            QTextCursor(doc.footer()).insertFragment(QTextDocumentFragment(letterhead.footer()));
            for (QTextBlock b = doc.footer()->begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().isImageFormat()) {
                        const QUrl name(it.fragment().charFormat().toImageFormat().name());
                        doc.footer()->addResource(QTextDocument::ImageResource, name,
                                                  letterhead.footer()->resource(QTextDocument::ImageResource, name));
                    }
            // The copied footer does not count as an unsaved change.
            doc.footer()->setModified(false);
        }
    }
    return true;
}

bool ReportSession::Save(QString *error, bool *tooLarge, const Rtf::Limits &limits) const
{
    QString ignored;
    QString &why = error ? *error : ignored;
    if (tooLarge)
        *tooLarge = false;
    // What is saved must open again: pictures in hexadecimal while the file stays within what the
    // reader takes, else as they are; beyond that nothing replaces the stored report.
    qint64 largestPicture = 0;
    // largestPicture receives the size of the biggest picture, which is tested below against
    // maxPictureBytes whichever form was written.
    QByteArray rtf = Rtf::Write(doc, false, &largestPicture);
    if (rtf.size() > limits.maxInputBytes)
        rtf = Rtf::Write(doc, true, &largestPicture);
    // Rounds up to whole megabytes: 1,048,577 bytes shows as 2 Mo.
    const auto mb = [](qint64 bytes) { return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024)); };
    if (largestPicture > limits.maxPictureBytes || rtf.size() > limits.maxInputBytes) {
        if (tooLarge)
            *tooLarge = true;
        // When both limits are exceeded, the picture limit is the one reported.
        why = largestPicture > limits.maxPictureBytes
                  ? QStringLiteral("Une image du compte-rendu est trop volumineuse (%1 Mo, %2 Mo au plus) : elle ne pourrait pas être relue. "
                                   "Le compte-rendu enregistré n'est pas remplacé ; réduisez ou retirez cette image.")
                        .arg(mb(largestPicture), mb(limits.maxPictureBytes))
                  : QStringLiteral("Le compte-rendu est trop volumineux (%1 Mo, %2 Mo au plus) : il ne pourrait pas être relu. "
                                   "Le compte-rendu enregistré n'est pas remplacé ; réduisez ou retirez des images.")
                        .arg(mb(rtf.size()), mb(limits.maxInputBytes));
        return false;
    }
    QSaveFile file(m_reportFile);
    // Without direct writing, the content goes to a temporary file that commit renames over the
    // report, so a failure leaves the stored report as it was.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        why = file.errorString();
        return false;
    }
    // fsync puts the data on disk before the rename replaces the old file; cancelWriting discards
    // the temporary file.
    if (file.write(rtf) != rtf.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        why = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        why = file.errorString();
        return false;
    }
    return true;
}

QString ReportSession::Print(const QString &printerName, const QString &restoreName, const QString &jobName) const
{
    Printers::Select(printerName); // no printer of that name: the current one stays
    QString message;
    {
        QPrinter printer(QPrinter::HighResolution);
        // An empty message from Setup means the job can go ahead; otherwise that message is
        // returned and nothing is printed.
        message = PrintTarget::Setup(printer, Printers::CurrentName());
        if (message.isEmpty()) {
            printer.setDocName(jobName);
            // Full page with zero margins: the printable area is the whole sheet of the report's
            // paper size, in portrait.
            printer.setFullPage(true);
            // Reports print as they show, coloured text and pictures included: Qt starts a printer
            // whose driver description it cannot read (driverless queues) in grey.
            printer.setColorMode(QPrinter::Color);
            printer.setPageLayout(QPageLayout(QPageSize(doc.page.paperMm, QPageSize::Millimeter), QPageLayout::Portrait,
                                              QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
            QString refused;
            // A refusal that gives no reason is reported with the generic print-failure text.
            if (!ReportLayout::Print(doc, &printer, &refused))
                message = refused.isEmpty() ? PrintTarget::PrintFailedText() : refused;
        }
    }
    Printers::Select(restoreName);
    // Empty when printing went through.
    return message;
}
