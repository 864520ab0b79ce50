/*
 * Opens and shares SQLite connections to the server's database through Qt's QSQLITE driver, one
 * named connection per absolute file path, and runs statements directly on the underlying sqlite3
 * handle. Connection() reuses a named connection while it is open and its file still exists;
 * otherwise OpenConnection() opens it read-write without creating the file, sets the busy timeout,
 * registers casefold() and reads the schema to refuse non-database files. Execute() prepares,
 * binds with Bind(), steps to completion and finalizes within the one call. Bind() and
 * ColumnValue() convert between QVariant and SQLite's storage classes.
 */
#include "platform/Database.h"

#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <sqlite3.h>

namespace Database {
namespace {

// Each console connection is named by this prefix plus the absolute native path, so a file written
// with "\" or "/" maps to a single shared connection.
const QString kConnectionPrefix = QStringLiteral("velt-db:");
const QString kCannotOpen = QStringLiteral("unable to open database file");

// An empty path yields the bare prefix as the name.
QString ConnectionName(const QString &path)
{
    const QString native = Paths::ToNative(path);
    return kConnectionPrefix + (native.isEmpty() ? QString() : QFileInfo(native).absoluteFilePath());
}

QString ErrorText(sqlite3 *handle)
{
    return handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : kCannotOpen;
}

// casefold(text): the text decoded as the server stored it and case-folded, as UTF-8.
// Lets a LIKE compare accented letters without regard to case ("É" matches "é").
void CaseFold(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // NULL in gives NULL out, so a LIKE on a NULL column gives NULL rather than a match.
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QByteArray folded = TextCodec::FromDatabase(QByteArray(text, bytes)).toCaseFolded().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because folded is destroyed
    // when the function returns.
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// Reads the schema: fails on a file that is not an SQLite database (or cannot be read).
bool CheckReadable(sqlite3 *handle, QString *error)
{
    sqlite3_stmt *statement = nullptr;
    // Stepping through sqlite_master forces SQLite to read the file header and schema, so a file
    // that is not a database fails here rather than at open.
    int rc = sqlite3_prepare_v2(handle, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        }
    }
    // The message is read before finalizing so it still describes the failing step.
    const QString text = ErrorText(handle);
    sqlite3_finalize(statement);
    if (rc == SQLITE_DONE)
        return true;
    if (error)
        *error = text;
    return false;
}

} // namespace

sqlite3 *Handle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The driver hands out its handle as a QVariant; the type name check ensures it really holds a
    // sqlite3 pointer before it is unwrapped.
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(v.constData());
    return nullptr;
}

QSqlDatabase OpenConnection(const QString &connectionName, const QString &path, QString *error)
{
    const QString native = Paths::ToNative(path);
    // An empty name or ":memory:" would give a fresh private database instead of the server's.
    if (native.isEmpty() || native.startsWith(QLatin1Char(':'))) {
        if (error)
            *error = kCannotOpen;
        return {};
    }
    // Any earlier connection under this name is removed before a new one is added under it.
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);

    bool ok = false;
    QString text;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        // A URI with mode=rw opens read and write and never creates a missing file.
        const QString uri = QUrl::fromLocalFile(QFileInfo(native).absoluteFilePath()).toString(QUrl::FullyEncoded)
                            + QStringLiteral("?mode=rw");
        db.setDatabaseName(uri);
        // QSQLITE_OPEN_URI makes the driver honour the "?mode=rw" query of the URI.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open()) {
            text = db.lastError().databaseText();
            if (text.isEmpty())
                text = db.lastError().text();
        } else if (sqlite3 *handle = Handle(db)) {
            sqlite3_busy_timeout(handle, kBusyTimeoutMs);
            sqlite3_create_function_v2(handle, "casefold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       &CaseFold, nullptr, nullptr, nullptr);
            // Success needs the schema read too, so a file that opened but is no database falls
            // through to close and removal.
            ok = CheckReadable(handle, &text);
        } else {
            text = kCannotOpen;
        }
        if (ok)
            return db;
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (error)
        *error = text.isEmpty() ? kCannotOpen : text;
    return {};
}

QSqlDatabase Connection(const QString &path, QString *error)
{
    const QString name = ConnectionName(path);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // A file removed since (or replaced by the settings) is not served from a stale handle.
        if (db.isOpen() && QFileInfo::exists(Paths::ToNative(path)))
            return db;
    }
    // Reopening under the same name replaces a closed or stale connection.
    return OpenConnection(name, path, error);
}

void Close(const QString &path)
{
    const QString name = ConnectionName(path);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    // The copy above is released by its scope before the name is removed.
    QSqlDatabase::removeDatabase(name);
}

bool Execute(const QString &path, const QString &sql, const QVariantList &values, QString *error, int *rowsChanged)
{
    QString openError;
    const QSqlDatabase db = Connection(path, &openError);
    sqlite3 *handle = Handle(db);
    if (!handle) {
        if (error)
            *error = openError;
        return false;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &statement, nullptr);
    // SQLite numbers parameters from 1; binding stops at the first failing result code, and the
    // statement is then not stepped.
    for (int i = 0; rc == SQLITE_OK && i < values.size(); ++i)
        rc = Bind(statement, i + 1, values.at(i));
    if (rc == SQLITE_OK) {
        // Any rows returned are stepped through and discarded; reaching SQLITE_DONE finishes the
        // statement so it holds no read lock.
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        }
    }
    const QString message = ErrorText(handle);
    // sqlite3_changes gives the count of the most recently completed INSERT, UPDATE or DELETE on
    // this connection.
    const int changed = sqlite3_changes(handle);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        if (error)
            *error = message;
        return false;
    }
    if (rowsChanged)
        *rowsChanged = changed;
    return true;
}

QString EscapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        // Example: "50%_off" becomes "50\%\_off", which LIKE ... ESCAPE '\' matches literally.
        if (ch == kLikeEscape || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            out.append(QChar(kLikeEscape));
        out.append(ch);
    }
    return out;
}

int Bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
        // True is stored as -1, the value DataGrid::IsYes also reads as Yes.
        return sqlite3_bind_int64(statement, index, value.toBool() ? -1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    // The raw bytes go in as text with no decoding or re-encoding.
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_text(statement, index, bytes.constData(), static_cast<int>(bytes.size()),
                                 SQLITE_TRANSIENT);
    }
    case QMetaType::QDate: {
        const QByteArray iso = value.toDate().toString(Qt::ISODate).toUtf8();
        return sqlite3_bind_text(statement, index, iso.constData(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
        // Date-times are written to the second, with no time zone and a space between date and
        // time.
        const QByteArray iso = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        return sqlite3_bind_text(statement, index, iso.constData(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
    }
    // Every other type, QString included, is written as its toString() text in UTF-8.
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        return sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    }
}

QVariant ColumnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        const int bytes = sqlite3_column_bytes(statement, column);
        // Text passes through TextCodec so the server's raw bytes are decoded as it wrote them.
        return QVariant(TextCodec::FromDatabase(QByteArray(text, bytes)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        const int bytes = sqlite3_column_bytes(statement, column);
        return QVariant(QByteArray(data, bytes));
    }
    default:
        // SQLITE_NULL lands here as an invalid QVariant.
        return QVariant();
    }
}

} // namespace Database
