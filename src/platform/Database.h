#pragma once
// Connections to the DICOM server's SQLite database, one per file, with the console's own SQL functions.
#include <QSqlDatabase>
#include <QString>

namespace Database {

// Milliseconds a statement waits for a lock held by the server before it fails.
constexpr int kBusyTimeoutMs = 10000;

// The open connection to the database file at path (opened on first use, shared afterwards).
// A missing file is never created: the open fails instead. lastError() of the result tells why.
QSqlDatabase Connection(const QString &path);
// Closes and forgets the connection to path.
void Close(const QString &path);

} // namespace Database
