/*
 * Keeps the whole result of one SQLite query in memory and moves a current-row position over it.
 * Refresh opens the shared connection for m_database and runs m_sql with m_values bound. When a
 * table to edit is known, it puts that table's rowid in front of the query's columns so each Row
 * can be found again, and it finalizes the statement before returning. Edits are buffered per
 * column in m_pending; Update writes them as one UPDATE by rowid and reads them back into the
 * cached row, while moves, Refresh, Close and Delete drop the buffer.
 */
#include "platform/core/DataControl.h"

#include "platform/core/Database.h"
#include "platform/core/SqlFailureText.h"
#include "platform/core/TextCodec.h"

#include <QDate>
#include <QRegularExpression>
#include <sqlite3.h>

namespace {

// Name of the rowid column the control adds in front of an editable query's own columns.
constexpr const char *kRowidColumn = "velt_rowid";

// Doubles any quote inside name and wraps it in quotes, so my"t becomes "my""t" and stands as one
// identifier in the built SQL.
QString QuoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The table of a plain "SELECT * FROM table [WHERE ...|ORDER BY ...]" query; empty for any other.
QString PlainSelectTable(const QString &sql)
{
    // The backreference \1 requires the same optional quote after the name, so SELECT * FROM
    // "Clients" WHERE id = 1 gives Clients, while SELECT * FROM a JOIN b or a dotted name gives no
    // match.
    static const QRegularExpression plain(
        QStringLiteral(R"(^\s*SELECT\s+\*\s+FROM\s+("?)([A-Za-z_][A-Za-z0-9_]*)\1(?:\s*;?\s*$|\s+(?:WHERE|ORDER|LIMIT)\b))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = plain.match(sql);
    return m.hasMatch() ? m.captured(2) : QString();
}

// sql with the rowid of its only table as a first column.
QString WithRowid(const QString &sql)
{
    // Only the leading SELECT is rewritten: SELECT a, b FROM t becomes SELECT rowid AS velt_rowid,
    // a, b FROM t; text not starting with SELECT comes back unchanged.
    static const QRegularExpression select(QStringLiteral(R"(^\s*SELECT\s)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = select.match(sql);
    if (!m.hasMatch())
        return sql;
    return QStringLiteral("SELECT rowid AS %1, ").arg(QLatin1String(kRowidColumn)) + sql.mid(m.capturedEnd());
}

bool IsNumber(const QVariant &v)
{
    return Database::NumberKindOf(v) != Database::NumberKind::None;
}

// A value as the database gives it back: true/false as -1/0, dates as ISO text, raw bytes decoded.
QVariant AsStored(const QVariant &v)
{
    // Puts a searched value in the form ColumnValue returns, so SameValue compares like with like;
    // null and invalid both become an invalid QVariant.
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::Bool: return QVariant(qlonglong(v.toBool() ? -1 : 0));
    case QMetaType::QDate: return QVariant(v.toDate().toString(Qt::ISODate));
    case QMetaType::QByteArray: return QVariant(TextCodec::FromDatabase(v.toByteArray()));
    default: return v;
    }
}

// Two numbers compare as doubles, so 42 equals 42.0 and true (stored -1) equals -1. A numeric cell
// against text parses the trimmed text, so " 42 " matches 42 and "abc" matches nothing. Anything
// else compares as exact, case-sensitive text.
bool SameValue(const QVariant &stored, const QVariant &wanted)
{
    const QVariant w = AsStored(wanted);
    if (!stored.isValid() || !w.isValid())
        return !stored.isValid() && !w.isValid();
    if (IsNumber(stored) && IsNumber(w))
        return stored.toDouble() == w.toDouble();
    if (IsNumber(stored)) {
        bool ok = false;
        const double n = w.toString().trimmed().toDouble(&ok);
        return ok && n == stored.toDouble();
    }
    return stored.toString() == w.toString();
}

} // namespace

void DataControl::setDatabaseName(const QString &path)
{
    m_database = path;
}

QString DataControl::databaseName() const
{
    return m_database;
}

void DataControl::setRecordSource(const QString &sql, const QVariantList &values, const QString &editTable)
{
    m_sql = sql;
    m_values = values;
    m_editTable = editTable;
}

QString DataControl::recordSource() const
{
    return m_sql;
}

bool DataControl::Refresh()
{
    QString openError;
    sqlite3 *handle = Database::Handle(Database::Connection(m_database, &openError));
    if (!handle) {
        Close();
        m_error = openError;
        return false;
    }
    // An explicit edit table wins; otherwise a plain SELECT * query supplies it, and an empty
    // result leaves the rows read-only and without rowid.
    const QString table = m_editTable.isEmpty() ? PlainSelectTable(m_sql) : m_editTable;
    QVector<Row> rows;
    QStringList columns;
    QString failure;
    {
        Database::Statement statement(handle, table.isEmpty() ? m_sql : WithRowid(m_sql));
        statement.bind(m_values);
        if (statement.ok()) {
            const int count = sqlite3_column_count(statement.get());
            // With the rowid in front, column 0 is velt_rowid and is kept out of columns and
            // values, so callers' indexes match the query's own columns.
            const int first = table.isEmpty() ? 0 : 1;
            for (int c = first; c < count; ++c)
                columns.append(QString::fromUtf8(sqlite3_column_name(statement.get(), c)));
            // step records an error, so the ok check below also sees a failure that comes after
            // some rows were read.
            while (statement.step() == SQLITE_ROW) {
                Row row;
                if (first == 1)
                    row.rowid = sqlite3_column_int64(statement.get(), 0);
                row.values.reserve(count - first);
                for (int c = first; c < count; ++c)
                    row.values.append(readValue(statement.get(), c));
                rows.append(std::move(row));
            }
        }
        if (!statement.ok())
            failure = statement.error();
    } // the statement is finalized here: the read transaction ends with it
    // Listeners are told even on failure, whether the rows were cleared or, after a busy error,
    // kept.
    if (!failure.isEmpty()) {
        // A database another process holds locked leaves the rows of the last refresh in place.
        if (!Database::IsBusyError(failure))
            Close();
        m_error = failure;
        notifyRows();
        return false;
    }
    // A buffered edit is dropped, since its row may be gone or at another index.
    CancelUpdate();
    m_error.clear();
    m_activeEditTable = table;
    m_columns = columns;
    m_rows = std::move(rows);
    m_pos = m_rows.isEmpty() ? -1 : 0;
    notifyRows();
    return true;
}

void DataControl::setMaxTextLength(int characters)
{
    m_maxTextLength = characters;
}

// Counts QString code units: with a limit of 3, "abcdef" reads as "abc…". Numbers, blobs and null
// pass through, and a limit of 0 or less cuts nothing.
QVariant DataControl::readValue(sqlite3_stmt *statement, int column) const
{
    QVariant value = Database::ColumnValue(statement, column);
    if (m_maxTextLength > 0 && value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.size() > m_maxTextLength)
            value = text.left(m_maxTextLength) + QChar(0x2026);
    }
    return value;
}

