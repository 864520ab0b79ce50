/*
 * Draws SVG files through QSvgRenderer into a painter's rectangle or onto a transparent square
 * pixmap, and builds icons that fall back to such a pixmap.
 */
#include "platform/core/SvgPicture.h"

#include <QPainter>
#include <QSvgRenderer>

void DrawSvgPicture(QPainter &painter, const QString &path, const QRectF &bounds)
{
    QSvgRenderer renderer(path);
    if (renderer.isValid())
        renderer.render(&painter, bounds);
}

QPixmap DrawSvgPicture(const QString &path, int side)
{
    QPixmap pixmap(side, side);
    // A new QPixmap's content is undefined, so it is cleared before the picture is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    DrawSvgPicture(painter, path, QRectF(0, 0, side, side));
    return pixmap;
}

QIcon SvgIcon(const QString &path, int side)
{
    QIcon icon(path);
    if (icon.isNull()) // no SVG icon engine installed: the picture drawn once at the button's size
        icon = QIcon(DrawSvgPicture(path, side));
    return icon;
}
