// The report editor as a secretary uses it all day, driven through its window: nothing typed is lost
// to Esc, what it saves opens again, every picture prints or the print is refused with its reason,
// the keys and the template chooser work as expected, and the window fits the screen.
#include "TestStartup.h"
#include "TestSupport.h"
#include "TestMsgBox.h"
#include "EditorTest.h"
#include "TestFileDialog.h"
#include "../printing/PdfPages.h"
#include "../printing/PrintCapture.h"

#include "documents/PagedTextEdit.h"
#include "documents/ReportSession.h"
#include "documents/core/EditorPlacement.h"
#include "documents/core/RtfPictures.h"
#include "documents/frmTTSelect.h"
#include "documents/frmWord.h"
#include "platform/MsgBoxDialogs.h"
#include "platform/core/MsgBox.h"
#include "platform/core/WindowSystem.h"
#include "platform/Printers.h"
#include "shared/core/MergeFields.h"
#include "shared/core/Settings.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QBuffer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>

namespace {
// Builds a report's RTF bytes from plain text through Rtf::Write, so that each test starts from a
// file made by that writer and not from hand-written RTF.
QByteArray rtfOf(const QString &body)
{
    ReportDocument doc;
    // setPlainText replaces the whole body, so the file holds the given text with no formatting.
    doc.body()->setPlainText(body);
    return Rtf::Write(doc);
}

// The editor's text with all formatting dropped; each picture appears in it as one object
// replacement character, which largeReportOpensAgain removes before comparing.
QString bodyText(frmWord &w)
{
    return w.TXTextControl1->document()->toPlainText();
}

// A black JPEG picture of the given size, padded after its end to padTo bytes (readers stop at the
// end mark): a large picture that costs little to make.
QByteArray jpegPicture(int width, int height, qsizetype padTo = 0)
{
    // The image is filled black so that the printed page shows it as a dark area, which
    // largePhotographPrints measures.
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The encoded picture stays small, and the padding below gives it its size.
    image.save(&buffer, "JPEG", 50);
    // A picture already at least padTo bytes long, or any call with padTo 0, is returned unpadded.
    if (bytes.size() < padTo)
        bytes.append(QByteArray(padTo - bytes.size(), '\x5A'));
    return bytes;
}

// Inserts picture bytes at the cursor at the given size on the paper, in millimetres.
void insertPicture(QTextCursor &cursor, const QByteArray &bytes, double widthMm, double heightMm)
{
    QTextImageFormat f;
    // The image format holds only the name of a resource that AddResource keeps in the document;
    // the bytes live in that resource.
    f.setName(RtfPictures::AddResource(cursor.document(), bytes));
    // Width and height are set in document units, so millimetres are scaled by UnitsPerMm; 80 mm
    // becomes 80 * UnitsPerMm().
    f.setWidth(widthMm * PagedTextEdit::UnitsPerMm());
    f.setHeight(heightMm * PagedTextEdit::UnitsPerMm());
    // insertImage leaves the cursor after the picture, so the next insertText on the same cursor
    // follows it.
    cursor.insertImage(f);
}

// The bytes of a literal, NUL bytes included.
template<std::size_t N>
QByteArray raw(const char (&literal)[N])
{
    // N counts the literal's closing NUL, so N - 1 is its length. raw("abc\x00\x01\x02" "def")
    // keeps all 9 bytes, where the char-pointer constructor would stop after "abc".
    return QByteArray(literal, qsizetype(N - 1));
}

// Collects the name of each image fragment, block by block, in document order; the names are what
// RtfPictures::Bytes takes back.
QStringList pictureNames(const QTextDocument *doc)
{
    QStringList names;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                names.append(it.fragment().charFormat().toImageFormat().name());
    return names;
}
} // namespace

// Each private slot is one Qt Test case; init and cleanup run around every one, so no test sees
// the settings, seams or recorded boxes of another.
class TestEditorWork : public QObject
{
    Q_OBJECT

    std::optional<SettingsOwner> m_settings; // each test's own, made in init()
    // The program folder is remade by each start(), but the reports folder is made once for the
    // whole object, so tests mostly give their reports distinct names.
    EditorTestFolders m_folders;
    // These are references into m_folders: assigning ReportFile sets the file of the hand-over
    // that every frmWord and ShowModal below is given, and it must be set before the editor loads.
    QTemporaryDir &m_reports = m_folders.reports;
    // The hand-over the editors of a test are given, fresh for each test.
    QString &ReportFile = m_folders.report.ReportFile;
    // Records each message box shown while listening, with its text, buttons and icon, and answers
    // it with whatever answer holds at that moment.
    BoxRecorder m_boxes;

