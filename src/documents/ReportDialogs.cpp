/*
 * Builds the editor's French-labelled dialogs and the text search they share. Find and replace go
 * through FindNextIn and ReplaceAllIn on the QTextEdit's document; the find dialog holds the
 * editor in a QPointer and reports results in its Status label. The character, paragraph and tab
 * dialogs are seeded from the current format. They convert between document units and centimetres
 * or points through RtfUnits::LayoutDpi, and hand back the chosen values through Format() or
 * Tabs(). The small okCancel and spin helpers build the shared buttons and number fields.
 */
#include "documents/ReportDialogs.h"

#include "documents/core/RtfUnits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

const QList<NamedColor> &TextColors()
{
    // Built once, on the first call. The order here is the order the colour box lists them in, and
    // a format's colour matches an entry only when it equals one of these QColor values.
    static const QList<NamedColor> colors = {
        {QStringLiteral("Noir"), QColor(0, 0, 0)},        {QStringLiteral("Gris"), QColor(128, 128, 128)},
        {QStringLiteral("Rouge"), QColor(192, 0, 0)},     {QStringLiteral("Orange"), QColor(230, 120, 0)},
        {QStringLiteral("Jaune"), QColor(255, 255, 0)},   {QStringLiteral("Vert"), QColor(0, 128, 0)},
        {QStringLiteral("Bleu"), QColor(0, 0, 192)},      {QStringLiteral("Bleu marine"), QColor(0, 0, 128)},
        {QStringLiteral("Violet"), QColor(128, 0, 128)},  {QStringLiteral("Blanc"), QColor(255, 255, 255)},
    };
    return colors;
}

double UnitsToCm(double units)
{
    // Units are counted at LayoutDpi() per inch, so LayoutDpi() units make one inch, which is 2.54
    // cm; ParagraphDialog converts to points the same way, at 72 per inch.
    return units * 2.54 / RtfUnits::LayoutDpi();
}

double CmToUnits(double cm)
{
    // The reverse path goes through millimetres: 1.5 cm is passed to RtfUnits::MmToPx as 15 mm.
    return RtfUnits::MmToPx(cm * 10.0);
}

bool FindNextIn(QTextEdit *editor, const QString &text, QTextDocument::FindFlags flags)
{
    // A null editor or an empty search text returns false without moving the cursor.
    if (!editor || text.isEmpty())
        return false;
    QTextDocument *doc = editor->document();
    // Searching from the editor's cursor starts after any current selection, so calling this again
    // after a hit moves on to the next occurrence instead of finding the same one.
    QTextCursor found = doc->find(text, editor->textCursor(), flags);
    if (found.isNull())
        found = doc->find(text, 0, flags); // once round from the start
    if (found.isNull())
        return false;
    // The found cursor holds the match as its selection, so setting it both highlights the match
    // and sets where the next call starts searching.
    editor->setTextCursor(found);
    return true;
}

int ReplaceAllIn(QTextDocument *doc, const QString &text, const QString &replacement, QTextDocument::FindFlags flags)
{
    // A null document or an empty search text replaces nothing and returns 0.
    if (!doc || text.isEmpty())
        return 0;
    int count = 0;
    // All insertions fall inside one edit block opened on a separate cursor, so a single undo
    // reverts every replacement.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    int from = 0;
    for (;;) {
        QTextCursor found = doc->find(text, from, flags);
        if (found.isNull())
            break;
        const int start = found.selectionStart();
        found.insertText(replacement);
        // Resuming after the inserted text keeps replacements from being searched again. Replacing
        // "a" with "aa" in "a a" resumes at 2 after the first hit, finds the second "a" at 3 and
        // ends with "aa aa" and a count of 2, not an endless loop.
        from = start + int(replacement.size());
        ++count;
    }
    edit.endEditBlock();
    return count;
}

