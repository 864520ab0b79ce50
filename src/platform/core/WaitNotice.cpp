/*
 * Forwards show, progress and hide to one process-wide Presenter set by SetPresenter; each call
 * checks its own callback, so a missing presenter or member does nothing.
 */
#include "platform/core/WaitNotice.h"

namespace WaitNotice {
namespace {
Presenter &presenter()
{
    static Presenter p;
    return p;
}
} // namespace

void SetPresenter(Presenter p)
{
    presenter() = std::move(p);
}

void Show(const QString &text)
{
    if (presenter().show)
        presenter().show(text);
}

void Progress(int done, int total)
{
    if (presenter().progress)
        presenter().progress(done, total);
}

void Hide()
{
    if (presenter().hide)
        presenter().hide();
}

} // namespace WaitNotice
