/*
 * Holds up to four coloured line segments and one text label for each of 50 figure slots, and
 * paints them over its parent widget. The draw and remove methods write into the fixed m_figures
 * array through At and queue a repaint. paintEvent then draws every stored segment before any
 * label. From construction the widget covers its parent, and an event filter on the parent keeps
 * its size matched afterwards. It takes no mouse input, so the parent keeps receiving clicks and
 * drags.
 */
#include "viewer/VelLine.h"

#include <QEvent>
#include <QPainter>

VelLine::VelLine(QWidget *parent)
    : QWidget(parent)
{
    // Mouse events pass through to the parent image control. Without this, the overlay, which
    // covers the whole parent, would take every click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // With no system background and no auto fill, only the lines and labels are painted, and the
    // image stays visible between them.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setFont(OverlayFont());
    // With no parent, the widget keeps its default geometry and never follows any resize.
    if (parent) {
        setGeometry(QRect(QPoint(0, 0), parent->size()));
        parent->installEventFilter(this);
    }
}

// Reads the int as 0x00BBGGRR: the low byte is red, the next green, the third blue, and the top
// byte is dropped. For example, 0x00FF0000 gives (0, 0, 255), pure blue, and 65535 gives (255,
// 255, 0), yellow.
QColor VelLine::ColourOf(int colour)
{
    return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

QFont VelLine::OverlayFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}

// Figure numbers are 1-based, so figure 1 is m_figures[0]. Any number outside 1..kFigures gives
// nullptr, which each caller takes as "do nothing".
VelLine::Figure *VelLine::At(int figure)
{
    return figure >= 1 && figure <= kFigures ? &m_figures[static_cast<size_t>(figure - 1)] : nullptr;
}

// number is 1-based and not range-checked here; the shown callers pass 1 to 3. Any segment already
// in that place is replaced, and update() queues a repaint instead of painting now.
void VelLine::SetSegment(int figure, int number, float x1, float y1, float x2, float y2, int colour)
{
    if (Figure *f = At(figure)) {
        f->Segments[static_cast<size_t>(number - 1)] = StoredSegment{QLineF(x1, y1, x2, y2), ColourOf(colour)};
        update();
    }
}

// Queues a repaint only when a segment was present, so removing an empty place does nothing.
void VelLine::ClearSegment(int figure, int number)
{
    Figure *f = At(figure);
    if (f && f->Segments[static_cast<size_t>(number - 1)]) {
        f->Segments[static_cast<size_t>(number - 1)].reset();
        update();
    }
}

// The unnamed second parameter is the kind from the header and is dropped.
void VelLine::DrawSegment1(int figure, int, float x1, float y1, float x2, float y2, int colour)
{
    SetSegment(figure, 1, x1, y1, x2, y2, colour);
}

void VelLine::DrawSegment2(int figure, int, float x1, float y1, float x2, float y2, int colour)
{
    SetSegment(figure, 2, x1, y1, x2, y2, colour);
}

void VelLine::DrawSegment3(int figure, int, float x1, float y1, float x2, float y2, int colour)
{
    SetSegment(figure, 3, x1, y1, x2, y2, colour);
}

void VelLine::DrawLabel(int figure, const QString &text, float x, float y, int colour, double fontSize,
                        bool transparent, bool bold)
{
    if (Figure *f = At(figure)) {
        // A fontSize of zero or below falls back to 12 points. Any earlier label of the figure is
        // replaced.
        f->Text = Label{text, QPointF(x, y), ColourOf(colour), fontSize > 0 ? fontSize : 12, transparent, bold};
        update();
    }
}

void VelLine::RemoveLabel(int figure)
{
    Figure *f = At(figure);
    if (f && f->Text) {
        f->Text.reset();
        update();
    }
}

void VelLine::RemoveSegment1(int figure)
{
    ClearSegment(figure, 1);
}

void VelLine::RemoveSegment2(int figure)
{
    ClearSegment(figure, 2);
}

void VelLine::RemoveSegment3(int figure)
{
    ClearSegment(figure, 3);
}

void VelLine::RemoveSegment4(int figure)
{
    ClearSegment(figure, 4);
}

// repaint() paints at once, unlike the update() calls of the draw and remove methods, which are
// merged into a later paint.
void VelLine::RefreshOverlay()
{
    repaint();
}

std::optional<QLineF> VelLine::Segment(int figure, int number) const
{
    // Checks both indices itself, because At is not const. Only the line is returned, not its
    // colour.
    if (figure < 1 || figure > kFigures || number < 1 || number > kSegments)
        return std::nullopt;
    const auto &segment = m_figures[static_cast<size_t>(figure - 1)].Segments[static_cast<size_t>(number - 1)];
    return segment ? std::optional<QLineF>(segment->Line) : std::nullopt;
}

std::optional<VelLine::Label> VelLine::LabelOf(int figure) const
{
    if (figure < 1 || figure > kFigures)
        return std::nullopt;
    return m_figures[static_cast<size_t>(figure - 1)].Text;
}

// Counts occupied segment places over all figures; two figures holding three and one segments give
// 4.
int VelLine::SegmentCount() const
{
    int count = 0;
    for (const Figure &f : m_figures)
        for (const auto &segment : f.Segments)
            count += segment ? 1 : 0;
    return count;
}

int VelLine::LabelCount() const
{
    int count = 0;
    for (const Figure &f : m_figures)
        count += f.Text ? 1 : 0;
    return count;
}

// All figures' segments are drawn in a first pass and labels in a second, so no figure's line is
// drawn over a label.
void VelLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (const Figure &f : m_figures) {
        for (const auto &segment : f.Segments) {
            if (segment) {
                painter.setPen(segment->Colour);
                painter.drawLine(segment->Line);
            }
        }
    }
    for (const Figure &f : m_figures) {
        if (!f.Text)
            continue;
        QFont labelFont = font();
        labelFont.setPointSizeF(f.Text->FontSize);
        labelFont.setBold(f.Text->Bold);
        painter.setFont(labelFont);
        // The text is measured in a 4096 x 4096 box anchored at Position, so bounds is the
        // rectangle the text actually occupies. That rectangle is filled black first when the
        // label is not transparent.
        const QRectF bounds = painter.boundingRect(QRectF(f.Text->Position, QSizeF(4096, 4096)),
                                                   Qt::AlignLeft | Qt::AlignTop, f.Text->Text);
        if (!f.Text->Transparent)
            painter.fillRect(bounds, Qt::black);
        painter.setPen(f.Text->Colour);
        painter.drawText(bounds, Qt::AlignLeft | Qt::AlignTop, f.Text->Text);
    }
}

bool VelLine::eventFilter(QObject *watched, QEvent *event)
{
    // Reacts only to the parent's resize. The base result is returned, so the event is not
    // consumed and the parent still handles it.
    if (watched == parent() && event->type() == QEvent::Resize)
        resize(parentWidget()->size());
    return QWidget::eventFilter(watched, event);
}
