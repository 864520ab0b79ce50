/*
 * The full decoded image stays in m_picture, and a pixmap fitted to the widget is kept in
 * m_scaled. paintEvent builds that pixmap lazily, and loading, clearing or resizing drops it. The
 * mouse handlers share m_afterDoubleClick so that the release ending a double click emits no
 * second Click.
 */
#include "platform/PictureBox.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
}

bool PictureBox::LoadPicture(const QString &path)
{
    QImageReader reader(path);
    // Orientation recorded in the file is applied while reading, so the picture shows upright.
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (picture.isNull())
        return false;
    m_picture = std::move(picture);
    // A null pixmap makes the next paint rescale from the new picture.
    m_scaled = QPixmap();
    update();
    return true;
}

void PictureBox::ClearPicture()
{
    m_picture = QImage();
    m_scaled = QPixmap();
    update();
}

bool PictureBox::HasPicture() const
{
    return !m_picture.isNull();
}

QImage PictureBox::Picture() const
{
    return m_picture;
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return;
    if (m_scaled.isNull()) {
        // Scaled in device pixels. Example: a 400x300 widget at ratio 2 targets 800x600, so a
        // 1600x800 picture becomes 800x400 and shows as 400x200, centred with 50 px above and
        // below.
        const QImage fitted = m_picture.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_scaled = QPixmap::fromImage(fitted);
        m_scaled.setDevicePixelRatio(devicePixelRatioF());
    }
    const QSizeF shown = m_scaled.deviceIndependentSize();
    QPainter painter(this);
    painter.drawPixmap(QPointF((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0), m_scaled);
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    m_scaled = QPixmap();
    QWidget::resizeEvent(event);
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    m_afterDoubleClick = false;
    QWidget::mousePressEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends press, release, double-click, release: the first release emits Click, the double
    // click sets the flag, and the last release consumes it without a Click.
    const bool afterDoubleClick = std::exchange(m_afterDoubleClick, false);
    // A left release outside the box, after dragging off, emits nothing.
    if (event->button() == Qt::LeftButton && !afterDoubleClick && rect().contains(event->position().toPoint()))
        Q_EMIT Click();
    QWidget::mouseReleaseEvent(event);
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_afterDoubleClick = true;
        Q_EMIT DblClick();
    }
    QWidget::mouseDoubleClickEvent(event);
}