QString DataControl::lastError() const
{
    return m_error;
}

void DataControl::Close()
{
    m_rows.clear();
    m_columns.clear();
    m_activeEditTable.clear();
    m_pos = -1;
    m_error.clear();
    CancelUpdate();
    notifyRows();
}

int DataControl::RecordCount() const
{
    return static_cast<int>(m_rows.size());
}

bool DataControl::EOF_() const
{
    return m_rows.isEmpty() || m_pos >= m_rows.size();
}

bool DataControl::BOF() const
{
    return m_rows.isEmpty() || m_pos < 0;
}

void DataControl::MoveFirst()
{
    CancelUpdate();
    m_pos = m_rows.isEmpty() ? -1 : 0;
    notifyPosition();
}

void DataControl::MoveLast()
{
    CancelUpdate();
    m_pos = static_cast<int>(m_rows.size()) - 1;
    notifyPosition();
}

void DataControl::MoveNext()
{
    CancelUpdate();
    // The position stops one past the last row, the EOF position; MovePrevious stops likewise at
    // -1.
    if (m_pos < m_rows.size())
        ++m_pos;
    notifyPosition();
}

void DataControl::MovePrevious()
{
    CancelUpdate();
    if (m_pos >= 0)
        --m_pos;
    notifyPosition();
}

int DataControl::AbsolutePosition() const
{
    return onRow() ? m_pos : -1;
}

void DataControl::setAbsolutePosition(int row)
{
    // Out-of-range rows are ignored, and asking for the current row keeps a pending edit and sends
    // no notification.
    if (row < 0 || row >= m_rows.size() || row == m_pos)
        return;
    CancelUpdate();
    m_pos = row;
    notifyPosition();
}

QStringList DataControl::columns() const
{
    return m_columns;
}

QVariant DataControl::Value(const QString &column) const
{
    return ValueAt(m_pos, column);
}

QVariant DataControl::ValueAt(int row, const QString &column) const
{
    return ValueAt(row, columnIndex(column));
}

QVariant DataControl::ValueAt(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return QVariant();
    return m_rows.at(row).values.at(column);
}

bool DataControl::CanUpdate() const
{
    return !m_activeEditTable.isEmpty();
}

void DataControl::Edit()
{
    m_editing = onRow();
}

