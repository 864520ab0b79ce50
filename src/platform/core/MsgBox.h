#pragma once
// Message and input boxes of the console, with a hook through which tests see and answer them. The
// window layer shows them (MsgBoxDialogs.h); without it a box is logged and gets the answer that
// changes nothing (No, Cancel, an empty text).
#include <QString>
#include <functional>

class QObject;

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

// Shows a modal message box and returns the button pressed. parent: the window it belongs to, if any.
Answer Show(const QString &text, const QString &title, Icon icon = NoIcon, Buttons buttons = Ok,
            QObject *parent = nullptr, bool systemModal = false, Answer defaultButton = AnswerOk);

struct InputRequest {
    QString title;
    QString prompt;
    QString proposed;
};
// Shows an input box; returns the text typed, or an empty text for Cancel.
QString Input(const QString &prompt, const QString &title, const QString &proposed, QObject *parent = nullptr);

// Tests replace the boxes: the handler receives each request and returns the answer.
using Handler = std::function<Answer(const Request &)>;
using InputHandler = std::function<QString(const InputRequest &)>;
void SetHandler(Handler handler);
void SetInputHandler(InputHandler handler);

// What shows the boxes when no test handler answers them; installed at start by the window layer.
using Presenter = std::function<Answer(const Request &, QObject *parent)>;
using InputPresenter = std::function<QString(const InputRequest &, QObject *parent)>;
void SetPresenters(Presenter show, InputPresenter input);

} // namespace MsgBox
