/*
 * Shows a picture in a maximised window, lets the user drag a dotted yellow rectangle over it, and
 * on release copies the chosen block into the capture window, which then runs modally. The mouse
 * events share fields through three steps: a press records StartX/StartY and sets Selecting, each
 * move redraws the band while Selecting holds, and the release orders the corners, hides the band
 * and the window, and builds the block. SetPicture supplies the picture beforehand.
 */
#include "viewer/frmScreenCopy.h"

#include "shared/core/API.h"
#include "shared/APIWindow.h"
#include "viewer/frmGrab.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// For start (50,30) and end (10,80), left is 10 and top is 30, giving a width of 40 and a height
// of 50.
QRect SelectionRegion(QPoint start, QPoint end)
{
    const int left = std::min(start.x(), end.x());
    const int top = std::min(start.y(), end.y());
    return QRect(left, top, std::max(start.x(), end.x()) - left, std::max(start.y(), end.y()) - top);
}

frmScreenCopy::frmScreenCopy(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmScreenCopy"));
    setWindowTitle(QStringLiteral("Form2"));
    setWindowState(Qt::WindowMaximized);
    setCursor(Qt::CrossCursor);
    // Tracking delivers moves even with no button held, so DrawSelectionBand checks Selecting.
    setMouseTracking(true);
    Form_Load();
}

void frmScreenCopy::SetPicture(const QImage &picture)
{
    m_image = picture;
    update();
}

void frmScreenCopy::Form_Load()
{
    SetTopmost(this);
}

void frmScreenCopy::Form_MouseDown(int, QPointF position)
{
    StartSelection(position);
}

void frmScreenCopy::StartSelection(QPointF position)
{
    Selecting = true;
    const QPoint p = position.toPoint();
    StartX = p.x();
    StartY = p.y();
}

void frmScreenCopy::Form_MouseMove(QPointF position)
{
    DrawSelectionBand(position);
}

void frmScreenCopy::DrawSelectionBand(QPointF position)
{
    if (!Selecting)
        return;
    const QPoint p = position.toPoint();
    const int x = p.x();
    const int y = p.y();
    // Each side runs from a start edge to the pointer, so the four lines outline the rectangle in
    // whichever direction the drag goes.
    Line1 = {QLine(StartX, StartY, StartX, y), true};
    Line2 = {QLine(StartX, StartY, x, StartY), true};
    Line3 = {QLine(x, StartY, x, y), true};
    Line4 = {QLine(StartX, y, x, y), true};
    update();
}

void frmScreenCopy::Form_MouseUp(QPointF position)
{
    CopySelection(position);
}

void frmScreenCopy::CopySelection(QPointF position)
{
    Selecting = false;
    hideBand();
    const QPoint p = position.toPoint();
    EndX = p.x();
    EndY = p.y();
    // The swaps overwrite StartX/StartY, leaving the Start fields as the top-left corner and the
    // End fields as the bottom-right corner.
    if (EndX < StartX)
        std::swap(EndX, StartX);
    if (EndY < StartY)
        std::swap(EndY, StartY);

    frmGrab *grab = frmGrab::Load();
    grab->SizeTo(EndX - StartX, EndY - StartY);
    // Copied from the window's surface: its picture, black where it shows none.
    QImage block(EndX - StartX, EndY - StartY, QImage::Format_RGB32);
    // A click without movement gives a null block, so the capture window is sized empty and
    // nothing is copied into it.
    if (!block.isNull()) {
        block.fill(Qt::black);
        QPainter painter(&block);
        // Offsetting by the start puts the selected corner at the block's origin. For start
        // (100,40) and end (300,140), the block is 200x100 and picture pixel (100,40) lands at
        // (0,0).
        painter.drawImage(QPoint(-StartX, -StartY), m_image);
        painter.end();
        grab->CopyToCanvas(block);
    }
    hide();
    grab->exec();
}

void frmScreenCopy::hideBand()
{
    for (BandLine *line : {&Line1, &Line2, &Line3, &Line4})
        line->Visible = false;
    update();
}

void frmScreenCopy::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(QPoint(0, 0), m_image);
    painter.setPen(QPen(QColor(255, 255, 0), 1, Qt::DotLine));
    for (const BandLine *line : {&Line1, &Line2, &Line3, &Line4})
        if (line->Visible)
            painter.drawLine(line->Position);
}

void frmScreenCopy::mousePressEvent(QMouseEvent *event)
{
    Form_MouseDown(int(event->button()), event->position());
}

void frmScreenCopy::mouseMoveEvent(QMouseEvent *event)
{
    Form_MouseMove(event->position());
}

void frmScreenCopy::mouseReleaseEvent(QMouseEvent *event)
{
    Form_MouseUp(event->position());
}
