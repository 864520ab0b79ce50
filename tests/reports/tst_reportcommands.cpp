// The report commands of the main window on a server database: the open examination's report from
// opening to printing, the report header, the templates, and report paths that would leave their folder.
#include "TestStartup.h"
#include "TestSupport.h"
#include "EditorTest.h"
#include "TestMainWindow.h"
#include "LibreOffice.h"
#include "../printing/PdfPages.h"
#include "../printing/PrintCapture.h"

#include "console/frmMain.h"
#include "documents/PagedTextEdit.h"
#include "documents/core/TemplateFolder.h"
#include "documents/frmTTSelect.h"
#include "documents/frmWord.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "platform/Printers.h"
#include "shared/core/Settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QPushButton>
#include <QTextCursor>

// Drives the main window's report buttons on a server database: Button12 opens the examination's
// report, Button19 the header document and Button20 the template chooser. Each test starts a
// console whose program folder is a fresh temporary directory.
class TestReportCommands : public QObject, MainWindowFixture
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_program;

    // Stores count images of one series for a fixed patient and returns the series identifier. The
    // patient ID holds "_" and "%", which are wildcards in SQL LIKE patterns.
    QString storeSeries(const QByteArray &name, const QString &sex, int count)
    {
        PacsSim::ImageSpec spec;
        spec.patientId = QStringLiteral("P_1%");
        spec.patientName = name;
        spec.sex = sex;
        spec.birthDate = QStringLiteral("19650304");
        // This name is what the report shows as the referring physician, slot 7, in the tests
        // below.
        spec.referringPhysician = QStringLiteral("Dr Martin");
        spec.rows = spec.columns = 32;
        return storeImages(spec, count);
    }

    // Fails the test unless the series opens and the main window marks an examination as open.
    void open(const QString &series)
    {
        QVERIFY(openSeries(series));
        QVERIFY(m_window->Exam.ExamOpen);
    }

    QString program(const QString &name) const { return m_program->path() + QLatin1Char('/') + name; }

    // Copies the shipped header and templates into the test's program folder.
    void shipResources()
    {
        // VELT_SOURCE_DIR is a compile-time string. The shipped "entete.rtf" and every file of the
        // shipped "CR" folder are copied so the window finds a real header and real templates.
        const QString shipped = QStringLiteral(VELT_SOURCE_DIR) + QStringLiteral("/resources/program/");
        QVERIFY(QFile::copy(shipped + QStringLiteral("entete.rtf"), program(QStringLiteral("entete.rtf"))));
        QDir().mkpath(program(QStringLiteral("CR")));
        for (const QString &f : QDir(shipped + QStringLiteral("CR")).entryList(QDir::Files))
            QVERIFY(QFile::copy(shipped + QStringLiteral("CR/") + f, program(QStringLiteral("CR/") + f)));
    }

