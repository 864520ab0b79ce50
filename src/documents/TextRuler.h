#pragma once
// The ruler above the report: millimetres from the paper's left edge, the current paragraph's
// left, first-line and right indents and its tab stops, each set by dragging; a click adds a tab
// stop, a tab stop dragged off the ruler is removed.
#include <QPointer>
#include <QTextOption>
#include <QWidget>

class PagedTextEdit;
class QTextEdit;

class TextRuler : public QWidget
{
    Q_OBJECT
public:
    explicit TextRuler(PagedTextEdit *pages, QWidget *parent = nullptr);

    // The text edit whose paragraph the ruler shows and changes (the body or the page header).
    void setEditor(QTextEdit *editor);
    QTextEdit *editor() const { return m_editor; }

    // The ruler's x for a position in document units from the text area's left edge, and back.
    int XOf(double units) const;
    double UnitsAt(int x) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class Marker { None, FirstLine, Left, Right, Tab };
    double textWidth() const;
    int viewportLeft() const;
    void applyDrag(double units, bool removeTab);

    PagedTextEdit *m_pages;
    QPointer<QTextEdit> m_editor;
    Marker m_drag = Marker::None;
    int m_tabIndex = -1;
};
