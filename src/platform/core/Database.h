#pragma once
// Connections to the DICOM server's SQLite database, one per file, with the console's own SQL functions.
//
// Rules every caller keeps, because the server writes the same file in rollback-journal mode:
// - values always go in as bound parameters ("?"), never pasted into the SQL text;
// - every statement runs through a Statement (or Execute(), which runs one), never through
//   hand-written prepare/step/finalize calls nor sqlite3_exec: it is finalized when it goes out of scope;
// - no statement stays unfinished between two events of the user interface: an unfinished SELECT
//   holds a read lock that blocks every write of the server. DataControl and Execute() finish
//   their statements at once; a Statement lives in one function, and a QSqlQuery used on Connection()
//   must be finished (finish() or destroyed) before control returns to the event loop;
// - LIKE patterns built from typed text escape it with EscapeLike() and say ESCAPE '\'.
//   The function casefold(text) is registered on every connection, so a case-insensitive prefix
//   search reads: casefold(PatientName) LIKE casefold(?) || '%' ESCAPE '\'. namekey(text) folds
//   accents as well ("LEFÈVRE" and "lefevre" give the same key), for searches by name.
// - names sort as a French reader expects with "ORDER BY PatientName COLLATE FRENCH".
//   casefold(), namekey() and the FRENCH collation exist only in the console's connections: never use
//   them in an index, a trigger or a view of the server's database, or the server's own writes would fail.
// - a statement waits for a lock held by another process up to the connection's busy timeout
//   (kBusyTimeoutMs, or less inside a ShortBusyTimeout); a wait longer than kLongWaitMs calls
//   OnLongWait once, so that the user is told why the console does not answer.
#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace Database {

// Milliseconds a statement waits for a lock held by the server before it fails.
constexpr int kBusyTimeoutMs = 10000;
// A wait for a lock longer than this is a long wait (see OnLongWait).
constexpr int kLongWaitMs = 400;

// Called, on the user-interface thread, when a statement has waited kLongWaitMs for a lock and goes on
// waiting. Set once by the program (it shows a wait box); not called inside a ShortBusyTimeout.
inline void (*OnLongWait)() = nullptr;

// Makes the connection wait for a lock held by another process up to milliseconds, telling a long wait
// (OnLongWait): how every connection waits. Puts the connection's own way back after a job that polled
// for the lock its own way (sqlite3_busy_handler or sqlite3_busy_timeout replace it).
void SetBusyTimeout(sqlite3 *handle, int milliseconds);

// Lowers the busy timeout of the connection to path for its lifetime (a survey that gives way to the
// server rather than waiting for it); the normal timeout comes back afterwards.
class ShortBusyTimeout
{
public:
    ShortBusyTimeout(const QString &path, int milliseconds);
    ~ShortBusyTimeout();
    ShortBusyTimeout(const ShortBusyTimeout &) = delete;
    ShortBusyTimeout &operator=(const ShortBusyTimeout &) = delete;

private:
    QString m_path;
};

// For a long job of short write transactions over the server's database (a backlog, the numbering of
// an archive): the connection to path commits as the server itself does, without waiting for the disk
// (PRAGMA synchronous=OFF), for the guard's lifetime. A commit then holds the lock a moment instead of
// the time of a disk flush, which on a busy disk outlasts the gaps between the server's stores. The
// server runs its own writes that way: the file's safety against a power cut is no less than before.
class ServerPaceCommits
{
public:
    explicit ServerPaceCommits(sqlite3 *handle);
    ~ServerPaceCommits();
    ServerPaceCommits(const ServerPaceCommits &) = delete;
    ServerPaceCommits &operator=(const ServerPaceCommits &) = delete;

private:
    sqlite3 *m_handle;
    int m_previous = -1;
};

// Called between two short write transactions of a long job: leaves the lock free at least as long as
// it was held (heldMs, a few milliseconds at least, 100 at most), so that a writer polling for it gets in
// whatever its rhythm.
void GiveWay(qint64 heldMs);

