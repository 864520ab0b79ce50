// The help window as the user drives it: F1 on the main window, the "Aide" button and the menu's
// "? Aide..." open the contents in a window of the program; a link followed with the mouse, back and
// forward, the search in the page, Esc; a missing help gives its message.
#include "TestMainWindow.h"
#include "TestSupport.h"

#include "console/HelpWindow.h"
#include "console/SystemTray.h"
#include "console/frmMain.h"
#include "platform/core/MsgBox.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>

namespace {

// Where the link to href is drawn in the browser's viewport, scrolled into sight; a null point
// when the page holds no such link.
QPoint LinkPoint(QTextBrowser *browser, const QString &href)
{
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(browser->document());
            cursor.setPosition(fragment.position() + qMin(2, fragment.length() - 1));
            browser->setTextCursor(cursor);
            browser->ensureCursorVisible();
            return browser->cursorRect(cursor).center();
        }
    }
    return {};
}

QString PageName(const QTextBrowser *browser)
{
    return QFileInfo(browser->source().toLocalFile()).fileName();
}

} // namespace

class TestHelpWindow : public QObject, MainWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(startConsole(MsgBox::AnswerYes));
        m_boxes.clear();
    }
    void cleanup()
    {
        if (HelpWindow *help = HelpWindow::Instance())
            delete help;
        stopConsole();
    }

    // F1: the contents in the program's own window; a link followed, back, forward, the search, Esc.
    void browseTheHelp()
    {
        m_window->show();
        QTest::keyClick(m_window.get(), Qt::Key_F1);
        HelpWindow *help = HelpWindow::Instance();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(PageName(help->Browser), QStringLiteral("index.html"));
        QCOMPARE(help->windowTitle(), QStringLiteral("Aide de VeltDICOM"));
        QVERIFY(!help->Back->isEnabled());

        // A link of the contents, clicked.
        const QPoint link = LinkPoint(help->Browser, QStringLiteral("fenetre-outils.html"));
        QVERIFY(!link.isNull());
        QTest::mouseClick(help->Browser->viewport(), Qt::LeftButton, {}, link);
        QTRY_COMPARE(PageName(help->Browser), QStringLiteral("fenetre-outils.html"));
        QVERIFY(help->Browser->toPlainText().contains(QStringLiteral("Journée du")));
        QVERIFY(help->Back->isEnabled());

        QTest::mouseClick(help->Back, Qt::LeftButton);
        QCOMPARE(PageName(help->Browser), QStringLiteral("index.html"));
        QVERIFY(help->Forward->isEnabled());
        QTest::mouseClick(help->Forward, Qt::LeftButton);
        QCOMPARE(PageName(help->Browser), QStringLiteral("fenetre-outils.html"));
        QTest::mouseClick(help->Contents, Qt::LeftButton);
        QCOMPARE(PageName(help->Browser), QStringLiteral("index.html"));

        // Search in the page: Ctrl+F, the text typed, Enter finds and selects it, again the next one,
        // round the end; a text the page lacks is said so.
        QTest::keyClick(help, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(help->Search->hasFocus() || !help->isActiveWindow()); // focus follows only an active window
        QTest::keyClicks(help->Search, QStringLiteral("examen"));
        QTest::keyClick(help->Search, Qt::Key_Return);
        QCOMPARE(help->Browser->textCursor().selectedText().toLower(), QStringLiteral("examen"));
        const int first = help->Browser->textCursor().selectionStart();
        QTest::keyClick(help->Search, Qt::Key_Return);
        const int second = help->Browser->textCursor().selectionStart();
        QVERIFY2(second != first, "the next occurrence");
        QTest::keyClick(help->Search, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(help->Browser->textCursor().selectionStart(), first);
        QVERIFY(help->SearchStatus->text().isEmpty());
        help->Search->clear();
        QTest::keyClicks(help->Search, QStringLiteral("zzz introuvable"));
        QTest::keyClick(help->Search, Qt::Key_Return);
        QCOMPARE(help->SearchStatus->text(), QStringLiteral("Texte introuvable dans cette page"));

        QTest::keyClick(help, Qt::Key_Escape);
        QVERIFY(!help->isVisible());
        QVERIFY(m_boxes.isEmpty());
    }

    // The "Aide" button and the menu's "? Aide..." open the same window, which comes back on the
    // contents; a help that is missing gives the message and no window.
    void buttonMenuAndMissingHelp()
    {
        ui().Button22->click();
        HelpWindow *help = HelpWindow::Instance();
        QVERIFY(help && help->isVisible());
        help->close();
        ui().Tray()->mnuHelp->trigger();
        QCOMPARE(HelpWindow::Instance(), help);
        QVERIFY(help->isVisible());
        QCOMPARE(PageName(help->Browser), QStringLiteral("index.html"));
        delete help;

        const QString page = frmMain::HelpFilePath();
        const QString away = page + QStringLiteral(".away");
        QVERIFY(QFile::rename(page, away));
        ui().Tray()->mnuHelp->trigger();
        QTest::keyClick(m_window.get(), Qt::Key_F1);
        QVERIFY(QFile::rename(away, page));
        QCOMPARE(m_boxes.size(), 2);
        QVERIFY(m_boxes[0].text.startsWith(QStringLiteral("L'aide n'a pas été trouvée :")));
        QCOMPARE(m_boxes[0].title, QStringLiteral("Aide"));
        QVERIFY(!HelpWindow::Instance());
    }
};

VELT_TEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