bool DataControl::EditMode() const
{
    return m_editing;
}

void DataControl::SetValue(const QString &column, const QVariant &value)
{
    if (!onRow())
        return;
    m_editing = true;
    // Names match without regard to case, so setting Name then NAME leaves one entry with the
    // later value.
    for (auto &pending : m_pending) {
        if (pending.first.compare(column, Qt::CaseInsensitive) == 0) {
            pending.second = value;
            return;
        }
    }
    m_pending.append({column, value});
}

// Checks run in order: a current row, then pending values (none succeeds even on read-only rows),
// then updatability, then every column name, all before the database is touched, so one bad name
// writes nothing.
bool DataControl::Update()
{
    if (!onRow()) {
        m_error = QLatin1String(SqlFailureText::kNoCurrentRow);
        return false;
    }
    if (m_pending.isEmpty()) {
        m_editing = false;
        return true;
    }
    if (!CanUpdate()) {
        m_error = QLatin1String(SqlFailureText::kRowsNotUpdatable);
        return false;
    }
    QStringList assignments;
    QStringList names;
    QVariantList values;
    QVector<int> indexes;
    for (const auto &pending : m_pending) {
        const int index = columnIndex(pending.first);
        if (index < 0) {
            m_error = QLatin1String(SqlFailureText::kNoSuchColumn) + pending.first;
            return false;
        }
        assignments.append(QuoteIdentifier(m_columns.at(index)) + QStringLiteral(" = ?"));
        names.append(QuoteIdentifier(m_columns.at(index)));
        values.append(pending.second);
        indexes.append(index);
    }
    Row &row = m_rows[m_pos];
    // The rowid goes last, after one value per assignment, to fill the final ? of WHERE rowid = ?.
    values.append(row.rowid);
    QString openError;
    sqlite3 *handle = Database::Handle(Database::Connection(m_database, &openError));
    if (!handle) {
        m_error = openError;
        return false;
    }
    const QString table = QuoteIdentifier(m_activeEditTable);
    {
        Database::Statement update(handle, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(table, assignments.join(QStringLiteral(", "))));
        update.bind(values);
        update.step();
        if (!update.ok()) {
            m_error = update.error();
            return false;
        }
        // Zero changed rows means no row has this rowid any more, for example after another
        // process deleted it.
        if (sqlite3_changes(handle) == 0) {
            m_error = QLatin1String(SqlFailureText::kRowGone);
            return false;
        }
    }
    // Read the saved values back, as the database holds them.
    {
        // names follows indexes, so result column i belongs at indexes[i]; the cached values
        // change only if the read returns the row.
        Database::Statement read(handle, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(names.join(QStringLiteral(", ")), table));
        read.bind({row.rowid});
        if (read.step() == SQLITE_ROW) {
            for (int i = 0; i < indexes.size(); ++i)
                row.values[indexes.at(i)] = readValue(read.get(), i);
        }
    }
    m_pending.clear();
    m_editing = false;
    notifyRows();
    return true;
}

void DataControl::CancelUpdate()
{
    m_pending.clear();
    m_editing = false;
}

bool DataControl::Delete()
{
    if (!onRow()) {
        m_error = QLatin1String(SqlFailureText::kNoCurrentRow);
        return false;
    }
    if (!CanUpdate()) {
        m_error = QLatin1String(SqlFailureText::kRowsNotUpdatable);
        return false;
    }
    QString error;
    if (!Database::Execute(m_database, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(QuoteIdentifier(m_activeEditTable)),
                           {m_rows.at(m_pos).rowid}, &error)) {
        m_error = error;
        return false;
    }
    CancelUpdate();
    // m_pos stays, so the next row slides into it; removing the last row leaves m_pos equal to the
    // count, which is EOF.
    m_rows.removeAt(m_pos);
    notifyRows();
    return true;
}

// Scans from the first row, not the current one. The edit is dropped only when the match is
// another row, but the position notification is sent either way.
bool DataControl::FindFirst(const QString &column, const QVariant &value)
{
    const int index = columnIndex(column);
    if (index < 0)
        return false;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (SameValue(m_rows.at(row).values.at(index), value)) {
            if (row != m_pos)
                CancelUpdate();
            m_pos = row;
            notifyPosition();
            return true;
        }
    }
    return false;
}

// The first case-insensitive match wins when two columns share a name; -1 means none.
int DataControl::columnIndex(const QString &column) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool DataControl::onRow() const
{
    return m_pos >= 0 && m_pos < m_rows.size();
}

void DataControl::notifyRows()
{
    if (OnRowsChanged)
        OnRowsChanged();
}

void DataControl::notifyPosition()
{
    if (OnPositionChanged)
        OnPositionChanged();
}
