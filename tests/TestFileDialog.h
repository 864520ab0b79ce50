#pragma once
// What a file dialog of the program shows once it has listed its folder: every column of its list as
// wide as its texts, all of them inside the list, the window inside the screen's free area.
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

// Empty when the columns show whole; otherwise what is cut, for the test's message.
inline QString FileDialogCutColumns(QFileDialog *dialog, const QRect &freeArea)
{
    auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *model = dialog->findChild<QFileSystemModel *>(QStringLiteral("qt_filesystem_model"));
    if (!list || !model || !list->isVisible())
        return QStringLiteral("no detail list");
    if (model->rowCount(list->rootIndex()) == 0)
        return QStringLiteral("folder not listed yet");
    const QHeaderView *header = list->header();
    for (int column = 0; column < header->count(); ++column) {
        // (QTreeView keeps its own size hint protected: asked as any item view.)
        const int needed = std::max(static_cast<const QAbstractItemView *>(list)->sizeHintForColumn(column), header->sectionSizeHint(column));
        if (header->sectionSize(column) < needed)
            return QStringLiteral("column %1 is %2 pixels wide for texts of %3").arg(column).arg(header->sectionSize(column)).arg(needed);
    }
    if (header->length() > list->viewport()->width())
        return QStringLiteral("the columns take %1 pixels in a list of %2").arg(header->length()).arg(list->viewport()->width());
    if (!freeArea.contains(dialog->frameGeometry()))
        return QStringLiteral("the window (%1,%2 %3x%4) leaves the screen's free area")
            .arg(dialog->frameGeometry().x())
            .arg(dialog->frameGeometry().y())
            .arg(dialog->frameGeometry().width())
            .arg(dialog->frameGeometry().height());
    return {};
}
