/*
 * Edits one report in a modal window whose menus, toolbar, ruler and page count surround a
 * PagedTextEdit showing the document of a ReportSession (a body plus header and footer bands).
 * ShowModal builds the window, calls Form_Load to place it over the main window and open the file,
 * shows the session's warnings, then runs it. Every edit and format command goes through
 * ActiveEditor, so it acts on the band being edited or else on the body. Content changes set
 * m_modified except while m_loading is set, and closeEvent asks to save when it is set. In the
 * viewer edition, editing is disabled and the text is only selectable.
 */
#include "documents/frmWord.h"

#include "documents/PagedTextEdit.h"
#include "documents/ReportDialogs.h"
#include "documents/core/EditorPlacement.h"
#include "documents/core/TemplateFolder.h"
#include "documents/TextRuler.h"
#include "documents/core/TxFormat.h"
#include "documents/frmTTSelect.h"
#include "platform/FileDialogs.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "platform/core/WindowSystem.h"
#include "shared/core/API.h"
#include "shared/APIWindow.h"
#include "shared/core/StartupConstants.h"
#include "shared/core/OperationFichier.h"
#include "shared/core/Settings.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QTextCursor>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Prefix of the window title; Form_Load appends the template's file name, or the patient's first
// and last names.
const QString kCaption = QStringLiteral("Editer un compte-rendu...");
const QString kTitle = QStringLiteral("VeltDICOM");

// Object name and menu caption of one "Champ prédéfini" item.
struct MergeItem {
    const char *name;
    const char *caption;
};
// Indexed by slot, the same index as MergeValues and the Ctrl+F key: slot 3 is "&Date de Naissance
// du patient" on Ctrl+F3. Entry 0 is empty and never used, so buildMenus reads slots 1 to 8.
const MergeItem kMergeItems[9] = {
    {"", ""},
    {"mnuNom", "&Nom du patient"},
    {"mnuPrenom", "&Prénom du patient"},
    {"mnuDateNaissance", "&Date de Naissance du patient"},
    {"mnuGenre", "&Civilité du patient"},
    {"mnuSexe", "&Sexe"},
    {"mnuDateExamen", "Date de l'&Examen"},
    {"mnuPraticien", "Praticien e&xécutant"},
    {"mnuDateJour", "Date du &Jour"},
};

// Adds a named menu action; an empty key sequence leaves the action without a shortcut.
QAction *item(QMenu *menu, const char *name, const QString &caption, const QKeySequence &key = {})
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        action->setShortcut(key);
    return action;
}
} // namespace

