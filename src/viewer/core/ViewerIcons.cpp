#include "viewer/core/ViewerIcons.h"
#include "platform/core/IconPainting.h"

#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kYellow(255, 255, 0);
const QColor kInk(30, 30, 30);
const QColor kWhite(250, 250, 250);
const QColor kRed(220, 50, 50);
const QColor kBlue(40, 70, 200);


// Arrow head at `to`, pointing away from `from`.
void arrowHead(QPainter &p, QPointF from, QPointF to)
{
    const QLineF l(to, from);
    QLineF a = l;
    a.setLength(5);
    a.setAngle(l.angle() + 30);
    QLineF b = l;
    b.setLength(5);
    b.setAngle(l.angle() - 30);
    p.drawLine(a);
    p.drawLine(b);
}

void draw(QPainter &p, ViewerPicture picture)
{
    // Drawn on a 48 x 48 grid, scaled to the size asked.
    switch (picture) {
    case ViewerPicture::DicomData:
        p.setPen(RoundPen(kInk, 2));
        p.setBrush(kWhite);
        p.drawRect(QRectF(10, 6, 28, 36));
        p.setPen(RoundPen(kBlue, 2.5));
        for (int y = 14; y <= 34; y += 6)
            p.drawLine(QPointF(15, y), QPointF(33, y));
        break;
    case ViewerPicture::Zoom100: {
        QFont f = p.font();
        f.setPixelSize(17);
        f.setBold(true);
        p.setFont(f);
        p.setPen(kInk);
        p.drawText(QRectF(0, 0, 48, 48), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case ViewerPicture::Contrast:
        p.setPen(RoundPen(kInk, 2));
        p.setBrush(kWhite);
        p.drawEllipse(QPointF(24, 24), 16, 16);
        p.setBrush(kInk);
        p.drawPie(QRectF(8, 8, 32, 32), 90 * 16, 180 * 16);
        break;
    case ViewerPicture::Region:
        p.setPen(QPen(kInk, 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(9, 11, 30, 26));
        break;
    case ViewerPicture::Magnifier:
        p.setPen(RoundPen(kInk, 3));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QPointF(20, 20), 11, 11);
        p.setPen(RoundPen(kInk, 5));
        p.drawLine(QPointF(28, 28), QPointF(40, 40));
        break;
    case ViewerPicture::Pan: {
        p.setPen(RoundPen(kInk, 2.5));
        const QPointF c(24, 24);
        for (QPointF to : {QPointF(24, 6), QPointF(24, 42), QPointF(6, 24), QPointF(42, 24)}) {
            p.drawLine(c, to);
            arrowHead(p, c, to);
        }
        break;
    }
    case ViewerPicture::QuickMeasure:
    case ViewerPicture::ToolDistance:
        p.setPen(RoundPen(picture == ViewerPicture::ToolDistance ? kInk : kRed, 2.5));
        p.drawLine(QPointF(10, 38), QPointF(38, 10));
        arrowHead(p, QPointF(38, 10), QPointF(10, 38));
        arrowHead(p, QPointF(10, 38), QPointF(38, 10));
        break;
    case ViewerPicture::Invert:
        p.setPen(RoundPen(kInk, 2));
        p.setBrush(kInk);
        p.drawRect(QRectF(8, 10, 16, 28));
        p.setBrush(kWhite);
        p.drawRect(QRectF(24, 10, 16, 28));
        break;
    case ViewerPicture::Reset: {
        p.setPen(RoundPen(kBlue, 3));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(10, 10, 28, 28), 60 * 16, 300 * 16);
        const QPointF end(24 + 14 * 0.5, 24 - 14 * 0.866);
        arrowHead(p, end + QPointF(-6, -3), end);
        break;
    }
    case ViewerPicture::PrintImage:
    case ViewerPicture::PrintScreen:
        p.setPen(RoundPen(kInk, 2));
        p.setBrush(kWhite);
        p.drawRect(QRectF(14, 6, 20, 14));
        p.setBrush(QColor(200, 200, 210));
        p.drawRoundedRect(QRectF(6, 18, 36, 16), 3, 3);
        p.setBrush(picture == ViewerPicture::PrintImage ? QColor(60, 60, 60) : QColor(120, 160, 230));
        p.drawRect(QRectF(13, 28, 22, 14));
        break;
    case ViewerPicture::Measures:
        p.setPen(RoundPen(kInk, 2));
        p.setBrush(QColor(240, 220, 140));
        p.drawRect(QRectF(4, 16, 40, 16));
        for (int x = 9; x < 44; x += 5)
            p.drawLine(QPointF(x, 16), QPointF(x, x % 10 == 9 ? 25 : 21));
        break;
    case ViewerPicture::ToolText: {
        QFont f = p.font();
        f.setPixelSize(30);
        f.setBold(true);
        p.setFont(f);
        p.setPen(kInk);
        p.drawText(QRectF(0, 0, 48, 48), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case ViewerPicture::ToolAngleLines:
        p.setPen(RoundPen(kInk, 2.5));
        p.drawLine(QPointF(6, 14), QPointF(40, 8));
        p.drawLine(QPointF(8, 40), QPointF(42, 28));
        break;
    case ViewerPicture::ToolHeight:
        p.setPen(RoundPen(kInk, 2));
        p.drawLine(QPointF(4, 10), QPointF(24, 10));
        p.drawLine(QPointF(24, 38), QPointF(44, 38));
        p.setPen(RoundPen(kInk, 2.5));
        p.drawLine(QPointF(24, 10), QPointF(24, 38));
        arrowHead(p, QPointF(24, 38), QPointF(24, 10));
        arrowHead(p, QPointF(24, 10), QPointF(24, 38));
        break;
    case ViewerPicture::ToolUndo: {
        p.setPen(RoundPen(kInk, 3));
        p.setBrush(Qt::NoBrush);
        QPainterPath path(QPointF(14, 20));
        path.cubicTo(QPointF(24, 8), QPointF(42, 14), QPointF(38, 32));
        p.drawPath(path);
        arrowHead(p, QPointF(24, 12), QPointF(14, 20));
        break;
    }
    case ViewerPicture::ToolDeleteAll:
        p.setPen(RoundPen(kRed, 4));
        p.drawLine(QPointF(12, 12), QPointF(36, 36));
        p.drawLine(QPointF(36, 12), QPointF(12, 36));
        break;
    case ViewerPicture::ToolAngleVertex:
        p.setPen(RoundPen(kInk, 2.5));
        p.drawLine(QPointF(8, 40), QPointF(40, 40));
        p.drawLine(QPointF(8, 40), QPointF(34, 10));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(-6, 26, 28, 28), 0, 49 * 16);
        break;
    }
}
} // namespace

QPixmap ViewerIcon(ViewerPicture picture, bool highlighted, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 48.0, side / 48.0);
    if (highlighted) {
        // The selected look: a yellow ring around the picture.
        p.setPen(RoundPen(kYellow, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(2, 2, 44, 44), 6, 6);
    }
    draw(p, picture);
    return pixmap;
}
