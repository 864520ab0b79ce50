#pragma once
// Stand-in for a data control: runs one query on a database file, keeps its rows in memory, moves
// over them and saves edits of the current row by rowid. No read transaction stays open.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class DataControl
{
public:
    // The database file of the next Refresh.
    void setDatabaseName(const QString &path);
    QString databaseName() const;

    // The query of the next Refresh. Values are bound to the "?" placeholders in order.
    // editTable names the table whose rows Update() writes (the query must read it as its only table).
    void setRecordSource(const QString &sql, const QVariantList &values = {}, const QString &editTable = {});
    QString recordSource() const;

    // Runs the query, reads every row and finishes the statement; the current row becomes the first.
    bool Refresh();
    QString lastError() const;

    int RecordCount() const;
    bool EOF_() const; // past the last row (or no rows)
    bool BOF() const;  // before the first row (or no rows)
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    int AbsolutePosition() const; // 0-based, -1 when on no row
    void setAbsolutePosition(int row);

    QStringList columns() const;
    // The current row's value: text columns come back as QString (decoded from the server's raw bytes),
    // integers as qlonglong, NULL as a null QVariant.
    QVariant Value(const QString &column) const;
    QVariant ValueAt(int row, const QString &column) const;

    // Edit of the current row: SetValue buffers, Update writes the buffered columns by rowid.
    void Edit();
    void SetValue(const QString &column, const QVariant &value);
    bool Update();
    void CancelUpdate();

    // Moves to the first row whose column equals value; stays put and returns false when none does.
    bool FindFirst(const QString &column, const QVariant &value);

private:
    struct Row {
        qint64 rowid = -1;
        QVector<QVariant> values;
    };
    QString m_database;
    QString m_sql;
    QVariantList m_values;
    QString m_editTable;
    QStringList m_columns;
    QVector<Row> m_rows;
    int m_pos = -1;
    QVector<QPair<QString, QVariant>> m_pending;
    QString m_error;
    int columnIndex(const QString &column) const;
};
