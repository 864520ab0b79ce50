// Helpers of the API, Misc, ShellFunctions and OperationFichier modules, and clsFindFile.
#include "TestSupport.h"

#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "platform/Printers.h"
#include "platform/core/Process.h"
#include "platform/core/WindowSystem.h"
#include "platform/WindowStacking.h"
#include "shared/core/API.h"
#include "shared/APIWindow.h"
#include "shared/core/Misc.h"
#include "shared/core/OperationFichier.h"
#include "shared/core/ShellFunctions.h"
#include "shared/core/VbError.h"
#include "shared/core/clsFindFile.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTimer>

namespace {


// Counts the passes of event processing: each posted event it receives posts the next one, which
// the following pass delivers.
class PassCounter : public QObject
{
public:
    // Number of User events handled so far; because each one posts the next, this equals the
    // number of event-processing passes that ran while the chain was alive.
    int count = 0;
    bool event(QEvent *e) override
    {
        // Only the User events of the chain are counted; every other event goes to the base class
        // so the object still behaves as a normal QObject.
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++count;
        // Reposting keeps exactly one User event pending at all times, so each further pass finds
        // one to deliver. The chain never ends on its own, so each test must call
        // removePostedEvents on the counter before it goes out of scope.
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        return true;
    }
};

// The matching names of one folder, in the file system's listing order (the order of the search).
QStringList listed(const QString &folder, const QString &suffix)
{
    // Hidden files are included and the listing is Unsorted, so the names come in the raw order
    // the file system gives, which is the order the search is expected to follow.
    QStringList out;
    for (const QString &n : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        // The suffix test ignores case, so ".jpeg" also keeps a name such as "f2.JPEG", matching
        // how the search treats extensions.
        if (n.endsWith(suffix, Qt::CaseInsensitive))
            out << n;
    }
    // Bare names, not paths; the caller prefixes the folder.
    return out;
}

QStringList subFolders(const QString &folder)
{
    // Hidden folders count as subfolders, while "." and ".." are left out so the recursion in
    // expectedOrder cannot loop on itself.
    return QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// The order the search promises, computed independently: the folder's matches, then each subfolder
// in listing order, depth first.
void expectedOrder(const QString &folder, const QString &suffix, QStringList &out)
{
    // The folder's own matches go first, each as the folder path (which ends in '/') plus the
    // name.
    for (const QString &n : listed(folder, suffix))
        out << folder + n;
    // Each subfolder is fully walked before the next one starts, and its path gets a trailing '/'
    // so the names appended below it form valid paths.
    for (const QString &d : subFolders(folder))
        expectedOrder(folder + d + QLatin1Char('/'), suffix, out);
}

// Counts the passes of the event loop from its making on: a call that waits (Pause) goes through the
// loop, a call that does not leaves the count at 0, however slow the machine.
class EventsProcessed
{
public:
    // A zero-interval timer fires only when control returns to the event loop, so a code path that
    // never processes events leaves the count at 0, whatever the machine's speed.
    EventsProcessed()
    {
        // The lambda captures this, so the object must stay where it was made; the QTimer member
        // also makes it non-copyable.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_count; });
        m_timer.start(0);
    }
    int count() const { return m_count; }

private:
    // Owned by the object, so the timer stops when the object is destroyed at the end of the
    // test's scope.
    QTimer m_timer;
    int m_count = 0;
};

} // namespace

// Test class for the shared helpers; each private slot is one test function, and the _data slots
// supply table rows for the slot of the same name without the suffix.
class TestHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function. The handlers installed by some tests capture that test's
    // locals by reference, so clearing them here keeps a later box from calling into a dead stack
    // frame; the pointer state is reset for the same reason.
    void cleanup()
    {
        MsgBox::SetHandler({});
        MsgBox::SetInputHandler({});
        WindowSystem::ResetPointer();
    }

