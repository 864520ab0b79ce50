/*
 * Draws and edits the ruler. XOf and UnitsAt convert between document units, counted from the text
 * area's left edge, and ruler pixels: they use the paper's text rect, the horizontal scroll value
 * and the viewport's offset from the ruler. Each paint reads the block format at the editor's
 * cursor. A press picks a marker or adds a tab stop, and moves and the release call applyDrag,
 * which merges a new block format at the cursor. Scrolling, paper moves, cursor moves and content
 * changes all trigger a repaint.
 */
#include "documents/TextRuler.h"

#include "documents/PagedTextEdit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {
const int kGrip = 5;         // pixels within which a marker is taken
const int kRemoveDistance = 20; // a tab stop dragged this far below the ruler is removed
} // namespace

TextRuler::TextRuler(PagedTextEdit *pages, QWidget *parent)
    : QWidget(parent)
    , m_pages(pages)
{
    setObjectName(QStringLiteral("TXRuler1"));
    setMouseTracking(false);
    setEditor(pages);
    // XOf depends on the scroll value, so every scroll must repaint the ruler.
    connect(pages->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(pages, &PagedTextEdit::paperMoved, this, qOverload<>(&QWidget::update));
}

void TextRuler::setEditor(QTextEdit *editor)
{
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor) {
        connect(editor, &QTextEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
        connect(editor->document(), &QTextDocument::contentsChanged, this, qOverload<>(&QWidget::update));
    }
    update();
}

QSize TextRuler::sizeHint() const
{
    return QSize(400, 26);
}

double TextRuler::textWidth() const
{
    return m_pages->TextRect().width();
}

int TextRuler::XOf(double units) const
{
    // Example: text rect left 50, units 100, scroll 30, viewportLeft 10 gives int(150) - 30 + 10 =
    // 130, and UnitsAt(130) gives 130 - 10 + 30 - 50 = 100. The int truncation can lose a fraction
    // on the way back.
    return int(m_pages->TextRect().left() + units) - m_pages->horizontalScrollBar()->value() + viewportLeft();
}

double TextRuler::UnitsAt(int x) const
{
    return x - viewportLeft() + m_pages->horizontalScrollBar()->value() - m_pages->TextRect().left();
}

int TextRuler::viewportLeft() const
{
    // Where the paper's left edge stands, in the ruler's own coordinates.
    return m_pages->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
}

void TextRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(224, 224, 224));
    const QRectF text = m_pages->TextRect();
    // The white band spans the text area only, from units 0 to the text width.
    p.fillRect(QRect(QPoint(XOf(0), 2), QPoint(XOf(text.width()), height() - 3)), Qt::white);
    p.setPen(Qt::black);
    QFont f = font();
    f.setPointSizeF(7);
    p.setFont(f);
    const double u = PagedTextEdit::UnitsPerMm();
    // One tick per millimetre. The 0.5 tolerance keeps the last tick at the right edge despite
    // rounding. Every 10 mm the tick is long and labelled in centimetres (mm / 10), except at 0;
    // every 5 mm it is medium.
    for (int mm = 0; mm * u <= text.width() + 0.5; ++mm) {
        const int x = XOf(mm * u);
        if (mm % 10 == 0) {
            p.drawLine(x, height() - 10, x, height() - 3);
            if (mm > 0)
                p.drawText(QRect(x - 10, 1, 20, 11), Qt::AlignCenter, QString::number(mm / 10));
        } else if (mm % 5 == 0) {
            p.drawLine(x, height() - 7, x, height() - 3);
        } else {
            p.drawLine(x, height() - 5, x, height() - 3);
        }
    }
    if (!m_editor)
        return;
    // The markers show only the block holding the cursor.
    const QTextBlockFormat block = m_editor->textCursor().blockFormat();
    auto triangle = [&](int x, bool pointingDown, int y) {
        QPainterPath path;
        path.moveTo(x, pointingDown ? y + 5 : y);
        path.lineTo(x - 4, pointingDown ? y : y + 5);
        path.lineTo(x + 4, pointingDown ? y : y + 5);
        path.closeSubpath();
        p.fillPath(path, QColor(64, 64, 160));
    };
    // The first-line indent is drawn at the top pointing down, at leftMargin + textIndent. The
    // left and right indents are drawn at the bottom pointing up, the right one at width -
    // rightMargin.
    triangle(XOf(block.leftMargin() + block.textIndent()), true, 0);
    triangle(XOf(block.leftMargin()), false, height() - 6);
    triangle(XOf(text.width() - block.rightMargin()), false, height() - 6);
    p.setPen(QPen(Qt::black, 2));
    for (const QTextOption::Tab &tab : block.tabPositions()) {
        const int x = XOf(tab.position);
        const int y = height() - 4;
        p.drawLine(x, y - 6, x, y);
        // A left tab's foot points right and a right tab's foot points left. Other tab types get a
        // centred foot, and delimiter tabs also get a dot.
        if (tab.type == QTextOption::LeftTab)
            p.drawLine(x, y, x + 4, y);
        else if (tab.type == QTextOption::RightTab)
            p.drawLine(x - 4, y, x, y);
        else {
            p.drawLine(x - 3, y, x + 3, y);
            if (tab.type == QTextOption::DelimiterTab)
                p.drawPoint(x + 3, y - 4);
        }
    }
}

