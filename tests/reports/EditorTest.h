#pragma once
// Driving the report editor in tests: what runs once it is shown, and making a window active so
// that its shortcuts work.
#include "documents/frmWord.h"

#include <QApplication>
#include <QTest>
#include <functional>

// Runs body on the editor once it is shown; an editor still open afterwards (a failed check) is closed.
inline void onEditor(std::function<void(frmWord *)> body)
{
    frmWord::OnShown = [body](frmWord *w) {
        body(w);
        if (w->isVisible())
            w->done(QDialog::Rejected);
    };
}

// Shortcuts reach only the active window.
inline bool activate(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Loads the editor on ReportFile and shows it at a size that holds a whole header and ruler; false
// when it does not load or show.
inline bool loadAndShow(frmWord &w)
{
    if (!w.Form_Load(nullptr))
        return false;
    w.resize(1000, 700);
    w.show();
    return QTest::qWaitForWindowExposed(&w);
}
