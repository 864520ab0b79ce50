#pragma once
// 8-bit text of the workstations (Windows-1252) and the raw text the DICOM server stores.
#include <QByteArray>
#include <QString>

namespace TextCodec {

QString FromWindows1252(const QByteArray &bytes);
// Characters that Windows-1252 cannot hold become '?'.
QByteArray ToWindows1252(const QString &text);

// Text as the server stores it: UTF-8 when the bytes are valid UTF-8, else Windows-1252
// (a name sent as ISO_IR 100 sits in the database as Latin-1 bytes).
QString FromDatabase(const QByteArray &bytes);

} // namespace TextCodec
