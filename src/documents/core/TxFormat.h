#pragma once
// Formats of the files the report editor inserts, and their reading into a document at the cursor.
#include "documents/core/ReportDocument.h"

#include <QString>

class QTextCursor;

namespace TxText {

// The word processor's format codes.
enum TxFormat : qint16 {
    TxFormatText = 1,
    TxFormatOwn = 3,
    TxFormatHtml = 4,
    TxFormatRtf = 5,
    TxFormatDoc = 9,
    TxFormatXml = 10,
    TxFormatCss = 11,
    TxFormatPdf = 12,
};

// The format code for a file name, from its upper-cased extension.
qint16 TxFormatFromExtension(const QString &fileName);

// Inserts the content of bytes, read in format, at the cursor (replacing its selection): RTF through
// the RTF reader, plain text as Windows-1252 or UTF-8 when it is valid UTF-8, HTML through Qt's
// HTML reader, its pictures taken from pictureFolder. The other formats, and bytes that are no text
// (LooksLikeText) read as text or HTML, are refused with a message.
Rtf::ReadResult InsertContent(const QByteArray &bytes, qint16 format, QTextCursor &cursor,
                              const QString &pictureFolder = {});
// The same for a file; a file that cannot be read gives a message naming it.
Rtf::ReadResult InsertFile(const QString &path, qint16 format, QTextCursor &cursor);

// True when bytes can be the content of a text or HTML file: no word processor's package, PDF,
// program or picture, no NUL byte, hardly any control character (UTF-16 with its mark is text).
bool LooksLikeText(const QByteArray &bytes);

// Plain text of 8-bit files: UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString DecodeText(const QByteArray &bytes);

} // namespace TxText
