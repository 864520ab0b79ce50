#pragma once
// Message and input boxes of the console, with a hook through which tests see and answer them.
#include <QString>
#include <functional>

class QWidget;

namespace MsgBox {

enum Icon { NoIcon, Critical, Question, Exclamation, Information };
enum Buttons { Ok, YesNo, OkCancel, YesNoCancel };
enum Answer { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

struct Request {
    QString title;
    QString text;
    Icon icon = NoIcon;
    Buttons buttons = Ok;
    bool systemModal = false;
    Answer defaultButton = AnswerOk; // AnswerOk: the first button
};

// Shows a modal message box and returns the button pressed.
Answer Show(const QString &text, const QString &title, Icon icon = NoIcon, Buttons buttons = Ok,
            QWidget *parent = nullptr, bool systemModal = false, Answer defaultButton = AnswerOk);

struct InputRequest {
    QString title;
    QString prompt;
    QString proposed;
};
// Shows an input box; returns the text typed, or an empty text for Cancel.
QString Input(const QString &prompt, const QString &title, const QString &proposed, QWidget *parent = nullptr);

// Tests replace the boxes: the handler receives each request and returns the answer.
using Handler = std::function<Answer(const Request &)>;
using InputHandler = std::function<QString(const InputRequest &)>;
void SetHandler(Handler handler);
void SetInputHandler(InputHandler handler);

} // namespace MsgBox
