/*
 * Reads RTF, plain text and HTML content into a QTextDocument at a cursor. InsertFile() checks the
 * format code, opens the file, checks its size, and hands the bytes and the file's folder to
 * InsertContent(). InsertContent() picks the reader by format: RTF goes straight to the RTF
 * reader. Text is checked with LooksLikeText(), decoded and given normalised line ends. HTML is
 * decoded by its declared encoding and parsed into a separate document; there its list start
 * numbers are restored and its relative pictures loaded, and then it is inserted as one fragment.
 * The shared kNotText message lets InsertFile() recognise that refusal and replace it with one
 * naming the file.
 */
#include "documents/core/TxFormat.h"

#include "documents/core/RtfLists.h"
#include "platform/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QRegularExpression>
#include <QSet>
#include <QTextCursor>
#include <QTextList>
#include <QUrl>
#include <QTextDocumentFragment>
#include <optional>

namespace {

// Pictures an HTML page names by a path inside its own folder become resources of the document
// they are inserted into, so that they show and are written with it.
void AddPictures(const QTextDocument &source, const QString &folder, QTextDocument *target)
{
    const QDir dir(folder);
    // Every fragment of every block is visited, so each image in the page is seen.
    for (QTextBlock b = source.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QString name = f.toImageFormat().name();
            const QUrl url(name);
            // Names with a URL scheme, absolute paths and any ".." are skipped, so only paths
            // below the page's folder are read; an image already held by the target document is
            // not loaded again.
            if (name.isEmpty() || !url.isRelative() || QDir::isAbsolutePath(name) || name.contains(QLatin1String(".."))
                || target->resource(QTextDocument::ImageResource, url).isValid())
                continue;
            // url.path() drops any query or fragment part before the name is joined to the folder.
            QFile file(dir.filePath(url.path()));
            // A picture that cannot be opened, or is over the RTF reader's picture limit, is left
            // without a resource.
            if (!file.open(QIODevice::ReadOnly) || file.size() > Rtf::Limits{}.maxPictureBytes)
                continue;
            // The resource is keyed by the same URL as the image format's name, which lets the
            // target document resolve the image.
            target->addResource(QTextDocument::ImageResource, url, file.readAll());
        }
    }
}

// Qt's HTML reader drops the first number of <ol start="n">: the page's lists, in the order they
// open, get it back. When Qt made a different number of lists (an empty one left out), nothing
// is guessed.
void KeepListStarts(const QString &html, QTextDocument &source)
{
    // Captures the tag name (ol or ul) and the rest of its attribute text.
    static const QRegularExpression tag(QStringLiteral("<\\s*(ol|ul)\\b([^>]*)>"), QRegularExpression::CaseInsensitiveOption);
    // Takes an optional sign and at most five digits after start=, with or without a quote.
    static const QRegularExpression start(QStringLiteral("\\bstart\\s*=\\s*[\"']?\\s*(-?\\d{1,5})"),
                                          QRegularExpression::CaseInsensitiveOption);
    QList<int> starts;
    bool any = false;
    // At most 10000 list tags are counted.
    for (auto it = tag.globalMatch(html); it.hasNext() && starts.size() < 10000;) {
        const QRegularExpressionMatch m = it.next();
        // A ul, or an ol without start, counts as 1, so the positions stay aligned with the lists
        // Qt creates.
        int n = 1;
        if (m.captured(1).compare(QLatin1String("ol"), Qt::CaseInsensitive) == 0) {
            const QRegularExpressionMatch s = start.match(m.captured(2));
            if (s.hasMatch())
                n = qBound(0, s.captured(1).toInt(), 32767);
        }
        any = any || n != 1;
        starts.append(n);
    }
    // When every list starts at 1, nothing needs restoring.
    if (!any)
        return;
    QList<QTextList *> lists;
    QSet<QTextList *> seen;
    // A list spans many blocks, so the set keeps each one only at its first block, in document
    // order.
    for (QTextBlock b = source.begin(); b.isValid(); b = b.next())
        if (QTextList *list = b.textList(); list && !seen.contains(list)) {
            seen.insert(list);
            lists.append(list);
        }
    // For example, three list tags with one list left empty by Qt give two lists, and no start is
    // set.
    if (lists.size() != starts.size())
        return;
    for (qsizetype i = 0; i < lists.size(); ++i)
        if (starts.at(i) != 1) {
            QTextListFormat f = lists.at(i)->format();
            // The start is stored as a property on the list's format under
            // RtfLists::kStartProperty.
            f.setProperty(RtfLists::kStartProperty, starts.at(i));
            lists.at(i)->setFormat(f);
        }
}

// UTF-16 text with its byte-order mark, else nothing.
std::optional<QString> Utf16Text(const QByteArray &bytes)
{
    // FF FE is the little-endian byte-order mark and FE FF the big-endian one; the mark itself is
    // not decoded.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString text = decoder.decode(bytes.mid(2));
        // Invalid UTF-16 after a mark gives nothing, and the caller falls back to 8-bit decoding.
        if (!decoder.hasError())
            return text;
    }
    return std::nullopt;
}

const QString kNotText = QStringLiteral("Ce fichier n'est pas un fichier texte : il ne peut pas être inséré.");

} // namespace

