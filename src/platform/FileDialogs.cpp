#include "platform/FileDialogs.h"

#include "platform/core/WindowSystem.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

namespace {

// Widens the dialog until the columns of its list show whole, inside the screen's free area.
void FitColumns(QFileDialog *dialog, QTreeView *list)
{
    if (!dialog->isVisible())
        return; // the widths are known once the window is laid out: done again when it shows
    const QRect free = WindowSystem::AreasOf(dialog->screen()).available;
    QHeaderView *header = list->header();
    for (int column = 0; column < header->count(); ++column)
        list->resizeColumnToContents(column);
    if (!free.isEmpty() && header->sectionSize(0) > free.width() / 2)
        header->resizeSection(0, free.width() / 2);
    const int scrollBar = list->verticalScrollBar()->isVisible() ? 0 : list->verticalScrollBar()->sizeHint().width();
    const int missing = header->length() + scrollBar - list->viewport()->width();
    if (missing <= 0)
        return;
    // The frame the window system draws around the window stays inside the free area too.
    const QRect frame = dialog->frameGeometry();
    const QMargins border(dialog->x() - frame.x(), dialog->y() - frame.y(), frame.right() - dialog->geometry().right(),
                          frame.bottom() - dialog->geometry().bottom());
    const int widest = free.isEmpty() ? dialog->width() + missing : free.width() - border.left() - border.right();
    QRect wanted = dialog->geometry();
    wanted.setWidth(std::min(dialog->width() + missing, std::max(dialog->width(), widest)));
    if (!free.isEmpty()) {
        const QRect inside = free.marginsRemoved(border);
        if (wanted.right() > inside.right())
            wanted.moveRight(inside.right());
        if (wanted.left() < inside.left())
            wanted.moveLeft(inside.left());
    }
    dialog->setGeometry(wanted);
}

// Fits the columns when the dialog shows (the folder may be listed already by then).
class FitOnShow : public QObject
{
public:
    FitOnShow(QFileDialog *dialog, QTreeView *list) : QObject(dialog), m_dialog(dialog), m_list(list) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show)
            QMetaObject::invokeMethod(this, [this] { FitColumns(m_dialog, m_list); }, Qt::QueuedConnection);
        return false;
    }

private:
    QFileDialog *m_dialog;
    QTreeView *m_list;
};

} // namespace

namespace FileDialogs {

void FitToContent(QFileDialog &dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setViewMode(QFileDialog::Detail);
    auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *model = dialog.findChild<QFileSystemModel *>(QStringLiteral("qt_filesystem_model"));
    if (!list || !model)
        return;
    QFileDialog *window = &dialog;
    dialog.installEventFilter(new FitOnShow(window, list));
    // A folder is listed in the background: its rows come once it is read.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, window, [window, list] { FitColumns(window, list); },
                     Qt::QueuedConnection);
}

} // namespace FileDialogs
