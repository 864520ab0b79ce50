/*
 * Wraps one sqlite3 connection opened directly on a database file. exec runs statements and
 * discards their rows, while rows, value, column and bytes return results. Parameters pass through
 * Database::Bind and values come back through Database::ColumnValue.
 */
#pragma once
// A connection of its own beside the console's, as another process (the server) holds one.
#include "platform/core/Database.h"

#include <QDebug>
#include <QStringList>
#include <QVariant>
#include <sqlite3.h>

class RawDb
{
public:
    // No busy timeout unless asked: a locked database answers SQLITE_BUSY at once.
    explicit RawDb(const QString &path, int busyTimeoutMs = 0)
    {
        // The connection opens read-write without the create flag, so the file must already exist.
        sqlite3_open_v2(path.toUtf8().constData(), &m_handle, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_handle, busyTimeoutMs);
    }
    ~RawDb() { sqlite3_close(m_handle); }
    // Copying is deleted because the destructor closes the handle, and two copies would close it
    // twice.
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    sqlite3 *handle() const { return m_handle; }

    // Runs one statement to its end; SQLITE_OK, or the error code.
    int exec(const QString &sql, const QVariantList &values = {})
    {
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &st, nullptr);
        // Parameters bind by position from 1, and binding stops at the first failure, whose code
        // is returned.
        for (int i = 0; rc == SQLITE_OK && i < values.size(); ++i)
            rc = Database::Bind(st, i + 1, values.at(i));
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            qWarning() << sqlite3_errmsg(m_handle) << sql;
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {})
    {
        QList<QVariantList> out;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            qWarning() << sqlite3_errmsg(m_handle) << sql;
            return out;
        }
        for (int i = 0; i < values.size(); ++i)
            Database::Bind(st, i + 1, values.at(i));
        // Stepping stops at the first result that is not a row, so an error after some rows
        // returns those rows without a warning; bind failures are ignored too.
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVariantList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row.append(Database::ColumnValue(st, c));
            out.append(row);
        }
        sqlite3_finalize(st);
        return out;
    }

    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        const auto r = rows(sql, values);
        // Returns a null QVariant when there is no row.
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }

    // The first column of every row as text, "<null>" for NULL.
    QStringList column(const QString &sql, const QVariantList &values = {})
    {
        QStringList out;
        for (const auto &r : rows(sql, values))
            out.append(r.value(0).isNull() ? QStringLiteral("<null>") : r.value(0).toString());
        return out;
    }

    // The stored bytes of a text value, undecoded.
    QByteArray bytes(const QString &sql, const QVariantList &values = {})
    {
        QByteArray out;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &st, nullptr);
        for (int i = 0; i < values.size(); ++i)
            Database::Bind(st, i + 1, values.at(i));
        if (sqlite3_step(st) == SQLITE_ROW)
            out = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3 *m_handle = nullptr;
};
