#pragma once
// Stand-in for a data control: runs one query on a database file, keeps its rows in memory, moves
// over them and saves edits of the current row by rowid. No read transaction stays open.
#include <QPair>
#include <QString>
#include <functional>
#include <QStringList>
#include <QVariant>
#include <QVector>

struct sqlite3_stmt;

// Texts a list row shows are cut to this many characters (see DataControl::setMaxTextLength).
constexpr int kListTextLength = 255;

class DataControl
{
public:
    // The database file of the next Refresh.
    void setDatabaseName(const QString &path);
    QString databaseName() const;

    // The query of the next Refresh. Values are bound to the "?" placeholders in order (see
    // Database::Bind for how each kind of value is written).
    // editTable names the table whose rows Update() and Delete() write (the query must read it as
    // its only table). Left empty, a query of the form "SELECT * FROM table ..." edits that table;
    // any other query gives read-only rows.
    void setRecordSource(const QString &sql, const QVariantList &values = {}, const QString &editTable = {});
    QString recordSource() const;

    // Runs the query, reads every row and finishes the statement; the current row becomes the first.
    // On failure the control holds no rows and lastError() tells why, except when another process
    // held the database locked past the busy timeout: the rows of the last refresh then stay.
    bool Refresh();
    // The engine's words, or the control's own reasons (named in SqlFailureText); a user is told them
    // through SqlFailureText::InFrench.
    QString lastError() const;
    // Text values longer than characters are read cut to that length, followed by "…" (0: whole).
    // For lists that show rows: a hostile 1 MB name costs nothing to show. Saves write only the
    // values set, so a cut value is never written back.
    void setMaxTextLength(int characters);
    // Forgets the rows (nothing else is held open between two calls).
    void Close();

    int RecordCount() const;
    bool EOF_() const; // past the last row (or no rows)
    bool BOF() const;  // before the first row (or no rows)
    // Moves discard an edit not saved yet.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    int AbsolutePosition() const; // 0-based, -1 when on no row
    void setAbsolutePosition(int row);

    // Column names as the query returned them; names are matched without regard to case.
    QStringList columns() const;
    // The current row's value: text columns come back as QString (decoded from the server's raw bytes),
    // integers as qlonglong, NULL as a null QVariant. A null QVariant too when on no row.
    QVariant Value(const QString &column) const;
    QVariant ValueAt(int row, const QString &column) const;
    QVariant ValueAt(int row, int column) const;

    // True when the rows carry their rowid, so that Update() and Delete() can write them.
    bool CanUpdate() const;
    // Edit of the current row: SetValue buffers, Update writes the buffered columns by rowid and reads
    // them back into the row. SetValue without Edit starts the edit.
    void Edit();
    bool EditMode() const;
    void SetValue(const QString &column, const QVariant &value);
    bool Update();
    void CancelUpdate();
    // Deletes the current row from its table; the next row (or the end) becomes current.
    bool Delete();

    // Moves to the first row whose column equals value; stays put and returns false when none does.
    // Numbers compare by value (true stands for -1), texts exactly.
    bool FindFirst(const QString &column, const QVariant &value);

    // Told when the rows change (refresh, close, a saved or deleted row) and when the current row
    // moves; a bound grid listens here.
    std::function<void()> OnRowsChanged;
    std::function<void()> OnPositionChanged;

private:
    void notifyRows();
    void notifyPosition();
    struct Row {
        qint64 rowid = -1;
        QVector<QVariant> values;
    };
    QString m_database;
    QString m_sql;
    QVariantList m_values;
    QString m_editTable;
    QString m_activeEditTable; // the table the rows of the last Refresh can be written to
    QStringList m_columns;
    QVector<Row> m_rows;
    int m_pos = -1;
    bool m_editing = false;
    QVector<QPair<QString, QVariant>> m_pending;
    QString m_error;
    int m_maxTextLength = 0;
    QVariant readValue(sqlite3_stmt *statement, int column) const;
    int columnIndex(const QString &column) const;
    bool onRow() const;
};