// True when an error text of the engine says that another connection held the database locked.
bool IsBusyError(const QString &engineText);

// The key the by-name search compares: text case-folded, without accents, the letters that have no
// decomposition spelled out (Ł as l, Ø as o, Æ as ae, Œ as oe, ß as ss). Also the SQL function namekey().
QString NameKey(const QString &text);

// A range of stored texts, by their bytes: from lower (included) to upper (excluded).
struct TextRange {
    QByteArray lower, upper;
};

// Ranges of stored texts (in the byte order of SQLite's plain comparison, which an ordinary index on the
// column keeps) outside of which no text has a NameKey() beginning with key: every text whose first
// character could begin such a key, read as UTF-8 or, for a text that is not, as Windows-1252. A search
// by name reads those ranges through the index instead of every row. Empty for an empty key.
QList<TextRange> NameKeyPrefixRanges(const QString &key);

// Compares two names as a French reader sorts them: letters first, then accents, then case; digits and
// punctuation by value. The FRENCH collation of the connections.
int CompareNames(const QString &a, const QString &b);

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

// One prepared statement, finalized when it goes out of scope so that no read lock outlives it.
// Holds exactly one statement: text with a second one fails to prepare.
class Statement
{
public:
    Statement(sqlite3 *handle, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Binds values to the placeholders in order (see Bind); false on failure.
    bool bind(const QVariantList &values);
    // SQLITE_ROW, SQLITE_DONE or an error code (which error() then tells).
    int step();
    // Makes the statement ready to run again with new values.
    void reset();
    bool ok() const { return m_rc == 0; }
    QString error() const;
    sqlite3_stmt *get() const { return m_statement; }
    // The current row's column, read as ColumnValue does.
    QVariant value(int column) const;
    // The current row's column as an integer, converted as SQLite does (NULL and text without a number
    // give 0).
    qint64 integer(int column) const;
    bool isNull(int column) const;

private:
    sqlite3 *m_handle;
    sqlite3_stmt *m_statement = nullptr;
    int m_rc = 0;
    QString m_error;
};

// Runs one statement that returns no rows on the database at path, with values bound in order.
// Returns false with the engine's text in error on failure; rowsChanged receives the count of
// rows the statement inserted, updated or deleted.
bool Execute(const QString &path, const QString &sql, const QVariantList &values = {},
             QString *error = nullptr, int *rowsChanged = nullptr);
// The same on an open connection's handle (inside a transaction of the caller, "BEGIN IMMEDIATE" and
// "COMMIT" themselves); rows the statement returns are passed over.
bool Execute(sqlite3 *handle, const QString &sql, const QVariantList &values = {}, QString *error = nullptr,
             int *rowsChanged = nullptr);

// text with the LIKE wildcards "%" and "_" and the escape character itself escaped, so that it
// matches literally in "LIKE ? ESCAPE '\'".
QString EscapeLike(const QString &text);

// How a value goes into the database as a number: a bool as Yes/No (-1 / 0), the integer types
// (char types included) as an integer, double and float as a real; None for any other value.
enum class NumberKind { None, YesNo, Integer, Real };
NumberKind NumberKindOf(const QVariant &value);

// How the console writes values into the database: bool as -1 / 0 (Yes/No columns), QDate as
// "yyyy-MM-dd" text, QString as UTF-8 text, QByteArray as text of those raw bytes, integers and
// floating point numbers as such, a null or invalid QVariant as NULL. Returns the SQLite result code.
int Bind(sqlite3_stmt *statement, int index, const QVariant &value);

// How the console reads a column of the current result row: text decoded from the server's raw
// bytes (UTF-8, else Windows-1252), integers as qlonglong, reals as double, blobs as QByteArray,
// NULL as a null QVariant.
QVariant ColumnValue(sqlite3_stmt *statement, int column);

} // namespace Database