namespace {
QPushButton *addButton(QDialogButtonBox *box, const QString &text, QDialogButtonBox::ButtonRole role)
{
    return box->addButton(text, role);
}

QDialogButtonBox *okCancel(QDialog *dialog)
{
    // OK is the default button, so Enter in a field accepts. The button roles make the box emit
    // accepted or rejected, which close the dialog with the matching result.
    auto *box = new QDialogButtonBox(dialog);
    addButton(box, QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    addButton(box, QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

QDoubleSpinBox *spin(QWidget *parent, double min, double max, double value, const QString &suffix, double step)
{
    auto *box = new QDoubleSpinBox(parent);
    // The range is set before the value, so an out-of-range current value is clamped into it: a 60
    // cm indent shows as 50 cm in ParagraphDialog. Two decimals round the shown value to the
    // hundredth.
    box->setRange(min, max);
    box->setDecimals(2);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    box->setValue(value);
    return box;
}
} // namespace

FindReplaceDialog::FindReplaceDialog(QTextEdit *editor, int mode, QWidget *parent)
    : QDialog(parent)
    , m_editor(editor)
{
    // Mode 2 builds the replace variant. Any other mode gives the find-only dialog, in which
    // ReplaceText, ReplaceButton and ReplaceAllButton stay null.
    setObjectName(mode == 2 ? QStringLiteral("ReplaceDialog") : QStringLiteral("FindDialog"));
    setWindowTitle(mode == 2 ? QStringLiteral("Remplacer") : QStringLiteral("Rechercher"));
    auto *grid = new QGridLayout(this);
    FindText = new QLineEdit(this);
    grid->addWidget(new QLabel(QStringLiteral("Rechercher :"), this), 0, 0);
    grid->addWidget(FindText, 0, 1);
    if (mode == 2) {
        ReplaceText = new QLineEdit(this);
        grid->addWidget(new QLabel(QStringLiteral("Remplacer par :"), this), 1, 0);
        grid->addWidget(ReplaceText, 1, 1);
    }
    MatchCase = new QCheckBox(QStringLiteral("Respecter la casse"), this);
    WholeWords = new QCheckBox(QStringLiteral("Mots entiers"), this);
    // The checkboxes and status span both columns in rows 2 to 4; row 1 stays empty in find mode.
    grid->addWidget(MatchCase, 2, 0, 1, 2);
    grid->addWidget(WholeWords, 3, 0, 1, 2);
    Status = new QLabel(this);
    grid->addWidget(Status, 4, 0, 1, 2);
    auto *buttons = new QVBoxLayout;
    FindButton = new QPushButton(QStringLiteral("Suivant"), this);
    // As the default button, Suivant runs when Enter is pressed in the search field.
    FindButton->setDefault(true);
    buttons->addWidget(FindButton);
    connect(FindButton, &QPushButton::clicked, this, &FindReplaceDialog::FindNext);
    if (mode == 2) {
        ReplaceButton = new QPushButton(QStringLiteral("Remplacer"), this);
        ReplaceAllButton = new QPushButton(QStringLiteral("Remplacer tout"), this);
        buttons->addWidget(ReplaceButton);
        buttons->addWidget(ReplaceAllButton);
        connect(ReplaceButton, &QPushButton::clicked, this, &FindReplaceDialog::Replace);
        connect(ReplaceAllButton, &QPushButton::clicked, this, &FindReplaceDialog::ReplaceAll);
    }
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    buttons->addWidget(close);
    buttons->addStretch();
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // The button column sits in grid column 2 and spans all five rows, beside the fields.
    grid->addLayout(buttons, 0, 2, 5, 1);
}

QTextDocument::FindFlags FindReplaceDialog::flags() const
{
    // With no flag set, the search ignores case and also matches inside words.
    QTextDocument::FindFlags f;
    if (MatchCase->isChecked())
        f |= QTextDocument::FindCaseSensitively;
    if (WholeWords->isChecked())
        f |= QTextDocument::FindWholeWords;
    return f;
}

void FindReplaceDialog::FindNext()
{
    const bool found = FindNextIn(m_editor, FindText->text(), flags());
    // A hit clears any earlier "not found" message.
    Status->setText(found ? QString() : QStringLiteral("Texte introuvable."));
}

void FindReplaceDialog::Replace()
{
    // Does nothing in find mode, where ReplaceText was never created, and once the editor is
    // destroyed, since the QPointer then reads null.
    if (!m_editor || !ReplaceText)
        return;
    QTextCursor cursor = m_editor->textCursor();
    const Qt::CaseSensitivity cs = MatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Only a selection equal to the search text is replaced, compared under the checkbox's case
    // rule. Otherwise this acts as Suivant, so a first click selects the next match and a second
    // click replaces it.
    if (cursor.hasSelection() && cursor.selectedText().compare(FindText->text(), cs) == 0) {
        cursor.insertText(ReplaceText->text());
        // Putting the cursor back leaves it just after the inserted text, and FindNext searches on
        // from there.
        m_editor->setTextCursor(cursor);
    }
    FindNext();
}

void FindReplaceDialog::ReplaceAll()
{
    if (!m_editor || !ReplaceText)
        return;
    // Works on the whole document regardless of the cursor, and reports the count in the status
    // line.
    const int count = ReplaceAllIn(m_editor->document(), FindText->text(), ReplaceText->text(), flags());
    Status->setText(QStringLiteral("%1 remplacement(s).").arg(count));
}

CharacterDialog::CharacterDialog(const QTextCharFormat &current, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CharacterDialog"));
    setWindowTitle(QStringLiteral("Caractères"));
    auto *form = new QFormLayout(this);
    Family = new QFontComboBox(this);
    const QFont font = current.font();
    Family->setCurrentFont(font);
    // pointSizeF() is not positive for a pixel-sized font, so such a format opens at 12 pt.
    Size = spin(this, 1, 400, font.pointSizeF() > 0 ? font.pointSizeF() : 12, QStringLiteral(" pt"), 1);
    Bold = new QCheckBox(QStringLiteral("Gras"), this);
    Bold->setChecked(font.bold());
    Italic = new QCheckBox(QStringLiteral("Italique"), this);
    Italic->setChecked(font.italic());
    Underline = new QCheckBox(QStringLiteral("Souligné"), this);
    Underline->setChecked(font.underline());
    Strike = new QCheckBox(QStringLiteral("Barré"), this);
    Strike->setChecked(font.strikeOut());
    // A format without a foreground brush of its own is shown as black.
    const QColor color = current.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : current.foreground().color();
    ColorBox = new QComboBox(this);
    for (const NamedColor &c : TextColors()) {
        QPixmap swatch(12, 12);
        swatch.fill(c.color);
        ColorBox->addItem(QIcon(swatch), c.name, c.color);
    }
    // Each item's data holds its QColor, so findData finds the named entry whose colour is equal.
    const int known = ColorBox->findData(color);
    if (known >= 0) {
        ColorBox->setCurrentIndex(known);
    } else {
        QPixmap swatch(12, 12);
        swatch.fill(color);
        ColorBox->addItem(QIcon(swatch), QStringLiteral("Couleur actuelle"), color);
        ColorBox->setCurrentIndex(ColorBox->count() - 1);
    }
    form->addRow(QStringLiteral("Police :"), Family);
    form->addRow(QStringLiteral("Taille :"), Size);
    form->addRow(QStringLiteral("Style :"), Bold);
    form->addRow(QString(), Italic);
    form->addRow(QString(), Underline);
    form->addRow(QString(), Strike);
    form->addRow(QStringLiteral("Couleur :"), ColorBox);
    form->addRow(okCancel(this));
}

QTextCharFormat CharacterDialog::Format() const
{
    // Built from scratch with every property set, so the returned format carries family, size,
    // weight, styles and colour together, whether or not they were changed in the dialog. Only the
    // chosen font's family name is kept.
    QTextCharFormat f;
    f.setFontFamilies({Family->currentFont().family()});
    f.setFontPointSize(Size->value());
    f.setFontWeight(Bold->isChecked() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(Italic->isChecked());
    f.setFontUnderline(Underline->isChecked());
    f.setFontStrikeOut(Strike->isChecked());
    f.setForeground(ColorBox->currentData().value<QColor>());
    return f;
}

ParagraphDialog::ParagraphDialog(const QTextBlockFormat &current, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ParagraphDialog"));
    setWindowTitle(QStringLiteral("Paragraphes"));
    auto *form = new QFormLayout(this);
    // Margins are document units shown in centimetres; the first-line indent may be negative.
    LeftIndent = spin(this, 0, 50, UnitsToCm(current.leftMargin()), QStringLiteral(" cm"), 0.25);
    RightIndent = spin(this, 0, 50, UnitsToCm(current.rightMargin()), QStringLiteral(" cm"), 0.25);
    FirstLine = spin(this, -50, 50, UnitsToCm(current.textIndent()), QStringLiteral(" cm"), 0.25);
    // Spacing is shown in points as units × 72 / LayoutDpi(), so LayoutDpi() units show as 72 pt.
    SpaceBefore = spin(this, 0, 500, current.topMargin() * 72.0 / RtfUnits::LayoutDpi(), QStringLiteral(" pt"), 1);
    SpaceAfter = spin(this, 0, 500, current.bottomMargin() * 72.0 / RtfUnits::LayoutDpi(), QStringLiteral(" pt"), 1);
    LineSpacing = new QComboBox(this);
    LineSpacing->addItems({QStringLiteral("Simple"), QStringLiteral("1,5 ligne"), QStringLiteral("Double")});
    // Only a proportional line height is read. 200 % or more shows Double, 150 % up to 199 % shows
    // 1,5 ligne (180 gives index 1), and anything else, fixed heights included, shows Simple.
    if (current.lineHeightType() == QTextBlockFormat::ProportionalHeight)
        LineSpacing->setCurrentIndex(current.lineHeight() >= 200 ? 2 : current.lineHeight() >= 150 ? 1 : 0);
    Alignment = new QComboBox(this);
    Alignment->addItems({QStringLiteral("Gauche"), QStringLiteral("Centré"), QStringLiteral("Droite"), QStringLiteral("Justifié")});
    const Qt::Alignment a = current.alignment();
    // Centre is tested first. A format with none of the centre, right or justify flags shows
    // Gauche.
    Alignment->setCurrentIndex(a & Qt::AlignHCenter ? 1 : a & Qt::AlignRight ? 2 : a & Qt::AlignJustify ? 3 : 0);
    form->addRow(QStringLiteral("Retrait gauche :"), LeftIndent);
    form->addRow(QStringLiteral("Retrait droit :"), RightIndent);
    form->addRow(QStringLiteral("Première ligne :"), FirstLine);
    form->addRow(QStringLiteral("Espacement avant :"), SpaceBefore);
    form->addRow(QStringLiteral("Espacement après :"), SpaceAfter);
    form->addRow(QStringLiteral("Interligne :"), LineSpacing);
    form->addRow(QStringLiteral("Alignement :"), Alignment);
    form->addRow(okCancel(this));
}

QTextBlockFormat ParagraphDialog::Format() const
{
    // A new format: properties of the current block format that the dialog does not show are not
    // carried into it.
    QTextBlockFormat f;
    f.setLeftMargin(CmToUnits(LeftIndent->value()));
    f.setRightMargin(CmToUnits(RightIndent->value()));
    f.setTextIndent(CmToUnits(FirstLine->value()));
    f.setTopMargin(SpaceBefore->value() * RtfUnits::LayoutDpi() / 72.0);
    f.setBottomMargin(SpaceAfter->value() * RtfUnits::LayoutDpi() / 72.0);
    // The three line-spacing entries map by index to proportional heights in percent, so any fixed
    // height is replaced by one of these.
    static const int heights[] = {100, 150, 200};
    f.setLineHeight(heights[LineSpacing->currentIndex()], QTextBlockFormat::ProportionalHeight);
    // Same order as the Alignment combo items, which the current index picks by position.
    static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    f.setAlignment(aligns[Alignment->currentIndex()]);
    return f;
}

namespace {
// The display names and the Qt tab types in kTabTypes are matched by index; Décimal is a delimiter
// tab.
const QStringList &tabKinds()
{
    static const QStringList kinds = {QStringLiteral("Gauche"), QStringLiteral("Droite"), QStringLiteral("Centré"),
                                      QStringLiteral("Décimal")};
    return kinds;
}
const QTextOption::TabType kTabTypes[] = {QTextOption::LeftTab, QTextOption::RightTab, QTextOption::CenterTab,
                                          QTextOption::DelimiterTab};
} // namespace

TabDialog::TabDialog(const QList<QTextOption::Tab> &current, QWidget *parent)
    : QDialog(parent)
    , m_tabs(current)
{
    setObjectName(QStringLiteral("TabDialog"));
    setWindowTitle(QStringLiteral("Tabulateurs"));
    auto *grid = new QGridLayout(this);
    Position = spin(this, 0, 50, 0, QStringLiteral(" cm"), 0.25);
    Kind = new QComboBox(this);
    Kind->addItems(tabKinds());
    List = new QListWidget(this);
    grid->addWidget(new QLabel(QStringLiteral("Position :"), this), 0, 0);
    grid->addWidget(Position, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Alignement :"), this), 1, 0);
    grid->addWidget(Kind, 1, 1);
    grid->addWidget(List, 2, 0, 1, 2);
    auto *add = new QPushButton(QStringLiteral("Définir"), this);
    auto *remove = new QPushButton(QStringLiteral("Supprimer"), this);
    auto *removeAll = new QPushButton(QStringLiteral("Tout supprimer"), this);
    auto *side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(remove);
    side->addWidget(removeAll);
    side->addStretch();
    grid->addLayout(side, 0, 2, 3, 1);
    grid->addWidget(okCancel(this), 3, 0, 1, 3);
    connect(add, &QPushButton::clicked, this, &TabDialog::AddTab);
    connect(remove, &QPushButton::clicked, this, &TabDialog::RemoveTab);
    connect(removeAll, &QPushButton::clicked, this, &TabDialog::RemoveAll);
    // Choosing a row loads that tab stop back into the fields, so Définir with another kind
    // replaces it at the same position. A row outside m_tabs, such as -1 when nothing is current,
    // is ignored.
    connect(List, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= m_tabs.size())
            return;
        Position->setValue(UnitsToCm(m_tabs.at(row).position));
        for (int k = 0; k < 4; ++k)
            if (kTabTypes[k] == m_tabs.at(row).type)
                Kind->setCurrentIndex(k);
    });
    // Sorts the tab stops passed in and fills the list with them.
    showTabs();
}

void TabDialog::showTabs()
{
    // Sorting by position before filling the list keeps row i and m_tabs[i] the same tab stop,
    // which RemoveTab and the row handler rely on.
    std::sort(m_tabs.begin(), m_tabs.end(), [](const auto &a, const auto &b) { return a.position < b.position; });
    List->clear();
    for (const QTextOption::Tab &tab : m_tabs) {
        int kind = 0;
        // A tab type not among the four is listed as Gauche.
        for (int k = 0; k < 4; ++k)
            if (kTabTypes[k] == tab.type)
                kind = k;
        // Positions are written with a decimal comma and two decimals, as in "2,50 cm  Droite".
        List->addItem(QStringLiteral("%1 cm  %2").arg(QLocale(QLocale::French).toString(UnitsToCm(tab.position), 'f', 2), tabKinds().at(kind)));
    }
}

void TabDialog::AddTab()
{
    const double units = CmToUnits(Position->value());
    // Any stop within half a unit of the new position is removed; the i-- revisits the index that
    // the next element moved into.
    for (int i = 0; i < m_tabs.size(); ++i)
        if (qAbs(m_tabs.at(i).position - units) < 0.5)
            m_tabs.removeAt(i--); // one tab stop per position: the new kind replaces the old
    QTextOption::Tab tab(units, kTabTypes[Kind->currentIndex()]);
    // Decimal tabs align on the comma, the decimal sign the dialog itself displays.
    if (tab.type == QTextOption::DelimiterTab)
        tab.delimiter = QLatin1Char(',');
    m_tabs.append(tab);
    showTabs();
}

void TabDialog::RemoveTab()
{
    const int row = List->currentRow();
    if (row < 0 || row >= m_tabs.size())
        return;
    // The list row is the index into m_tabs, since showTabs keeps both in the same sorted order.
    m_tabs.removeAt(row);
    showTabs();
}

void TabDialog::RemoveAll()
{
    // With every stop removed, Tabs() returns an empty list.
    m_tabs.clear();
    showTabs();
}