    // ---- StrReplace -------------------------------------------------------------------------
    void strReplace_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("compare");
        QTest::addColumn<QString>("expected");
        // Largest int, used as "no limit" for the count of replacements.
        const int all = 2147483647;
        // The start is 1-based and the text before it is kept: with start 3, "ab" stays as is,
        // "cabc" becomes "caXYc", giving "abcaXYc".
        QTest::newRow("start 3 keeps the text before") << "abcabc" << "b" << "XY" << 3 << all << 0 << "abcaXYc";
        // The search resumes after each match: "aa" is replaced at position 1 and the single "a"
        // left does not match again, so "aaa" becomes "ba".
        QTest::newRow("no overlap") << "aaa" << "aa" << "b" << 1 << all << 0 << "ba";
        QTest::newRow("count 1") << "abab" << "ab" << "x" << 1 << 1 << 0 << "xab";
        // A compare value of 1 ignores letter case and 0 respects it, as the next row shows with
        // the same data.
        QTest::newRow("compare 1 ignores case") << "Hello" << "L" << "x" << 1 << all << 1 << "Hexxo";
        QTest::newRow("compare 0 respects case") << "Hello" << "L" << "x" << 1 << all << 0 << "Hello";
        // An empty find returns the expression unchanged rather than inserting the replacement
        // between characters.
        QTest::newRow("empty find") << "Hello" << "" << "x" << 1 << all << 0 << "Hello";
        // Start 6 on the five characters of "Hello" is already past the end, so nothing is
        // replaced and the text comes back whole.
        QTest::newRow("start beyond the end") << "Hello" << "l" << "x" << 6 << all << 0 << "Hello";
        QTest::newRow("start far beyond the end") << "Hello" << "l" << "x" << 100 << all << 0 << "Hello";
        // A start of 0 or below is taken as the beginning, so the "H" at position 1 is still
        // found.
        QTest::newRow("start 0 is the beginning") << "Hello" << "H" << "J" << 0 << all << 0 << "Jello";
        QTest::newRow("negative start is the beginning") << "Hello" << "H" << "J" << -5 << all << 0 << "Jello";
        // A count of 0 or below replaces nothing.
        QTest::newRow("count 0 replaces none") << "abab" << "ab" << "x" << 1 << 0 << 0 << "abab";
        QTest::newRow("negative count replaces none") << "abab" << "ab" << "x" << 1 << -1 << 0 << "abab";
        // The inserted text is never scanned again: each "a" of "aXa" becomes "aa", giving "aaXaa"
        // and not an endless expansion.
        QTest::newRow("replacement holding find is not searched again") << "aXa" << "a" << "aa" << 1 << all << 0 << "aaXaa";
        QTest::newRow("growing replacement") << "a,b,c" << "," << "<br>" << 1 << all << 0 << "a<br>b<br>c";
        QTest::newRow("shrinking replacement") << "a<br>b<br>c" << "<br>" << "," << 1 << all << 0 << "a,b,c";
        QTest::newRow("same length in place") << "abcabc" << "bc" << "XY" << 1 << all << 0 << "aXYaXY";
        QTest::newRow("delete occurrences") << "a-b-c" << "-" << "" << 1 << all << 0 << "abc";
        QTest::newRow("no occurrence") << "abc" << "z" << "y" << 1 << all << 0 << "abc";
        // Case-insensitive matching of the marker, while the text between the matches keeps its
        // own case.
        QTest::newRow("untouched text keeps its case") << "**PATIENT** Abc **patient**" << "**Patient**" << "X" << 1 << all << 1
                                                      << "X Abc X";
        // Case folding also covers accented capitals, so the upper-case word matches the
        // lower-case find.
        QTest::newRow("accented letters ignore case") << "ÉCOLE école" << "école" << "x" << 1 << all << 1 << "x x";
        QTest::newRow("count beyond occurrences") << "aXbX" << "X" << "-" << 1 << 5 << 0 << "a-b-";
        // Start 2 falls inside the first "abc", so that occurrence is not matched; only the one at
        // position 4 is replaced, giving "abc" followed by "Z".
        QTest::newRow("start in the middle of an occurrence") << "abcabc" << "abc" << "Z" << 2 << all << 0 << "abcZ";
        QTest::newRow("match at the very end") << "xxab" << "ab" << "!" << 1 << all << 0 << "xx!";
        // The find includes the blank before "-->", so it cannot match the start of the longer
        // slot 10 marker; only the exact marker is replaced.
        QTest::newRow("marker of slot 1 does not hit slot 10") << "<!--Image10 --><!--Image1 -->" << "<!--Image1 -->" << "L" << 1
                                                             << all << 0 << "<!--Image10 -->L";
        // A find that is the second half of a surrogate pair does not split the character.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        // The expression holds the emoji followed by a lone copy of its low surrogate; only that
        // lone unit is replaced, the pair inside the emoji is left whole.
        QTest::newRow("character boundaries only") << emoji + QString(emoji.at(1)) << QString(emoji.at(1)) << "x" << 1 << all << 0
                                                  << emoji + "x";
    }
    void strReplace()
    {
        QFETCH(QString, expression);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(int, compare);
        QFETCH(QString, expected);
        // Argument order is expression, find, replacement, start, count, compare.
        QCOMPARE(StrReplace(expression, find, replacement, start, count, compare), expected);
    }
    // Twenty thousand lines, each with the marker in a case different from the find, check that a
    // long text is handled in full.
    void strReplaceLongDocument()
    {
        QString doc;
        for (int i = 0; i < 20000; ++i)
            doc += QStringLiteral("line %1 **Patient** end\r\n").arg(i);
        // Count set to the maximum and compare 1, so every differently cased marker is replaced.
        const QString out = StrReplace(doc, QStringLiteral("**patient**"), QStringLiteral("Patient: DUPONT Jean"), 1, 2147483647, 1);
        // One replacement per line, so exactly 20000 must appear.
        QCOMPARE(out.count(QStringLiteral("Patient: DUPONT Jean")), 20000);
        QVERIFY(!out.contains(QStringLiteral("**Patient**")));
    }

    // ---- PersonNameText ---------------------------------------------------------------------
    void personNameText_data()
    {
        QTest::addColumn<QString>("dicom");
        QTest::addColumn<QString>("shown");
        // Parts are separated by '^'; empty parts are dropped and the rest joined with a single
        // blank, so "SMITH^ANNA^^DR" gives three words.
        QTest::newRow("prescriber with empty middle name") << "SMITH^ANNA^^DR" << "SMITH ANNA DR";
        QTest::newRow("family and given") << "DR^HOUSE" << "DR HOUSE";
        QTest::newRow("no separator") << "Dr Martin" << "Dr Martin";
        // Separators alone leave no part, so the result is empty.
        QTest::newRow("only separators") << "^^^^" << "";
        // Each part is trimmed before joining, and a trailing empty part adds nothing.
        QTest::newRow("blanks around parts") << " DUPONT ^ Jean ^" << "DUPONT Jean";
        QTest::newRow("empty") << "" << "";
    }
    void personNameText()
    {
        QFETCH(QString, dicom);
        QFETCH(QString, shown);
        QCOMPARE(PersonNameText(dicom), shown);
    }

    // ---- CaptionLines -----------------------------------------------------------------------
    void captionLines_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        // A long run of blanks becomes a line break and leading blanks are dropped, so the caption
        // splits into two lines.
        QTest::newRow("updater") << "         VeltUpdate         Mise à jour par Internet" << "VeltUpdate\nMise à jour par Internet";
        QTest::newRow("report") << "       Visualiser-Editer       un compte-rendu" << "Visualiser-Editer\nun compte-rendu";
        // A run of only two blanks is kept as it is inside the line.
        QTest::newRow("two blanks stay") << "étiquettes  à la gravure" << "étiquettes  à la gravure";
        QTest::newRow("plain") << "Aide" << "Aide";
        // Blanks alone give an empty caption, not a lone line break.
        QTest::newRow("only blanks") << "      " << "";
    }
    void captionLines()
    {
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QCOMPARE(CaptionLines(caption), shown);
    }

    // ---- AddBackslash -----------------------------------------------------------------------
    void addBackslash_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Trailing blanks are removed before the backslash is added, so "C:\data  " ends as
        // "C:\data\".
        QTest::newRow("trailing blanks") << "C:\\data  " << "C:\\data\\";
        QTest::newRow("already there") << "C:\\data\\" << "C:\\data\\";
        // An empty or blank-only path becomes a single backslash.
        QTest::newRow("empty") << "" << "\\";
        QTest::newRow("blanks only") << "   " << "\\";
        // A path already ending in either '\' or '/' gets nothing added.
        QTest::newRow("slash counts as there") << "/home/u/data/" << "/home/u/data/";
        QTest::newRow("linux path without separator") << "/home/u/data" << "/home/u/data\\";
        // Only blanks are trimmed; a tab stays and the backslash goes after it.
        QTest::newRow("tab is not a blank") << "C:\\a\t" << "C:\\a\t\\";
        QTest::newRow("leading blanks stay") << "  C:\\a" << "  C:\\a\\";
    }
    void addBackslash()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // A copy is passed because the argument is taken by reference and rewritten.
        QString variable = input;
        QCOMPARE(AddBackslash(variable), expected);
        QCOMPARE(variable, expected); // the caller's variable keeps the result
    }

    // ---- GetFileName, GetParentFolder ----------------------------------------------------------
    void pathPieces_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("parent");
        // The last separator splits the path: the name after it, the folder before it without the
        // separator.
        QTest::newRow("windows file") << "C:\\a\\b.txt" << "b.txt" << "C:\\a";
        // With no separator the whole text is the name and the parent is empty.
        QTest::newRow("bare name") << "b.txt" << "b.txt" << "";
        QTest::newRow("windows folder") << "C:\\a\\" << "" << "C:\\a";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("linux file") << "/home/u/b.txt" << "b.txt" << "/home/u";
        QTest::newRow("linux folder") << "/home/u/" << "" << "/home/u";
        // A file at the root has an empty parent, since the only separator is at position 0.
        QTest::newRow("root file") << "/b.txt" << "b.txt" << "";
        // Both '\' and '/' count as separators; whichever comes last decides the split.
        QTest::newRow("mixed, slash last") << "C:\\a\\b/c.txt" << "c.txt" << "C:\\a\\b";
        QTest::newRow("mixed, backslash last") << "/srv/images/2024\\12\\x.v2" << "x.v2" << "/srv/images/2024\\12";
        QTest::newRow("relative object file") << "20240101\\1.2.3_0001.v2" << "1.2.3_0001.v2" << "20240101";
    }
    void pathPieces()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(QString, parent);
        QCOMPARE(GetFileName(path), fileName);
        QCOMPARE(GetParentFolder(path), parent);
    }

    // ---- DoEventsLoop -------------------------------------------------------------------------
    void doEventsLoop_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("passes");
        // DoEventsLoop(n) runs n + 1 passes, so 0 still processes once and 20 processes 21 times.
        QTest::newRow("0 processes once") << 0 << 1;
        QTest::newRow("20 processes 21 times") << 20 << 21;
        QTest::newRow("2") << 2 << 3;
        // A negative count processes no events at all.
        QTest::newRow("negative processes none") << -1 << 0;
    }
    void doEventsLoop()
    {
        QFETCH(int, count);
        QFETCH(int, passes);
        // Calibrate: one pass of event processing delivers one posted event of the chain.
        PassCounter probe;
        QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
        WindowSystem::ProcessPendingEventsOnce();
        QCOMPARE(probe.count, 1);
        // The chain reposted during the calibration pass is removed, so the counter below starts
        // from nothing pending but its own first event.
        QCoreApplication::removePostedEvents(&probe);

        PassCounter counter;
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        DoEventsLoop(count);
        // The counter holds the number of passes DoEventsLoop ran, one link delivered per pass.
        QCOMPARE(counter.count, passes);
        // Removed before the counter is destroyed, since its chain would otherwise still be
        // queued.
        QCoreApplication::removePostedEvents(&counter);
    }

    // ---- GetTaskbarHeight ---------------------------------------------------------------------
    void taskbarHeight_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("height");
        const QRect screen(0, 0, 1920, 1080);
        // A taskbar at the bottom gives a positive height: 1080 screen minus 1050 available is 30.
        QTest::newRow("30 at the bottom") << screen << QRect(0, 0, 1920, 1050) << 30;
        // A taskbar at the top is reported as a negative height: the available area starts at y
        // 30, giving -30.
        QTest::newRow("30 at the top") << screen << QRect(0, 30, 1920, 1050) << -30;
        // A bar on either side is reported as minus the full screen height, -1080 here, whatever
        // its width.
        QTest::newRow("left side") << screen << QRect(48, 0, 1872, 1080) << -1080;
        QTest::newRow("right side") << screen << QRect(0, 0, 1872, 1080) << -1080;
        QTest::newRow("no taskbar") << screen << screen << 0;
        // With a bar at the top and one at the bottom, the bottom one is reported: 1080 - 27 -
        // 1005 = 48.
        QTest::newRow("top bar and bottom dock: bottom wins") << screen << QRect(0, 27, 1920, 1005) << 48;
        // Heights are measured relative to the screen's own rectangle, so an offset second screen
        // gives 1024 - 984 = 40.
        QTest::newRow("second screen at an offset") << QRect(1920, 0, 1280, 1024) << QRect(1920, 0, 1280, 984) << 40;
    }
    void taskbarHeight()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(int, height);
        QCOMPARE(WindowSystem::TaskbarHeight(screen, available), height);
    }
    // GetTaskbarHeight on the screen the window system reports, played here with a taskbar of 30
    // pixels at the bottom, at the top, and a dock at the side.
    void taskbarHeightOfThePrimaryScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("height");
        QTest::newRow("30 at the bottom") << QRect(0, 0, 1280, 994) << 30;
        QTest::newRow("30 at the top") << QRect(0, 30, 1280, 994) << -30;
        QTest::newRow("dock at the left") << QRect(64, 0, 1216, 1024) << -1024;
        QTest::newRow("none") << QRect(0, 0, 1280, 1024) << 0;
    }
    void taskbarHeightOfThePrimaryScreen()
    {
        QFETCH(QRect, available);
        QFETCH(int, height);
        // The Areas seam is replaced so the screen is always 1280 by 1024 with the row's available
        // rectangle; the result then does not depend on the real display.
        TestSupport::ScopedValue areas(WindowSystem::TestSeams().Areas,
                                       std::function<WindowSystem::ScreenAreas(const QScreen *)>([=](const QScreen *) {
                                           return WindowSystem::ScreenAreas{QRect(0, 0, 1280, 1024), available};
                                       }));
        // Same signs as the table above: positive at the bottom, negative at the top, minus the
        // screen height for a side dock.
        QCOMPARE(int(GetTaskbarHeight()), height);
    }

    // ---- SetTopmost, SetNotTopmost --------------------------------------------------------------
    void topmostKeepsAModalDialogRunning()
    {
        QDialog dialog;
        dialog.setGeometry(100, 120, 300, 200);
        bool checked = false;
        QRect before;
        // The checks run from a timer inside exec(), so they see the dialog while its modal loop
        // is running; the dialog as context drops the timer if the dialog is gone.
        QTimer::singleShot(50, &dialog, [&] {
            before = dialog.geometry();
            // Setting the flag must not hide or move the dialog, which is what the visibility and
            // geometry checks after each call verify.
            SetTopmost(&dialog);
            QVERIFY(WindowSystem::IsStaysOnTop(&dialog));
            // Both the helper's own state and the native window's hint are checked, so the flag
            // reaches the real window.
            QVERIFY(dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
            SetTopmost(&dialog); // again: nothing changes
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.geometry(), before);
            SetNotTopmost(&dialog);
            QVERIFY(!WindowSystem::IsStaysOnTop(&dialog));
            QVERIFY(!dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.geometry(), before);
            checked = true;
            // Accepted from a later timer so the checking lambda finishes before exec() returns.
            QTimer::singleShot(20, &dialog, &QDialog::accept);
        });
        // Hiding the dialog (what QWidget::setWindowFlags does) would end exec() as rejected.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // Proves the lambda ran; had exec() returned early the checks above would have been
        // skipped silently.
        QVERIFY(checked);
    }
    void topmostOnAHiddenWindowOnlySetsTheFlag()
    {
        QWidget window;
        window.setGeometry(10, 20, 200, 100);
        // On a window never shown only the flag is recorded; the call must not show it.
        SetTopmost(&window);
        QVERIFY(WindowSystem::IsStaysOnTop(&window));
        QVERIFY(!window.isVisible());
        // Showing the window later applies the recorded hint to the native window, with the size
        // set before kept.
        window.show();
        QVERIFY(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(window.size(), QSize(200, 100));
    }

    // ---- SelectPrinter --------------------------------------------------------------------------
    void selectPrinterMatchesExactly()
    {
        const QStringList installed{QStringLiteral("HP LaserJet"), QStringLiteral("Etiquettes"), QStringLiteral("hp laserjet")};
        // Matching is exact and case-sensitive: each of the two names that differ only in case
        // finds itself.
        QCOMPARE(Printers::FirstExactMatch(installed, QStringLiteral("hp laserjet")), QStringLiteral("hp laserjet"));
        QCOMPARE(Printers::FirstExactMatch(installed, QStringLiteral("HP LaserJet")), QStringLiteral("HP LaserJet"));
        // A name that differs in case only, or by a trailing blank, matches nothing and gives an
        // empty string.
        QCOMPARE(Printers::FirstExactMatch(installed, QStringLiteral("ETIQUETTES")), QString());
        QCOMPARE(Printers::FirstExactMatch(installed, QStringLiteral("Etiquettes ")), QString());
        QCOMPARE(Printers::FirstExactMatch({}, QStringLiteral("Etiquettes")), QString());
    }
    void selectPrinterKeepsTheCurrentOneWhenNothingMatches()
    {
        const QString before = Printers::CurrentName();
        // Until something is selected, the current printer is the default one.
        QCOMPARE(before, Printers::DefaultName()); // the default until something is selected
        // An unknown name leaves the current printer as it was rather than clearing it.
        SelectPrinter(QStringLiteral("No Such Printer 0x7f"));
        QCOMPARE(Printers::CurrentName(), before);
        const QStringList installed = Printers::InstalledNames();
        if (installed.isEmpty())
            return; // no printer here: the matching rule is covered above
        // A name that differs from the first installed printer only in case: an all-upper-case
        // name is lowered, any other is raised, so "Abc" gives "ABC".
        const QString other = installed.first().toUpper() == installed.first() ? installed.first().toLower()
                                                                               : installed.first().toUpper();
        // Tried only if no installed printer has that exact name, since otherwise it would rightly
        // be selected.
        if (!installed.contains(other)) {
            SelectPrinter(other);
            QCOMPARE(Printers::CurrentName(), before);
        }
        // An exact installed name is selected and becomes the current printer.
        SelectPrinter(installed.last());
        QCOMPARE(Printers::CurrentName(), installed.last());
    }

    // ---- ShellAndWait ---------------------------------------------------------------------------
    void shellAndWaitWaitsForTheEnd()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("done marker.txt"));
        QElapsedTimer clock;
        clock.start();
        // The script's $0 is the marker path; it writes the file only after sleeping one second,
        // so the file exists only if the call waited for the end.
        ShellAndWait(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("sleep 1; echo ok > \"$0\""), marker}, WindowStyle::MinimizedNoFocus);
        // 900 rather than 1000 leaves room for timer granularity.
        QVERIFY(clock.elapsed() >= 900);
        QVERIFY(QFile::exists(marker)); // the blank inside the path stayed within one argument
    }
    void shellAndWaitIgnoresTheExitCode()
    {
        // The script exits with 3, yet the call returns true: only the run, not its exit code,
        // decides the result.
        QVERIFY(ShellAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}));
    }
    // A program that never ends is killed after the time limit and counts as failed; the caller goes on.
    void shellAndWaitEndsAProgramPastTheTimeLimit()
    {
        // The default limit is 60000 ms; the test passes 700 ms instead so it does not wait a
        // minute.
        QCOMPARE(Process::kDefaultTimeLimitMs, 60000);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        QElapsedTimer clock;
        clock.start();
        // The script writes its own process id and then uses exec, so the long sleep runs under
        // that same id, which the check below looks for.
        QVERIFY(!ShellAndWait(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep 600"), pidFile},
                              WindowStyle::MinimizedNoFocus, 700));
        // 650 rather than 700 leaves room for timer granularity.
        QVERIFY(clock.elapsed() >= 650);
        // Ended at the limit, not waited for (the program sleeps ten minutes).
        QVERIFY2(clock.elapsed() < TestSupport::kGenerousWaitMs, qPrintable(QString::number(clock.elapsed())));
        // The program is gone, not left running behind the console.
        const QByteArray pid = readBytes(pidFile).trimmed();
        QVERIFY(!pid.isEmpty());
        // On Linux, /proc/<id>/cmdline exists while the process does, so its absence shows the
        // sleep was ended and not left running.
        QVERIFY(!QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(pid))));
        // Within the limit, the end is waited for as before.
        QVERIFY(ShellAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.2")}));
    }
    void shellAndWaitPassesAMissingProgramToTheCaller()
    {
        QTemporaryDir dir;
        try {
            // A program path that does not exist raises VbError 53 to the caller instead of
            // returning false.
            ShellAndWait(dir.filePath(QStringLiteral("fuji2dcm.sys")), {QStringLiteral("-s"), QStringLiteral("y")});
            QFAIL("no error");
        } catch (const VbError &e) {
            QCOMPARE(e.number, 53);
        }
        try {
            // A Windows-style absolute path, which does not exist on this system, gives the same
            // error 53.
            ShellAndWait(QStringLiteral("C:\\nowhere\\dcmgpdir.sys"), {});
            QFAIL("no error");
        } catch (const VbError &e) {
            QCOMPARE(e.number, 53);
        }
        // A file that exists but cannot be run.
        const QString notExecutable = dir.filePath(QStringLiteral("plain.sys"));
        writeBytes(notExecutable, "just text");
        // Only owner read and write remain, so the file exists but cannot be executed, which
        // raises error 5 instead of 53.
        QFile::setPermissions(notExecutable, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        try {
            ShellAndWait(notExecutable, {});
            QFAIL("no error");
        } catch (const VbError &e) {
            QCOMPARE(e.number, 5);
        }
    }

    // ---- CopyFiles, MoveFiles, DeleteFiles ------------------------------------------------------
    void copyFilesProcessesEventsBeforeAndAfter()
    {
        QTemporaryDir dir;
        writeBytes(dir.filePath(QStringLiteral("App/Blank.jpg")), "JPEG");
        PassCounter counter;
        // The chain counts the passes of event processing inside CopyFiles.
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        QString burn = dir.filePath(QStringLiteral("ToBurn.tmp"));
        // The source uses backslashes and the destination folder does not exist yet; AddBackslash
        // also rewrites burn itself before the JPG part is appended.
        QVERIFY(CopyFiles(dir.filePath(QStringLiteral("App\\Blank.jpg")), AddBackslash(burn) + QStringLiteral("JPG\\"), true));
        // Two passes: events are processed once before the copy and once after it.
        QCOMPARE(counter.count, 2);
        QCoreApplication::removePostedEvents(&counter);
        // The copy created both missing destination folders and kept the file name.
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("ToBurn.tmp/JPG/Blank.jpg"))), QByteArray("JPEG"));
    }
    void shellFileOperationsOnAFolder()
    {
        QTemporaryDir dir;
        const QString app = dir.filePath(QStringLiteral("App"));
        writeBytes(app + QStringLiteral("/CD/autorun.inf"), "[autorun]");
        writeBytes(app + QStringLiteral("/CD/Viewer/viewer.exe"), "MZ");
        writeBytes(app + QStringLiteral("/CD/Index.htm"), "from CD");
        const QString burn = dir.filePath(QStringLiteral("Burn"));
        writeBytes(burn + QStringLiteral("/Index.htm"), "generated");

        // Copy everything under CD into Burn: files and subfolders, same-named files replaced.
        QVERIFY(CopyFiles(app + QStringLiteral("\\CD\\*.*"), burn, true));
        QCOMPARE(readBytes(burn + QStringLiteral("/autorun.inf")), QByteArray("[autorun]"));
        QCOMPARE(readBytes(burn + QStringLiteral("/Viewer/viewer.exe")), QByteArray("MZ"));
        QCOMPARE(readBytes(burn + QStringLiteral("/Index.htm")), QByteArray("from CD"));
        // A copy leaves the source in place.
        QVERIFY(QFile::exists(app + QStringLiteral("/CD/Index.htm")));

        // Move everything under Dicom into Burn.
        const QString dicom = dir.filePath(QStringLiteral("DCM"));
        writeBytes(dicom + QStringLiteral("/DICOMDIR"), "DIR");
        writeBytes(dicom + QStringLiteral("/DICOM/00000001"), "IMG1");
        QVERIFY(MoveFiles(dicom + QStringLiteral("\\*.*"), burn, true));
        QCOMPARE(readBytes(burn + QStringLiteral("/DICOMDIR")), QByteArray("DIR"));
        QCOMPARE(readBytes(burn + QStringLiteral("/DICOM/00000001")), QByteArray("IMG1"));
        // After a move the source folder still exists but is left empty.
        QVERIFY(QDir(dicom).exists());
        QVERIFY(QDir(dicom).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

        // Delete everything under Burn: the folder itself stays, empty.
        QVERIFY(DeleteFiles(burn + QStringLiteral("\\*.*"), true));
        QVERIFY(QDir(burn).exists());
        QVERIFY(QDir(burn).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

        // Failures are a false result, nothing more.
        QVERIFY(!CopyFiles(dir.filePath(QStringLiteral("nothing.jpeg")), burn, true));
        QVERIFY(!MoveFiles(dir.filePath(QStringLiteral("nothing.jpeg")), burn, true));
        QVERIFY(!DeleteFiles(dir.filePath(QStringLiteral("nothing.jpeg")), true));
        QVERIFY(!DeleteFiles(dir.filePath(QStringLiteral("no folder\\*.*")), true));
    }

    // ---- ReadTextFile ---------------------------------------------------------------------------
    void readTextFileOfAMissingFileWaitsThreeSeconds()
    {
        QTemporaryDir dir;
        QElapsedTimer clock;
        clock.start();
        try {
            // A missing file is retried for about three seconds before VbError 53 is raised.
            ReadTextFile(dir.filePath(QStringLiteral("Visu.htm")));
            QFAIL("no error");
        } catch (const VbError &e) {
            QCOMPARE(e.number, 53);
        }
        // 2950 rather than 3000 leaves room for timer granularity.
        QVERIFY2(clock.elapsed() >= 2950, qPrintable(QString::number(clock.elapsed())));
        // BitmapCursor stands for "no override cursor" here, so that case fails the comparison
        // with ArrowCursor.
        QCOMPARE(QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::BitmapCursor,
                 Qt::ArrowCursor); // Pause ends with the arrow
    }
    void readTextFileReadsAFileThatArrivesDuringTheWait()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Visu.htm"));
        // Written as soon as the wait lets events run.
        QTimer::singleShot(0, [&] { writeBytes(path, "Temp\xE9rature 37\xB0"); });
        // The bytes written are Windows-1252, decoded to the accented text shown.
        QCOMPARE(ReadTextFile(path), QStringLiteral("Température 37°"));
    }
    void readTextFileDecodesWindows1252()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Praticien.txt"));
        // The bytes include a Windows-1252 accented capital and the euro sign, plus CRLF endings
        // that must survive reading.
        writeBytes(path, "Dr \xC9lise \x80\r\nligne 2\r\n");
        const EventsProcessed events;
        // A backslash path is accepted and mapped to the real file.
        QCOMPARE(ReadTextFile(QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'))),
                 QStringLiteral("Dr Élise €\r\nligne 2\r\n"));
        // An existing file is read without going through the event loop.
        QCOMPARE(events.count(), 0); // no pause when the file is there
    }
    void readTextFileOfAFolder()
    {
        QTemporaryDir dir;
        try {
            // A folder is not a readable file and gives the same error 53 as a missing file.
            ReadTextFile(dir.path());
            QFAIL("no error");
        } catch (const VbError &e) {
            QCOMPARE(e.number, 53);
        }
    }

    // ---- WriteTextFile --------------------------------------------------------------------------
    void writeTextFileReplacesALongerFile()
    {
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("Index.htm"));
        // A 5000-byte file checks that a shorter text truncates it rather than overwriting only
        // the start.
        writeBytes(path, QByteArray(5000, 'x'));
        int boxes = 0;
        MsgBox::SetHandler([&](const MsgBox::Request &) { ++boxes; return MsgBox::AnswerOk; });
        WriteTextFile(QStringLiteral("Température 37°C\r\n"), path);
        // The text is written as Windows-1252 bytes, with its CRLF kept.
        QCOMPARE(readBytes(path), QByteArray("Temp\xE9rature 37\xB0" "C\r\n"));
        // A successful write shows no message box.
        QCOMPARE(boxes, 0);
        // An empty text leaves an empty file.
        WriteTextFile(QString(), path);
        QCOMPARE(readBytes(path), QByteArray());
    }
    void writeTextFileAsksForAValidName()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("Index.htm"));
        QList<MsgBox::InputRequest> asked;
        MsgBox::SetInputHandler([&](const MsgBox::InputRequest &r) {
            asked << r;
            return good;
        });
        // A path ending in a separator has no file name, which makes the write ask for a valid one
        // first.
        QString path = dir.filePath(QStringLiteral("CD")) + QLatin1Char('\\'); // a folder, no file name
        const QString given = path;
        WriteTextFile(QStringLiteral("page"), path);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Nom Invalide..."));
        // The prompt quotes the rejected path exactly as given.
        QCOMPARE(asked.first().prompt, QStringLiteral("Le nom '") + given + QStringLiteral("' \nparait invalide : Merci de le corriger :"));
        QCOMPARE(asked.first().proposed, given);
        // The path is taken by reference, so the typed answer replaces the caller's variable and
        // the text is written there.
        QCOMPARE(path, good); // the answer replaced the caller's path
        QCOMPARE(readBytes(good), QByteArray("page"));
    }
    void writeTextFileCancelledNameWritesNothing()
    {
        QTemporaryDir dir;
        int asked = 0;
        // An empty answer stands for a cancelled input box.
        MsgBox::SetInputHandler([&](const MsgBox::InputRequest &) {
            ++asked;
            return QString();
        });
        QString path;
        // An empty path also asks for a name, and the cancelled answer leaves the path empty with
        // nothing written.
        WriteTextFile(QStringLiteral("page"), path);
        QCOMPARE(asked, 1);
        QCOMPARE(path, QString());
        // A NUL character inside the name also counts as invalid and triggers the input box.
        QString withNul = dir.filePath(QStringLiteral("a")) + QChar(0) + QStringLiteral("b");
        WriteTextFile(QStringLiteral("page"), withNul);
        QCOMPARE(asked, 2);
        // Neither cancelled write created any file.
        QVERIFY(QDir(dir.path()).isEmpty());
    }
    void writeTextFileInAMissingFolderShowsTheError()
    {
        QTemporaryDir dir;
        QList<MsgBox::Request> shown;
        MsgBox::SetHandler([&](const MsgBox::Request &r) {
            shown << r;
            return MsgBox::AnswerOk;
        });
        // Any input box fails the test, since a missing folder is an error to show, not a name to
        // correct.
        MsgBox::SetInputHandler([&](const MsgBox::InputRequest &) -> QString {
            QTest::qFail("no input box expected", __FILE__, __LINE__);
            return {};
        });
        QString path = dir.filePath(QStringLiteral("missing/Index.htm"));
        WriteTextFile(QStringLiteral("page"), path);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QCOMPARE(shown.first().icon, MsgBox::Exclamation);
        // The box shows the error number 76 with its message, with the Exclamation icon and
        // "Erreur" as title.
        QCOMPARE(shown.first().text, QStringLiteral("Erreur : 76\nChemin d'accès introuvable"));
        // The write does not create the missing folder.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing"))));

        shown.clear();
        // A folder with the target's name makes the file impossible to open, which is shown as
        // error 75.
        QDir().mkpath(dir.filePath(QStringLiteral("Index.htm"))); // a folder where the file should be
        path = dir.filePath(QStringLiteral("Index.htm"));
        WriteTextFile(QStringLiteral("page"), path);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QStringLiteral("Erreur : 75\nErreur d'accès au chemin/fichier"));
    }

    // ---- Pause, FileExists ----------------------------------------------------------------------
    void pauseProcessesEventsAndShowsTheHourglass()
    {
        Qt::CursorShape during = Qt::BitmapCursor;
        int ticks = 0;
        QTimer timer;
        // The 50 ms timer records the override cursor while Pause is running, showing that events
        // are processed and what cursor is shown during the wait.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            if (QGuiApplication::overrideCursor())
                during = QGuiApplication::overrideCursor()->shape();
        });
        timer.start(50);
        QElapsedTimer clock;
        clock.start();
        Pause(0.5);
        // 495 rather than 500 leaves room for timer granularity.
        QVERIFY(clock.elapsed() >= 495);
        // Half a second of a 50 ms timer gives at least five ticks only if events run throughout
        // the pause.
        QVERIFY(ticks >= 5);
        QCOMPARE(during, Qt::WaitCursor);
        // Once the wait is over, the override cursor is the arrow, not removed.
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
        const EventsProcessed events;
        // Zero and negative durations return at once without processing events.
        Pause(0);
        Pause(-2);
        QCOMPARE(events.count(), 0); // no wait at all
    }
    void fileExists()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(file, "");
        QVERIFY(FileExists(file));
        // Backslash separators are accepted as well.
        QVERIFY(FileExists(QString(file).replace(QLatin1Char('/'), QLatin1Char('\\'))));
        QVERIFY(!FileExists(dir.filePath(QStringLiteral("b.txt"))));
        // A folder does not count as an existing file.
        QVERIFY(!FileExists(dir.path()));
        QVERIFY(!FileExists(QString()));
    }

    // ---- clsFindFile ----------------------------------------------------------------------------
    void findFileOrderAndCount()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        writeBytes(root + QStringLiteral("b.jpeg"), "b");
        writeBytes(root + QStringLiteral("a.jpeg"), "a");
        writeBytes(root + QStringLiteral("x.txt"), "x");
        writeBytes(root + QStringLiteral("S/c.jpeg"), "c");

        clsFindFile finder;
        QStringList announced;
        connect(&finder, &clsFindFile::ChangeDir, this, [&](const QString &folder) { announced << folder; });
        QString path = root;
        // The result's first item is the number of matches as text, followed by each full path.
        const QStringList result = finder.Search(path, QStringLiteral("*.jpeg"));
        QCOMPARE(result.size(), 4);
        QCOMPARE(result.at(0), QStringLiteral("3"));
        // The two files of the folder first, in listing order, then the one in S.
        QCOMPARE(result.mid(1, 2), QStringList({root + listed(root, ".jpeg").at(0), root + listed(root, ".jpeg").at(1)}));
        // Compared as a set because the order of the two files depends on the listing order of the
        // file system.
        QCOMPARE(QSet<QString>(result.begin() + 1, result.begin() + 3), QSet<QString>({root + "a.jpeg", root + "b.jpeg"}));
        QCOMPARE(result.at(3), root + QStringLiteral("S/c.jpeg"));
        // Announced: the folder (it holds matches), S for its match, S again for its subfolders.
        QCOMPARE(announced, QStringList({root, root + "S/", root + "S/"}));
        // A path already ending in '/' is left unchanged.
        QCOMPARE(path, root);
    }
    void findFileDepthFirstOrder()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        // Twelve entries of which only C/none.txt fails the pattern, leaving eleven matches,
        // including the upper-case extension, a hidden folder and a hidden file.
        for (const char *f : {"f1.jpeg", "f2.JPEG", "A/a1.jpeg", "A/AA/aa1.jpeg", "A/AA/aa2.jpeg", "A/a2.jpeg", "B/b1.jpeg",
                              "B/BB/BBB/bbb.jpeg", "C/none.txt", "A/AB/ab.jpeg", ".hidden/h.jpeg", "D/.h.jpeg"})
            writeBytes(root + QString::fromLatin1(f), "x");
        clsFindFile finder;
        QString path = root;
        const QStringList result = finder.Search(path, QStringLiteral("*.jpeg"));
        QStringList expected;
        expectedOrder(root, QStringLiteral(".jpeg"), expected);
        // The whole order must equal the one built independently by expectedOrder from the same
        // listings.
        QCOMPARE(result.mid(1), expected);
        QCOMPARE(result.at(0), QString::number(expected.size()));
        QCOMPARE(result.at(0), QStringLiteral("11")); // letter case of the extension ignored, hidden entries listed

        // Structure, whatever the listing order: a folder's files come before anything below it,
        // and each subfolder's results are contiguous (depth first).
        auto folderOf = [](const QString &p) { return p.left(p.lastIndexOf(QLatin1Char('/')) + 1); };
        for (int i = 1; i < result.size(); ++i) {
            for (int j = i + 1; j < result.size(); ++j) {
                const QString fi = folderOf(result.at(i)), fj = folderOf(result.at(j));
                // For any earlier result, its folder must not lie strictly below the folder of a
                // later one; for example A/AA/aa1.jpeg before A/a2.jpeg fails, since A's own files
                // must come first.
                QVERIFY2(!(fi.startsWith(fj) && fi != fj), "a file of a folder came after one below it");
            }
        }
        const QStringList tops = {root + "A/", root + "B/", root + "D/", root + ".hidden/"};
        for (const QString &top : tops) {
            int first = -1, last = -1;
            for (int i = 1; i < result.size(); ++i) {
                if (result.at(i).startsWith(top)) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            }
            // Every result between the first and last under a top folder must lie under it; first
            // > 0 skips a top folder with no result.
            for (int i = first; i <= last && first > 0; ++i)
                QVERIFY2(result.at(i).startsWith(top), qPrintable(top + " is not contiguous"));
        }
    }
    void findFileNeverReturnsAFolder()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        // A folder named d.jpeg matches the pattern by name but is searched, not listed; only the
        // file inside it is returned.
        writeBytes(root + QStringLiteral("d.jpeg/e.jpeg"), "e");
        // An empty folder with a matching name contributes nothing.
        QDir().mkpath(root + QStringLiteral("empty.jpeg"));
        clsFindFile finder;
        QString path = root;
        const QStringList result = finder.Search(path, QStringLiteral("*.jpeg"));
        QCOMPARE(result, QStringList({"1", root + "d.jpeg/e.jpeg"}));
    }
    void findFileWithoutMatches()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        clsFindFile finder;
        QSignalSpy spy(&finder, &clsFindFile::ChangeDir);
        QString path = root;
        // No match gives a list holding only "0", and no folder is announced.
        QCOMPARE(finder.Search(path, QStringLiteral("*.jpeg")), QStringList({"0"}));
        QCOMPARE(spy.count(), 0);
        writeBytes(root + QStringLiteral("x.txt"), "x");
        QCOMPARE(finder.Search(path, QStringLiteral("*.jpeg")), QStringList({"0"}));
        QString missing = root + QStringLiteral("no such folder");
        // A missing folder gives the same "0" result instead of an error.
        QCOMPARE(finder.Search(missing, QStringLiteral("*.jpeg")), QStringList({"0"}));
        QCOMPARE(spy.count(), 0);
    }
    void findFileAddsTheSeparator()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        writeBytes(root + QStringLiteral("/JPG/00000001.jpeg"), "1");
        writeBytes(root + QStringLiteral("/JPG/00000001.jpg"), "1");
        clsFindFile finder;
        QString path = root + QStringLiteral("/JPG");
        QStringList result = finder.Search(path, QStringLiteral("*.jpeg"));
        // A missing trailing separator is added to the caller's variable.
        QCOMPARE(path, root + QStringLiteral("/JPG/"));
        QCOMPARE(result, QStringList({"1", root + "/JPG/00000001.jpeg"}));

        // Windows separators in the folder given, as the CD preparation builds it.
        QString windowsStyle = root + QStringLiteral("\\JPG\\");
        // Backslashes in the folder are turned into '/' both in the caller's variable and in the
        // returned paths.
        result = finder.Search(windowsStyle, QStringLiteral("*.jpeg"));
        QCOMPARE(windowsStyle, root + QStringLiteral("/JPG/"));
        QCOMPARE(result, QStringList({"1", root + "/JPG/00000001.jpeg"}));
        // The object serves several searches one after the other.
        QCOMPARE(finder.Search(windowsStyle, QStringLiteral("*.jpg")), QStringList({"1", root + "/JPG/00000001.jpg"}));
        // "*.*" matches both files, so the count is "2".
        QCOMPARE(finder.Search(windowsStyle, QStringLiteral("*.*")).at(0), QStringLiteral("2"));
    }
    void findFileProcessesEventsAtEachAnnouncement()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        writeBytes(root + QStringLiteral("a.jpeg"), "a");
        writeBytes(root + QStringLiteral("S/b.jpeg"), "b");
        writeBytes(root + QStringLiteral("T/none.txt"), "t");
        clsFindFile finder;
        QStringList announced;
        connect(&finder, &clsFindFile::ChangeDir, this, [&](const QString &folder) { announced << folder; });
        PassCounter counter;
        // The chain counts the event-processing passes made during the search.
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        QString path = root;
        finder.Search(path, QStringLiteral("*.jpeg"));
        QCoreApplication::removePostedEvents(&counter);
        // root (match), S (match), S (subfolders), T (subfolders only: no match there).
        QCOMPARE(announced.size(), 4);
        QCOMPARE(announced.count(root + "S/"), 2);
        QCOMPARE(announced.count(root + "T/"), 1);
        // One pass of event processing per announcement.
        QCOMPARE(counter.count, announced.size());
    }
};

VELT_TEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
