/*
 * A read-only table view over a DataControl's in-memory rows, kept in step with the control's
 * current row in both directions. DataGridModel reads cells straight from the control and formats
 * them by column kind. setDataControl puts the grid's handlers in front of any hooks the control
 * already had and restores those hooks when it lets go. A change of rows resets the model and,
 * when new rows are followed, queues showNewRows so the scroll position is settled once after a
 * multi-step refresh. Yes/No columns get a delegate that draws a small button; a press and release
 * on the same button emit ButtonClick.
 */
#include "platform/DataGrid.h"
#include "platform/core/DataControl.h"
#include "platform/core/ConsoleColours.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>

// The rows of the bound data control, read from its memory only.
class DataGridModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Not owned. While it is null, the model has no rows and every cell is empty.
    DataControl *control = nullptr;
    // The model's columns in order; each one names the control field it shows and its kind.
    QVector<DataGrid::Column> columns;

    // Tells the view that everything changed; change, when given, runs between the two steps.
    void reset(const std::function<void()> &change = {})
    {
        // The change runs between the begin and end notifications, so the view never reads a
        // half-changed model.
        beginResetModel();
        if (change)
            change();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: a valid parent has no children.
        return parent.isValid() || !control ? 0 : control->RecordCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // A column beyond the list, which is possible while the columns are being replaced, yields
        // nothing.
        if (!control || !index.isValid() || index.column() >= columns.size())
            return {};
        const DataGrid::Column &c = columns.at(index.column());
        switch (role) {
        case Qt::DisplayRole:
            // The view's row is passed straight to ValueAt, so the model's rows are the control's
            // rows in the same order.
            return DataGrid::CellText(control->ValueAt(index.row(), c.field), c.kind);
        case Qt::TextAlignmentRole:
            // Text is left-aligned; dates and Yes/No values are centred.
            return c.kind == DataGrid::Kind::Text ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                  : QVariant(Qt::AlignCenter);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns.size())
            return columns.at(section).caption;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // There is no editable flag, which, with NoEditTriggers, keeps every cell read-only.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
};

namespace {

// A square of side cell height minus 4, at least 10, one pixel in from the right and centred
// vertically. For a cell 22 high with right edge 199 and top 40: side 18, x = 199 - 18 - 1 = 180,
// y = 40 + (22 - 18) / 2 = 42.
QRect buttonRectIn(const QRect &cell)
{
    const int side = qMax(10, cell.height() - 4);
    return QRect(cell.right() - side - 1, cell.top() + (cell.height() - side) / 2, side, side);
}

// Paints a Yes/No cell: its text, and the small button that turns the value over.
class YesNoDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The background is drawn over the whole cell with the text cleared, so selection colour
        // also fills under the button. The text is then painted in a rectangle that ends 2 pixels
        // left of the button.
        const QRect button = buttonRectIn(option.rect);
        // The whole cell's background first, then the text left of the button.
        QStyleOptionViewItem full(option);
        initStyleOption(&full, index);
        full.text.clear();
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &full, painter, option.widget);
        QStyleOptionViewItem textOption(option);
        textOption.rect.setRight(button.left() - 2);
        QStyledItemDelegate::paint(painter, textOption, index);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(ConsoleColours::kText);
        painter->setBrush(QColor(48, 48, 48));
        // The half-pixel inset puts the one-pixel antialiased outline on whole pixels.
        painter->drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        // The tick follows the display text, so it appears exactly when CellText gave "Oui".
        if (index.data().toString() == QLatin1String("Oui")) {
            // The pen is a seventh of the button's height, but at least 1.5; an 18-pixel button
            // gives about 2.57.
            QPen tick(ConsoleColours::kText, qMax(1.5, button.height() / 7.0));
            tick.setCapStyle(Qt::RoundCap);
            painter->setPen(tick);
            const QRectF r = QRectF(button).adjusted(2.5, 2.5, -2.5, -2.5);
            // The tick runs from the middle of the left side down to the bottom at 40 percent of
            // the width, then up to the top-right corner, inside a 2.5-pixel inset.
            painter->drawPolyline(QPolygonF({QPointF(r.left(), r.center().y()),
                                             QPointF(r.left() + r.width() * 0.4, r.bottom()),
                                             QPointF(r.right(), r.top())}));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize text = QStyledItemDelegate::sizeHint(option, index);
        // Adds room for a square button about as wide as the text is high, plus 4 pixels; a 60 by
        // 20 text hint becomes 84 by 20.
        return {text.width() + text.height() + 4, text.height()};
    }
};

} // namespace

