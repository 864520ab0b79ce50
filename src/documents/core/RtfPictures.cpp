/*
 * Keeps PNG and JPEG pictures as raw bytes among a document's image resources and reads them back.
 * KindOf checks the leading signature bytes, and Probe reads only the picture's size through
 * QImageReader. AddResource names each resource after a hash of its bytes. Bytes returns the
 * stored bytes, or a PNG encoding for images held as QImage, QPixmap or bytes of another kind.
 */
#include "documents/core/RtfPictures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>

namespace RtfPictures {

Kind KindOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return Kind::Png;
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return Kind::Jpeg;
    return Kind::None;
}

bool Probe(const QByteArray &bytes, QSize *pixels)
{
    const Kind kind = KindOf(bytes);
    if (kind == Kind::None)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind == Kind::Png ? "png" : "jpeg");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return false;
    if (pixels)
        *pixels = size;
    return true;
}

QString AddResource(QTextDocument *doc, const QByteArray &bytes)
{
    // The name comes from the first 20 hex digits of the SHA-1 of the bytes, so identical pictures
    // share one name and are added once.
    const QString name = QStringLiteral("rtfpict:")
        + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(20));
    const QUrl url(name);
    if (!doc->resource(QTextDocument::ImageResource, url).isValid())
        doc->addResource(QTextDocument::ImageResource, url, bytes);
    return name;
}

QByteArray Bytes(const QTextDocument *doc, const QString &name, QSize *pixels)
{
    const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(name));
    QImage image;
    if (data.userType() == QMetaType::QByteArray) {
        const QByteArray bytes = data.toByteArray();
        // Bytes that do not probe as PNG or JPEG are decoded and re-encoded as PNG below;
        // undecodable ones give an empty result.
        if (Probe(bytes, pixels))
            return bytes;
        image.loadFromData(bytes);
    } else if (data.userType() == QMetaType::QImage) {
        image = data.value<QImage>();
    } else if (data.userType() == QMetaType::QPixmap) {
        image = data.value<QPixmap>().toImage();
    }
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (pixels)
        *pixels = image.size();
    return png;
}

} // namespace RtfPictures
