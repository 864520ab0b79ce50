/*
 * Builds a small square widget that fills itself with one colour. It reports press, move and
 * release as signals carrying its index, button and modifier codes, and the pointer position
 * converted from pixels to twips. Clone makes a sibling under the same parent with a new index.
 * MoveWithMouse shifts a widget by the twip distance between two pointer positions.
 */
#include "viewer/OverlayHandle.h"

#include "platform/core/WindowSystem.h"
#include "viewer/core/OverlayDrawing.h"
#include "viewer/VelLine.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
// Combines the buttons into a bit mask. Press and release pass the single changed button, while
// move passes the set held, so a left-button drag reports ButtonLeft on every move.
int buttonCode(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? OverlayHandle::ButtonLeft : 0) |
           (buttons & Qt::RightButton ? OverlayHandle::ButtonRight : 0) |
           (buttons & Qt::MiddleButton ? OverlayHandle::ButtonMiddle : 0);
}

// Shift, Control and Alt add 1, 2 and 4, so Shift with Alt gives 5.
int shiftCode(Qt::KeyboardModifiers keys)
{
    return (keys & Qt::ShiftModifier ? 1 : 0) | (keys & Qt::ControlModifier ? 2 : 0) | (keys & Qt::AltModifier ? 4 : 0);
}
} // namespace

OverlayHandle::OverlayHandle(QWidget *parent, int index)
    : QWidget(parent)
    , m_index(index)
{
    setObjectName(QStringLiteral("Handle_%1").arg(index));
    resize(kHandleSide, kHandleSide);
    setCursor(Qt::SizeAllCursor);
    // paintEvent fills the whole rectangle, so no background needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A new handle stays hidden until something shows it.
    hide();
}

OverlayHandle *OverlayHandle::Clone(int index) const
{
    auto *copy = new OverlayHandle(parentWidget(), index);
    copy->resize(size());
    copy->SetBackColour(m_backColour);
    copy->setCursor(cursor());
    return copy;
}

void OverlayHandle::SetBackColour(int colour)
{
    m_backColour = colour;
    update();
}

void OverlayHandle::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), VelLine::ColourOf(m_backColour));
}

void OverlayHandle::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = event->position() * WindowSystem::kTwipsPerPixel;
    Q_EMIT MouseDown(m_index, buttonCode(event->button()), shiftCode(event->modifiers()), float(at.x()), float(at.y()));
}

void OverlayHandle::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position() * WindowSystem::kTwipsPerPixel;
    Q_EMIT MouseMove(m_index, buttonCode(event->buttons()), shiftCode(event->modifiers()), float(at.x()), float(at.y()));
}

void OverlayHandle::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF at = event->position() * WindowSystem::kTwipsPerPixel;
    Q_EMIT MouseUp(m_index, buttonCode(event->button()), shiftCode(event->modifiers()), float(at.x()), float(at.y()));
}

void MoveWithMouse(QWidget *ctl, float X0, float Y0, float X, float Y)
{
    const QPointF by((X - X0) / WindowSystem::kTwipsPerPixel, (Y - Y0) / WindowSystem::kTwipsPerPixel);
    // At 15 twips per pixel, X0 = 60 and X = 120 move the widget 4 pixels right. Fractions are
    // rounded half away from zero.
    ctl->move(ctl->pos() + QPoint(int(std::lround(by.x())), int(std::lround(by.y()))));
}
