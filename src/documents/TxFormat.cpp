/*
 * Inserts file or byte content in one of a few formats at a QTextCursor. The format code is chosen
 * from the file name's ending. InsertFile rejects formats it cannot read, unopenable files and
 * files over the default size limit before reading the whole file. InsertContent then sends RTF to
 * the RTF reader and inserts plain text and HTML through Qt. Failures come back as a ReadResult
 * with error set.
 */
#include "documents/TxFormat.h"

#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace TxText {

qint16 TxFormatFromExtension(const QString &fileName)
{
    const QString upper = fileName.toUpper();
    // Only the name's ending is compared, without a dot, and letter case is ignored: "page.htm"
    // gives Html. A name matching none of these is read as plain text.
    if (upper.endsWith(QLatin1String("TXM")))
        return TxFormatOwn;
    if (upper.endsWith(QLatin1String("RTF")))
        return TxFormatRtf;
    if (upper.endsWith(QLatin1String("HTML")) || upper.endsWith(QLatin1String("HTM")))
        return TxFormatHtml;
    if (upper.endsWith(QLatin1String("DOC")))
        return TxFormatDoc;
    if (upper.endsWith(QLatin1String("XML")))
        return TxFormatXml;
    if (upper.endsWith(QLatin1String("CSS")))
        return TxFormatCss;
    if (upper.endsWith(QLatin1String("PDF")))
        return TxFormatPdf;
    return TxFormatText;
}

QString DecodeText(const QByteArray &bytes)
{
    // A UTF-8 byte-order mark is dropped before the database codec decodes the rest.
    return TextCodec::FromDatabase(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
}

Rtf::ReadResult InsertContent(const QByteArray &bytes, qint16 format, QTextCursor &cursor)
{
    Rtf::ReadResult r;
    switch (format) {
    case TxFormatRtf:
        return Rtf::Insert(bytes, cursor);
    case TxFormatText: {
        QString text = DecodeText(bytes);
        // CRLF is replaced before lone CR, so each CRLF gives one line break rather than two. NUL
        // characters are then removed.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text.remove(QChar(0));
        cursor.insertText(text);
        r.ok = true;
        return r;
    }
    case TxFormatHtml: {
        QString html;
        const auto encoding = QStringConverter::encodingForHtml(bytes);
        // Only a charset that the HTML declares and that is not UTF-8 goes to Qt's decoder. UTF-8
        // or no declaration goes through DecodeText.
        if (encoding && *encoding != QStringConverter::Utf8) {
            QStringDecoder decoder(*encoding);
            html = decoder.decode(bytes);
        } else {
            html = DecodeText(bytes);
        }
        cursor.insertFragment(QTextDocumentFragment::fromHtml(html, cursor.document()));
        r.ok = true;
        return r;
    }
    default:
        r.error = QStringLiteral("Ce format de fichier n'est pas pris en charge.");
        return r;
    }
}

Rtf::ReadResult InsertFile(const QString &path, qint16 format, QTextCursor &cursor)
{
    Rtf::ReadResult r;
    if (format != TxFormatRtf && format != TxFormatText && format != TxFormatHtml) {
        r.error = QStringLiteral("Le format du fichier %1 n'est pas pris en charge.").arg(QFileInfo(path).fileName());
        return r;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("Impossible de lire le fichier %1.").arg(QFileInfo(path).fileName());
        return r;
    }
    // The size is checked before reading, so a file over the default limit is never loaded into
    // memory.
    if (file.size() > Rtf::Limits{}.maxInputBytes) {
        r.error = QStringLiteral("Le fichier %1 est trop volumineux.").arg(QFileInfo(path).fileName());
        return r;
    }
    const QByteArray bytes = file.readAll();
    return InsertContent(bytes, format, cursor);
}

} // namespace TxText