    QString program(const QString &name) const { return m_folders.programFile(name); }

private Q_SLOTS:
    void init()
    {
        // emplace destroys the previous test's settings before making fresh ones.
        m_settings.emplace();
        // start() runs after the settings exist and resets the editor's seams, so a ChooseTextFile
        // or OnShown left by the last test is gone.
        m_folders.start();
        // Recording starts last, so a test's box count covers only what its own steps show.
        m_boxes.Listen();
    }
    void cleanup()
    {
        // finish() also runs after a failed check, undoing the message handler a test such as
        // escOnTheClosingQuestionCancels changed.
        EditorTestFolders::finish();
    }

    // The first keys typed after the editor opens go into the text.
    void keyboardFocusIsInTheText()
    {
        ReportFile = m_reports.filePath(QStringLiteral("focus.rtf"));
        // The stored text gives the typing a place to land: text typed at the start comes before
        // "Examen".
        writeBytes(ReportFile, rtfOf(QStringLiteral("Examen")));
        QString focused;
        QString typed;
        // The body runs inside ShowModal once the editor is shown; results go into locals and are
        // compared after ShowModal returns, because a failing QVERIFY inside the lambda leaves
        // only the lambda.
        onEditor([&](frmWord *w) {
            QVERIFY(activate(w));
            // Keys go to whatever widget holds focus, not straight to the text control, so focus
            // elsewhere shows up as text that was not typed in.
            if (QWidget *widget = QApplication::focusWidget()) {
                focused = widget->objectName();
                QTest::keyClicks(widget, QStringLiteral("Bonjour "));
            }
            typed = bodyText(*w);
            // Closing a modified editor asks whether to save; answering No closes it and leaves
            // the stored file as it was.
            m_boxes.answer = MsgBox::AnswerNo;
            w->close();
        });
        frmWord::ShowModal(m_folders.report, nullptr);
        QCOMPARE(focused, QStringLiteral("TXTextControl1"));
        // "Bonjour " landing before "Examen" shows that the cursor starts at the beginning of the
        // text.
        QCOMPARE(typed, QStringLiteral("Bonjour Examen"));
    }

