#pragma once
// Helpers for the program's own drawn button pictures.
#include <QColor>
#include <QPen>

// A pen with round caps and joins, as every drawn picture uses.
inline QPen RoundPen(const QColor &colour, qreal width)
{
    QPen p(colour, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}
