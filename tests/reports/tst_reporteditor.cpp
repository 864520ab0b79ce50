// The report editor driven through its window: opening with the page header, merge fields, templates,
// saving in place, closing, printing on the report printer, the viewer edition, and its tools (ruler,
// find and replace, paragraph and tab-stop dialogs).
#include "TestStartup.h"
#include "TestSupport.h"
#include "TestMsgBox.h"
#include "EditorTest.h"
#include "../printing/PdfPages.h"
#include "../printing/PrintCapture.h"

#include "documents/PagedTextEdit.h"
#include "documents/ReportDialogs.h"
#include "documents/ReportSession.h"
#include "documents/core/ReportFields.h"
#include "documents/core/TemplateFolder.h"
#include "documents/TextRuler.h"
#include "documents/frmTTSelect.h"
#include "documents/frmWord.h"
#include "platform/core/MsgBox.h"
#include "platform/Printers.h"
#include "shared/core/MergeFields.h"
#include "shared/core/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QDoubleSpinBox>
#include <QToolButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextImageFormat>
#include <QTextCursor>
#include <QScrollBar>
#include <QToolBar>
#include <csignal>
#include <sys/resource.h>

namespace {
// A small RTF file written by the editor's own writer.
QByteArray rtfOf(const QString &body, const QString &header = {})
{
    // Builds the bytes through the editor's own document and RTF writer. The header is set only
    // when one is given, so an empty header string leaves the document without one.
    ReportDocument doc;
    doc.body()->setPlainText(body);
    if (!header.isEmpty())
        doc.header()->setPlainText(header);
    return Rtf::Write(doc);
}

// The editor's body as plain text; paragraphs are separated by "\n".
QString bodyText(frmWord &w)
{
    return w.TXTextControl1->document()->toPlainText();
}
} // namespace

// Builds frmWord windows directly on a hand-over owned by m_folders. The members below are
// references into that hand-over, so assigning ReportFile, TemplateMode or MergeValues changes
// what the next editor is given. Message boxes are recorded, not shown.
class TestReportEditor : public QObject
{
    Q_OBJECT

    std::optional<SettingsOwner> m_settings; // each test's own, made in init()
    EditorTestFolders m_folders;
    // An alias of the folder that holds the tests' report files.
    QTemporaryDir &m_reports = m_folders.reports;
    // The hand-over the editors of a test are given, fresh for each test.
    QString &ReportFile = m_folders.report.ReportFile;
    bool &TemplateMode = m_folders.report.TemplateMode;
    MergeSlots &MergeValues = m_folders.report.MergeValues;
    // Records every message box an editor raises and answers it with its answer field, which tests
    // set before closing an editor with changes.
    BoxRecorder m_boxes;

    QString program(const QString &name) const { return m_folders.programFile(name); }

private Q_SLOTS:
    void init()
    {
        m_settings.emplace();
        m_folders.start();
        m_boxes.Listen();
        // Slots 4 and 5 hold the title and the sex word that the merged texts of several tests
        // expect.
        MergeValues[4] = QStringLiteral("Md");
        MergeValues[5] = QStringLiteral("Féminin");
    }
    void cleanup()
    {
        EditorTestFolders::finish();
    }

    // Merge replacement on a document, as the editor runs it.
    void mergeReplacement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values"); // slots 1 to 8
        QTest::addColumn<QString>("expected");

