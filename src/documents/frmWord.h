#pragma once
// The report editor "Editer un compte-rendu...": the report of its hand-over's ReportFile on A4 pages with the
// practice's page header, merge fields, templates, printing on the report printer and saving in place.
#include "documents/ReportSession.h"
#include "documents/core/ReportHandOver.h"

#include <QDialog>
#include <QMargins>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class FindReplaceDialog;
class PagedTextEdit;
class QAction;
class QColor;
class QComboBox;
class QFontComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QTextCharFormat;
class QTextCursor;
class QTextEdit;
class QToolBar;
class QToolButton;
class TextRuler;

class frmWord : public QDialog
{
    Q_OBJECT
public:
    // The editor keeps its own copy of the hand-over: it opens handOver.ReportFile.
    explicit frmWord(const ReportHandOver &handOver, QWidget *parent = nullptr);
    ~frmWord() override;

    // Opens the editor modally on the report hand-over (ReportFile, TemplateMode, MergeValues), as the
    // report commands do. A stored report that cannot be read is told and not opened.
    static void ShowModal(const ReportHandOver &handOver, QWidget *owner);
    const ReportHandOver &HandOver() const { return m_handOver; }

    // The opening steps; false (with the message for the user) when a file cannot be read.
    bool Form_Load(QString *error);

    void RemplaceChamp(const QString &nomChamp, const QString &valeur, bool IsBold);
    void RemplacerChampParValeur();

    // Menu commands.
    void mnuSave_Click();
    void mnuPrint_Click();
    void mnuQuit_Click();
    void mnuChamp_Click(int slot); // 1 to 8
    void mnuCourrierType_Click();
    void mnuTexte_Click();
    void mnuAllSelect_Click();
    void ShowFindReplace(int Mode);
    void FontDialog();
    void ParagraphDialog();
    void TabDialog();

    // The text edit the commands act on: the page header or footer while it is edited, else the body.
    QTextEdit *ActiveEditor() const;
    bool Modified() const { return m_modified; }
    ReportSession &Session() { return *m_session; }

    // What tests put in place of the user's answers to the editors; a member left empty keeps the real way.
    struct Seams {
        // The file chosen in "&Texte..." ("" = cancelled); unset, a file dialog asks.
        std::function<QString(QWidget *)> ChooseTextFile;
        // Each editor, once loaded and about to be shown modally.
        std::function<void(frmWord *)> OnShown;
    };
    // The one set of the editors' seams (tests reset it whole with TestSeams() = {}).
    static Seams &TestSeams();

    QMenuBar *MenuBar = nullptr;
    QMenu *mnuFile = nullptr;
    QMenu *mnuEdit = nullptr;
    QMenu *mnuInsert = nullptr;
    QMenu *mnuChamp = nullptr;
    QMenu *mnuFormat = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuPrint = nullptr;
    QAction *mnuQuit = nullptr;
    QAction *mnuUndo = nullptr;
    QAction *mnuRedo = nullptr;
    QAction *mnuCut = nullptr;
    QAction *mnuCopy = nullptr;
    QAction *mnuPaste = nullptr;
    QAction *mnuSearch = nullptr;
    QAction *mnuReplace = nullptr;
    QAction *mnuAllSelect = nullptr;
    std::array<QAction *, 9> mnuChamps{}; // 1 to 8: mnuNom ... mnuDateJour
    QAction *mnuCourrierType = nullptr;
    QAction *mnuTexte = nullptr;
    QAction *mnuChar = nullptr;
    QAction *mnuPar = nullptr;
    QAction *mnuTab = nullptr;

    QToolBar *TXButtonBar1 = nullptr;
    QFontComboBox *FontName = nullptr;
    QComboBox *FontSize = nullptr;
    QAction *BoldAction = nullptr;
    QAction *ItalicAction = nullptr;
    QAction *UnderlineAction = nullptr;
    std::array<QAction *, 4> AlignActions{}; // left, centre, right, justified
    QAction *ColorAction = nullptr;
    QAction *HighlightAction = nullptr;
    TextRuler *TXRuler1 = nullptr;
    PagedTextEdit *TXTextControl1 = nullptr;
    QToolButton *Button2 = nullptr;
    QLabel *PageLabel = nullptr;
    QPointer<FindReplaceDialog> FindDialog;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void SaveAndClose();
    // Saves the report; a failure is told ("Erreur de sauvegarde.  ", after its reason when the
    // report is too large to be read again).
    bool saveReport();
    void InsertMergeField(int slot);
    void InsertTemplate();  // a template of the folder "CR", chosen in the template chooser
    void InsertTextFile();  // an RTF or text file chosen in a file dialog
    void buildMenus();
    void buildButtonBar();
    void addFontBoxes();
    void addStyleButtons();  // bold, italic, underline
    void addAlignButtons();
    void addColourButtons(); // text and background, each with its colour menu
    QAction *addToggle(const char *name, const QString &text, const QString &tip);
    // A menu of the text colours; the chosen one goes to the selection through apply.
    QMenu *colourMenu(void (*apply)(QTextCharFormat &, const QColor &));
    void placeOverMainWindow();
    void mergeFormat(const QTextCharFormat &format);
    // The cursor stands between two letters (or digits) of one word.
    static bool InsideWord(const QTextCursor &cursor);
    void showFormat();
    void setModifiedFromChange();
    // Inserts a file read in format at the body's cursor; unless a template is edited, the merge
    // codes of the whole body are replaced afterwards. A failure is told.
    bool insertFile(const QString &path, qint16 format);
    // Runs a merge replacement and puts the body's selection back where it was.
    void keepingSelection(const std::function<void()> &replace);

    const ReportHandOver m_handOver;
    std::unique_ptr<ReportSession> m_session;
    bool m_modified = false;
    bool m_loading = true;
    bool m_placing = false;
    QMargins m_placedFrame; // the frame counted by the last placement
    QString m_proposedTextFile;
};