    // Esc never throws typed text away: it does not close the editor, and the closing question
    // offers to cancel the closing (its Esc is that cancel).
    void escNeverDiscardsTypedText()
    {
        ReportFile = m_reports.filePath(QStringLiteral("esc.rtf"));
        const QByteArray stored = rtfOf(QStringLiteral("Ancien"));
        writeBytes(ReportFile, stored);
        bool openAfterEsc = false, openAfterCancel = false;
        QString textAfterCancel;
        onEditor([&](frmWord *w) {
            QVERIFY(activate(w));
            w->TXTextControl1->setFocus();
            // The cursor goes to the end so that the typed words follow the stored ones: "Ancien"
            // plus " et nouveau".
            w->TXTextControl1->moveCursor(QTextCursor::End);
            QTest::keyClicks(w->TXTextControl1, QStringLiteral(" et nouveau"));
            // Esc is sent once to the text control and once to the window itself; the editor must
            // stay open after both.
            QTest::keyClick(w->TXTextControl1, Qt::Key_Escape);
            QTest::keyClick(w, Qt::Key_Escape);
            openAfterEsc = w->isVisible();
            QVERIFY(m_boxes.isEmpty()); // Esc asks nothing either
            // Button2 closes the editor, which asks the save question; this first answer, Cancel,
            // must keep the editor open with the text untouched.
            m_boxes.answer = MsgBox::AnswerCancel;
            QTest::mouseClick(w->Button2, Qt::LeftButton);
            openAfterCancel = w->isVisible();
            textAfterCancel = bodyText(*w);
            // The second closing, by mnuQuit, asks again and gets No, which is the second of the
            // two recorded boxes.
            m_boxes.answer = MsgBox::AnswerNo;
            w->mnuQuit->trigger();
        });
        frmWord::ShowModal(m_folders.report, nullptr);
        QVERIFY(openAfterEsc);
        QVERIFY(openAfterCancel);
        QCOMPARE(textAfterCancel, QStringLiteral("Ancien et nouveau"));
        QCOMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes[0].text, QStringLiteral("Le contenu du compte-rendu a changé. Voulez-vous le sauvegarder ?"));
        QCOMPARE(m_boxes[0].buttons, MsgBox::YesNoCancel);
        QCOMPARE(m_boxes[0].icon, MsgBox::Question);
        QCOMPARE(readBytes(ReportFile), stored); // "Non" at last: nothing saved
    }

    // The same question as the user sees it: Esc on the real box keeps the editor open.
    void escOnTheClosingQuestionCancels()
    {
        // Removing the handler and using dialogs makes the question a real QMessageBox; the Listen
        // at the end puts recording back for cleanup.
        MsgBox::SetHandler({});
        MsgBox::UseDialogs();
        ReportFile = m_reports.filePath(QStringLiteral("esc-box.rtf"));
        // No file is written first: the editor opens on a report that does not exist yet, and the
        // final check shows that answering No never creates it.
        frmWord w(m_folders.report);
        QVERIFY(loadAndShow(w));
        QTest::keyClicks(w.TXTextControl1, QStringLiteral("Texte tape"));
        QString question;
        // whenModal must be armed before the trigger, because the trigger only returns once the
        // modal box has closed.
        whenModal<QMessageBox>([&](QMessageBox *box) {
            question = box->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        w.mnuQuit->trigger();
        QCOMPARE(question, QStringLiteral("Le contenu du compte-rendu a changé. Voulez-vous le sauvegarder ?"));
        QVERIFY(w.isVisible());
        QCOMPARE(bodyText(w), QStringLiteral("Texte tape"));
        // The editor still counts as modified after the cancel, so the next closing asks again.
        QVERIFY(w.Modified());
        // The second closing answers No through the real button this time, so the editor closes
        // without saving.
        whenModal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::No)->click(); });
        w.mnuQuit->trigger();
        QVERIFY(!w.isVisible());
        QVERIFY(!QFile::exists(ReportFile));
        m_boxes.Listen();
    }

    // The usual keys act on the selection as the buttons of the bar do, and again to undo it.
    void formatKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        // Ctrl+G and Ctrl+B must both reach the bold action.
        QTest::newRow("Ctrl+G bold") << int(Qt::Key_G) << "BoldAction";
        QTest::newRow("Ctrl+B bold") << int(Qt::Key_B) << "BoldAction";
        QTest::newRow("Ctrl+I italic") << int(Qt::Key_I) << "ItalicAction";
        QTest::newRow("Ctrl+U underline") << int(Qt::Key_U) << "UnderlineAction";
    }
    void formatKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, button);
        const auto formatted = [](const QTextCharFormat &f) {
            return QString(f.fontWeight() >= QFont::DemiBold ? QLatin1Char('G') : QLatin1Char('-'))
                + (f.fontItalic() ? QLatin1Char('I') : QLatin1Char('-')) + (f.fontUnderline() ? QLatin1Char('S') : QLatin1Char('-'));
        };
        const auto formatsOf = [&](frmWord &w) {
            QStringList out;
            // A cursor's charFormat at position p is that of the character before p, so positions
            // 1 to 13 read the characters 0 to 12 of "Foie rate reins".
            for (int pos = 1; pos <= 13; ++pos) {
                QTextCursor c(w.TXTextControl1->document());
                c.setPosition(pos);
                out.append(formatted(c.charFormat()));
            }
            return out;
        };
        const auto selectSecondWord = [](frmWord &w) {
            QTextCursor c(w.TXTextControl1->document());
            // Positions 5 to 9 select characters 5 to 8, "rate": "Foie " takes 0 to 4.
            c.setPosition(5);
            c.setPosition(9, QTextCursor::KeepAnchor);
            w.TXTextControl1->setTextCursor(c);
        };
        ReportFile = m_reports.filePath(QStringLiteral("keys.rtf"));
        writeBytes(ReportFile, rtfOf(QStringLiteral("Foie rate reins")));
        // Through the button bar.
        QStringList byButton;
        {
            // The first editor lives only in this block, and its formats serve as the expected
            // result for the key; the No answer is set before the block ends and the editor is
            // destroyed.
            frmWord w(m_folders.report);
            QVERIFY(loadAndShow(w));
            selectSecondWord(w);
            w.findChild<QAction *>(button)->trigger();
            byButton = formatsOf(w);
            m_boxes.answer = MsgBox::AnswerNo;
        }
        // If the button changed nothing, the key could match it without working.
        QVERIFY(byButton != QStringList(13, QStringLiteral("---")));
        // Through the key.
        frmWord w(m_folders.report);
        QVERIFY(loadAndShow(w));
        // The window is made active because shortcuts reach only the active window.
        QVERIFY(activate(&w));
        w.TXTextControl1->setFocus();
        selectSecondWord(w);
        QTest::keyClick(w.TXTextControl1, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(formatsOf(w), byButton);
        // The key must keep the selection, as the button does.
        QCOMPARE(w.TXTextControl1->textCursor().selectedText(), QStringLiteral("rate"));
        // Pressing the same key again removes the format, so every character goes back to "---".
        QTest::keyClick(w.TXTextControl1, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(formatsOf(w), QStringList(13, QStringLiteral("---")));
        m_boxes.answer = MsgBox::AnswerNo;
    }

    // A template and the merge of its codes are undone by one Ctrl+Z, and redone by one Ctrl+Y.
    void templateWithMergeIsOneUndoStep()
    {
        // Each # code in the template is replaced by a merge value of the hand-over; start() set
        // the patient's two names that the check looks for.
        writeBytes(program(QStringLiteral("CR/Echo.rtf")),
                   rtfOf(QStringLiteral("#pg #pn #pp, née le #pd, sexe #ps, vue le #de par #me le #dj.")));
        ReportFile = m_reports.filePath(QStringLiteral("undo.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(loadAndShow(w));
        QVERIFY(activate(&w));
        w.TXTextControl1->setFocus();
        QTest::keyClicks(w.TXTextControl1, QStringLiteral("Debut "));
        const QString before = bodyText(w);
        // The chooser is armed before mnuCourrierType, types the template name and accepts with
        // Command1.
        whenModal<frmTTSelect>([](frmTTSelect *chooser) {
            chooser->Text1->setText(QStringLiteral("Echo"));
            QTest::mouseClick(chooser->Command1, Qt::LeftButton);
        });
        w.mnuCourrierType->trigger();
        const QString merged = bodyText(w);
        // The template lands at the cursor, after the typed "Debut ".
        QVERIFY2(merged.startsWith(QStringLiteral("Debut ")) && merged.contains(QStringLiteral("DURAND Marie")), qPrintable(merged));
        // No # left means that every code in the template was merged.
        QVERIFY(!merged.contains(QLatin1Char('#')));
        // One Ctrl+Z must undo both the insertion and the merge, and one Ctrl+Y redo both.
        QTest::keyClick(w.TXTextControl1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(bodyText(w), before);
        QTest::keyClick(w.TXTextControl1, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(bodyText(w), merged);
        // "&Texte..." the same way.
        frmWord::TestSeams().ChooseTextFile = [this](QWidget *) { return program(QStringLiteral("CR/Echo.rtf")); };
        w.mnuTexte->trigger();
        QVERIFY(bodyText(w).size() > merged.size());
        // One mnuUndo removes the whole inserted file, leaving the merged text from before.
        w.mnuUndo->trigger();
        QCOMPARE(bodyText(w), merged);
        m_boxes.answer = MsgBox::AnswerNo;
    }

    // "&Texte..." opens its dialog in the folder "CR" beside the program, no file name proposed, its
    // columns (name, size, date ...) whole on a 1366x768 screen.
    void textDialogOpensInTheTemplateFolder()
    {
        // The CR folder must exist for the dialog to open in it.
        QVERIFY(QDir().mkpath(program(QStringLiteral("CR"))));
        writeBytes(program(QStringLiteral("CR/note.txt")), "Note");
        // A long file name and a 670-byte file give the name and size columns something to show.
        writeBytes(program(QStringLiteral("CR/Compte-rendu d'échographie abdominale.rtf")), QByteArray(670, 'x'));
        // A 1366x768 screen with a 40-pixel bar at the bottom leaves a free area of 1366x728.
        const QRect available(0, 0, 1366, 728);
        // The seam answers every screen query with these areas until areas goes out of scope.
        TestSupport::ScopedValue areas(WindowSystem::TestSeams().Areas, std::function<WindowSystem::ScreenAreas(const QScreen *)>(
                                                                         [available](const QScreen *) {
                                                                             return WindowSystem::ScreenAreas{QRect(0, 0, 1366, 768), available};
                                                                         }));
        ReportFile = m_reports.filePath(QStringLiteral("texte.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(loadAndShow(w));
        QString folder, fileName, title, cut = QStringLiteral("not shown");
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            folder = dialog->directory().canonicalPath();
            title = dialog->windowTitle();
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                fileName = name->text();
            (void)QTest::qWaitFor([&] { return (cut = FileDialogCutColumns(dialog, available)).isEmpty(); }, 20000); // told below
            // Rejecting the dialog inserts nothing, so the body stays empty.
            dialog->reject();
        });
        w.mnuTexte->trigger();
        QCOMPARE(title, QStringLiteral("Insérer un Texte"));
        QCOMPARE(folder, QDir(program(QStringLiteral("CR"))).canonicalPath());
        QCOMPARE(fileName, QString());
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        QCOMPARE(bodyText(w), QString());
        QVERIFY(m_boxes.isEmpty());
    }

    // Files that are no text are refused with a message naming them; text in UTF-16 is read.
    void nonTextFilesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("inserted"); // "" when refused
        QTest::newRow("docx package") << "lettre.docx" << raw("PK\x03\x04\x14\x00\x06\x00\x08\x00[Content_Types].xml") << "";
        QTest::newRow("odt package") << "lettre.odt" << raw("PK\x03\x04\x14\x00\x00\x08\x00\x00mimetypeapplication/vnd.oasis") << "";
        QTest::newRow("pdf") << "lettre.pdf" << QByteArray("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj") << "";
        QTest::newRow("pdf named txt") << "lettre.txt" << QByteArray("%PDF-1.4\n1 0 obj\n<< /Length 5 >>") << "";
        QTest::newRow("program") << "outil" << raw("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00\x00") << "";
        QTest::newRow("binary with NUL bytes") << "data.bin" << raw("abc\x00\x01\x02" "def") << "";
        QTest::newRow("control characters") << "data.txt" << QByteArray("ab\x01\x02\x03\x04\x05\x06\x07\x08" "cd") << "";
        QTest::newRow("binary named html") << "page.htm" << raw("<p>\x00\x00\x00</p>") << "";
        // CRLF becomes a single newline, while the tab and the form feed are kept.
        QTest::newRow("plain text") << "note.txt" << QByteArray("Foie normal.\r\n\tRate\f") << "Foie normal.\n\tRate\f";
        QTest::newRow("UTF-16 text") << "note.txt" << raw("\xff\xfeO\x00k\x00\xe9\x00") << "Oké";
    }
    void nonTextFilesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, inserted);
        // Each file goes into CR, and the seam hands its path to mnuTexte without a dialog.
        const QString path = program(QStringLiteral("CR/") + name);
        writeBytes(path, bytes);
        frmWord::TestSeams().ChooseTextFile = [path](QWidget *) { return path; };
        ReportFile = m_reports.filePath(QStringLiteral("texte.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(loadAndShow(w));
        w.mnuTexte->trigger();
        QCOMPARE(bodyText(w), inserted);
        // A refusal shows exactly one box and an insertion shows none.
        QCOMPARE(m_boxes.size(), inserted.isEmpty() ? 1 : 0);
        if (inserted.isEmpty())
            QVERIFY2(m_boxes[0].text.contains(name), qPrintable(m_boxes[0].text));
        m_boxes.answer = MsgBox::AnswerNo;
    }

    // The template chooser by keyboard: the arrows choose as a click does, Enter opens the template.
    void chooserByKeyboard()
    {
        // Three templates named in alphabetical order; the arrow checks depend on the list showing
        // them in that order.
        for (const char *name : {"Abdomen", "Genou", "Thorax"})
            writeBytes(program(QStringLiteral("CR/%1.rtf").arg(QLatin1String(name))), rtfOf(QStringLiteral("x")));
        frmTTSelect chooser;
        QVERIFY(activate(&chooser));
        QVERIFY(chooser.List1->hasFocus());
        // The focus alone must not choose anything, so Text1 stays empty until a key moves the
        // choice.
        QCOMPARE(chooser.Text1->text(), QString()); // nothing chosen by the focus alone
        // The first Down chooses the first template; two more reach Thorax, and Up goes back to
        // Genou.
        QTest::keyClick(chooser.List1, Qt::Key_Down);
        QCOMPARE(chooser.Text1->text(), QStringLiteral("Abdomen"));
        QTest::keyClick(chooser.List1, Qt::Key_Down);
        QTest::keyClick(chooser.List1, Qt::Key_Down);
        QCOMPARE(chooser.Text1->text(), QStringLiteral("Thorax"));
        QTest::keyClick(chooser.List1, Qt::Key_Up);
        QCOMPARE(chooser.Text1->text(), QStringLiteral("Genou"));
        // Command3 is enabled once a template is chosen.
        QVERIFY(chooser.Command3->isEnabled());
        // Return accepts the chooser and sets ReportFile to the chosen template's full path in CR.
        QTest::keyClick(chooser.List1, Qt::Key_Return);
        QVERIFY(!chooser.isVisible());
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QCOMPARE(chooser.ReportFile, program(QStringLiteral("CR/Genou.rtf")));
    }

    // The editor's frame, title bar included, stays inside the screen's free area.
    void placementCountsTheFrame_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::newRow("1366x768, bottom taskbar") << QRect(0, 0, 1366, 728) << QMargins(1, 31, 1, 1);
        QTest::newRow("1920x1080, bottom taskbar") << QRect(0, 0, 1920, 1040) << QMargins(4, 30, 4, 4);
        QTest::newRow("1920x1080, top bar and left dock") << QRect(70, 27, 1850, 1053) << QMargins(0, 37, 0, 0);
        QTest::newRow("no frame drawn yet") << QRect(0, 0, 1366, 728) << QMargins();
    }
    void placementCountsTheFrame()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        const int tabHeight = 28;
        // The frame is passed in so that the client rectangle leaves room for it. For 1366x728
        // with a frame of 1, 31, 1, 1, the outer rectangle runs from y 28 to 727 and is 1366 wide,
        // which puts the client at 1, 59, 1364x668.
        const QRect client = EditorGeometry(available, tabHeight, frame, available);
        const QRect outer = client.marginsAdded(frame);
        // The message gives the outer rectangle when it does not fit.
        QVERIFY2(available.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())));
        // The outer top sits just below the tab strip, even with no frame drawn yet (the last
        // row), where client and outer are the same.
        QCOMPARE(outer.top(), available.top() + tabHeight); // below the tab strip
        QCOMPARE(outer.left(), available.left());
        QCOMPARE(outer.width(), available.width());
        QCOMPARE(outer.bottom(), available.bottom());
    }

    // The real editor over a main window that fills the free area of a 1366x768 screen.
    void editorFitsTheScreen()
    {
        const QRect available(0, 0, 1366, 728);
        TestSupport::ScopedValue areas(WindowSystem::TestSeams().Areas, std::function<WindowSystem::ScreenAreas(const QScreen *)>(
                                                                         [available](const QScreen *) {
                                                                             return WindowSystem::ScreenAreas{QRect(0, 0, 1366, 768), available};
                                                                         }));
        // A frameless main window covers the free area, with a 28-pixel tab bar at its top; that
        // height is the 28 that the editor's outer top must equal.
        QWidget main(nullptr, Qt::FramelessWindowHint);
        auto *tabs = new QTabBar(&main);
        tabs->setObjectName(QStringLiteral("VeltTab1"));
        tabs->addTab(QStringLiteral("Rechercher un patient..."));
        tabs->setGeometry(0, 0, 1366, 28);
        main.setGeometry(available);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        ReportFile = m_reports.filePath(QStringLiteral("place.rtf"));
        QRect outer, client;
        onEditor([&](frmWord *w) {
            outer = w->frameGeometry();
            client = w->geometry();
            w->close();
        });
        // The main window is passed as the editor's parent.
        frmWord::ShowModal(m_folders.report, &main);
        QVERIFY2(available.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())));
        QCOMPARE(outer.top(), 28);
        QCOMPARE(outer.width(), 1366);
        // The client must keep more than 600 of the 728 free pixels in height.
        QVERIFY(client.height() > 600);
    }

    // The editor shows a long report as it prints: 5,000 page breaks, 5,000 pages, each page's text
    // at the top of its own page.
    void longReportPagesInTheEditor()
    {
        // Hand-written RTF with a \page before every page but the first: each page is "PageN" and
        // then "Ligne", for 5000 pages.
        QByteArray rtf = "{\\rtf1\\ansi ";
        for (int i = 1; i <= 5000; ++i)
            rtf += (i > 1 ? "\\page Page" : "Page") + QByteArray::number(i) + "\\par Ligne\\par ";
        ReportFile = m_reports.filePath(QStringLiteral("long.rtf"));
        writeBytes(ReportFile, rtf + "}");
        frmWord w(m_folders.report);
        QVERIFY(loadAndShow(w));
        PagedTextEdit *pages = w.TXTextControl1;
        QCOMPARE(pages->PageCount(), 5000);
        // The editor's page count must match the one ReportLayout gives for the session's
        // document.
        QCOMPARE(pages->PageCount(), ReportLayout::PageCount(w.Session().doc));
        // top is where text starts on the first page; page n starts PageHeight lower for each page
        // before it.
        const double top = pages->TextRect().top();
        for (QTextBlock b = pages->document()->begin(); b.isValid(); b = b.next()) {
            if (!b.text().startsWith(QLatin1String("Page")))
                continue;
            // n comes from the digits after "Page": "Page17" gives 17.
            const int n = b.text().mid(4).toInt();
            const double at = pages->document()->documentLayout()->blockBoundingRect(b).top();
            // Page n must start at (n - 1) * PageHeight + top, so Page3 sits at 2 * PageHeight +
            // top; the 0.5 tolerance covers rounding in the layout.
            if (qAbs(at - ((n - 1) * pages->PageHeight() + top)) > 0.5)
                QFAIL(qPrintable(QStringLiteral("Page%1 at %2 on its page").arg(n).arg(at - (n - 1) * pages->PageHeight())));
        }
    }

    // A report the editor saves opens again: two photographs of 17 MB (70 MB once written in
    // hexadecimal, past what the reader takes) are written as they are.
    void largeReportOpensAgain()
    {
        ReportFile = m_reports.filePath(QStringLiteral("photos.rtf"));
        // Both pictures are padded to 17 MiB, and the second is 7 bytes longer so that the two
        // cannot be taken for each other.
        const QByteArray first = jpegPicture(64, 48, 17 * 1024 * 1024);
        const QByteArray second = jpegPicture(48, 64, 17 * 1024 * 1024 + 7);
        {
            frmWord w(m_folders.report);
            QVERIFY(loadAndShow(w));
            QTextCursor c = w.TXTextControl1->textCursor();
            c.insertText(QStringLiteral("Avant "));
            insertPicture(c, first, 80, 60);
            c.insertText(QStringLiteral(" entre "));
            insertPicture(c, second, 60, 80);
            c.insertText(QStringLiteral(" après"));
            // A successful save closes the editor, which the next two checks rely on.
            w.mnuSave->trigger();
            QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0).text));
            QVERIFY(!w.isVisible());
        }
        // The written file must stay within the reader's input bound, or it could not be opened
        // again.
        QVERIFY(QFileInfo(ReportFile).size() <= Rtf::Limits().maxInputBytes);
        frmWord again(m_folders.report);
        // Form_Load alone is enough to read the file; the editor is not shown.
        QVERIFY(again.Form_Load(nullptr));
        const QTextDocument *body = again.TXTextControl1->document();
        // With the two pictures removed, their spaces meet: "Avant " and " entre " leave two
        // spaces each.
        QCOMPARE(body->toPlainText().remove(QChar::ObjectReplacementCharacter), QStringLiteral("Avant  entre  après"));
        const QStringList names = pictureNames(body);
        QCOMPARE(names.size(), 2);
        QSize pixels;
        // Each picture's bytes must come back exactly as inserted, padding included.
        QCOMPARE(RtfPictures::Bytes(body, names[0], &pixels), first);
        QCOMPARE(RtfPictures::Bytes(body, names[1], &pixels), second);
    }

    // What the reader would refuse is not saved: the user is told why, the stored report stays.
    void tooLargeToReadAgainIsNotSaved()
    {
        ReportFile = m_reports.filePath(QStringLiteral("huge.rtf"));
        const QByteArray stored = rtfOf(QStringLiteral("Ancien"));
        writeBytes(ReportFile, stored);
        frmWord w(m_folders.report);
        QVERIFY(loadAndShow(w));
        QTextCursor c = w.TXTextControl1->textCursor();
        // One byte past maxPictureBytes is enough to make the save refuse the picture.
        insertPicture(c, jpegPicture(64, 48, Rtf::Limits().maxPictureBytes + 1), 80, 60);
        // A refused save leaves the editor open.
        w.mnuSave->trigger();
        QVERIFY(w.isVisible());
        // Two boxes are shown: first the reason about the picture, then the general save error.
        QCOMPARE(m_boxes.size(), 2);
        QVERIFY2(m_boxes[0].text.contains(QStringLiteral("image")) && m_boxes[0].text.contains(QStringLiteral("pas remplacé")),
                 qPrintable(m_boxes[0].text));
        QCOMPARE(m_boxes[1].text, QStringLiteral("Erreur de sauvegarde.  "));
        QCOMPARE(readBytes(ReportFile), stored);
        // No other file starting with "huge" is left beside the report after the failed save.
        QCOMPARE(QDir(m_reports.path()).entryList({QStringLiteral("huge*")}, QDir::Files), QStringList{"huge.rtf"});
        // The whole file's bound, with a smaller reader in mind.
        QString why;
        bool tooLarge = false;
        // A reader bound of 4096 bytes, which a 5000-character body exceeds.
        Rtf::Limits small;
        small.maxInputBytes = 4096;
        w.Session().doc.body()->setPlainText(QString(5000, QLatin1Char('x')));
        // Save reports the failure through its return value, tooLarge and why, and the stored file
        // stays as it was.
        QVERIFY(!w.Session().Save(&why, &tooLarge, small));
        QVERIFY(tooLarge);
        QVERIFY2(why.contains(QStringLiteral("trop volumineux")), qPrintable(why));
        QCOMPARE(readBytes(ReportFile), stored);
        m_boxes.answer = MsgBox::AnswerNo;
    }

    // Groups nested past the reader's depth: the report opens and the user is told a part is missing.
    void deepNestingIsTold()
    {
        ReportFile = m_reports.filePath(QStringLiteral("deep.rtf"));
        // 300 nested groups go past the reader's depth; the text inside them is dropped and the
        // text around them is kept.
        writeBytes(ReportFile, "{\\rtf1 Avant " + QByteArray(300, '{') + "cach\\'e9" + QByteArray(300, '}') + " apr\\'e8s}");
        QString text;
        onEditor([&](frmWord *w) {
            text = bodyText(*w);
            w->close();
        });
        frmWord::ShowModal(m_folders.report, nullptr);
        // The space after "Avant" and the one before "après" remain, so two spaces are left.
        QCOMPARE(text, QStringLiteral("Avant  après"));
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].text.contains(QStringLiteral("Une partie du document n'a pas pu être lue")), qPrintable(m_boxes[0].text));
        // An inserted file the same.
        m_boxes.Listen();
        writeBytes(program(QStringLiteral("CR/deep.rtf")), "{\\rtf1 A" + QByteArray(300, '{') + "x" + QByteArray(300, '}') + "B}");
        frmWord::TestSeams().ChooseTextFile = [this](QWidget *) { return program(QStringLiteral("CR/deep.rtf")); };
        ReportFile = m_reports.filePath(QStringLiteral("receives.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(loadAndShow(w));
        w.mnuTexte->trigger();
        // Only the A and B around the deep groups are inserted.
        QCOMPARE(bodyText(w), QStringLiteral("AB"));
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(m_boxes[0].text.contains(QStringLiteral("Une partie du document n'a pas pu être lue")));
        m_boxes.answer = MsgBox::AnswerNo;
    }

    // A photograph of 8000x6000 pixels prints (past Qt's own decoding limit); a picture that cannot
    // be decoded within our bound refuses the print with a message, and nothing is printed.
    void largePhotographPrints()
    {
        // The capture offers one printer and keeps each printed document as a PDF in documents.
        PrintCapture capture({QStringLiteral("Laser")});
        Settings().ReportPrinterName = QStringLiteral("Laser");
        // The report setting and the startup default name the same printer, so the print goes
        // there without asking which one.
        const TestSupport::ScopedStartup printer([&](StartupConstants &s) { s.DefaultPrinterName = QStringLiteral("Laser"); });
        ReportFile = m_reports.filePath(QStringLiteral("photo.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(loadAndShow(w));
        QTextCursor c = w.TXTextControl1->textCursor();
        c.insertText(QStringLiteral("Photo : "));
        // A photograph of 8000x6000 pixels placed at 160x120 mm.
        insertPicture(c, jpegPicture(8000, 6000), 160, 120);
        w.mnuPrint->trigger();
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0).text));
        QCOMPARE(capture.documents.size(), 1);
        const QString pdf = capture.documents[0].pdf;
        // The PDF must carry exactly one embedded picture.
        const QList<PdfPages::Embedded> pictures = PdfPages::embedded(pdf);
        QCOMPARE(pictures.size(), 1);
        // The dark photograph covers most of its place: 160 mm of the 210 mm page.
        const QRect dark = PdfPages::darkArea(PdfPages::pageImage(pdf, 1, 36));
        // The dark area of the page image must be more than 200x100 pixels.
        QVERIFY2(dark.width() > 200 && dark.height() > 100, qPrintable(QStringLiteral("%1x%2").arg(dark.width()).arg(dark.height())));

        // 20000x20000 pixels cannot be decoded within the bound: refused before anything prints.
        QImage huge(20000, 20000, QImage::Format_Mono);
        huge.fill(0);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(huge.save(&buffer, "PNG"));
        // The decoded image is released once its PNG bytes exist.
        huge = QImage();
        c.insertText(QStringLiteral(" Plan : "));
        insertPicture(c, png, 100, 100);
        w.mnuPrint->trigger();
        // The refusal is the only box, and it names the picture's size in pixels.
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].text.contains(QStringLiteral("20000 × 20000")), qPrintable(m_boxes[0].text));
        // Either no second document was captured or its file does not exist, so nothing printed.
        QVERIFY(!QFile::exists(capture.documents.value(1).pdf) || capture.documents.size() == 1);
        // The current printer is still the report printer after the refused print.
        QCOMPARE(Printers::CurrentName(), QStringLiteral("Laser"));
        m_boxes.answer = MsgBox::AnswerNo;
    }
};

// The moc include after it is needed because the class declares Q_OBJECT in this source file.
VELT_TEST_MAIN(TestEditorWork)
#include "tst_editorwork.moc"
