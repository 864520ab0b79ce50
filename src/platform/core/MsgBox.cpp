#include "platform/core/MsgBox.h"

#include "platform/core/Logging.h"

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
Presenter &presenter()
{
    static Presenter p;
    return p;
}
InputPresenter &inputPresenter()
{
    static InputPresenter p;
    return p;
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
    return AnswerOk;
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

void SetPresenters(Presenter show, InputPresenter input)
{
    presenter() = std::move(show);
    inputPresenter() = std::move(input);
}

Answer Show(const QString &text, const QString &title, Icon icon, Buttons buttons, QObject *parent, bool systemModal,
            Answer defaultButton)
{
    const Request request{title, text, icon, buttons, systemModal, defaultButton};
    if (handler())
        return handler()(request);
    if (presenter())
        return presenter()(request, parent);
    qCWarning(lcPlatform, "message box without a window to show it: %ls: %ls", qUtf16Printable(title),
              qUtf16Printable(text));
    return Unanswered(buttons);
}

QString Input(const QString &prompt, const QString &title, const QString &proposed, QObject *parent)
{
    const InputRequest request{title, prompt, proposed};
    if (inputHandler())
        return inputHandler()(request);
    if (inputPresenter())
        return inputPresenter()(request, parent);
    qCWarning(lcPlatform, "input box without a window to show it: %ls", qUtf16Printable(title));
    return QString();
}

} // namespace MsgBox
