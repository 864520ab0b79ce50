#pragma once
// A picture button of the viewer's panel: a click, and a second event raised by a right click.
#include <QMouseEvent>
#include <QToolButton>

class ImageButton : public QToolButton
{
    Q_OBJECT
public:
    using QToolButton::QToolButton;

Q_SIGNALS:
    void AltClick();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::RightButton && rect().contains(event->position().toPoint())) {
            Q_EMIT AltClick();
            return;
        }
        QToolButton::mouseReleaseEvent(event);
    }
};
