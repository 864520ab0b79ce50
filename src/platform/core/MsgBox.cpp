/*
 * Routes message and input boxes to whoever answers them: a test's handler first, then the window
 * layer's presenter, and otherwise a warning in the log plus the answer that changes nothing. The
 * hooks live in one function-local static and are set through SetHandler, SetInputHandler and
 * SetPresenters.
 */
#include "platform/core/MsgBox.h"

#include "platform/core/Logging.h"

namespace MsgBox {
namespace {
// Who answers the boxes: a test's handlers first, else the window layer's presenters.
struct Hooks {
    Handler handler;
    InputHandler inputHandler;
    Presenter presenter;
    InputPresenter inputPresenter;
};
Hooks &hooks()
{
    // A function-local static is built on its first use, so the hooks exist whenever a setter or a
    // box reaches them.
    static Hooks h;
    return h;
}

// The answer of a box nobody can see: the button that changes nothing.
Answer Unanswered(Buttons buttons)
{
    switch (buttons) {
    case YesNo: return AnswerNo;
    case OkCancel:
    case YesNoCancel: return AnswerCancel;
    case Ok: break;
    }
    // Ok, and any value outside the enum, end here with AnswerOk.
    return AnswerOk;
}
} // namespace

void SetHandler(Handler h)
{
    hooks().handler = std::move(h);
}

void SetInputHandler(InputHandler h)
{
    hooks().inputHandler = std::move(h);
}

void SetPresenters(Presenter show, InputPresenter input)
{
    hooks().presenter = std::move(show);
    hooks().inputPresenter = std::move(input);
}

Answer Show(const QString &text, const QString &title, Icon icon, Buttons buttons, QObject *parent, bool systemModal,
            Answer defaultButton)
{
    const Request request{title, text, icon, buttons, systemModal, defaultButton};
    const Hooks &h = hooks();
    if (h.handler)
        return h.handler(request);
    if (h.presenter)
        return h.presenter(request, parent);
    qCWarning(lcPlatform, "message box without a window to show it: %ls: %ls", qUtf16Printable(title),
              qUtf16Printable(text));
    return Unanswered(buttons);
}

QString Input(const QString &prompt, const QString &title, const QString &proposed, QObject *parent)
{
    const InputRequest request{title, prompt, proposed};
    const Hooks &h = hooks();
    if (h.inputHandler)
        return h.inputHandler(request);
    if (h.inputPresenter)
        return h.inputPresenter(request, parent);
    qCWarning(lcPlatform, "input box without a window to show it: %ls", qUtf16Printable(title));
    // An empty text is what Cancel gives, so callers treat a box nobody saw as cancelled.
    return QString();
}

} // namespace MsgBox