// The layout is, top to bottom: menu bar with the close button, toolbar, ruler, editor (which
// takes the spare height), page label. The editor must exist before the toolbar handlers and the
// ruler, which both use it.
frmWord::frmWord(const ReportHandOver &handOver, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_handOver(handOver)
    , m_session(std::make_unique<ReportSession>(m_handOver.ReportFile, ReportProgramFolder()))
{
    setObjectName(QStringLiteral("frmWord"));
    setWindowTitle(kCaption);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new QHBoxLayout;
    MenuBar = new QMenuBar(this);
    top->addWidget(MenuBar, 1);
    Button2 = new QToolButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setToolTip(QStringLiteral("Quitter..."));
    Button2->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    Button2->setAutoRaise(true);
    top->addWidget(Button2);
    layout->addLayout(top);

    TXTextControl1 = new PagedTextEdit(this);
    TXTextControl1->setObjectName(QStringLiteral("TXTextControl1"));
    // The session's document is shown now, and given again by Form_Load once Open has filled it.
    TXTextControl1->setReport(&m_session->doc);
    buildButtonBar();
    layout->addWidget(TXButtonBar1);
    TXRuler1 = new TextRuler(TXTextControl1, this);
    layout->addWidget(TXRuler1);
    layout->addWidget(TXTextControl1, 1);
    PageLabel = new QLabel(this);
    PageLabel->setObjectName(QStringLiteral("PageLabel"));
    PageLabel->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(PageLabel);
    buildMenus();

    connect(Button2, &QToolButton::clicked, this, &frmWord::mnuQuit_Click);
    connect(TXTextControl1, &PagedTextEdit::pageCountChanged, this,
            [this](int pages) { PageLabel->setText(QStringLiteral("Pages : %1").arg(pages)); });
    // Switching between body and header or footer editing moves the ruler and the toolbar's state
    // to the editor that is now active.
    connect(TXTextControl1, &PagedTextEdit::headerEditingChanged, this, [this] {
        TXRuler1->setEditor(ActiveEditor());
        showFormat();
    });
    // The body and both band editors all report cursor and format moves, so the toolbar follows
    // whichever one has the cursor.
    for (QTextEdit *editor : {static_cast<QTextEdit *>(TXTextControl1), TXTextControl1->HeaderEditor(), TXTextControl1->FooterEditor()}) {
        connect(editor, &QTextEdit::currentCharFormatChanged, this, [this] { showFormat(); });
        connect(editor, &QTextEdit::cursorPositionChanged, this, [this] { showFormat(); });
    }
    // A change in the body or in any band marks the report as modified, subject to the loading
    // guard in setModifiedFromChange.
    connect(m_session->doc.body(), &QTextDocument::contentsChanged, this, &frmWord::setModifiedFromChange);
    for (QTextDocument *band : m_session->doc.bands())
        connect(band, &QTextDocument::contentsChanged, this, &frmWord::setModifiedFromChange);
}

// Members such as m_session are destroyed after this body but before QObject deletes the children,
// so without this delete the editor would briefly outlive the document it shows.
frmWord::~frmWord()
{
    // The editors show documents the session owns: let them go first.
    delete TXTextControl1;
}

// Builds the four menus; the eight merge fields take Ctrl+F1 to Ctrl+F8.
void frmWord::buildMenus()
{
    mnuFile = MenuBar->addMenu(QStringLiteral("&Fichier"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuSave = item(mnuFile, "mnuSave", QStringLiteral("Enregistrer"));
    mnuFile->addSeparator();
    mnuPrint = item(mnuFile, "mnuPrint", QStringLiteral("Imprimer"));
    mnuFile->addSeparator();
    mnuQuit = item(mnuFile, "mnuQuit", QStringLiteral("Quitter..."));

    mnuEdit = MenuBar->addMenu(QStringLiteral("&Edition"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuUndo = item(mnuEdit, "mnuUndo", QStringLiteral("Annuler"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuRedo = item(mnuEdit, "mnuRedo", QStringLiteral("Rétablir"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    mnuEdit->addSeparator();
    mnuCut = item(mnuEdit, "mnuCut", QStringLiteral("Couper"), QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuCopy = item(mnuEdit, "mnuCopy", QStringLiteral("Copier"), QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuPaste = item(mnuEdit, "mnuPaste", QStringLiteral("Coller"), QKeySequence(Qt::CTRL | Qt::Key_V));
    mnuEdit->addSeparator();
    mnuSearch = item(mnuEdit, "mnuSearch", QStringLiteral("Rechercher..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuReplace = item(mnuEdit, "mnuReplace", QStringLiteral("Remplacer"), QKeySequence(Qt::CTRL | Qt::Key_H));
    mnuEdit->addSeparator();
    mnuAllSelect = item(mnuEdit, "mnuAllSelect", QStringLiteral("Sélectionner tout"), QKeySequence(Qt::CTRL | Qt::Key_A));

    mnuInsert = MenuBar->addMenu(QStringLiteral("&Insérer..."));
    mnuInsert->setObjectName(QStringLiteral("mnuInsert"));
    mnuChamp = mnuInsert->addMenu(QStringLiteral("&Champ prédéfini"));
    mnuChamp->setObjectName(QStringLiteral("mnuChamp"));
    for (int slot = 1; slot <= 8; ++slot) {
        // Slot 1 gets Qt::Key_F1, slot 8 gets Qt::Key_F8; the lambda passes the slot to
        // mnuChamp_Click.
        mnuChamps[slot] = item(mnuChamp, kMergeItems[slot].name, QString::fromUtf8(kMergeItems[slot].caption),
                               QKeySequence(Qt::CTRL | (Qt::Key_F1 + slot - 1)));
        connect(mnuChamps[slot], &QAction::triggered, this, [this, slot] { mnuChamp_Click(slot); });
    }
    mnuInsert->addSeparator();
    mnuCourrierType = item(mnuInsert, "mnuCourrierType", QStringLiteral("&Courriers types..."));
    mnuInsert->addSeparator();
    mnuTexte = item(mnuInsert, "mnuTexte", QStringLiteral("&Texte..."));

    mnuFormat = MenuBar->addMenu(QStringLiteral("&Format"));
    mnuFormat->setObjectName(QStringLiteral("mnuFormat"));
    mnuChar = item(mnuFormat, "mnuChar", QStringLiteral("&Caratères"));
    mnuPar = item(mnuFormat, "mnuPar", QStringLiteral("&Paragraphes"));
    mnuTab = item(mnuFormat, "mnuTab", QStringLiteral("&Tabulateurs"));

    // The menu items' shortcuts work while the editor is the active window.
    for (QMenu *menu : {mnuFile, mnuEdit, mnuInsert, mnuChamp, mnuFormat})
        for (QAction *action : menu->actions())
            if (!action->isSeparator() && !action->menu())
                addAction(action);

    connect(mnuSave, &QAction::triggered, this, &frmWord::mnuSave_Click);
    connect(mnuPrint, &QAction::triggered, this, &frmWord::mnuPrint_Click);
    connect(mnuQuit, &QAction::triggered, this, &frmWord::mnuQuit_Click);
    // Undo, Redo and the clipboard commands use ActiveEditor, so in a header they act on the
    // header's own document and undo stack.
    connect(mnuUndo, &QAction::triggered, this, [this] { ActiveEditor()->undo(); });
    connect(mnuRedo, &QAction::triggered, this, [this] { ActiveEditor()->redo(); });
    connect(mnuCut, &QAction::triggered, this, [this] { ActiveEditor()->cut(); });
    connect(mnuCopy, &QAction::triggered, this, [this] { ActiveEditor()->copy(); });
    connect(mnuPaste, &QAction::triggered, this, [this] { ActiveEditor()->paste(); });
    // Mode 1 opens the dialog for searching, mode 2 for replacing.
    connect(mnuSearch, &QAction::triggered, this, [this] { ShowFindReplace(1); });
    connect(mnuReplace, &QAction::triggered, this, [this] { ShowFindReplace(2); });
    connect(mnuAllSelect, &QAction::triggered, this, &frmWord::mnuAllSelect_Click);
    connect(mnuCourrierType, &QAction::triggered, this, &frmWord::mnuCourrierType_Click);
    connect(mnuTexte, &QAction::triggered, this, &frmWord::mnuTexte_Click);
    connect(mnuChar, &QAction::triggered, this, &frmWord::FontDialog);
    connect(mnuPar, &QAction::triggered, this, &frmWord::ParagraphDialog);
    connect(mnuTab, &QAction::triggered, this, &frmWord::TabDialog);
}

void frmWord::buildButtonBar()
{
    // Groups, in order: font boxes, bold/italic/underline, alignment, colours.
    TXButtonBar1 = new QToolBar(this);
    TXButtonBar1->setObjectName(QStringLiteral("TXButtonBar1"));
    addFontBoxes();
    TXButtonBar1->addSeparator();
    addStyleButtons();
    TXButtonBar1->addSeparator();
    addAlignButtons();
    TXButtonBar1->addSeparator();
    addColourButtons();
}

void frmWord::addFontBoxes()
{
    FontName = new QFontComboBox(TXButtonBar1);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setToolTip(QStringLiteral("Police"));
    TXButtonBar1->addWidget(FontName);
    FontSize = new QComboBox(TXButtonBar1);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setToolTip(QStringLiteral("Taille"));
    // Editable, so a size not in the list can be typed.
    FontSize->setEditable(true);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72})
        FontSize->addItem(QString::number(size));
    TXButtonBar1->addWidget(FontSize);

    // Only the family is set in the format, so merging it keeps the size and style of the text.
    connect(FontName, &QFontComboBox::textActivated, this, [this](const QString &family) {
        QTextCharFormat format;
        format.setFontFamilies({family});
        mergeFormat(format);
    });
    connect(FontSize, &QComboBox::textActivated, this, [this](const QString &text) {
        // Read in French, so "10,5" gives 10.5. Text that is not a number reads as 0 and, like
        // sizes over 400, is ignored.
        const double size = QLocale(QLocale::French).toDouble(text);
        if (size > 0 && size <= 400) {
            QTextCharFormat format;
            format.setFontPointSize(size);
            mergeFormat(format);
        }
    });
}

void frmWord::addStyleButtons()
{
    // One row per style button: the frmWord member that keeps the action, the QFont setter that
    // draws the button's letter, and the function that writes the style into a format.
    struct StyleButton {
        QAction *frmWord::*action;
        const char *name;
        QString text;
        QString tip;
        QList<QKeySequence> keys;
        void (QFont::*look)(bool);                 // the button's letter shows its style
        void (*apply)(QTextCharFormat &, bool on); // what the button gives the selection
    };
    // The usual keys of French and English word processors act as the buttons do.
    const StyleButton buttons[] = {
        {&frmWord::BoldAction, "BoldAction", QStringLiteral("G"), QStringLiteral("Gras"),
         {QKeySequence(Qt::CTRL | Qt::Key_G), QKeySequence(Qt::CTRL | Qt::Key_B)}, &QFont::setBold,
         [](QTextCharFormat &format, bool on) { format.setFontWeight(on ? QFont::Bold : QFont::Normal); }},
        {&frmWord::ItalicAction, "ItalicAction", QStringLiteral("I"), QStringLiteral("Italique"),
         {QKeySequence(Qt::CTRL | Qt::Key_I)}, &QFont::setItalic,
         [](QTextCharFormat &format, bool on) { format.setFontItalic(on); }},
        {&frmWord::UnderlineAction, "UnderlineAction", QStringLiteral("S"), QStringLiteral("Souligné"),
         {QKeySequence(Qt::CTRL | Qt::Key_U)}, &QFont::setUnderline,
         [](QTextCharFormat &format, bool on) { format.setFontUnderline(on); }},
    };
    for (const StyleButton &button : buttons) {
        // Each button is a checkable action, so its checked state is the style that is on.
        QAction *action = addToggle(button.name, button.text, button.tip);
        action->setShortcuts(button.keys);
        QFont look = action->font();
        (look.*button.look)(true);
        action->setFont(look);
        // triggered carries the new checked state: checking Bold passes true and merges a bold
        // weight, unchecking it merges a normal weight.
        connect(action, &QAction::triggered, this, [this, apply = button.apply](bool on) {
            QTextCharFormat format;
            apply(format, on);
            mergeFormat(format);
        });
        // Stores the action in the member the row names, e.g. BoldAction, for showFormat and the
        // viewer lockdown.
        this->*button.action = action;
    }
}

void frmWord::addAlignButtons()
{
    struct AlignButton {
        const char *name;
        QString text;
        QString tip;
        Qt::Alignment alignment;
    };
    // The row order is the index showFormat uses: 0 left, 1 centre, 2 right, 3 justified.
    const AlignButton buttons[] = {
        {"AlignLeft", QStringLiteral("≡G"), QStringLiteral("Aligné à gauche"), Qt::AlignLeft | Qt::AlignAbsolute},
        {"AlignCenter", QStringLiteral("≡C"), QStringLiteral("Centré"), Qt::AlignHCenter},
        {"AlignRight", QStringLiteral("≡D"), QStringLiteral("Aligné à droite"), Qt::AlignRight | Qt::AlignAbsolute},
        {"AlignJustify", QStringLiteral("≡J"), QStringLiteral("Justifié"), Qt::AlignJustify},
    };
    // Keeps the table and AlignActions the same length, so the loop can't write past the array.
    static_assert(std::extent_v<decltype(buttons)> == std::tuple_size_v<decltype(AlignActions)>);
    // An exclusive group, so checking one alignment unchecks the other three.
    auto *aligns = new QActionGroup(this);
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        AlignActions[i] = addToggle(buttons[i].name, buttons[i].text, buttons[i].tip);
        aligns->addAction(AlignActions[i]);
        connect(AlignActions[i], &QAction::triggered, this, [this, alignment = buttons[i].alignment] {
            QTextBlockFormat format;
            format.setAlignment(alignment);
            // Alignment is a block property, so it is merged into the paragraph's format and not
            // through mergeFormat.
            ActiveEditor()->textCursor().mergeBlockFormat(format);
        });
    }
}

void frmWord::addColourButtons()
{
    ColorAction = TXButtonBar1->addAction(QStringLiteral("A"));
    ColorAction->setObjectName(QStringLiteral("ColorAction"));
    ColorAction->setToolTip(QStringLiteral("Couleur du texte"));
    HighlightAction = TXButtonBar1->addAction(QStringLiteral("▌"));
    HighlightAction->setObjectName(QStringLiteral("HighlightAction"));
    HighlightAction->setToolTip(QStringLiteral("Couleur de fond"));

    // Colour menus of the two buttons: the text's colour, and its background ("Aucune" clears it).
    QMenu *colors = colourMenu([](QTextCharFormat &format, const QColor &color) { format.setForeground(color); });
    QMenu *backgrounds = colourMenu([](QTextCharFormat &format, const QColor &color) { format.setBackground(color); });
    backgrounds->addSeparator();
    connect(backgrounds->addAction(QStringLiteral("Aucune")), &QAction::triggered, this, [this] {
        QTextCharFormat format;
        // NoBrush merged as the background clears any highlight.
        format.setBackground(Qt::NoBrush);
        mergeFormat(format);
    });
    ColorAction->setMenu(colors);
    HighlightAction->setMenu(backgrounds);
    // InstantPopup makes a click on either button open its colour menu directly; the actions
    // themselves have no triggered handler.
    for (QAction *action : {ColorAction, HighlightAction})
        if (auto *button = qobject_cast<QToolButton *>(TXButtonBar1->widgetForAction(action)))
            button->setPopupMode(QToolButton::InstantPopup);
}

// Adds a checkable toolbar action with a name and tooltip, for the style and alignment buttons.
QAction *frmWord::addToggle(const char *name, const QString &text, const QString &tip)
{
    QAction *action = TXButtonBar1->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(tip);
    action->setCheckable(true);
    return action;
}

// One item per entry of TextColors with a 12×12 swatch. The caller's function decides whether the
// colour goes to the text or to its background, and the format is applied through mergeFormat.
QMenu *frmWord::colourMenu(void (*apply)(QTextCharFormat &, const QColor &))
{
    auto *menu = new QMenu(this);
    for (const NamedColor &c : TextColors()) {
        QPixmap swatch(12, 12);
        swatch.fill(c.color);
        connect(menu->addAction(QIcon(swatch), c.name), &QAction::triggered, this, [this, apply, c] {
            QTextCharFormat format;
            apply(format, c.color);
            mergeFormat(format);
        });
    }
    return menu;
}

// BandEditor is non-null only while a header or footer is being edited; otherwise the body editor
// is active.
QTextEdit *frmWord::ActiveEditor() const
{
    if (QTextEdit *band = TXTextControl1->BandEditor())
        return band;
    return TXTextControl1;
}

// The format is merged both into the text under the cursor and into the current format, so text
// typed next also takes it; focus goes back to the text from the toolbar.
void frmWord::mergeFormat(const QTextCharFormat &format)
{
    QTextEdit *editor = ActiveEditor();
    QTextCursor cursor = editor->textCursor();
    // Nothing selected: the word the cursor stands inside takes the format, as in a word processor.
    // At a word's end (where the typing is) only what is typed next does: a word just typed keeps
    // its underline when Ctrl+U turns the underline off after it.
    if (!cursor.hasSelection() && InsideWord(cursor))
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    editor->mergeCurrentCharFormat(format);
    editor->setFocus();
}

// True only when the characters on both sides of the cursor are letters or digits. In "abc",
// position 1 has 'a' and 'b' around it (true), while position 3 has nothing after it (false).
bool frmWord::InsideWord(const QTextCursor &cursor)
{
    const QString text = cursor.block().text();
    const int at = cursor.positionInBlock();
    const auto letter = [&text](int i) { return i >= 0 && i < text.size() && text.at(i).isLetterOrNumber(); };
    return letter(at - 1) && letter(at);
}

// Makes the toolbar show the format at the cursor of the active editor.
void frmWord::showFormat()
{
    QTextEdit *editor = ActiveEditor();
    const QTextCharFormat format = editor->currentCharFormat();
    const QFont font = format.font();
    // The two boxes' signals are held while they are set, so this display is not taken for a
    // choice.
    const QSignalBlocker b1(FontName), b2(FontSize);
    FontName->setCurrentFont(font);
    // A size with no point value (0 or less) shows as 12.
    FontSize->setEditText(QString::number(font.pointSizeF() > 0 ? font.pointSizeF() : 12));
    BoldAction->setChecked(font.bold());
    ItalicAction->setChecked(font.italic());
    UnderlineAction->setChecked(font.underline());
    const Qt::Alignment a = editor->alignment();
    // Centre is tested first, then right, then justify, else left. For AlignRight|AlignAbsolute
    // the centre bit is clear and the right bit set, giving index 2.
    AlignActions[a & Qt::AlignHCenter ? 1 : a & Qt::AlignRight ? 2 : a & Qt::AlignJustify ? 3 : 0]->setChecked(true);
    TXRuler1->update();
}

// Changes made while loading don't count as user changes.
void frmWord::setModifiedFromChange()
{
    if (!m_loading)
        m_modified = true;
}

void frmWord::placeOverMainWindow()
{
    // Over the main window, below its tab strip, as wide as it, the editor's frame inside the screen.
    QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
    if (!main)
        return;
    // The main window's tab strip is found by object name; without one, the height is 0.
    const QTabBar *tabs = main->findChild<QTabBar *>(QStringLiteral("VeltTab1"));
    const int tabHeight = tabs ? tabs->height() : 0;
    // The frame is known once the window system has drawn it; until then the window has none.
    const QRect client = geometry();
    const QRect outer = frameGeometry();
    // Frame margins are the gaps between the outer frame and the client area, e.g. a 30-pixel
    // title bar gives a top margin of 30; they are kept so event() can tell when they change.
    m_placedFrame = isVisible() ? QMargins(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                                           outer.bottom() - client.bottom())
                                : QMargins();
    const QScreen *screen = main->screen();
    // EditorGeometry works out the rectangle from the main window's frame, the tab height, these
    // margins and the screen's free area.
    setGeometry(EditorGeometry(main->frameGeometry(), tabHeight, m_placedFrame, WindowSystem::AreasOf(screen).available));
}

bool frmWord::event(QEvent *event)
{
    // The base handles the event first; its result is returned unchanged.
    const bool done = QDialog::event(event);
    // The window system draws the frame after the window shows: place it again once it is known.
    if (!m_placing && isVisible() && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        const QRect client = geometry();
        const QRect outer = frameGeometry();
        const QMargins frame(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                             outer.bottom() - client.bottom());
        if (frame != m_placedFrame) {
            m_placing = true;
            placeOverMainWindow();
            m_placing = false;
        }
    }
    return done;
}

// Focus goes to the header editor when a header is active, or else to the body.
void frmWord::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The first keys typed go into the text.
    if (TXTextControl1->HeaderActive())
        TXTextControl1->HeaderEditor()->setFocus();
    else
        TXTextControl1->setFocus();
}

bool frmWord::Form_Load(QString *error)
{
    // Set before anything is opened so the load's own content changes don't mark the report
    // modified.
    m_loading = true;
    placeOverMainWindow();
    if (!ReportSession::IsHeaderDocument(m_handOver.ReportFile))
        DoEventsLoop(19);
    // The open's result is returned at the end, but the window is still set up when it fails.
    const bool ok = m_session->Open(error);
    TXTextControl1->setReport(&m_session->doc);
    TXTextControl1->moveCursor(QTextCursor::Start);
    // Cleared so Undo can't undo the loading itself.
    m_session->doc.body()->clearUndoRedoStacks();
    for (QTextDocument *band : m_session->doc.bands())
        band->clearUndoRedoStacks();
    m_session->doc.body()->setModified(false);
    PageLabel->setText(QStringLiteral("Pages : %1").arg(TXTextControl1->PageCount()));
    m_modified = false;
    m_loading = false;
    // Viewer edition: saving and the Edition, Insérer and Format menus go away, shortcuts
    // included, along with the toolbar and ruler. The text stays selectable and copyable.
    if (Startup().IsViewerEdition) {
        mnuSave->setEnabled(false);
        for (QMenu *menu : {mnuEdit, mnuInsert, mnuFormat}) {
            menu->menuAction()->setVisible(false);
            for (QAction *action : menu->actions())
                action->setEnabled(false);
        }
        for (QAction *action : mnuChamps)
            if (action)
                action->setEnabled(false);
        for (QAction *action : {BoldAction, ItalicAction, UnderlineAction})
            action->setEnabled(false);
        TXButtonBar1->hide();
        TXRuler1->setEnabled(false);
        TXTextControl1->setReadOnly(true);
        TXTextControl1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    // With a template the file name is appended directly; otherwise MergeValues[2] then [1], the
    // values of the "Prénom" and "Nom" slots.
    if (m_handOver.TemplateMode)
        setWindowTitle(kCaption + GetFileName(m_handOver.ReportFile));
    else
        setWindowTitle(kCaption + QLatin1Char(' ') + m_handOver.MergeValues[2] + QLatin1Char(' ') + m_handOver.MergeValues[1]);
    showFormat();
    return ok;
}

// One static set of seams shared by every editor.
frmWord::Seams &frmWord::TestSeams()
{
    static Seams seams;
    return seams;
}

// The editor lives on the stack for the duration of exec.
void frmWord::ShowModal(const ReportHandOver &handOver, QWidget *owner)
{
    frmWord editor(handOver, owner);
    QString error;
    // A failed open shows the error and the editor is never shown.
    if (!editor.Form_Load(&error)) {
        MsgBox::Show(error, kTitle, MsgBox::Exclamation, MsgBox::Ok, owner);
        return;
    }
    // Read and header warnings are each shown before the editor appears, when not empty.
    for (const QString &warning : {editor.Session().ReadWarning, editor.Session().HeaderWarning})
        if (!warning.isEmpty())
            MsgBox::Show(warning, kTitle, MsgBox::Exclamation, MsgBox::Ok, owner);
    // Queued, so the hook runs only once exec has started the window's event loop.
    if (const auto &onShown = TestSeams().OnShown)
        QMetaObject::invokeMethod(&editor, [&editor, onShown] { onShown(&editor); }, Qt::QueuedConnection);
    editor.exec();
}

// Runs replace on the body document and then puts the selection back by position. Positions are
// clamped to characterCount()-1, the last place a cursor can stand: a selection at 10..15 in a
// body that shrank to 12 characters becomes 10..11.
void frmWord::keepingSelection(const std::function<void()> &replace)
{
    QTextCursor selection = TXTextControl1->textCursor();
    const int start = selection.selectionStart();
    const int length = selection.selectionEnd() - start;
    replace();
    QTextCursor restored(TXTextControl1->document());
    const int end = TXTextControl1->document()->characterCount() - 1;
    restored.setPosition(qMin(start, end));
    restored.setPosition(qMin(start + length, end), QTextCursor::KeepAnchor);
    TXTextControl1->setTextCursor(restored);
    TXTextControl1->setFocus();
    TXTextControl1->viewport()->update();
}

// Replaces one field in the body document; the selection survives the replacement.
void frmWord::RemplaceChamp(const QString &nomChamp, const QString &valeur, bool IsBold)
{
    keepingSelection([&] { ::RemplaceChamp(TXTextControl1->document(), nomChamp, valeur, IsBold); });
}

// Replaces every field in the body document with the hand-over's merge values.
void frmWord::RemplacerChampParValeur()
{
    keepingSelection([&] { ::RemplacerChampParValeur(TXTextControl1->document(), m_handOver.MergeValues); });
}

void frmWord::mnuSave_Click()
{
    SaveAndClose();
}

// Saves and closes; in the viewer edition it does nothing.
void frmWord::SaveAndClose()
{
    if (Startup().IsViewerEdition)
        return;
    if (!saveReport())
        return; // the editor stays open; the previous file is as it was
    // Without this, closeEvent would ask again whether to save.
    m_modified = false; // saved: closing has nothing more to ask
    close();
}

// Returns true on success; on failure it shows the messages and returns false.
bool frmWord::saveReport()
{
    QString error;
    bool tooLarge = false;
    if (m_session->Save(&error, &tooLarge))
        return true;
    // A too-large report shows its reason first, then the general save error.
    if (tooLarge) // why, before the usual message
        MsgBox::Show(error, kTitle, MsgBox::Exclamation, MsgBox::Ok, this);
    MsgBox::Show(QStringLiteral("Erreur de sauvegarde.  "), kTitle, MsgBox::Critical, MsgBox::Ok, this);
    return false;
}

void frmWord::mnuPrint_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Prints on the report printer from the settings, with the startup default printer given too;
    // the window title is passed as well. A non-empty result is shown as a warning.
    const QString message = m_session->Print(Settings().ReportPrinterName, Startup().DefaultPrinterName, windowTitle());
    QApplication::restoreOverrideCursor();
    if (!message.isEmpty())
        MsgBox::Show(message, kTitle, MsgBox::Exclamation, MsgBox::Ok, this);
}

// Goes through closeEvent, which may ask to save.
void frmWord::mnuQuit_Click()
{
    close();
}

// Left empty on purpose; closeEvent calls QDialog::reject directly to end the window.
void frmWord::reject()
{
    // Esc reaches here through QDialog: it never closes the editor, so typed text is never lost to it.
}

void frmWord::closeEvent(QCloseEvent *event)
{
    // Only an editable and modified report is asked about.
    if (!Startup().IsViewerEdition && m_modified) {
        // Cancel (also Esc) keeps the editor open with its text.
        const auto answer = MsgBox::Show(QStringLiteral("Le contenu du compte-rendu a changé. Voulez-vous le sauvegarder ?"), kTitle,
                                         MsgBox::Question, MsgBox::YesNoCancel, this);
        // Any answer other than Yes or No (Cancel, or Esc in the question box) keeps the window
        // open.
        if (answer != MsgBox::AnswerYes && answer != MsgBox::AnswerNo) {
            event->ignore();
            return;
        }
        if (answer == MsgBox::AnswerYes) {
            // A failed save keeps the window open with its text; No closes without saving.
            if (!saveReport()) {
                event->ignore();
                return;
            }
        }
    }
    SetTopmost(this);
    DoEventsLoop(19);
    event->accept();
    // The base reject is called directly because this class's reject does nothing; it ends exec
    // with Rejected.
    QDialog::reject();
}

void frmWord::mnuChamp_Click(int slot)
{
    InsertMergeField(slot);
}

// Slots outside 1..8 and the viewer edition do nothing. Otherwise MergeText of the slot's value is
// typed at the cursor of the active editor, header or footer included.
void frmWord::InsertMergeField(int slot)
{
    if (Startup().IsViewerEdition || slot < 1 || slot > 8)
        return;
    ActiveEditor()->textCursor().insertText(MergeText(m_handOver.MergeValues[slot]));
}

// Inserts the file at the body's cursor and, outside template mode, fills in merge fields. Returns
// false after showing the read error; on success a read warning, if any, is shown.
bool frmWord::insertFile(const QString &path, qint16 format)
{
    // The insertion and the merge that follows are one step for Undo.
    QTextCursor step(TXTextControl1->document());
    // The block is opened before reading and closed whatever the outcome, so a failed read never
    // leaves an edit block open.
    step.beginEditBlock();
    QTextCursor cursor = TXTextControl1->textCursor();
    const Rtf::ReadResult read = TxText::InsertFile(path, format, cursor);
    if (read.ok) {
        // The cursor, moved past the inserted text by the read, becomes the editor's cursor.
        TXTextControl1->setTextCursor(cursor);
        if (!m_handOver.TemplateMode)
            RemplacerChampParValeur();
    }
    step.endEditBlock();
    if (!read.ok) {
        MsgBox::Show(read.error, kTitle, MsgBox::Exclamation, MsgBox::Ok, this);
        return false;
    }
    if (!read.warning.isEmpty())
        MsgBox::Show(read.warning, kTitle, MsgBox::Exclamation, MsgBox::Ok, this);
    return true;
}

void frmWord::mnuCourrierType_Click()
{
    InsertTemplate();
}

// Lets the user choose a template in frmTTSelect and inserts it as RTF. The chooser lives in its
// own scope, so it is gone before the file is read.
void frmWord::InsertTemplate()
{
    if (Startup().IsViewerEdition)
        return;
    QString chosen;
    {
        frmTTSelect chooser(this);
        chooser.exec();
        chosen = chooser.ReportFile;
    }
    // An empty choice means the chooser was cancelled.
    if (chosen.isEmpty())
        return;
    // The chosen path must belong to the template folder, and the file must exist, before anything
    // is read.
    if (!TemplateFolder(ReportProgramFolder()).Holds(chosen)) {
        MsgBox::Show(QStringLiteral("Ce nom de texte-type n'est pas valide."), kTitle, MsgBox::Exclamation, MsgBox::Ok, this);
        return;
    }
    if (!FileExists(chosen)) {
        MsgBox::Show(QStringLiteral("Ce fichier n'existe pas"), kTitle, MsgBox::Exclamation, MsgBox::Ok, this);
        return;
    }
    insertFile(chosen, TxText::TxFormatRtf);
}

void frmWord::mnuTexte_Click()
{
    InsertTextFile();
}

// Asks for an RTF or text file (through the seam when set) and inserts it in the format its
// extension gives.
void frmWord::InsertTextFile()
{
    if (Startup().IsViewerEdition)
        return;
    QString path;
    if (const Seams &seams = TestSeams(); seams.ChooseTextFile) {
        path = seams.ChooseTextFile(this);
    } else {
        // The folder "CR" beside the program, with the separators of this system.
        QFileDialog dialog(this, QStringLiteral("Insérer un Texte"), TemplateFolder(ReportProgramFolder()).Folder(),
                           QStringLiteral("Format RTF (*.rtf);;Texte (*.txt);;Tous (*.*)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::ReadOnly, true);
        FileDialogs::FitToContent(dialog);
        // Selects the name last inserted in this editor, if any.
        if (!m_proposedTextFile.isEmpty())
            dialog.selectFile(m_proposedTextFile);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (path.isEmpty())
        return; // cancelled
    // Only the name is kept; the dialog still opens in the templates folder next time.
    m_proposedTextFile = GetFileName(path); // proposed the next time in this editor
    QApplication::setOverrideCursor(Qt::WaitCursor);
    insertFile(path, TxText::TxFormatFromExtension(path));
    QApplication::restoreOverrideCursor();
}

void frmWord::mnuAllSelect_Click()
{
    ActiveEditor()->selectAll();
}

// Only one search dialog is kept: an earlier one is deleted, and the new one deletes itself when
// closed. It works on the editor active when it was opened.
void frmWord::ShowFindReplace(int Mode)
{
    if (FindDialog)
        FindDialog->deleteLater();
    FindDialog = new FindReplaceDialog(ActiveEditor(), Mode, this);
    FindDialog->setAttribute(Qt::WA_DeleteOnClose);
    FindDialog->show();
}

// The chosen format goes through mergeFormat, so the word rule applies when nothing is selected.
void frmWord::FontDialog()
{
    QTextEdit *editor = ActiveEditor();
    CharacterDialog dialog(editor->currentCharFormat(), this);
    if (dialog.exec() == QDialog::Accepted)
        mergeFormat(dialog.Format());
}

// The dialog's paragraph format is merged into the block at the active cursor.
void frmWord::ParagraphDialog()
{
    QTextEdit *editor = ActiveEditor();
    ::ParagraphDialog dialog(editor->textCursor().blockFormat(), this);
    if (dialog.exec() == QDialog::Accepted)
        editor->textCursor().mergeBlockFormat(dialog.Format());
}

// Only tab positions are merged, so the paragraph's other settings stay as they were.
void frmWord::TabDialog()
{
    QTextEdit *editor = ActiveEditor();
    ::TabDialog dialog(editor->textCursor().blockFormat().tabPositions(), this);
    if (dialog.exec() == QDialog::Accepted) {
        QTextBlockFormat format;
        format.setTabPositions(dialog.Tabs());
        editor->textCursor().mergeBlockFormat(format);
    }
}
