#pragma once
// 8-bit text of the workstations (Windows-1252) and the raw text the DICOM server stores.
#include <QByteArray>
#include <QString>

namespace TextCodec {

QString FromWindows1252(const QByteArray &bytes);
// One Windows-1252 byte as a character (the five unassigned bytes as the C1 controls, as Windows does).
char16_t Windows1252Char(unsigned char byte);
// The Windows-1252 byte of a character, or -1 when the code page has no such character.
int Windows1252Byte(char16_t c);
// Characters that Windows-1252 cannot hold become '?'.
QByteArray ToWindows1252(const QString &text);

// The text spelt with the characters of Windows-1252 alone, as far as it can be: a character the code page lacks
// gives the Latin letters it is made of (Ł → L, ż → z, ễ → e, ﬁ → fi, a full-width Ａ → A) and an invisible
// formatting character (zero-width space, direction mark) is dropped; control characters are left as they are.
// A character with no Latin spelling (山, Ж, α) stays as it is and is listed, once, in missing; the caller
// decides what to do with it.
QString ToWindows1252Letters(const QString &text, QString *missing = nullptr);

// Text as the server stores it: UTF-8 when the bytes are valid UTF-8, else Windows-1252
// (a name sent as ISO_IR 100 sits in the database as Latin-1 bytes).
QString FromDatabase(const QByteArray &bytes);

} // namespace TextCodec