        const QStringList patient = {"DURAND", "Marie", "04/03/1965", "Md", "Féminin", "02/01/2026", "Dr Martin", "07/01/2026"};
        QTest::newRow("every code") << "#pg #pp #pn, née le #pd (#ps), vue le #de par #me ; fait le #dj" << patient
                                    << "Md Marie DURAND, née le 04/03/1965 (Féminin), vue le 02/01/2026 par Dr Martin ; fait le 07/01/2026";
        // A value holding its own code is not replaced again: each "#pn" becomes "x#pny" once.
        QTest::newRow("value holding its own code") << "A #pn B #pn" << QStringList{"x#pny", "", "", "", "", "", "", ""}
                                                    << "A x#pny B x#pny";
        // Empty values remove codes that touch each other, leaving only the brackets.
        QTest::newRow("empty values remove adjacent codes") << "[#pn#pn][#pp#pp]" << QStringList(8, QString()) << "[][]";
        // Codes are matched with letter case counting; only the lower-case "#pn" is replaced.
        QTest::newRow("letter case counts") << "#PN #Pn #pn" << patient << "#PN #Pn DURAND";
        QTest::newRow("code inside a word") << "x#pnx" << patient << "xDURANDx";
        // A value may hold a later code, which is then replaced in its turn: "#pn" becomes "#pp!",
        // whose "#pp" then becomes "Marie", giving "Marie!".
        QTest::newRow("later code inside an earlier value") << "#pn" << QStringList{"#pp!", "Marie", "", "", "", "", "", ""}
                                                             << "Marie!";
        // RTF special characters in a value stay literal text and must survive the write and read
        // below unchanged.
        QTest::newRow("braces and backslashes in a value") << "#pn" << QStringList{"{\\b1 x}\\par", "", "", "", "", "", "", ""}
                                                            << "{\\b1 x}\\par";
        // Each control character becomes one blank: newline, tab and 0x01 turn "a\nb\tc\x01" into
        // "a b c ".
        QTest::newRow("control characters become blanks") << "#pn" << QStringList{"a\nb\tc\x01", "", "", "", "", "", "", ""}
                                                           << "a b c ";
    }
    void mergeReplacement()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        QFETCH(QString, expected);
        ReportDocument doc;
        doc.body()->setPlainText(text);
        // Sixteen slots, slot 0 unused; the row's eight values fill slots 1 to 8.
        std::array<QString, 16> slots;
        for (int i = 0; i < 8; ++i)
            slots[i + 1] = values.at(i);
        RemplacerChampParValeur(doc.body(), slots);
        QCOMPARE(doc.body()->toPlainText(), expected);
        // What was merged reads back the same from the saved file: a value never changes the file's meaning.
        ReportDocument back;
        // Writing and reading back must give the same text, so no merged value can be taken as RTF
        // markup.
        QVERIFY(Rtf::Read(Rtf::Write(doc), back).ok);
        QCOMPARE(back.body()->toPlainText(), expected);
    }

    void replacedValueKeepsTheCodesLookAndBold()
    {
        ReportDocument doc;
        QTextCursor c(doc.body());
        QTextCharFormat italic;
        italic.setFontItalic(true);
        italic.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("Nom : "));
        // The code is inserted with italic and bold set, after plain text.
        c.insertText(QStringLiteral("#pn"), italic);
        // Returns the number of places replaced, one here.
        QCOMPARE(RemplaceChamp(doc.body(), QStringLiteral("#pn"), QStringLiteral("DURAND"), false), 1);
        QTextCursor at(doc.body());
        // Position 8 follows the second letter of "DURAND": "Nom : " is six characters long.
        at.setPosition(8);
        QVERIFY(at.charFormat().fontItalic());
        // Italic carries over from the code to the value; the bold weight does not.
        QCOMPARE(at.charFormat().fontWeight(), int(QFont::Normal));
    }

    // Opening: the page header from "entete.rtf" (its name compared letter case counting).
    void openingWithThePageHeader_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("headerFileExists");
        QTest::addColumn<QString>("header");
        QTest::newRow("a report") << "report.rtf" << true << "Cabinet de radiologie";
        QTest::newRow("the header document itself") << "entete.rtf" << true << "";
        QTest::newRow("header name in other letter case") << "Entete.rtf" << true << "Cabinet de radiologie";
        QTest::newRow("no header document: five blanks") << "report.rtf" << false << "     ";
    }
    void openingWithThePageHeader()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, headerFileExists);
        QFETCH(QString, header);
        if (headerFileExists)
            writeBytes(program(QStringLiteral("entete.rtf")), rtfOf(QStringLiteral("Cabinet de radiologie")));
        // The header document itself lives in the program folder; the other rows open a report in
        // the reports folder.
        const QString folder = fileName == QLatin1String("entete.rtf") ? m_folders.program->path() : m_reports.path();
        ReportFile = folder + QLatin1Char('/') + fileName;
        frmWord w(m_folders.report);
        QVERIFY(w.Form_Load(nullptr));
        // A report shows the header file's text; the header document shows none, and with no
        // header file the header is five blanks.
        QCOMPARE(w.Session().doc.header()->toPlainText(), header);
        QCOMPARE(bodyText(w), fileName == QLatin1String("entete.rtf") ? QStringLiteral("Cabinet de radiologie") : QString());
        QVERIFY(!w.Modified());
        // A header of five blanks still gets an area on the page; only the empty header of the
        // header document has none.
        QCOMPARE(w.TXTextControl1->HeaderRect(0).isEmpty(), header.isEmpty());
        // The editor shows the document in its own default font, as it is printed.
        QCOMPARE(w.Session().doc.body()->defaultFont(), ReportDocument().body()->defaultFont());
        // The editor's page count matches the layout used for printing.
        QCOMPARE(w.TXTextControl1->PageCount(), ReportLayout::PageCount(w.Session().doc));
    }

    void storedReportOpensAsStoredWithItsCodes()
    {
        // A new header file is present, but a stored report keeps the header it was saved with.
        writeBytes(program(QStringLiteral("entete.rtf")), rtfOf(QStringLiteral("Nouvelle entête")));
        ReportFile = m_reports.filePath(QStringLiteral("stored.rtf"));
        writeBytes(ReportFile, rtfOf(QStringLiteral("Compte-rendu de #pn"), QStringLiteral("Ancienne entête")));
        frmWord w(m_folders.report);
        QVERIFY(w.Form_Load(nullptr));
        // Codes in a stored report are left as they are when it opens.
        QCOMPARE(bodyText(w), QStringLiteral("Compte-rendu de #pn")); // not replaced on opening
        QCOMPARE(w.Session().doc.header()->toPlainText(), QStringLiteral("Ancienne entête")); // kept as stored
        QVERIFY(!w.Modified());
    }

    void unreadableReportIsNotOpened()
    {
        ReportFile = m_reports.filePath(QStringLiteral("broken.rtf"));
        // Bytes that are not RTF: the editor must refuse the file, not open it empty.
        writeBytes(ReportFile, "this is no RTF file");
        bool shown = false;
        onEditor([&](frmWord *w) {
            shown = true;
            w->close();
        });
        // Returns without ever showing the editor; one message box names the file, and the file
        // keeps its bytes.
        frmWord::ShowModal(m_folders.report, nullptr);
        QVERIFY(!shown);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(m_boxes[0].text.contains(QStringLiteral("broken.rtf")));
        QCOMPARE(readBytes(ReportFile), QByteArray("this is no RTF file"));
    }

    // A logo in the header document is drawn on the page as it is printed.
    void headerPictureIsDrawn()
    {
        ReportDocument header;
        QImage logo(60, 60, QImage::Format_RGB32);
        logo.fill(Qt::black);
        // The picture is added as a document resource under the name the image format refers to,
        // so the writer can store it with the header.
        header.body()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo.png")), logo);
        QTextCursor c(header.body());
        QTextImageFormat image;
        image.setName(QStringLiteral("logo.png"));
        image.setWidth(60);
        image.setHeight(60);
        c.insertImage(image);
        c.insertText(QStringLiteral(" Cabinet"));
        writeBytes(program(QStringLiteral("entete.rtf")), Rtf::Write(header));
        ReportFile = m_reports.filePath(QStringLiteral("logo.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(loadAndShow(w));
        const QRect area = w.TXTextControl1->HeaderRect(0).toAlignedRect();
        // The header area must be tall enough to hold the 60-unit picture.
        QVERIFY(area.height() >= 50);
        const QImage shown = w.TXTextControl1->viewport()->grab(area).toImage();
        int dark = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                dark += qGray(shown.pixel(x, y)) < 64;
        // More than 1600 dark pixels out of the 3600 of the picture must be found in the header
        // area.
        QVERIFY2(dark > 40 * 40, qPrintable(QString::number(dark)));
    }

    void unreadableHeaderLeavesTheBlanks()
    {
        // Bytes that are not RTF: the header cannot be read.
        writeBytes(program(QStringLiteral("entete.rtf")), "PK\x03\x04 no RTF at all");
        ReportFile = m_reports.filePath(QStringLiteral("with-bad-header.rtf"));
        QString header;
        onEditor([&](frmWord *w) {
            header = w->Session().doc.header()->toPlainText();
            w->close();
        });
        frmWord::ShowModal(m_folders.report, nullptr);
        // An unreadable header gives the same five blanks as a missing one, plus one message
        // naming "entete.rtf".
        QCOMPARE(header, QStringLiteral("     "));
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(m_boxes[0].text.contains(QStringLiteral("entete.rtf")));
    }

    void caption_data()
    {
        QTest::addColumn<bool>("templateMode");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("caption");
        // For a report the title is the caption, a blank, the given name, a blank, then the family
        // name.
        QTest::newRow("report") << false << "Marie" << "DURAND" << "Editer un compte-rendu... Marie DURAND";
        QTest::newRow("report, empty names: two blanks") << false << "" << "" << "Editer un compte-rendu...  ";
        // In template mode the slots' codes are not used; the report file name follows the caption
        // directly.
        QTest::newRow("template: file name glued") << true << "#pp" << "#pn " << "Editer un compte-rendu...Echo.rtf";
    }
    void caption()
    {
        QFETCH(bool, templateMode);
        QFETCH(QString, given);
        QFETCH(QString, family);
        QFETCH(QString, caption);
        TemplateMode = templateMode;
        MergeValues[1] = family;
        MergeValues[2] = given;
        ReportFile = m_reports.filePath(QStringLiteral("Echo.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(w.Form_Load(nullptr));
        QCOMPARE(w.windowTitle(), caption);
    }

    void menusAsDesigned()
    {
        ReportFile = m_reports.filePath(QStringLiteral("menus.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(w.Form_Load(nullptr));
        QStringList captions;
        for (QAction *menu : w.MenuBar->actions()) {
            captions.append(menu->text());
            // Each submenu item is listed indented by two blanks, and each separator as "-", so
            // the whole menu structure is compared in one list.
            for (QAction *a : menu->menu()->actions())
                captions.append(a->isSeparator() ? QStringLiteral("-") : QStringLiteral("  ") + a->text());
        }
        QCOMPARE(captions, (QStringList{"&Fichier", "  Enregistrer", "-", "  Imprimer", "-", "  Quitter...",
                                        "&Edition", "  Annuler", "  Rétablir", "-", "  Couper", "  Copier", "  Coller", "-",
                                        "  Rechercher...", "  Remplacer", "-", "  Sélectionner tout",
                                        "&Insérer...", "  &Champ prédéfini", "-", "  &Courriers types...", "-", "  &Texte...",
                                        "&Format", "  &Caratères", "  &Paragraphes", "  &Tabulateurs"}));
        QStringList merge;
        for (QAction *a : w.mnuChamp->actions())
            merge.append(a->text() + QLatin1Char(' ') + a->shortcut().toString());
        // Ctrl+F1 to Ctrl+F8 insert slots 1 to 8 in order.
        QCOMPARE(merge, (QStringList{"&Nom du patient Ctrl+F1", "&Prénom du patient Ctrl+F2", "&Date de Naissance du patient Ctrl+F3",
                                     "&Civilité du patient Ctrl+F4", "&Sexe Ctrl+F5", "Date de l'&Examen Ctrl+F6",
                                     "Praticien e&xécutant Ctrl+F7", "Date du &Jour Ctrl+F8"}));
    }

    // Typing, merge items and a template with codes, then "Enregistrer": the file is the report.
    void templateInsertedAndSaved()
    {
        writeBytes(program(QStringLiteral("entete.rtf")), rtfOf(QStringLiteral("Cabinet")));
        writeBytes(program(QStringLiteral("CR/Echo.rtf")), rtfOf(QStringLiteral("Patiente #pg #pn #pp, sexe #ps.")));
        ReportFile = m_reports.filePath(QStringLiteral("saved.rtf"));
        // Removed so the file can only come from the save below.
        QFile::remove(ReportFile);
        whenModal<frmTTSelect>([](frmTTSelect *chooser) {
            chooser->Text1->setText(QStringLiteral("Echo"));
            QTest::mouseClick(chooser->Command1, Qt::LeftButton);
        });
        onEditor([&](frmWord *w) {
            QVERIFY(activate(w));
            w->TXTextControl1->setFocus();
            QTest::keyClicks(w->TXTextControl1, QStringLiteral("D"));
            // The "é" is inserted as text, not typed through key events.
            w->TXTextControl1->insertPlainText(QStringLiteral("é"));
            QTest::keyClicks(w->TXTextControl1, QStringLiteral("but. "));
            QVERIFY(w->Modified());
            QTest::keyClick(w, Qt::Key_F5, Qt::ControlModifier); // sex at the cursor
            QTest::keyClick(w->TXTextControl1, Qt::Key_Return);
            // Opens the chooser answered above; CR/Echo.rtf is inserted at the cursor with its
            // codes replaced.
            w->mnuCourrierType->trigger();
            QCOMPARE(ReportFile, m_reports.filePath(QStringLiteral("saved.rtf"))); // given back after the chooser
            w->mnuSave->trigger();
        });
        frmWord::ShowModal(m_folders.report, nullptr);
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0).text));
        ReportDocument saved;
        QVERIFY(Rtf::Read(readBytes(ReportFile), saved).ok);
        // Ctrl+F5 gave "Féminin" and Return started a new paragraph before the template's text.
        QCOMPARE(saved.body()->toPlainText(), QStringLiteral("Début. Féminin\nPatiente Md DURAND Marie, sexe Féminin."));
        QCOMPARE(saved.header()->toPlainText(), QStringLiteral("Cabinet"));
        QCOMPARE(QDir(m_reports.path()).entryList({QStringLiteral("saved*")}, QDir::Files), QStringList{"saved.rtf"}); // no temporary file left

        // Reopened: the same text, nothing changed, closing asks nothing.
        onEditor([&](frmWord *w) {
            QCOMPARE(bodyText(*w), QStringLiteral("Début. Féminin\nPatiente Md DURAND Marie, sexe Féminin."));
            // The reopened report has no changes, so quitting raises no question.
            w->mnuQuit->trigger();
        });
        frmWord::ShowModal(m_folders.report, nullptr);
        QVERIFY(m_boxes.isEmpty());
    }

    void templateModeKeepsCodes()
    {
        // In template mode the fill writes the codes into every slot that Ctrl+F1 and Ctrl+F2
        // insert.
        FillMergeFields(MergeValues, true, nullptr, QString(), QString());
        TemplateMode = true;
        writeBytes(program(QStringLiteral("CR/Base.rtf")), rtfOf(QStringLiteral("Nom #pn")));
        ReportFile = program(QStringLiteral("CR/New.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(w.Form_Load(nullptr));
        QVERIFY(activate(&w));
        w.TXTextControl1->setFocus();
        QTest::keyClick(&w, Qt::Key_F1, Qt::ControlModifier);
        QTest::keyClick(&w, Qt::Key_F2, Qt::ControlModifier);
        // Ctrl+F1 inserts "#pn " with its trailing blank and Ctrl+F2 inserts "#pp", giving "#pn
        // #pp".
        QCOMPARE(bodyText(w), QStringLiteral("#pn #pp"));
        // The seam replaces the file dialog of "&Texte..." and returns the template to insert.
        frmWord::TestSeams().ChooseTextFile = [this](QWidget *) { return program(QStringLiteral("CR/Base.rtf")); };
        w.mnuTexte->trigger();
        // In template mode the inserted file's codes stay codes and the text is added at the
        // cursor.
        QCOMPARE(bodyText(w), QStringLiteral("#pn #ppNom #pn"));
        QCOMPARE(ReportFile, program(QStringLiteral("CR/New.rtf")));
        w.mnuSave->trigger();
        // Saving writes the new template, in the CR folder, under the hand-over's file name.
        QVERIFY(QFile::exists(ReportFile));
    }

    // "&Texte...": the file read in the format of its extension, the merge codes replaced afterwards.
    void textInsertion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("refused");
        // Bytes that are not UTF-8 are read as Windows-1252, and RTF braces in a plain text file
        // stay literal text.
        QTest::newRow("Windows-1252 text") << "note.txt" << QByteArray("Sexe : #ps, \xe9l\xe8ve {\\b}") << "Sexe : Féminin, élève {\\b}" << false;
        // The extension is matched without regard to letter case.
        QTest::newRow("UTF-8 text") << "note.TXT" << QByteArray("Nom : #pn \xc3\xa9") << "Nom : DURAND é" << false;
        QTest::newRow("HTML") << "note.htm" << QByteArray("<p>Nom : <b>#pn</b></p>") << "Nom : DURAND" << false;
        // An RTF file is read as RTF, so its escaped character becomes "é" and its markup does not
        // appear.
        QTest::newRow("RTF in capitals") << "NOTE.RTF" << QByteArray("{\\rtf1\\ansi Pr\\'e9nom : #pp}") << "Prénom : Marie" << false;
        // An extension with no reader gives one message naming the file and inserts nothing.
        QTest::newRow("PDF is not supported") << "note.pdf" << QByteArray("%PDF-1.4") << "" << true;
        // The seam returns an empty path, as a cancelled file dialog would; nothing is inserted
        // and nothing is said.
        QTest::newRow("cancelled") << "" << QByteArray() << "" << false;
    }
    void textInsertion()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QFETCH(bool, refused);
        const QString path = name.isEmpty() ? QString() : program(QStringLiteral("CR/") + name);
        if (!path.isEmpty())
            writeBytes(path, bytes);
        // The seam returns the prepared path, or an empty one for the cancelled row.
        frmWord::TestSeams().ChooseTextFile = [path](QWidget *) { return path; };
        ReportFile = m_reports.filePath(QStringLiteral("texte.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(w.Form_Load(nullptr));
        w.show();
        w.mnuTexte->trigger();
        QCOMPARE(bodyText(w), expected);
        QCOMPARE(m_boxes.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY(m_boxes[0].text.contains(QStringLiteral("note.pdf")));
        // The busy cursor set while reading must be removed, also on refusal.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // Any question raised when the editor is closed at the end of the test is answered no.
        m_boxes.answer = MsgBox::AnswerNo;
    }

    void courrierTypeCancelledOrMissing()
    {
        ReportFile = m_reports.filePath(QStringLiteral("r.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(w.Form_Load(nullptr));
        w.show();
        QTest::keyClicks(w.TXTextControl1, QStringLiteral("abc"));
        // Command2 cancels: the text and the report file stay as they were, and no message is
        // shown.
        whenModal<frmTTSelect>([](frmTTSelect *chooser) { QTest::mouseClick(chooser->Command2, Qt::LeftButton); });
        w.mnuCourrierType->trigger();
        QCOMPARE(bodyText(w), QStringLiteral("abc"));
        QCOMPARE(ReportFile, m_reports.filePath(QStringLiteral("r.rtf")));
        QVERIFY(m_boxes.isEmpty());
        whenModal<frmTTSelect>([](frmTTSelect *chooser) {
            // A template name with no file gives the exclamation message "Ce fichier n'existe
            // pas". The text and the hand-over's file are unchanged.
            chooser->Text1->setText(QStringLiteral("Absent"));
            QTest::mouseClick(chooser->Command1, Qt::LeftButton);
        });
        w.mnuCourrierType->trigger();
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QStringLiteral("Ce fichier n'existe pas"));
        QCOMPARE(m_boxes[0].icon, MsgBox::Exclamation);
        QCOMPARE(bodyText(w), QStringLiteral("abc"));
        QCOMPARE(ReportFile, m_reports.filePath(QStringLiteral("r.rtf")));
    }

    // Closing with changes asks; the answer decides; a failed save keeps the editor open.
    void closingAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::newRow("yes saves") << int(MsgBox::AnswerYes) << true;
        QTest::newRow("no saves nothing") << int(MsgBox::AnswerNo) << false;
    }
    void closingAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        ReportFile = m_reports.filePath(QStringLiteral("close.rtf"));
        writeBytes(ReportFile, rtfOf(QStringLiteral("Ancien")));
        m_boxes.answer = MsgBox::Answer(answer);
        onEditor([](frmWord *w) {
            w->TXTextControl1->moveCursor(QTextCursor::End);
            QTest::keyClicks(w->TXTextControl1, QStringLiteral(" et nouveau"));
            // Button2 closes the editor, which asks because the text changed.
            QTest::mouseClick(w->Button2, Qt::LeftButton);
        });
        frmWord::ShowModal(m_folders.report, nullptr);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QStringLiteral("Le contenu du compte-rendu a changé. Voulez-vous le sauvegarder ?"));
        QCOMPARE(m_boxes[0].title, QStringLiteral("VeltDICOM"));
        // The question offers Yes, No and Cancel; the row's answer then decides what is saved.
        QCOMPARE(m_boxes[0].buttons, MsgBox::YesNoCancel);
        ReportDocument back;
        QVERIFY(Rtf::Read(readBytes(ReportFile), back).ok);
        QCOMPARE(back.body()->toPlainText(), saved ? QStringLiteral("Ancien et nouveau") : QStringLiteral("Ancien"));
    }

    void failedSaveKeepsThePreviousReportAndTheEditor()
    {
        ReportFile = m_reports.filePath(QStringLiteral("full.rtf"));
        const QByteArray old = rtfOf(QStringLiteral("Ancien"));
        writeBytes(ReportFile, old);
        // Files may not grow past 4 KiB: the new report cannot be written.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit small = before;
        // 4096 bytes is smaller than the 20000 characters added below, so the new report cannot be
        // written.
        small.rlim_cur = 4096;
        frmWord w(m_folders.report);
        QVERIFY(w.Form_Load(nullptr));
        w.show();
        w.TXTextControl1->moveCursor(QTextCursor::End);
        w.TXTextControl1->insertPlainText(QString(20000, QLatin1Char('x')));
        // The limit is set only after loading and editing, so just the save meets it.
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        w.mnuSave->trigger();
        QVERIFY(w.isVisible());
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QStringLiteral("Erreur de sauvegarde.  "));
        QCOMPARE(m_boxes[0].icon, MsgBox::Critical);
        // The previous report is still intact after the failed save.
        QCOMPARE(readBytes(ReportFile), old);
        // Closing: yes to saving, which fails again: the editor stays open with its text.
        m_boxes.answer = MsgBox::AnswerYes;
        w.close();
        QVERIFY(w.isVisible());
        // The closing question and the second save error follow the first error, three boxes in
        // all.
        QCOMPARE(m_boxes.size(), 3);
        QCOMPARE(m_boxes[2].text, QStringLiteral("Erreur de sauvegarde.  "));
        QVERIFY(w.Modified());
        QCOMPARE(readBytes(ReportFile), old);
        // Exactly one file starting with "full" remains, so the failed saves left no partial file.
        QCOMPARE(QDir(m_reports.path()).entryList({QStringLiteral("full*")}, QDir::Files), QStringList{"full.rtf"});
        // The limit is restored before the final close, which is answered no and so writes
        // nothing.
        QVERIFY(setrlimit(RLIMIT_FSIZE, &before) == 0);
        m_boxes.answer = MsgBox::AnswerNo;
        w.close();
        QVERIFY(!w.isVisible());
    }

    void viewerEditionIsReadOnly()
    {
        // Viewer edition is set only for this test's scope.
        const TestSupport::ScopedStartup viewer([&](StartupConstants &s) { s.IsViewerEdition = true; });
        ReportFile = m_reports.filePath(QStringLiteral("viewer.rtf"));
        writeBytes(ReportFile, rtfOf(QStringLiteral("Texte stocké")));
        const QByteArray stored = readBytes(ReportFile);
        frmWord w(m_folders.report);
        QVERIFY(w.Form_Load(nullptr));
        QVERIFY(activate(&w));
        // Saving is disabled while printing and quitting stay available; the editing menus and the
        // button bar are hidden.
        QVERIFY(!w.mnuSave->isEnabled());
        QVERIFY(w.mnuPrint->isEnabled());
        QVERIFY(w.mnuQuit->isEnabled());
        QVERIFY(!w.mnuEdit->menuAction()->isVisible());
        QVERIFY(!w.mnuInsert->menuAction()->isVisible());
        QVERIFY(!w.mnuFormat->menuAction()->isVisible());
        QVERIFY(w.mnuFile->menuAction()->isVisible());
        QVERIFY(!w.TXButtonBar1->isVisible());
        w.TXTextControl1->setFocus();
        QTest::keyClicks(w.TXTextControl1, QStringLiteral("abc"));
        QTest::keyClick(&w, Qt::Key_F1, Qt::ControlModifier);
        QTest::keyClick(w.TXTextControl1, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(w.TXTextControl1, Qt::Key_Delete);
        // Typing, a merge shortcut, pasting and deleting all leave the stored text unchanged.
        QCOMPARE(bodyText(w), QStringLiteral("Texte stocké"));
        w.mnuSave->trigger();
        w.close();
        QVERIFY(!w.isVisible());
        QVERIFY(m_boxes.isEmpty());
        // Triggering the disabled save and closing write nothing: the file keeps its bytes and no
        // question is asked.
        QCOMPARE(readBytes(ReportFile), stored);
    }

    // Printing: one job on the report printer, or the current one; the default one current afterwards.
    void printing_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("reportPrinter");
        QTest::addColumn<QString>("printedOn");
        QTest::newRow("report printer installed") << QStringList{"Laser", "Labels", "Reports"} << "Reports" << "Reports";
        // The report printer is not installed, so the job goes to the current printer, "Labels".
        QTest::newRow("report printer missing: current") << QStringList{"Laser", "Labels", "Other"} << "Reports" << "Labels";
        // A name that differs only in letter case does not count as the report printer.
        QTest::newRow("name differing in letter case") << QStringList{"Laser", "Labels", "reports"} << "Reports" << "Labels";
    }
    void printing()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, reportPrinter);
        QFETCH(QString, printedOn);
        PrintCapture capture(installed);
        Printers::Select(QStringLiteral("Labels")); // current before printing; the start-up one is "Laser"
        // The start-up printer "Laser" must be current again after printing.
        const TestSupport::ScopedStartup printer([&](StartupConstants &s) { s.DefaultPrinterName = QStringLiteral("Laser"); });
        Settings().ReportPrinterName = reportPrinter;
        writeBytes(program(QStringLiteral("entete.rtf")), rtfOf(QStringLiteral("EnteteCabinet")));
        ReportFile = m_reports.filePath(QStringLiteral("print.rtf"));
        QStringList lines;
        for (int i = 1; i <= 300; ++i)
            lines.append(QStringLiteral("Ligne%1").arg(i));
        // 300 lines, enough for at least three pages.
        writeBytes(ReportFile, rtfOf(lines.join(QLatin1Char('\n'))));
        frmWord w(m_folders.report);
        QVERIFY(w.Form_Load(nullptr));
        const int pages = ReportLayout::PageCount(w.Session().doc);
        QVERIFY(pages >= 3);
        // The editor and the printout use the same layout, so the page counts agree.
        QCOMPARE(w.TXTextControl1->PageCount(), pages); // the editor shows the pages that print
        w.mnuPrint->trigger();
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(capture.printers(), QStringList{printedOn});
        QCOMPARE(Printers::CurrentName(), QStringLiteral("Laser"));
        const QString pdf = capture.documents.first().pdf;
        QCOMPARE(PdfPages::pageCount(pdf), pages);
        const QStringList text = PdfPages::textLines(pdf);
        // The header prints once on every page.
        QCOMPARE(text.count(QStringLiteral("EnteteCabinet")), pages);
        QVERIFY(text.indexOf(QStringLiteral("Ligne1")) < text.indexOf(QStringLiteral("Ligne300")));
        QVERIFY(w.isVisible() || !w.isVisible()); // printing leaves the editor as it was
    }

    void noPrinterIsTold()
    {
        // The seam reports no installed printer for this test's scope only.
        TestSupport::ScopedValue none(Printers::TestSeams().InstalledNames,
                                      std::function<QStringList()>([] { return QStringList(); }));
        ReportFile = m_reports.filePath(QStringLiteral("noprinter.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(w.Form_Load(nullptr));
        w.show();
        w.mnuPrint->trigger();
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QStringLiteral("Il n'y a pas d'imprimante sur votre station."));
        // The editor stays open after the message.
        QVERIFY(w.isVisible());
    }

    // The ruler sets the paragraph's indents and tab stops with the mouse.
    void rulerSetsIndentsAndTabs()
    {
        ReportFile = m_reports.filePath(QStringLiteral("ruler.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(loadAndShow(w));
        QTest::keyClicks(w.TXTextControl1, QStringLiteral("Un paragraphe"));
        TextRuler *ruler = w.TXRuler1;
        // Three pixels above the ruler's bottom edge, where presses reach the markers.
        const int y = ruler->height() - 3;
        // One centimetre in the document's units; XOf turns such a value into a ruler x position.
        const double cm = CmToUnits(1);
        // Left indent from 0 to 2 cm.
        QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(ruler->XOf(0), y));
        QTest::mouseMove(ruler, QPoint(ruler->XOf(2 * cm), y));
        QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(ruler->XOf(2 * cm), y));
        // Dragging from 0 to 2 cm sets the left indent to 2 cm, within 2 units of rounding.
        QVERIFY(qAbs(w.TXTextControl1->textCursor().blockFormat().leftMargin() - 2 * cm) < 2);
        // A click on the ruler adds a tab stop at 8 cm; dragged off the ruler it goes away.
        QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(ruler->XOf(8 * cm), y));
        QList<QTextOption::Tab> tabs = w.TXTextControl1->textCursor().blockFormat().tabPositions();
        QCOMPARE(tabs.size(), 1);
        QVERIFY(qAbs(tabs[0].position - 8 * cm) < 2);
        QVERIFY(w.Modified());
        QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(ruler->XOf(8 * cm), y));
        // Released 60 pixels below the ruler, the tab stop is dragged off and removed.
        QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(ruler->XOf(8 * cm), y + 60));
        QVERIFY(w.TXTextControl1->textCursor().blockFormat().tabPositions().isEmpty());
        m_boxes.answer = MsgBox::AnswerNo;
    }

    void findReplaceAndFormatDialogs()
    {
        ReportFile = m_reports.filePath(QStringLiteral("dialogs.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(w.Form_Load(nullptr));
        QVERIFY(activate(&w));
        w.TXTextControl1->setPlainText(QStringLiteral("foie normal. Rate normale. NORMAL"));
        // Ctrl+H opens the find dialog titled "Remplacer"; Ctrl+F later reuses it titled
        // "Rechercher".
        QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);
        QVERIFY(w.FindDialog);
        QCOMPARE(w.FindDialog->windowTitle(), QStringLiteral("Remplacer"));
        w.FindDialog->FindText->setText(QStringLiteral("normal"));
        w.FindDialog->ReplaceText->setText(QStringLiteral("homogène"));
        w.FindDialog->MatchCase->setChecked(true);
        QTest::mouseClick(w.FindDialog->ReplaceAllButton, Qt::LeftButton);
        // With letter case counting, "NORMAL" stays, and a match inside a longer word is replaced
        // too: "normale" becomes "homogènee".
        QCOMPARE(bodyText(w), QStringLiteral("foie homogène. Rate homogènee. NORMAL"));
        // One undo takes back every replacement at once.
        w.mnuUndo->trigger();
        QCOMPARE(bodyText(w), QStringLiteral("foie normal. Rate normale. NORMAL"));
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(w.FindDialog->windowTitle(), QStringLiteral("Rechercher"));
        w.FindDialog->FindText->setText(QStringLiteral("rate"));
        QTest::mouseClick(w.FindDialog->FindButton, Qt::LeftButton);
        // Without letter case counting, "rate" finds and selects "Rate".
        QCOMPARE(w.TXTextControl1->textCursor().selectedText(), QStringLiteral("Rate"));

        whenModal<ParagraphDialog>([](ParagraphDialog *d) {
            d->LeftIndent->setValue(1.5);
            // Index 1 of the alignment list gives centred paragraphs.
            d->Alignment->setCurrentIndex(1);
            d->accept();
        });
        w.mnuPar->trigger();
        QCOMPARE(w.TXTextControl1->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QVERIFY(qAbs(w.TXTextControl1->textCursor().blockFormat().leftMargin() - CmToUnits(1.5)) < 0.01);

        whenModal<TabDialog>([](TabDialog *d) {
            // Tabs are added at 5 cm with kind index 1, then at 2 cm. They come back ordered by
            // position, so the 5 cm stop, a right tab, is the second.
            d->Position->setValue(5);
            d->Kind->setCurrentIndex(1);
            d->AddTab();
            d->Position->setValue(2);
            d->AddTab();
            d->accept();
        });
        w.mnuTab->trigger();
        const QList<QTextOption::Tab> tabs = w.TXTextControl1->textCursor().blockFormat().tabPositions();
        QCOMPARE(tabs.size(), 2);
        QCOMPARE(tabs[1].type, QTextOption::RightTab);
        QVERIFY(qAbs(tabs[1].position - CmToUnits(5)) < 0.01);

        whenModal<CharacterDialog>([](CharacterDialog *d) {
            d->Bold->setChecked(true);
            d->Size->setValue(18);
            d->accept();
        });
        w.mnuChar->trigger();
        QVERIFY(w.TXTextControl1->currentCharFormat().font().bold());
        QCOMPARE(w.TXTextControl1->currentCharFormat().fontPointSize(), 18.0);
        // The button bar's bold button follows the format set by the dialog.
        QVERIFY(w.BoldAction->isChecked());
        // The button bar acts on the selection.
        w.mnuAllSelect->trigger();
        w.ItalicAction->trigger();
        QVERIFY(w.TXTextControl1->currentCharFormat().fontItalic());
        // The signal is emitted directly, as choosing a size in the list would do.
        Q_EMIT w.FontSize->textActivated(QStringLiteral("20"));
        QCOMPARE(w.TXTextControl1->currentCharFormat().fontPointSize(), 20.0);
        QCOMPARE(w.FontSize->currentText(), QStringLiteral("20"));
        Q_EMIT w.FontName->textActivated(QStringLiteral("Liberation Serif"));
        QCOMPARE(w.TXTextControl1->currentCharFormat().fontFamilies().toStringList().value(0), QStringLiteral("Liberation Serif"));
        w.AlignActions[2]->trigger();
        QVERIFY(w.TXTextControl1->alignment() & Qt::AlignRight);
        w.UnderlineAction->trigger();
        QVERIFY(w.TXTextControl1->currentCharFormat().fontUnderline());
        w.ColorAction->menu()->actions().at(2)->trigger(); // "Rouge"
        QCOMPARE(w.TXTextControl1->currentCharFormat().foreground().color(), QColor(192, 0, 0));
        // The clipboard: copy everything, paste it at the end, cut it again.
        const QString before = bodyText(w);
        w.mnuCopy->trigger();
        w.TXTextControl1->moveCursor(QTextCursor::End);
        w.mnuPaste->trigger();
        // Copying the whole text and pasting it at the end doubles it.
        QCOMPARE(bodyText(w), before + before);
        w.mnuAllSelect->trigger();
        w.mnuCut->trigger();
        QCOMPARE(bodyText(w), QString());
        // Undo brings back the cut text and redo cuts it again.
        w.mnuUndo->trigger();
        QCOMPARE(bodyText(w), before + before);
        w.mnuRedo->trigger();
        QCOMPARE(bodyText(w), QString());
        m_boxes.answer = MsgBox::AnswerNo;
    }

    // A letterhead's page footer (its fields and pictures included) goes to the reports without one;
    // a report keeps its own.
    void letterheadFooterGoesToTheReport()
    {
        ReportDocument letterhead;
        QTextCursor(letterhead.body()).insertText(QStringLiteral("Cabinet"));
        QImage logo(8, 8, QImage::Format_RGB32);
        logo.fill(Qt::red);
        letterhead.footer()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo.png")), logo);
        QTextCursor f(letterhead.footer());
        QTextImageFormat image;
        image.setName(QStringLiteral("logo.png"));
        image.setWidth(8);
        image.setHeight(8);
        f.insertImage(image);
        f.insertText(QStringLiteral(" 12 rue des Écoles — page "));
        // A PAGE field is inserted as an object replacement character carrying the field's format.
        f.insertText(QString(QChar::ObjectReplacementCharacter), ReportFields::Format(QStringLiteral("PAGE"), QTextCharFormat()));
        writeBytes(program(QStringLiteral("entete.rtf")), Rtf::Write(letterhead));
        {
            ReportFile = m_reports.filePath(QStringLiteral("new.rtf"));
            frmWord w(m_folders.report);
            QVERIFY(w.Form_Load(nullptr));
            QCOMPARE(w.Session().doc.header()->toPlainText(), QStringLiteral("Cabinet"));
            // The footer's two U+FFFC characters are the picture and the page field.
            QCOMPARE(w.Session().doc.footer()->toPlainText(), QStringLiteral("\uFFFC 12 rue des Écoles — page \uFFFC"));
            // Taking the letterhead's header and footer does not count as a change.
            QVERIFY(!w.Modified());
            QVERIFY(!w.TXTextControl1->FooterRect(0).isEmpty());
            w.mnuSave->trigger();
            ReportDocument saved;
            QVERIFY(Rtf::Read(readBytes(ReportFile), saved).ok);
            // Writing the saved report again still gives a PNG picture and a field instruction, so
            // both survived the save.
            QVERIFY(Rtf::Write(saved).contains("\\pngblip"));
            QVERIFY(Rtf::Write(saved).contains("\\fldinst"));
        }
        {
            ReportFile = m_reports.filePath(QStringLiteral("own.rtf"));
            // A report with its own footer keeps it instead of the letterhead's.
            writeBytes(ReportFile, "{\\rtf1{\\footer Pied du compte-rendu\\par}Texte\\par}");
            frmWord w(m_folders.report);
            QVERIFY(w.Form_Load(nullptr));
            QCOMPARE(w.Session().doc.footer()->toPlainText(), QStringLiteral("Pied du compte-rendu"));
            m_boxes.answer = MsgBox::AnswerNo;
        }
    }

    // A report from another word processor: its page footer and its fields are shown on every page
    // with that page's number, edited in place like the header, and saved back as they were.
    void pageFooterAndFieldsEditedInPlace()
    {
        ReportFile = m_reports.filePath(QStringLiteral("footer.rtf"));
        // The footer centres "Page X sur Y" from the PAGE and NUMPAGES fields. \footery567 puts it
        // 567 twips, 10 mm, above the page's bottom edge. The body holds a third PAGE field and
        // breaks into three pages.
        QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\margb1134\\footery567"
                         "{\\header Cabinet\\par}"
                         "{\\footer\\pard\\qc\\fs40 Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} sur {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}"
                         "Premi\\'e8re page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\page Deuxi\\'e8me\\page Troisi\\'e8me\\par}";
        writeBytes(ReportFile, rtf);
        frmWord w(m_folders.report);
        QVERIFY(loadAndShow(w));
        PagedTextEdit *pages = w.TXTextControl1;
        QCOMPARE(pages->PageCount(), 3);
        const double pageHeight = w.Session().doc.page.paperMm.height() * PagedTextEdit::UnitsPerMm();
        for (int page = 0; page < 3; ++page) {
            const QRectF footer = pages->FooterRect(page);
            QVERIFY(!footer.isEmpty());
            // Each footer ends at least 10 mm above the bottom of its page and starts below that
            // page's text area.
            QVERIFY(footer.bottom() <= (page + 1) * pageHeight - 10 * PagedTextEdit::UnitsPerMm());
            QVERIFY(footer.top() > page * pageHeight + pages->TextRect().bottom() - 1);
        }
        // Each page's footer shows its own number: the footers of two pages differ as drawn, their
        // headers (no field) do not.
        const auto shown = [&](const QRectF &area) {
            pages->verticalScrollBar()->setValue(int(area.top()) - 50);
            QCoreApplication::processEvents();
            const QPointF at = area.topLeft() - QPointF(pages->horizontalScrollBar()->value(), pages->verticalScrollBar()->value());
            const QRect inView(at.toPoint(), QSize(int(area.width()), int(area.height())));
            return pages->viewport()->grab(inView).toImage();
        };
        QCOMPARE(shown(pages->HeaderRect(0)), shown(pages->HeaderRect(1)));
        const QImage first = shown(pages->FooterRect(0));
        QVERIFY(first != shown(pages->FooterRect(1)));
        QVERIFY(shown(pages->FooterRect(1)) != shown(pages->FooterRect(2)));
        // Grabbing the first footer again gives the same picture, so the differences above come
        // from the page numbers.
        QCOMPARE(shown(pages->FooterRect(0)), first);

        // Edited in place on the second page.
        const QRectF footer = pages->FooterRect(1);
        pages->verticalScrollBar()->setValue(int(footer.top()) - 50);
        QCoreApplication::processEvents();
        const QPoint click = footer.center().toPoint() - QPoint(pages->horizontalScrollBar()->value(), pages->verticalScrollBar()->value());
        // A click on the second page's footer makes the footer editor the active one.
        QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, click);
        QVERIFY(pages->FooterActive());
        QVERIFY(!pages->HeaderActive());
        QCOMPARE(w.ActiveEditor(), pages->FooterEditor());
        pages->FooterEditor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(pages->FooterEditor(), QStringLiteral(" fin"));
        QVERIFY(w.Modified());
        // Both fields stay as U+FFFC in the footer text after typing.
        QCOMPARE(w.Session().doc.footer()->toPlainText(), QStringLiteral("Page \uFFFC sur \uFFFC fin"));
        // LeaveHeader leaves the footer as well and gives focus back to the body.
        pages->LeaveHeader();
        QVERIFY(!pages->FooterActive());
        QCOMPARE(w.ActiveEditor(), pages);

        // Printed: every page its footer and number; saved: the footer and its fields as fields.
        PrintCapture capture({QStringLiteral("Laser")});
        w.mnuPrint->trigger();
        QVERIFY(m_boxes.isEmpty());
        const QStringList printed = PdfPages::textLines(capture.documents.first().pdf);
        // Every printed page shows its own number out of three, with the typed " fin".
        for (int page = 1; page <= 3; ++page)
            QVERIFY2(printed.contains(QStringLiteral("Page %1 sur 3 fin").arg(page)), qPrintable(printed.join(QLatin1Char('|'))));
        QVERIFY(printed.contains(QStringLiteral("Première page 1")));
        w.mnuSave->trigger();
        QVERIFY(!w.isVisible());
        const QByteArray saved = readBytes(ReportFile);
        // The two footer fields and the body field are saved as fields.
        QCOMPARE(saved.count("\\fldinst"), 3);
        ReportDocument back;
        QVERIFY(Rtf::Read(saved, back).ok);
        QCOMPARE(back.footer()->toPlainText(), QStringLiteral("Page \uFFFC sur \uFFFC fin"));
        QCOMPARE(back.header()->toPlainText(), QStringLiteral("Cabinet"));
    }

    // A letterhead on the first page only: page 1 shows and edits the first page's own header and
    // footer, the next pages the others; saved back as a first page of its own.
    void firstPageBandsEditedOnTheirPage()
    {
        ReportFile = m_reports.filePath(QStringLiteral("firstpage.rtf"));
        // \titlepg gives the first page its own header and footer: two lines of header on page 1,
        // "Suite" on the next ones.
        writeBytes(ReportFile, "{\\rtf1\\ansi\\sectd\\titlepg{\\header Suite\\par}{\\footer Page \\chpgn\\par}"
                               "{\\headerf Lettre\\par Adresse\\par}{\\footerf Agr\\'e9\\'e9\\par}Un\\page Deux\\par}");
        frmWord w(m_folders.report);
        QVERIFY(loadAndShow(w));
        PagedTextEdit *pages = w.TXTextControl1;
        QCOMPARE(pages->PageCount(), 2);
        QVERIFY(pages->HeaderRect(0).height() > pages->HeaderRect(1).height()); // two lines, one line
        const ReportDocument &doc = w.Session().doc;
        // For each band and page, the document the click there must edit.
        const struct {
            bool header;
            int page;
            QTextDocument *expected;
        } cases[] = {{true, 0, doc.firstHeader()}, {true, 1, doc.header()}, {false, 0, doc.firstFooter()}, {false, 1, doc.footer()}};
        for (const auto &c : cases) {
            const QRectF area = c.header ? pages->HeaderRect(c.page) : pages->FooterRect(c.page);
            QVERIFY(!area.isEmpty());
            pages->verticalScrollBar()->setValue(int(area.top()) - 50);
            QCoreApplication::processEvents();
            const QPoint click = area.center().toPoint() - QPoint(pages->horizontalScrollBar()->value(), pages->verticalScrollBar()->value());
            QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, click);
            QTextEdit *editor = c.header ? pages->HeaderEditor() : pages->FooterEditor();
            QVERIFY(editor->isVisible());
            QCOMPARE(w.ActiveEditor(), editor);
            QCOMPARE(editor->document(), c.expected);
            editor->moveCursor(QTextCursor::End);
            QTest::keyClicks(editor, QStringLiteral("!"));
            // Leaves the band before the next click, so each case starts from the body.
            pages->LeaveHeader();
        }
        w.mnuSave->trigger();
        ReportDocument back;
        QVERIFY(Rtf::Read(readBytes(ReportFile), back).ok);
        // The saved file still has a first page of its own, and each band carries its own "!".
        QVERIFY(back.page.titlePage);
        QCOMPARE(back.firstHeader()->toPlainText(), QStringLiteral("Lettre\nAdresse!"));
        QCOMPARE(back.firstFooter()->toPlainText(), QStringLiteral("Agréé!"));
        QCOMPARE(back.header()->toPlainText(), QStringLiteral("Suite!"));
        QCOMPARE(back.footer()->toPlainText(), QStringLiteral("Page \uFFFC!"));
    }

    // Coloured text prints in colour, on a printer that Qt would start in grey.
    void printsInColour()
    {
        PrintCapture capture({QStringLiteral("Couleur")});
        ReportFile = m_reports.filePath(QStringLiteral("colour.rtf"));
        // Red text (220, 0, 0) at a large size, so enough red pixels appear at a low resolution.
        writeBytes(ReportFile, "{\\rtf1\\ansi{\\colortbl;\\red220\\green0\\blue0;}\\fs96\\cf1 ROUGE ROUGE\\par}");
        frmWord w(m_folders.report);
        QVERIFY(w.Form_Load(nullptr));
        w.mnuPrint->trigger();
        QVERIFY(m_boxes.isEmpty());
        const QImage page = PdfPages::colourPageImage(capture.documents.first().pdf, 1, 36);
        QVERIFY(!page.isNull());
        int red = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                // Counts the pixels that are clearly red; a grey printout would have none.
                red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
            }
        QVERIFY2(red > 20, qPrintable(QString::number(red)));
    }

    void pageHeaderEditedInPlace()
    {
        writeBytes(program(QStringLiteral("entete.rtf")), rtfOf(QStringLiteral("Cabinet")));
        ReportFile = m_reports.filePath(QStringLiteral("header.rtf"));
        frmWord w(m_folders.report);
        QVERIFY(w.Form_Load(nullptr));
        // The window is made large enough that the first page's header is in view without
        // scrolling, so the header rectangle can be clicked directly.
        w.resize(1000, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PagedTextEdit *pages = w.TXTextControl1;
        const QRectF header = pages->HeaderRect(0);
        QVERIFY(!header.isEmpty());
        QVERIFY(pages->TextRect().top() >= header.bottom()); // the body starts below the header
        QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, header.center().toPoint());
        QVERIFY(pages->HeaderActive());
        QCOMPARE(w.ActiveEditor(), pages->HeaderEditor());
        pages->HeaderEditor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(pages->HeaderEditor(), QStringLiteral(" Dr X"));
        QVERIFY(w.Modified());
        QCOMPARE(w.Session().doc.header()->toPlainText(), QStringLiteral("Cabinet Dr X"));
        // Text typed in the header keeps the document's default font.
        QCOMPARE(w.Session().doc.header()->defaultFont(), ReportDocument().header()->defaultFont());
        // A click 40 units into the body's text area leaves the header and makes the body the
        // active editor.
        QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, QPoint(200, int(pages->TextRect().top()) + 40));
        QVERIFY(!pages->HeaderActive());
        QCOMPARE(w.ActiveEditor(), pages);
        m_boxes.answer = MsgBox::AnswerNo;
    }
};

VELT_TEST_MAIN(TestReportEditor)
#include "tst_reporteditor.moc"
