// The template chooser driven through its widgets: listing the folder "CR", naming, choosing,
// cancelling and deleting templates.
#include "TestSupport.h"
#include "TestMsgBox.h"

#include "documents/core/TemplateFolder.h"
#include "documents/frmTTSelect.h"
#include "platform/core/MsgBox.h"

#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Each test function gets a fresh program folder from init(), so the "CR" folder starts out
// missing or holds only the files that test writes itself.
class TestTemplateChooser : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_program;
    // Takes each message box the dialog raises, keeps its text, title, icon and buttons for the
    // tests to inspect, and replies with the answer it holds: Yes unless a test sets another.
    BoxRecorder m_boxes;

    // With no name this gives the folder path itself with a trailing slash. ReportFile is compared
    // against this string exactly, so the expected file names must be built through it.
    QString cr(const QString &name = {}) const { return m_program->path() + QStringLiteral("/CR/") + name; }

    // Returns the names in the list's own order, so a comparison checks their sorting as well as
    // which names are shown.
    static QStringList shown(const frmTTSelect &dlg)
    {
        QStringList out;
        for (int i = 0; i < dlg.List1->count(); ++i)
            out.append(dlg.List1->item(i)->text());
        return out;
    }

private Q_SLOTS:
    void init()
    {
        // A new temporary directory before every test function and every data row; replacing the
        // old one deletes it along with every template a previous row wrote.
        m_program = std::make_unique<QTemporaryDir>();
        // Points TemplateFolder at the temporary folder instead of the real program folder.
        // cleanup() resets every seam so no test inherits another's settings.
        TemplateFolder::TestSeams().ProgramFolder = m_program->path();
        m_boxes.Listen(MsgBox::AnswerYes);
    }
    void cleanup()
    {
        // Drops the box handler so boxes raised after a test aren't answered by a recorder whose
        // test has ended.
        MsgBox::SetHandler({});
        TemplateFolder::TestSeams() = {};
    }

    void missingFolderIsCreatedAndANewNameChosen()
    {
        // Constructing the dialog already creates the missing "CR" folder, before show() is
        // called.
        frmTTSelect dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Choisisser un texte-type...."));
        QVERIFY(QFileInfo(cr()).isDir());
        QCOMPARE(dlg.ReportFile, QString());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.List1->count(), 0);
        // With an empty list the focus goes to the name box; when templates are listed it goes to
        // the list instead (see the second dialog in emptyNameAndCancelChooseNothing).
        QTRY_VERIFY(dlg.Text1->hasFocus());
        QVERIFY(dlg.Command3->isEnabled()); // enabled at first, though the box is empty
        QTest::keyClicks(dlg.Text1, QStringLiteral("Echo thyro"));
        // The accented end is put in with insert() instead of simulated keys, so a non-ASCII
        // letter reaches the file name.
        dlg.Text1->insert(QStringLiteral("ïde"));
        QTest::keyClick(dlg.Text1, Qt::Key_Return); // "Ok" is the default button
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.ReportFile, cr(QStringLiteral("Echo thyroïde.rtf")));
        // Choosing a new name only produces the path: no file is created.
        QVERIFY(!QFile::exists(dlg.ReportFile));
    }

    void emptyNameAndCancelChooseNothing()
    {
        writeBytes(cr(QStringLiteral("a.rtf")), "{\\rtf1 a}");
        {
            frmTTSelect dlg;
            dlg.show();
            // "Ok" (Command1) with an empty name still closes the dialog, but ReportFile stays
            // empty.
            QTest::mouseClick(dlg.Command1, Qt::LeftButton);
            QCOMPARE(dlg.ReportFile, QString());
            QVERIFY(!dlg.isVisible());
        }
        {
            frmTTSelect dlg;
            dlg.show();
            QTRY_VERIFY(dlg.List1->hasFocus());
            QTest::keyClicks(dlg.Text1, QStringLiteral("a"));
            // Cancel (Command2) discards the typed name and rejects the dialog.
            QTest::mouseClick(dlg.Command2, Qt::LeftButton);
            QCOMPARE(dlg.ReportFile, QString());
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
        }
    }

    void namesShownAndChosen_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("chosenFile");

        // Shown names are the file names with ".rtf" or ".RTF" removed, and files of other types
        // are not listed. In every row the chosen file is the shown name plus ".rtf".
        QTest::newRow("lower and upper case extensions")
            << QStringList{"Echo.rtf", "ABDO.RTF", "notes.txt"} << QStringList{"ABDO", "Echo"} << "ABDO" << "ABDO.rtf";
        // ".Rtf" in mixed case is not removed, so the shown name keeps it and choosing it appends
        // ".rtf" to it.
        QTest::newRow("mixed-case extension kept, .rtf appended")
            << QStringList{"Genou.Rtf"} << QStringList{"Genou.Rtf"} << "Genou.Rtf" << "Genou.Rtf.rtf";
        QTest::newRow(".rtf twice loses both") << QStringList{"x.rtf.rtf"} << QStringList{"x"} << "x" << "x.rtf";
        // Removal covers every occurrence, not only the end: "a.rtfb.RTF" loses both pieces and
        // shows as "ab".
        QTest::newRow(".rtf inside the name") << QStringList{"a.rtfb.RTF"} << QStringList{"ab"} << "ab" << "ab.rtf";
    }
    void namesShownAndChosen()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, names);
        QFETCH(QString, clicked);
        QFETCH(QString, chosenFile);
        for (const QString &f : files)
            writeBytes(cr(f), "{\\rtf1 x}");
        frmTTSelect dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(shown(dlg), names);
        QListWidgetItem *item = dlg.List1->findItems(clicked, Qt::MatchExactly).value(0);
        QVERIFY(item);
        const QRect r = dlg.List1->visualItemRect(item);
        // A single click copies the item's text into the name box, and the double click below then
        // chooses it and closes the dialog.
        QTest::mouseClick(dlg.List1->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(dlg.Text1->text(), clicked);
        QTest::mouseDClick(dlg.List1->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.ReportFile, cr(chosenFile));
    }

    void forbiddenCharactersAreDropped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("slash and asterisk") << "ab/c*d" << "abcd";
        // The nine characters that are not allowed in a file name are dropped wherever they occur
        // in the text; the single "x" is what remains.
        QTest::newRow("all nine") << "\\/:*?\"<>|x" << "x";
        QTest::newRow("dots stay") << "..a.b" << "..a.b";
    }
    void forbiddenCharactersAreDropped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        frmTTSelect dlg;
        dlg.show();
        QTest::keyClicks(dlg.Text1, typed);
        QCOMPARE(dlg.Text1->text(), kept);
        // Pasted text is filtered the same way.
        dlg.Text1->clear();
        // Pasting from the clipboard checks that the same filter applies to inserted text, not
        // only to key presses.
        QGuiApplication::clipboard()->setText(typed);
        dlg.Text1->paste();
        QCOMPARE(dlg.Text1->text(), kept);
        QTest::mouseClick(dlg.Command1, Qt::LeftButton);
        QCOMPARE(dlg.ReportFile, cr(kept + QStringLiteral(".rtf")));
        // The filtered name still resolves to a file inside the template folder.
        QVERIFY(TemplateFolder(m_program->path()).Holds(dlg.ReportFile));
    }

    void escapeDeletes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("name, yes") << "Echo" << int(MsgBox::AnswerYes) << true << true;
        QTest::newRow("name, no") << "Echo" << int(MsgBox::AnswerNo) << true << false;
        QTest::newRow("empty box") << "" << int(MsgBox::AnswerYes) << false << false;
        // The box is still asked for a name with no template behind it. Nothing is deleted, but
        // the Yes answer still clears the name box and reloads the list.
        QTest::newRow("name of no template") << "Autre" << int(MsgBox::AnswerYes) << true << false;
    }
    void escapeDeletes()
    {
        QFETCH(QString, name);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        writeBytes(cr(QStringLiteral("Echo.rtf")), "{\\rtf1 x}");
        // "Echo.RTF.rtf" is also shown as "Echo", so the list holds two "Echo" entries until one
        // file goes. Only "Echo.rtf", the typed text plus ".rtf", may be deleted.
        writeBytes(cr(QStringLiteral("Echo.RTF.rtf")), "{\\rtf1 x}");
        m_boxes.answer = MsgBox::Answer(answer);
        frmTTSelect dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::keyClicks(dlg.Text1, name);
        QVERIFY(dlg.Command3->isEnabled()); // enabled at first, and by any text
        // Escape asks before deleting the template named in the box, and it asks only when the box
        // holds text.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible()); // Esc never closes the chooser
        QCOMPARE(m_boxes.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(m_boxes[0].text, QStringLiteral("Etes-vous sûr de vouloir effacer le compte-rendu : \n") + name + QStringLiteral(" ?"));
            QCOMPARE(m_boxes[0].title, QStringLiteral("VeltDICOM"));
            QCOMPARE(m_boxes[0].icon, MsgBox::Question);
            QCOMPARE(m_boxes[0].buttons, MsgBox::YesNo);
        }
        QCOMPARE(QFile::exists(cr(QStringLiteral("Echo.rtf"))), !deleted);
        QVERIFY(QFile::exists(cr(QStringLiteral("Echo.RTF.rtf")))); // only the file of exactly that name
        // After Yes the list is reloaded and the name box cleared, whether or not a file was
        // removed. After No, both stay as they were.
        const bool reloaded = asked && answer == MsgBox::AnswerYes;
        QCOMPARE(dlg.Text1->text(), reloaded ? QString() : name);
        QCOMPARE(shown(dlg), deleted ? QStringList({"Echo"}) : QStringList({"Echo", "Echo"}));
        QCOMPARE(dlg.ReportFile, QString());
        // "&Supprimer" clicked does the same as Esc.
        if (!name.isEmpty() && !reloaded) {
            m_boxes.answer = MsgBox::AnswerNo;
            QTest::mouseClick(dlg.Command3, Qt::LeftButton);
            QCOMPARE(m_boxes.size(), 2);
        }
    }
};

VELT_TEST_MAIN(TestTemplateChooser)
#include "tst_templatechooser.moc"
