#pragma once
// Connections to the DICOM server's SQLite database, one per file, with the console's own SQL functions.
//
// Rules every caller keeps, because the server writes the same file in rollback-journal mode:
// - values always go in as bound parameters ("?"), never pasted into the SQL text;
// - no statement stays unfinished between two events of the user interface: an unfinished SELECT
//   holds a read lock that blocks every write of the server. DataControl and Execute() finish
//   their statements at once; a QSqlQuery used on Connection() must be finished (finish() or
//   destroyed) before control returns to the event loop;
// - LIKE patterns built from typed text escape it with EscapeLike() and say ESCAPE '\'.
//   The function casefold(text) is registered on every connection, so a case-insensitive prefix
//   search reads: casefold(PatientName) LIKE casefold(?) || '%' ESCAPE '\'.
//   casefold() exists only in the console's connections: never use it in an index, a trigger or a
//   view of the server's database, or the server's own writes would fail.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace Database {

// Milliseconds a statement waits for a lock held by the server before it fails.
constexpr int kBusyTimeoutMs = 10000;

// The escape character of LIKE patterns built with EscapeLike().
inline constexpr char16_t kLikeEscape = u'\\';

// The open connection to the database file at path (opened on first use, shared afterwards).
// A missing file is never created, and a file that is no SQLite database is refused: the open
// fails instead, and error (when given) receives the engine's text. Paths may use "\" or "/".
// Connections belong to the user-interface thread.
QSqlDatabase Connection(const QString &path, QString *error = nullptr);
// Closes and forgets the connection to path.
void Close(const QString &path);

// A private connection under connectionName, opened by the same rules as Connection();
// the caller closes it with QSqlDatabase::removeDatabase(connectionName).
QSqlDatabase OpenConnection(const QString &connectionName, const QString &path, QString *error = nullptr);

// The SQLite handle of an open connection (nullptr when there is none).
sqlite3 *Handle(const QSqlDatabase &db);

// Runs one statement that returns no rows on the database at path, with values bound in order.
// Returns false with the engine's text in error on failure; rowsChanged receives the count of
// rows the statement inserted, updated or deleted.
bool Execute(const QString &path, const QString &sql, const QVariantList &values = {},
             QString *error = nullptr, int *rowsChanged = nullptr);

// text with the LIKE wildcards "%" and "_" and the escape character itself escaped, so that it
// matches literally in "LIKE ? ESCAPE '\'".
QString EscapeLike(const QString &text);

// How the console writes values into the database: bool as -1 / 0 (Yes/No columns), QDate as
// "yyyy-MM-dd" text, QString as UTF-8 text, QByteArray as text of those raw bytes, integers and
// floating point numbers as such, a null or invalid QVariant as NULL. Returns the SQLite result code.
int Bind(sqlite3_stmt *statement, int index, const QVariant &value);

// How the console reads a column of the current result row: text decoded from the server's raw
// bytes (UTF-8, else Windows-1252), integers as qlonglong, reals as double, blobs as QByteArray,
// NULL as a null QVariant.
QVariant ColumnValue(sqlite3_stmt *statement, int column);

} // namespace Database
