#include "documents/core/TxFormat.h"

#include "platform/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <QTextDocumentFragment>

namespace {

// Pictures an HTML page names by a path inside its own folder become resources of the document
// they are inserted into, so that they show and are written with it.
void AddPictures(const QTextDocument &source, const QString &folder, QTextDocument *target)
{
    const QDir dir(folder);
    for (QTextBlock b = source.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QString name = f.toImageFormat().name();
            const QUrl url(name);
            if (name.isEmpty() || !url.isRelative() || QDir::isAbsolutePath(name) || name.contains(QLatin1String(".."))
                || target->resource(QTextDocument::ImageResource, url).isValid())
                continue;
            QFile file(dir.filePath(url.path()));
            if (!file.open(QIODevice::ReadOnly) || file.size() > Rtf::Limits{}.maxPictureBytes)
                continue;
            target->addResource(QTextDocument::ImageResource, url, file.readAll());
        }
    }
}

} // namespace

namespace TxText {

qint16 TxFormatFromExtension(const QString &fileName)
{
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
    return TextCodec::FromDatabase(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
}

Rtf::ReadResult InsertContent(const QByteArray &bytes, qint16 format, QTextCursor &cursor, const QString &pictureFolder)
{
    Rtf::ReadResult r;
    switch (format) {
    case TxFormatRtf:
        return Rtf::Insert(bytes, cursor);
    case TxFormatText: {
        QString text = DecodeText(bytes);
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
        if (encoding && *encoding != QStringConverter::Utf8) {
            QStringDecoder decoder(*encoding);
            html = decoder.decode(bytes);
        } else {
            html = DecodeText(bytes);
        }
        QTextDocument source;
        source.setHtml(html);
        if (!pictureFolder.isEmpty())
            AddPictures(source, pictureFolder, cursor.document());
        cursor.insertFragment(QTextDocumentFragment(&source));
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
    if (file.size() > Rtf::Limits{}.maxInputBytes) {
        r.error = QStringLiteral("Le fichier %1 est trop volumineux.").arg(QFileInfo(path).fileName());
        return r;
    }
    const QByteArray bytes = file.readAll();
    return InsertContent(bytes, format, cursor, QFileInfo(path).absolutePath());
}

} // namespace TxText