DataGrid::DataGrid(QWidget *parent) : QTableView(parent), m_model(new DataGridModel(this))
{
    setModel(m_model);
    // Whole rows are selected, one at a time, matching the control's single current row.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->hide();
    // Rows are the font height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // Headers cannot be clicked, so the view never reorders or selects by column.
    horizontalHeader()->setSectionsClickable(false);
    // Only the user's own moves of the scroll bar (dragging, its arrows, the wheel) count as
    // scrolling away; the view's own scrolling to a row does not trigger an action.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { m_userScrolled = true; });
    setStyleSheet(ConsoleColours::StyleSheet(QLatin1StringView(
        "QTableView { background: black; color: @text; gridline-color: @gridLine;"
        " border: 1px solid @text; selection-background-color: @selection; selection-color: white; }"
        // The list the keys move in shows it: its frame lights up (its current row too, see paintEvent).
        "QTableView:focus { border: 1px solid @hot; }"
        "QHeaderView::section { background: @band; color: @text; border: 0px;"
        " border-right: 1px solid @gridLine; padding: 2px 4px; font-weight: bold; }"
        "QTableCornerButton::section { background: @band; }")));
}

// Any earlier scroll by the user is forgotten, so the next rows that arrive are followed from the
// bottom again.
void DataGrid::setFollowNewRows(bool follow)
{
    m_followNewRows = follow;
    m_userScrolled = false;
}

bool DataGrid::followsNewRows() const
{
    return m_followNewRows;
}

// Detaching puts the control's earlier hooks back, so the control no longer calls into this grid
// once it is gone.
DataGrid::~DataGrid()
{
    setDataControl(nullptr);
}

void DataGrid::setColumns(const QVector<Column> &columns)
{
    // The old columns' delegates are cleared first, so a column that is no longer Yes/No does not
    // keep the button painting.
    for (int c = 0; c < m_model->columns.size(); ++c)
        setItemDelegateForColumn(c, nullptr);
    m_model->reset([&] { m_model->columns = columns; });
    for (int c = 0; c < columns.size(); ++c) {
        if (columns.at(c).kind == Kind::YesNo)
            setItemDelegateForColumn(c, new YesNoDelegate(this));
    }
    // The first column takes the spare width, and every other column fits its content.
    if (!columns.isEmpty()) {
        horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < columns.size(); ++c)
            horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    // The reset cleared the selection, so the control's current row is selected again.
    selectControlRow();
}

QVector<DataGrid::Column> DataGrid::gridColumns() const
{
    return m_model->columns;
}

void DataGrid::setDataControl(DataControl *control)
{
    // Gives the previous control back its own hooks before switching. Setting the same control
    // twice therefore restores its hooks and then wraps them again, without nesting.
    if (m_control) {
        m_control->OnRowsChanged = std::move(m_previousRowsHook);
        m_control->OnPositionChanged = std::move(m_previousPositionHook);
        m_previousRowsHook = nullptr;
        m_previousPositionHook = nullptr;
    }
    m_control = control;
    if (m_control) {
        // The new control's existing hooks are kept and called after the grid's own handlers, so
        // other listeners still hear each change.
        m_previousRowsHook = m_control->OnRowsChanged;
        m_previousPositionHook = m_control->OnPositionChanged;
        m_control->OnRowsChanged = [this] {
            onRowsChanged();
            if (m_previousRowsHook)
                m_previousRowsHook();
        };
        m_control->OnPositionChanged = [this] {
            onPositionChanged();
            if (m_previousPositionHook)
                m_previousPositionHook();
        };
    }
    // Swapping the control inside the reset keeps the view from reading the new control's rows
    // under the old row count.
    m_model->reset([this] { m_model->control = m_control; });
    selectControlRow();
}

