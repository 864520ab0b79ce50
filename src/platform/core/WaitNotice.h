#pragma once
// The wait box of a long task, for code that has no window: the window layer installs what shows it.
#include <QString>
#include <functional>

namespace WaitNotice {

struct Presenter {
    std::function<void(const QString &text)> show; // text empty: the box's own text
    std::function<void(int done, int total)> progress;
    std::function<void()> hide;
};

// Installed at start by the window layer (tests install their own); without it nothing is shown.
void SetPresenter(Presenter presenter);

// Puts the box up (text empty: its own text) and paints it at once.
void Show(const QString &text = QString());
// Shows "done / total" in the box.
void Progress(int done, int total);
// Takes the box away.
void Hide();

} // namespace WaitNotice
