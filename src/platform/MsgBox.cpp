/*
 * Each call first goes to the handler a test installed, if any; otherwise it builds a Qt message
 * box or input dialog on the stack and runs it modally. The two handlers live in function-local
 * statics, so there is one of each per process, created on first use and kept until replaced;
 * setting an empty std::function brings the real dialogs back.
 */
#include "platform/MsgBox.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace MsgBox {
namespace {
Handler &handler()
{
    static Handler h;
    return h;
}
InputHandler &inputHandler()
{
    static InputHandler h;
    return h;
}
} // namespace

void SetHandler(Handler h)
{
    handler() = std::move(h);
}

void SetInputHandler(InputHandler h)
{
    inputHandler() = std::move(h);
}

Answer Show(const QString &text, const QString &title, Icon icon, Buttons buttons, QWidget *parent, bool systemModal,
            Answer defaultButton)
{
    // A non-empty handler gets the whole request and its answer is returned unchanged; no widget
    // is created at all.
    if (handler())
        return handler()(Request{title, text, icon, buttons, systemModal, defaultButton});

    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    case NoIcon: break;
    }
    QMessageBox::StandardButtons set;
    switch (buttons) {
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
    // AnswerOk sets no default, so Qt's own choice stands.
    switch (defaultButton) {
    case AnswerNo: box.setDefaultButton(QMessageBox::No); break;
    case AnswerYes: box.setDefaultButton(QMessageBox::Yes); break;
    case AnswerCancel: box.setDefaultButton(QMessageBox::Cancel); break;
    case AnswerOk: break;
    }
    // Application modality plus the stay-on-top flag keeps the box above the program's other
    // windows while it waits.
    if (systemModal) {
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    // Any result other than Yes, No or Cancel, Ok included, comes back as AnswerOk.
    switch (box.exec()) {
    case QMessageBox::Yes: return AnswerYes;
    case QMessageBox::No: return AnswerNo;
    case QMessageBox::Cancel: return AnswerCancel;
    default: return AnswerOk;
    }
}

QString Input(const QString &prompt, const QString &title, const QString &proposed, QWidget *parent)
{
    if (inputHandler())
        return inputHandler()(InputRequest{title, prompt, proposed});
    // ok stays false on Cancel, and an empty QString is returned; a cancelled box and an accepted
    // empty entry therefore both give "".
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, proposed, &ok);
    return ok ? text : QString();
}

} // namespace MsgBox
