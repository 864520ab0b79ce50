#include "platform/MsgBoxDialogs.h"

#include "platform/core/MsgBox.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

namespace MsgBox {
namespace {

// A message's own line breaks are where it breaks: a line that fits on the screen is kept whole
// instead of being wrapped again at the box's usual width (about half the screen). A line too wide
// for the screen leaves the text to the box's ordinary wrapping.
void SetMessageText(QMessageBox &box, const QString &text)
{
    box.setText(text);
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (lines.size() < 2 || !label)
        return;
    const QScreen *screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    // The widest a message box lets its text be, less the room of its icon and margins.
    const int limit = (screenWidth <= 1024 ? screenWidth : qMin(screenWidth - 480, 1000)) - 160;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString &line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    if (widest <= limit)
        label->setMinimumWidth(widest + 2);
}

Answer ShowDialog(const Request &request, QObject *parent)
{
    QMessageBox box(qobject_cast<QWidget *>(parent));
    box.setWindowTitle(request.title);
    SetMessageText(box, request.text);
    switch (request.icon) {
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    case NoIcon: break;
    }
    QMessageBox::StandardButtons set;
    switch (request.buttons) {
    case Ok: set = QMessageBox::Ok; break;
    case YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    box.setStandardButtons(set);
    // French captions on the buttons, whatever the system's language.
    if (auto *b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("&Oui"));
    if (auto *b = box.button(QMessageBox::No)) b->setText(QStringLiteral("&Non"));
    if (auto *b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("Annuler"));
    switch (request.defaultButton) {
    case AnswerNo: box.setDefaultButton(QMessageBox::No); break;
    case AnswerYes: box.setDefaultButton(QMessageBox::Yes); break;
    case AnswerCancel: box.setDefaultButton(QMessageBox::Cancel); break;
    case AnswerOk: break;
    }
    if (request.systemModal) {
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return AnswerYes;
    case QMessageBox::No: return AnswerNo;
    case QMessageBox::Cancel: return AnswerCancel;
    default: return AnswerOk;
    }
}

QString InputDialog(const InputRequest &request, QObject *parent)
{
    bool ok = false;
    const QString text = QInputDialog::getText(qobject_cast<QWidget *>(parent), request.title, request.prompt,
                                               QLineEdit::Normal, request.proposed, &ok);
    return ok ? text : QString();
}

} // namespace

void UseDialogs()
{
    SetPresenters(ShowDialog, InputDialog);
}

} // namespace MsgBox