void TextRuler::mousePressEvent(QMouseEvent *event)
{
    if (!m_editor || m_editor->isReadOnly() || event->button() != Qt::LeftButton)
        return;
    const int x = event->position().toPoint().x();
    const int y = event->position().toPoint().y();
    const QTextBlockFormat block = m_editor->textCursor().blockFormat();
    m_drag = Marker::None;
    m_tabIndex = -1;
    const QList<QTextOption::Tab> tabs = block.tabPositions();
    // The top half can only grab the first-line marker and the bottom half only the left one, so
    // the two stay separable when they share an x. The right indent and then the tabs are tested
    // at any height, and the first one within kGrip pixels wins.
    if (y < height() / 2 && qAbs(x - XOf(block.leftMargin() + block.textIndent())) <= kGrip)
        m_drag = Marker::FirstLine;
    else if (y >= height() / 2 && qAbs(x - XOf(block.leftMargin())) <= kGrip)
        m_drag = Marker::Left;
    else if (qAbs(x - XOf(textWidth() - block.rightMargin())) <= kGrip)
        m_drag = Marker::Right;
    else {
        for (int i = 0; i < tabs.size(); ++i)
            if (qAbs(x - XOf(tabs.at(i).position)) <= kGrip) {
                m_drag = Marker::Tab;
                m_tabIndex = i;
                break;
            }
    }
    // When nothing is grabbed inside the text width, a left tab is added. The list is sorted by
    // position and set as a whole, then the new tab is found again by position so that the same
    // press drags it.
    if (m_drag == Marker::None && UnitsAt(x) > 0 && UnitsAt(x) < textWidth()) {
        // A click on the ruler sets a left tab stop there.
        QList<QTextOption::Tab> added = tabs;
        added.append(QTextOption::Tab(UnitsAt(x), QTextOption::LeftTab));
        std::sort(added.begin(), added.end(), [](const auto &a, const auto &b) { return a.position < b.position; });
        QTextBlockFormat format;
        format.setTabPositions(added);
        m_editor->textCursor().mergeBlockFormat(format);
        // If two tabs share that position, the last matching index is kept.
        for (int i = 0; i < added.size(); ++i)
            if (qFuzzyCompare(added.at(i).position, UnitsAt(x)))
                m_tabIndex = i;
        m_drag = Marker::Tab;
    }
    update();
}

void TextRuler::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == Marker::None || !m_editor)
        return;
    applyDrag(UnitsAt(event->position().toPoint().x()), false);
}

void TextRuler::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_drag == Marker::None || !m_editor)
        return;
    // Off means released more than 20 pixels below the ruler's bottom or above its top. Only a tab
    // is removed that way; other markers just take the x.
    const bool off = event->position().toPoint().y() > height() + kRemoveDistance || event->position().toPoint().y() < -kRemoveDistance;
    applyDrag(UnitsAt(event->position().toPoint().x()), off && m_drag == Marker::Tab);
    m_drag = Marker::None;
    m_tabIndex = -1;
}

void TextRuler::applyDrag(double units, bool removeTab)
{
    QTextCursor cursor = m_editor->textCursor();
    const QTextBlockFormat block = cursor.blockFormat();
    const double width = textWidth();
    // Positions outside the text area are clamped to 0 and the text width.
    units = qBound(0.0, units, width);
    QTextBlockFormat format;
    switch (m_drag) {
    case Marker::FirstLine:
        // textIndent is relative to the left margin, so the margin is subtracted.
        format.setTextIndent(units - block.leftMargin());
        break;
    case Marker::Left: {
        // The first line keeps its place relative to the left indent.
        format.setLeftMargin(qMin(units, width - block.rightMargin() - 10));
        break;
    }
    case Marker::Right:
        // The right indent stays at least 10 units right of the left indent and the margin is
        // never negative. Example: width 500, left margin 100, drag to 80 gives max(80, 110) =
        // 110, so the margin is 390.
        format.setRightMargin(qMax(0.0, width - qMax(units, block.leftMargin() + 10)));
        break;
    case Marker::Tab: {
        QList<QTextOption::Tab> tabs = block.tabPositions();
        // The index can be out of range if the cursor's block changed during the drag. Nothing is
        // changed then.
        if (m_tabIndex < 0 || m_tabIndex >= tabs.size())
            return;
        if (removeTab)
            tabs.removeAt(m_tabIndex);
        else
            tabs[m_tabIndex].position = units;
        format.setTabPositions(tabs);
        break;
    }
    case Marker::None:
        return;
    }
    // Only the property set above is merged, into the cursor's block or every block of its
    // selection.
    cursor.mergeBlockFormat(format);
    update();
}
