#pragma once
// Stand-in for a bound data grid: shows the rows a DataControl holds in memory, follows its current
// row both ways and raises a button click on Yes/No cells; read-only otherwise.
#include <QTableView>
#include <QVector>
#include <functional>

class DataControl;
class DataGridModel;

class DataGrid : public QTableView
{
    Q_OBJECT
public:
    enum class Kind { Text, YesNo, Date };
    struct Column {
        QString caption;
        QString field; // column name in the data control's rows
        Kind kind = Kind::Text;
    };

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setColumns(const QVector<Column> &columns);
    QVector<Column> gridColumns() const;

    // Binds the grid to a data control (nullptr unbinds it). The grid installs the control's
    // OnRowsChanged and OnPositionChanged hooks and calls any hook that was there before; unbinding
    // puts those back. Unbind before the data control goes away.
    void setDataControl(DataControl *control);
    DataControl *dataControl() const;

    // The text a cell shows for a value of a kind.
    static QString CellText(const QVariant &value, Kind kind);
    // True for a Yes value: any number other than 0, or the texts "true", "yes", "oui", "-1".
    static bool IsYes(const QVariant &value);
    // "YYYY-MM-DD" (a time of day after it is dropped) as "DD/MM/YYYY"; any other text unchanged.
    static QString FormatDate(const QVariant &value);

    // A list that grows at its end (new arrivals): after each change of the rows the view shows
    // the newest rows as far as it can while the current row stays in sight, unless the user has
    // scrolled away from the end, in which case the view stays where the user left it.
    void setFollowNewRows(bool follow);
    bool followsNewRows() const;

    // Where the button of a Yes/No cell lies inside the viewport (empty for other cells).
    QRect ButtonRect(int row, int column) const;

Q_SIGNALS:
    // The button of a Yes/No cell was clicked; its row has become the current row first.
    void ButtonClick(int column);
    void DblClick();
    // The bound data control's rows changed, or its current row moved.
    void RowsChanged();
    void PositionChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onRowsChanged();
    void onPositionChanged();
    void selectControlRow(bool scroll = true);
    void showNewRows();
    bool onButton(const QPoint &pos, QModelIndex *index = nullptr) const;

    DataGridModel *m_model = nullptr;
    DataControl *m_control = nullptr;
    std::function<void()> m_previousRowsHook;
    std::function<void()> m_previousPositionHook;
    bool m_syncing = false;
    bool m_followNewRows = false;
    bool m_userScrolled = false; // the user moved the scroll bar since the list last followed its end
    bool m_settlePending = false; // rows changed; the view is set once the change is complete
    bool m_userAway = false;
    int m_scrolledTo = 0;
    QModelIndex m_pressedButton;
};