DataControl *DataGrid::dataControl() const
{
    return m_control;
}

// Null is No. A boolean is taken as it is. Text is trimmed and lowered: numeric text is Yes when
// not zero ("0" is No, "2.5" is Yes), and otherwise only "true", "yes" or "oui" count. Any other
// type is Yes when it converts to a nonzero number, so an integer 1 is Yes.
bool DataGrid::IsYes(const QVariant &value)
{
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString: {
        const QString t = value.toString().trimmed().toLower();
        bool number = false;
        const double d = t.toDouble(&number);
        if (number)
            return d != 0;
        return t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("oui");
    }
    default:
        return value.toDouble() != 0;
    }
}

QString DataGrid::FormatDate(const QVariant &value)
{
    // Matches yyyy-mm-dd, optionally followed by a space or "T" and anything after it. The result
    // is dd/mm/yyyy with the time part dropped; any other text, including empty text, comes back
    // unchanged.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T].*)?$"));
    const QString text = value.toString();
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return text;
    return m.captured(3) + QLatin1Char('/') + m.captured(2) + QLatin1Char('/') + m.captured(1);
}

// Text columns show the value's plain string form, and null shows as empty.
QString DataGrid::CellText(const QVariant &value, Kind kind)
{
    switch (kind) {
    case Kind::YesNo:
        return IsYes(value) ? QStringLiteral("Oui") : QStringLiteral("Non");
    case Kind::Date:
        return FormatDate(value);
    case Kind::Text:
        break;
    }
    return value.toString();
}

// An empty rectangle unless the column is Yes/No and the row exists. The rectangle is in viewport
// coordinates, from the cell's visual rectangle.
QRect DataGrid::ButtonRect(int row, int column) const
{
    if (column < 0 || column >= m_model->columns.size() || m_model->columns.at(column).kind != Kind::YesNo)
        return {};
    const QModelIndex index = m_model->index(row, column);
    if (!index.isValid())
        return {};
    return buttonRectIn(visualRect(index));
}

// True only when the point is inside a cell's button, not anywhere else in the cell; index is
// written only then.
bool DataGrid::onButton(const QPoint &pos, QModelIndex *index) const
{
    const QModelIndex at = indexAt(pos);
    if (!at.isValid() || !ButtonRect(at.row(), at.column()).contains(pos))
        return false;
    if (index)
        *index = at;
    return true;
}

void DataGrid::mousePressEvent(QMouseEvent *event)
{
    // Cleared on every press, so a press outside a button cancels any earlier one.
    m_pressedButton = QModelIndex();
    QModelIndex index;
    // The base handler still runs after a press on a button, so the row gets selected and the
    // control moves to it.
    if (event->button() == Qt::LeftButton && onButton(event->position().toPoint(), &index))
        m_pressedButton = index;
    QTableView::mousePressEvent(event); // selects the row, which moves the data control
}

void DataGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    // The pressed index is cleared before the signal is emitted. ButtonClick fires only when the
    // left button is released over the same cell's button it was pressed on, and it carries only
    // the column; the row is the current one selected by the press.
    const QPersistentModelIndex pressed = m_pressedButton;
    m_pressedButton = QModelIndex();
    QModelIndex index;
    if (event->button() == Qt::LeftButton && pressed.isValid() && onButton(event->position().toPoint(), &index)
        && index == pressed)
        Q_EMIT ButtonClick(index.column());
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    // A double-click on a Yes/No button does not emit DblClick, so quick clicks on a button do not
    // open anything.
    if (event->button() == Qt::LeftButton && !onButton(event->position().toPoint()))
        Q_EMIT DblClick();
}

void DataGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // The current row of the list that has the keys is outlined: Up and Down move from there.
    const QModelIndex current = currentIndex();
    // The outline is drawn only while the grid has the keyboard focus and a current cell.
    if (!hasFocus() || !current.isValid())
        return;
    // The row's first and last cells are joined into one rectangle and drawn on the viewport, over
    // the cells.
    const QRect first = visualRect(m_model->index(current.row(), 0));
    const QRect last = visualRect(m_model->index(current.row(), m_model->columnCount() - 1));
    QPainter painter(viewport());
    painter.setPen(ConsoleColours::kHot);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(first.united(last).adjusted(0, 0, -1, -1));
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // m_syncing stops the selection that selectControlRow sets from being sent back to the
    // control.
    if (m_syncing || !m_control || !current.isValid())
        return;
    // The control is moved only when the row really differs, which avoids a needless position
    // hook.
    if (current.row() != m_control->AbsolutePosition())
        m_control->setAbsolutePosition(current.row());
}

void DataGrid::onRowsChanged()
{
    // Only the first notification of a burst records the scroll state and queues the settle; later
    // ones just reset the model.
    if (m_followNewRows && !m_settlePending) {
        // A refresh comes in steps (rows cleared, read again, the kept row found): the view is set
        // once they are all done, from where it stood before the first one.
        const QScrollBar *bar = verticalScrollBar();
        // m_scrolledTo keeps the scroll value from before the rows changed, so it can be restored
        // if the user had scrolled away.
        m_scrolledTo = bar->value();
        // Back at the end, the user follows the arrivals again.
        m_userAway = m_userScrolled && bar->value() < bar->maximum();
        m_settlePending = true;
        QMetaObject::invokeMethod(this, &DataGrid::showNewRows, Qt::QueuedConnection);
    }
    m_model->reset();
    // While a settle is pending, the current row is selected without scrolling, leaving
    // showNewRows to set the final position.
    selectControlRow(!m_settlePending);
    Q_EMIT RowsChanged();
}

void DataGrid::showNewRows()
{
    // Guards against a queued call after a settle that has already been done.
    if (!m_settlePending)
        return;
    m_settlePending = false;
    updateGeometries(); // the scroll bar's range follows the row count now, not at the next paint
    // A user reading higher up stays where they were.
    if (m_userAway) {
        verticalScrollBar()->setValue(m_scrolledTo);
        return;
    }
    // Following resumes: the user-scroll flag is cleared and the view goes to the newest rows.
    m_userScrolled = false;
    scrollToBottom();
    const int row = m_control ? m_control->AbsolutePosition() : -1;
    if (row < 0 || m_model->columns.isEmpty())
        return;
    // The current row wins over the newest ones: it goes to the top when both do not fit.
    const QRect current = visualRect(m_model->index(row, 0));
    // visualRect is in viewport coordinates, so a top above 0 or a bottom below the viewport
    // height means the current row is not fully shown. For example, with a 200-pixel viewport, a
    // row at 210 to 232 moves to the top.
    if (current.top() < 0 || current.bottom() > viewport()->height())
        scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtTop);
}

// The scroll is held back while a settle is pending, as in onRowsChanged.
void DataGrid::onPositionChanged()
{
    selectControlRow(!m_settlePending);
    Q_EMIT PositionChanged();
}

void DataGrid::selectControlRow(bool scroll)
{
    QItemSelectionModel *sel = selectionModel();
    if (!sel)
        return;
    m_syncing = true;
    const int row = m_control ? m_control->AbsolutePosition() : -1;
    // The selection is cleared when the control is on no row or there are no columns.
    if (row < 0 || m_model->columns.isEmpty()) {
        sel->clear();
    } else {
        // Keeps the current column (at least 0), so moving rows does not move the cursor back to
        // the first column.
        const int column = qMax(0, currentIndex().column());
        const QModelIndex index = m_model->index(row, column);
        sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (scroll)
            scrollTo(index);
    }
    m_syncing = false;
}