namespace TxText {

bool LooksLikeText(const QByteArray &bytes)
{
    // UTF-16 text holds NUL bytes, so it must be accepted before the NUL test below.
    if (Utf16Text(bytes))
        return true;
    // Word processors' and other programs' files: zip packages (.docx, .odt), compound files (.doc),
    // PDF, executables, pictures.
    static const char *const kBinaryStarts[] = {"PK\x03\x04", "\xD0\xCF\x11\xE0", "%PDF", "\177ELF",
                                                "\x89PNG", "\xFF\xD8\xFF", "GIF8", "\x1F\x8B", "7z\xBC\xAF"};
    // A file that begins with one of these signatures is refused, whatever follows.
    for (const char *start : kBinaryStarts)
        if (bytes.startsWith(start))
            return false;
    // Text holds no NUL and few control characters besides tab, line and page ends (and the old
    // end-of-file mark).
    qsizetype controls = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // A single NUL byte refuses the whole content.
        if (b == 0)
            return false;
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1A)
            ++controls;
    }
    // At most one control per hundred bytes: 1000 bytes allow 10 controls and refuse 11. Empty
    // content passes.
    return controls * 100 <= bytes.size();
}

qint16 TxFormatFromExtension(const QString &fileName)
{
    // Only the name's end is compared, with no dot: "x.txm" gives TxFormatOwn, "a.htm" gives
    // TxFormatHtml, while "b.docx" ends in "DOCX" and falls through to TxFormatText.
    const QString upper = fileName.toUpper();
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
    // A UTF-8 byte-order mark is dropped before decoding, so it does not reach the text as a
    // character.
    return TextCodec::FromDatabase(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
}

Rtf::ReadResult InsertContent(const QByteArray &bytes, qint16 format, QTextCursor &cursor, const QString &pictureFolder)
{
    Rtf::ReadResult r;
    switch (format) {
    case TxFormatRtf:
        // RTF is not checked by LooksLikeText(); the RTF reader judges its own input.
        return Rtf::Insert(bytes, cursor);
    case TxFormatText: {
        if (!LooksLikeText(bytes)) {
            r.error = kNotText;
            return r;
        }
        // DecodeText() runs in every case, but its result is used only when no valid UTF-16 mark
        // is found.
        QString text = Utf16Text(bytes).value_or(DecodeText(bytes));
        // CRLF is replaced before lone CR, so it becomes one line end rather than two: "a\r\nb\rc"
        // gives "a\nb\nc".
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // Decoded UTF-16 can still hold U+0000; it is removed before insertion.
        text.remove(QChar(0));
        cursor.insertText(text);
        r.ok = true;
        return r;
    }
    case TxFormatHtml: {
        if (!LooksLikeText(bytes)) {
            r.error = kNotText;
            return r;
        }
        QString html;
        // encodingForHtml reads a byte-order mark or a declared charset; a declared non-UTF-8
        // encoding is used as is, and anything else goes through DecodeText().
        const auto encoding = QStringConverter::encodingForHtml(bytes);
        if (encoding && *encoding != QStringConverter::Utf8) {
            QStringDecoder decoder(*encoding);
            html = decoder.decode(bytes);
        } else {
            html = DecodeText(bytes);
        }
        // The page is parsed into its own document, so list starts and pictures can be set before
        // the fragment is copied in.
        QTextDocument source;
        source.setHtml(html);
        KeepListStarts(html, source);
        // An empty picture folder, the default of InsertContent(), loads no pictures.
        if (!pictureFolder.isEmpty())
            AddPictures(source, pictureFolder, cursor.document());
        cursor.insertFragment(QTextDocumentFragment(&source));
        r.ok = true;
        return r;
    }
    default:
        // Covers TxFormatOwn, Doc, Xml, Css, Pdf and any unknown code.
        r.error = QStringLiteral("Ce format de fichier n'est pas pris en charge.");
        return r;
    }
}

Rtf::ReadResult InsertFile(const QString &path, qint16 format, QTextCursor &cursor)
{
    Rtf::ReadResult r;
    // Unsupported formats are refused before the file is even opened.
    if (format != TxFormatRtf && format != TxFormatText && format != TxFormatHtml) {
        r.error = QStringLiteral("Le format du fichier %1 n'est pas pris en charge.").arg(QFileInfo(path).fileName());
        return r;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("Impossible de lire le fichier %1.").arg(QFileInfo(path).fileName());
        return r;
    }
    // The size is checked before readAll(), so an oversized file is never loaded.
    if (file.size() > Rtf::Limits{}.maxInputBytes) {
        r.error = QStringLiteral("Le fichier %1 est trop volumineux.").arg(QFileInfo(path).fileName());
        return r;
    }
    const QByteArray bytes = file.readAll();
    // Pictures are looked up beside the inserted file.
    r = InsertContent(bytes, format, cursor, QFileInfo(path).absolutePath());
    // Matching the shared message picks out the not-text refusal and swaps in a message naming the
    // file.
    if (!r.ok && r.error == kNotText)
        r.error = QStringLiteral("Le fichier %1 n'est pas un fichier texte : il ne peut pas être inséré.").arg(QFileInfo(path).fileName());
    return r;
}

} // namespace TxText
