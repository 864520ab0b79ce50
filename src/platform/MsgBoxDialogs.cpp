#include "platform/MsgBoxDialogs.h"

#include "platform/core/MsgBox.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace MsgBox {
namespace {

Answer ShowDialog(const Request &request, QObject *parent)
{
    QMessageBox box(qobject_cast<QWidget *>(parent));
    box.setWindowTitle(request.title);
    box.setText(request.text);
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
