#pragma once
// The editor's dialogs: find, find and replace, characters, paragraphs and tab stops; and the text
// search they run on a document.
#include <QDialog>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextBlockFormat>
#include <QTextDocument>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

// Selects the next occurrence of text after the editor's cursor, going round to the start once;
// false when the text does not occur.
bool FindNextIn(QTextEdit *editor, const QString &text, QTextDocument::FindFlags flags);
// Replaces every occurrence in the document (one undo step); the count.
int ReplaceAllIn(QTextDocument *doc, const QString &text, const QString &replacement, QTextDocument::FindFlags flags);

// "Rechercher" (mode 1) or "Remplacer" (mode 2), acting on one text edit; stays open beside it.
class FindReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    FindReplaceDialog(QTextEdit *editor, int mode, QWidget *parent = nullptr);
    void FindNext();
    void Replace();
    void ReplaceAll();

    QLineEdit *FindText = nullptr;
    QLineEdit *ReplaceText = nullptr;
    QCheckBox *MatchCase = nullptr;
    QCheckBox *WholeWords = nullptr;
    QPushButton *FindButton = nullptr;
    QPushButton *ReplaceButton = nullptr;
    QPushButton *ReplaceAllButton = nullptr;
    QLabel *Status = nullptr;

private:
    QTextDocument::FindFlags flags() const;
    QPointer<QTextEdit> m_editor;
};

// "Caractères": font, size, bold, italic, underline, strike-through and colours of the selection.
class CharacterDialog : public QDialog
{
    Q_OBJECT
public:
    CharacterDialog(const QTextCharFormat &current, QWidget *parent = nullptr);
    QTextCharFormat Format() const;

    QFontComboBox *Family = nullptr;
    QDoubleSpinBox *Size = nullptr;
    QCheckBox *Bold = nullptr;
    QCheckBox *Italic = nullptr;
    QCheckBox *Underline = nullptr;
    QCheckBox *Strike = nullptr;
    QComboBox *ColorBox = nullptr;
};

// "Paragraphes": indents (centimetres), spacing before and after (points), line spacing, alignment.
class ParagraphDialog : public QDialog
{
    Q_OBJECT
public:
    ParagraphDialog(const QTextBlockFormat &current, QWidget *parent = nullptr);
    QTextBlockFormat Format() const;

    QDoubleSpinBox *LeftIndent = nullptr;
    QDoubleSpinBox *RightIndent = nullptr;
    QDoubleSpinBox *FirstLine = nullptr;
    QDoubleSpinBox *SpaceBefore = nullptr;
    QDoubleSpinBox *SpaceAfter = nullptr;
    QComboBox *LineSpacing = nullptr;
    QComboBox *Alignment = nullptr;
};

// "Tabulateurs": the paragraph's tab stops (position in centimetres and kind), added and removed.
class TabDialog : public QDialog
{
    Q_OBJECT
public:
    TabDialog(const QList<QTextOption::Tab> &current, QWidget *parent = nullptr);
    QList<QTextOption::Tab> Tabs() const { return m_tabs; }
    void AddTab();      // "Définir": the position and kind typed
    void RemoveTab();   // "Supprimer": the tab stop chosen in the list
    void RemoveAll();   // "Tout supprimer"

    QDoubleSpinBox *Position = nullptr;
    QComboBox *Kind = nullptr;
    QListWidget *List = nullptr;

private:
    void showTabs();
    QList<QTextOption::Tab> m_tabs;
};

// The colours the button bar and the character dialog offer, with their French names.
struct NamedColor {
    QString name;
    QColor color;
};
const QList<NamedColor> &TextColors();

// Document units and the centimetres the dialogs show.
double UnitsToCm(double units);
double CmToUnits(double cm);
