#pragma once
// Pictures of a report: kept as the PNG or JPEG bytes the file held, as image resources of the
// document, so that the writer gives back the same bytes and reading needs no decoding.
#include <QByteArray>
#include <QSize>
#include <QString>

class QTextDocument;

namespace RtfPictures {

enum class Kind { None, Png, Jpeg };

Kind KindOf(const QByteArray &bytes);
// True when the bytes start a PNG or JPEG picture whose size can be read; the size in pixels.
bool Probe(const QByteArray &bytes, QSize *pixels);
// Adds the picture to the document's resources; the name an image format refers to it by.
QString AddResource(QTextDocument *doc, const QByteArray &bytes);
// The picture an image format names, as PNG or JPEG bytes (other images are encoded as PNG);
// empty when the document has no such picture.
QByteArray Bytes(const QTextDocument *doc, const QString &name, QSize *pixels);

} // namespace RtfPictures