private Q_SLOTS:
    void init()
    {
        // A new directory per test, and the template folder's seam is pointed at it before the
        // console starts, so no test sees another's header or templates.
        m_program = std::make_unique<QTemporaryDir>();
        TemplateFolder::TestSeams().ProgramFolder = m_program->path();
        frmWord::TestSeams().OnShown = {};
        QVERIFY(startConsole());
    }
    void cleanup()
    {
        // The console is stopped before the seams are reset, so it never runs with the default
        // program folder.
        stopConsole();
        frmWord::TestSeams().OnShown = {};
        TemplateFolder::TestSeams() = {};
    }

    // The demonstration: the report of an examination written from a template, saved, reopened, printed.
    void reportFromOpeningToPrinting()
    {
        shipResources();
        // The name bytes are Latin-1; the editor's title below must show them as accented letters.
        const QString series = storeSeries("L\xc9VY^H\xc9L\xc8NE", QStringLiteral("F"), 2);
        open(series);
        // The report is expected beside the first image, named after the series with an ".rtf"
        // extension.
        const QString expectedFile = QFileInfo(m_images[0].filePath).absolutePath() + QLatin1Char('/') + series + QStringLiteral(".rtf");
        QString typed = QStringLiteral("Compte-rendu dicte. ");
        bool shown = false;
        // Registered before the report is opened; it answers the chooser that the editor's
        // "Courriers types" item opens later, picking a shipped template by name.
        whenModal<frmTTSelect>([](frmTTSelect *chooser) {
            chooser->Text1->setText(QStringLiteral("Echographie abdominale"));
            QTest::mouseClick(chooser->Command1, Qt::LeftButton);
        });
        // Runs while the editor is shown modally by Button12_Click, which returns only once the
        // editor has closed.
        onEditor([&](frmWord *w) {
            shown = true;
            // The title puts the given name before the family name, taken from the merge slots.
            QCOMPARE(w->windowTitle(), QStringLiteral("Editer un compte-rendu... HÉLÈNE LÉVY"));
            QCOMPARE(Paths::ToNative(w->HandOver().ReportFile), expectedFile);
            // Over the main window, below its tab strip: the editor's frame, title bar included.
            QCOMPARE(w->frameGeometry().top(), m_window->geometry().top() + ui().VeltTab1->height());
            QCOMPARE(w->frameGeometry().width(), m_window->width());
            // The header comes from the shipped "entete.rtf".
            QVERIFY(w->Session().doc.header()->toPlainText().contains(QStringLiteral("Cabinet d'Imagerie Médicale des Lilas")));
            QVERIFY(!w->TXTextControl1->HeaderRect(0).isEmpty());
            w->TXTextControl1->setFocus();
            QTest::keyClicks(w->TXTextControl1, typed);
            // The template is inserted after the typed text, with its codes replaced by the
            // patient's values before saving.
            w->mnuCourrierType->trigger();
            w->mnuSave->trigger();
        });
        m_window->Button12_Click();
        QVERIFY(shown);
        // No message box may appear; if one does, its text is given as the failure message.
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0).text));
        QVERIFY(QFile::exists(expectedFile));
        // Exactly one RTF file is in the image folder, so saving left no temporary or extra file
        // beside the report.
        QCOMPARE(QDir(QFileInfo(expectedFile).absolutePath()).entryList({QStringLiteral("*.rtf")}), QStringList{series + QStringLiteral(".rtf")});
        // Opening an examination's report leaves template mode off.
        QVERIFY(!m_window->Report.TemplateMode);

        // LibreOffice reads the saved report to the same text, and prints it with the page header.
        {
            QTemporaryDir out;
            // Both conversions share one profile folder inside the same temporary directory, so
            // nothing is written outside it.
            const QString profile = out.filePath(QStringLiteral("profile"));
            QVERIFY(LibreOffice::Convert({expectedFile}, QStringLiteral("txt:Text (encoded):UTF8"), out.path(), profile));
            QVERIFY(LibreOffice::Convert({expectedFile}, QStringLiteral("pdf"), out.path(), profile));
            ReportDocument saved;
            QVERIFY(Rtf::Read(readBytes(expectedFile), saved).ok);
            // Blank lines are ignored on both sides, as the text export and the editor's reader
            // may break paragraphs differently.
            QCOMPARE(LibreOffice::NonEmptyLines(QString::fromUtf8(readBytes(out.filePath(series + QStringLiteral(".txt"))))),
                     LibreOffice::NonEmptyLines(saved.body()->toPlainText()));
            const QStringList printed = PdfPages::textLines(out.filePath(series + QStringLiteral(".pdf")));
            QCOMPARE(printed.value(0), QStringLiteral("Cabinet d'Imagerie Médicale des Lilas"));
            QCOMPARE(printed.value(1), QStringLiteral("12, rue des Lilas - 75011 Paris - Tél. 01 23 45 67 89"));
            // The template's first line, merged with title, family name, given name, birth date
            // and sex.
            QVERIFY(printed.contains(QStringLiteral("Md LÉVY HÉLÈNE, né(e) le 04/03/1965 (Féminin)")));
        }

        // Reopened: the same text, with the patient's values in place of the codes.
        QString reopened;
        int pages = 0;
        PrintCapture capture({QStringLiteral("Laser")});
        // The current and the start-up printer are both "Laser", and the report printer "Reports"
        // is not installed. The job must therefore go to "Laser", the one printer the capture
        // offers.
        Printers::Select(QStringLiteral("Laser"));
        const TestSupport::ScopedStartup printer([&](StartupConstants &s) { s.DefaultPrinterName = QStringLiteral("Laser"); });
        Settings().ReportPrinterName = QStringLiteral("Reports");
        // The second click on Button12 reopens the saved report instead of creating a new one.
        onEditor([&](frmWord *w) {
            reopened = w->TXTextControl1->toPlainText();
            // Long enough for three pages.
            w->TXTextControl1->moveCursor(QTextCursor::End);
            // 120 extra lines are appended so the layout spans at least three pages and the header
            // can be counted per page.
            for (int i = 0; i < 120; ++i)
                w->TXTextControl1->insertPlainText(QStringLiteral("\nObservation %1").arg(i));
            pages = ReportLayout::PageCount(w->Session().doc);
            w->mnuPrint->trigger();
            w->mnuQuit->trigger(); // asks; the answer is no
        });
        // Returns after the editor quits; the closing question is answered no, so the lines added
        // for printing are not saved.
        m_window->Button12_Click();
        QVERIFY(reopened.startsWith(typed));
        for (const QString &value : {QStringLiteral("Md LÉVY HÉLÈNE, né(e) le 04/03/1965 (Féminin)"),
                                     QStringLiteral("Examen du ") + ui().DateExam->text() + QStringLiteral(", demandé par Dr Martin"),
                                     QStringLiteral("Fait le ") + TestSupport::TestDay().toString(QStringLiteral("dd/MM/yyyy"))})
            QVERIFY2(reopened.contains(value), qPrintable(reopened));
        // No "#" is left, so every code of the template was replaced when the report was first
        // written.
        QVERIFY(!reopened.contains(QLatin1Char('#')));
        QCOMPARE(m_boxes.size(), 1); // the closing question only
        QCOMPARE(capture.printers(), QStringList{QStringLiteral("Laser")});
        QVERIFY(pages >= 3);
        const QString pdf = capture.documents.first().pdf;
        // The printed PDF has as many pages as the editor's layout, and the header's first line
        // appears once on each.
        QCOMPARE(PdfPages::pageCount(pdf), pages);
        const QStringList lines = PdfPages::textLines(pdf);
        QCOMPARE(lines.count(QStringLiteral("Cabinet d'Imagerie Médicale des Lilas")), pages);
        QVERIFY(lines.contains(QStringLiteral("Observation 119")));
    }

    // A report typed while examinations arrive (after a burn the survey runs on page 2, under the
    // editor): Ctrl+U turns the underline on and off where the typing is. Turned off at the end of a
    // word, the word keeps its underline; inside a word, a style goes to the whole word.
    void underlineWhileExaminationsArrive()
    {
        // Only one image: the survey must list the examinations that arrive while typing, not this
        // one.
        const QString series = storeSeries("DURAND^MARIE", QStringLiteral("F"), 1);
        open(series);
        // A 20 ms survey interval lets each new examination be listed quickly enough for
        // QTRY_COMPARE.
        ui().TimerSurvey.SetInterval(20);
        QString text, underlined, bold;
        onEditor([&](frmWord *w) {
            QVERIFY(activate(w));
            QTextEdit *editor = w->TXTextControl1;
            editor->setFocus();
            // The survey's current row count, raised by one for each examination stored while
            // typing.
            int arrived = ui().ConnPatientNotBurned.RecordCount();
            // Types one character at a time. After each blank it stores a new examination and
            // waits until the survey lists it, so every word is typed after a survey refresh.
            const auto type = [&](const QString &keys) {
                for (const QChar key : keys) {
                    QTest::keyClicks(editor, key);
                    if (key != QLatin1Char(' '))
                        continue;
                    // An examination arrives and the survey lists it before the next word.
                    PacsSim::ImageSpec spec;
                    spec.patientName = "ARRIVEE^NOUVELLE";
                    spec.rows = spec.columns = 16;
                    storeImages(spec, 1);
                    ++arrived;
                    QTRY_COMPARE(ui().ConnPatientNotBurned.RecordCount(), arrived);
                }
            };
            // Underline is switched on before "abc" and off after "texte", so 21 characters,
            // blanks inside included, must be underlined.
            QTest::keyClick(w, Qt::Key_U, Qt::ControlModifier);
            type(QStringLiteral("abc def ghi jkl texte"));
            QTest::keyClick(w, Qt::Key_U, Qt::ControlModifier);
            type(QStringLiteral(" suite "));
            QTextCursor inside(editor->document());
            // The cursor is put after "su", inside "suite", so Ctrl+G must make the whole word
            // bold.
            inside.setPosition(QStringLiteral("abc def ghi jkl texte su").size());
            editor->setTextCursor(inside);
            QTest::keyClick(w, Qt::Key_G, Qt::ControlModifier);
            text = editor->toPlainText();
            QTextCursor c(editor->document());
            // charFormat() at position i describes the character before i, so the mark appended on
            // step i belongs to character i-1 and the strings line up with the text.
            for (int i = 1; i <= text.size(); ++i) {
                c.setPosition(i);
                underlined += c.charFormat().fontUnderline() ? QLatin1Char('_') : QLatin1Char(' ');
                bold += c.charFormat().fontWeight() >= QFont::Bold ? QLatin1Char('G') : QLatin1Char(' ');
            }
        });
        m_window->Button12_Click();
        QCOMPARE(text, QStringLiteral("abc def ghi jkl texte suite "));
        // 21 underscores cover "abc def ghi jkl texte"; the blank after it, typed once underline
        // was off, stays plain.
        QCOMPARE(underlined, QStringLiteral("_____________________       "));
        // Characters 22 to 26 are "suite": bold reaches the whole word from the cursor inside it,
        // and the final blank stays normal.
        QCOMPARE(bold, QStringLiteral("                      GGGGG "));
    }

    void patientMissingStillOpens()
    {
        const QString series = storeSeries("DURAND^MARIE", QStringLiteral("F"), 1);
        open(series);
        RawDb db(m_server->dbPath());
        // The patient rows are removed after the examination is open, so the report command reads
        // no patient.
        QCOMPARE(db.exec(QStringLiteral("DELETE FROM DICOMPatients")), SQLITE_OK);
        bool shown = false;
        onEditor([&](frmWord *w) {
            shown = true;
            // With no patient the given and family names are empty, leaving the two separating
            // blanks.
            QCOMPARE(w->windowTitle(), QStringLiteral("Editer un compte-rendu...  "));
            w->close();
        });
        m_window->Button12_Click();
        QVERIFY(shown);
        QCOMPARE(m_window->Report.MergeValues[1], QString());
        // The physician and the day do not depend on the patient row and are still filled.
        QCOMPARE(m_window->Report.MergeValues[7], QStringLiteral("Dr Martin"));
        QCOMPARE(m_window->Report.MergeValues[8], TestSupport::TestDay().toString(QStringLiteral("dd/MM/yyyy")));
    }

    // Rows whose values would put the report outside the image folder are refused.
    void reportPathLeavingItsFolderIsRefused_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::newRow("object file with ..") << "ObjectFile" << "../../outside/img.dcm";
        QTest::newRow("object file with .. and backslashes") << "ObjectFile" << "P1\\..\\..\\img.dcm";
        QTest::newRow("series with ..") << "SeriesInst" << "../../evil";
        QTest::newRow("series with a slash") << "SeriesInst" << "a/b";
    }
    void reportPathLeavingItsFolderIsRefused()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        const QString series = storeSeries("DURAND^MARIE", QStringLiteral("F"), 1);
        open(series);
        // Rewrites one column of the open examination's row with a value that would lead the
        // report path out of the image folder or into a subfolder.
        ui().ConnExamen.Edit();
        ui().ConnExamen.SetValue(column, value);
        QVERIFY(ui().ConnExamen.Update());
        bool shown = false;
        onEditor([&](frmWord *w) {
            shown = true;
            w->close();
        });
        m_window->Button12_Click();
        // The editor is never shown; a single message box says that the path leaves the image
        // folder.
        QVERIFY(!shown);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(m_boxes[0].text.contains(QStringLiteral("sort du dossier des images")));
    }

    void headerCommandKeepsTheMergeValues()
    {
        const QString series = storeSeries("DURAND^MARIE", QStringLiteral("F"), 1);
        open(series);
        // A first report run fills the window's merge slots from the patient, so the header
        // command can be checked to keep them.
        onEditor([](frmWord *w) { w->close(); });
        m_window->Button12_Click();
        QCOMPARE(m_window->Report.MergeValues[1], QStringLiteral("DURAND"));
        QString edited;
        bool hasHeader = true;
        onEditor([&](frmWord *w) {
            edited = w->HandOver().ReportFile;
            hasHeader = !w->Session().doc.header()->isEmpty();
            w->TXTextControl1->setFocus();
            QVERIFY(activate(w));
            QTest::keyClicks(w->TXTextControl1, QStringLiteral("Mon cabinet"));
            // In report mode Ctrl+F1 inserts the family name itself, not its code.
            QTest::keyClick(w, Qt::Key_F1, Qt::ControlModifier);
            w->mnuSave->trigger();
        });
        m_window->Button19_Click();
        // The header command edits "entete.rtf" in the program folder.
        QCOMPARE(edited, program(QStringLiteral("entete.rtf")));
        QVERIFY(!hasHeader); // the header document is edited in the body, without a page header
        QVERIFY(!m_window->Report.TemplateMode);
        ReportDocument saved;
        QVERIFY(Rtf::Read(readBytes(program(QStringLiteral("entete.rtf"))), saved).ok);
        // The inserted value follows the typed text with no blank between, since the report-mode
        // value carries no trailing blank.
        QCOMPARE(saved.body()->toPlainText(), QStringLiteral("Mon cabinetDURAND"));
    }

    void templateCommand()
    {
        // Cancelled: no editor, the hand-over as it was.
        m_window->Report.MergeValues[1] = QStringLiteral("DURAND");
        bool shown = false;
        onEditor([&](frmWord *w) {
            shown = true;
            w->close();
        });
        // Command2 cancels the chooser.
        whenModal<frmTTSelect>([](frmTTSelect *chooser) { QTest::mouseClick(chooser->Command2, Qt::LeftButton); });
        m_window->Button20_Click();
        QVERIFY(!shown);
        QVERIFY(!m_window->Report.TemplateMode);
        QCOMPARE(m_window->Report.MergeValues[1], QStringLiteral("DURAND"));
        QVERIFY(QFileInfo(program(QStringLiteral("CR"))).isDir()); // made on first use

        // A new template: codes inserted as codes, caption with the file name.
        QString caption;
        onEditor([&](frmWord *w) {
            caption = w->windowTitle();
            w->TXTextControl1->setFocus();
            QVERIFY(activate(w));
            QTest::keyClicks(w->TXTextControl1, QStringLiteral("Nom : "));
            QTest::keyClick(w, Qt::Key_F1, Qt::ControlModifier);
            w->mnuSave->trigger();
        });
        whenModal<frmTTSelect>([](frmTTSelect *chooser) {
            // The name holds a slash. The file is named with it removed ("Genoudroit.rtf"), so a
            // template name cannot add a subfolder.
            QTest::keyClicks(chooser->Text1, QStringLiteral("Genou/droit"));
            QTest::mouseClick(chooser->Command1, Qt::LeftButton);
        });
        m_window->Button20_Click();
        QVERIFY(m_window->Report.TemplateMode);
        // In template mode the title is the file name glued to the caption, with no blank.
        QCOMPARE(caption, QStringLiteral("Editer un compte-rendu...Genoudroit.rtf"));
        ReportDocument saved;
        QVERIFY(Rtf::Read(readBytes(program(QStringLiteral("CR/Genoudroit.rtf"))), saved).ok);
        // Template mode inserts the code, with its trailing blank, instead of a patient value.
        QCOMPARE(saved.body()->toPlainText(), QStringLiteral("Nom : #pn "));
    }

    // The hand-over belongs to its main window: a template edited in one console leaves a console
    // started afterwards editing the header as a report, with no patient's values.
    void nextConsoleStartsWithItsOwnHandOver()
    {
        QString caption;
        onEditor([&](frmWord *w) {
            caption = w->windowTitle();
            w->close();
        });
        whenModal<frmTTSelect>([](frmTTSelect *chooser) {
            QTest::keyClicks(chooser->Text1, QStringLiteral("Genou"));
            QTest::mouseClick(chooser->Command1, Qt::LeftButton);
        });
        // Leaves this window's hand-over in template mode with a template file; the console
        // started next must not inherit it.
        m_window->Button20_Click();
        QCOMPARE(caption, QStringLiteral("Editer un compte-rendu...Genou.rtf"));

        stopConsole();
        // A console restarted in the same test gets a new main window and a new hand-over.
        QVERIFY(startConsole());
        caption.clear();
        QString firstSlot = QStringLiteral("unset");
        onEditor([&](frmWord *w) {
            caption = w->windowTitle();
            firstSlot = w->HandOver().MergeValues[1];
            w->close();
        });
        m_window->Button19_Click();
        // The header is edited as a report: no template file name in the title, only the two
        // blanks of empty names.
        QCOMPARE(caption, QStringLiteral("Editer un compte-rendu...  "));
        QCOMPARE(firstSlot, QString()); // not the template's code
    }
};

VELT_TEST_MAIN(TestReportCommands)
#include "tst_reportcommands.moc"
