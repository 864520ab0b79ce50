#pragma once
// Driving the report editor in tests: what runs once it is shown, and making a window active so
// that its shortcuts work.
#include "TestStartup.h"
#include "documents/core/TemplateFolder.h"
#include "documents/frmWord.h"
#include "platform/core/MsgBox.h"
#include "shared/core/MergeFields.h"

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

// What every editor test starts from: a throw-away program folder (its "entete.rtf" and templates), a
// folder for the reports, the full edition and a fresh hand-over with the merge values of a known
// patient; finish() hands back what the editor's hooks and the message boxes held.
struct EditorTestFolders
{
    std::unique_ptr<QTemporaryDir> program;
    QTemporaryDir reports;
    ReportHandOver report; // what the test gives the editor

    QString programFile(const QString &name) const { return program->path() + QLatin1Char('/') + name; }

    void start()
    {
        program = std::make_unique<QTemporaryDir>();
        TemplateFolder::TestSeams().ProgramFolder = program->path();
        TestSupport::ChangeStartup([&](StartupConstants &s) { s.IsViewerEdition = false; });
        report = ReportHandOver();
        FillMergeFields(report.MergeValues, false, nullptr, QStringLiteral("02/01/2026"), QStringLiteral("Dr Martin"),
                        QDate(2026, 1, 7));
        report.MergeValues[1] = QStringLiteral("DURAND");
        report.MergeValues[2] = QStringLiteral("Marie");
        frmWord::TestSeams() = {};
    }
    static void finish()
    {
        MsgBox::SetHandler({});
        TemplateFolder::TestSeams() = {};
        TestSupport::ChangeStartup([&](StartupConstants &s) { s.IsViewerEdition = false; });
        frmWord::TestSeams() = {};
    }
};

// Runs body on the editor once it is shown; an editor still open afterwards (a failed check) is closed.
inline void onEditor(std::function<void(frmWord *)> body)
{
    frmWord::TestSeams().OnShown = [body](frmWord *w) {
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

// Loads the editor on its hand-over's ReportFile and shows it at a size that holds a whole header and ruler; false
// when it does not load or show.
inline bool loadAndShow(frmWord &w)
{
    if (!w.Form_Load(nullptr))
        return false;
    w.resize(1000, 700);
    w.show();
    return QTest::qWaitForWindowExposed(&w);
}
