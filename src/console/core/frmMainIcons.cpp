#include "console/core/frmMainIcons.h"
#include "platform/core/IconPainting.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kYellow(255, 255, 0);
const QColor kOrange(255, 128, 0);
const QColor kBlue(128, 128, 255);
const QColor kRed(230, 60, 60);
const QColor kGreen(90, 210, 90);
const QColor kPaper(245, 245, 235);
const QColor kInk(40, 40, 40);
const QColor kGrey(150, 150, 150);


// A sheet of paper with a folded corner, with a few lines of text on it.
void sheet(QPainter &p, const QRectF &r, bool lines = true)
{
    QPainterPath path;
    const qreal fold = r.width() * 0.3;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(RoundPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.drawPolyline(QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                              QPointF(r.right(), r.top() + fold)}));
    if (!lines)
        return;
    p.setPen(RoundPen(kGrey, 1.5));
    for (qreal y = r.top() + fold + 5; y < r.bottom() - 4; y += 5)
        p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4, y));
}

void printer(QPainter &p, const QColor &paper = kPaper)
{
    p.setPen(RoundPen(kInk, 1.5));
    p.setBrush(paper);
    p.drawRect(QRectF(14, 6, 20, 14)); // sheet going in
    p.setBrush(QColor(200, 200, 210));
    p.drawRoundedRect(QRectF(6, 18, 36, 16), 3, 3); // body
    p.setBrush(paper);
    p.drawRect(QRectF(13, 28, 22, 14)); // printed sheet
    p.setPen(RoundPen(kGrey, 1.5));
    p.drawLine(QPointF(16, 33), QPointF(32, 33));
    p.drawLine(QPointF(16, 37), QPointF(28, 37));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(37, 23), 2, 2);
}

void disc(QPainter &p, const QPointF &c, qreal r)
{
    QRadialGradient g(c, r);
    g.setColorAt(0.0, QColor(235, 235, 255));
    g.setColorAt(0.6, QColor(170, 190, 230));
    g.setColorAt(1.0, QColor(210, 170, 230));
    p.setPen(RoundPen(kInk, 1.2));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    p.setBrush(QColor(32, 32, 32));
    p.drawEllipse(c, r * 0.22, r * 0.22);
}

void tick(QPainter &p, const QPointF &at, qreal size, const QColor &c = kGreen)
{
    p.setPen(RoundPen(c, size / 4));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({at + QPointF(-size / 2, 0), at + QPointF(-size / 8, size * 0.4),
                              at + QPointF(size / 2, -size * 0.45)}));
}

void cross(QPainter &p, const QPointF &at, qreal size, const QColor &c = kRed)
{
    p.setPen(RoundPen(c, size / 4));
    p.drawLine(at + QPointF(-size / 2, -size / 2), at + QPointF(size / 2, size / 2));
    p.drawLine(at + QPointF(size / 2, -size / 2), at + QPointF(-size / 2, size / 2));
}

void eye(QPainter &p, const QPointF &c, qreal w)
{
    QPainterPath lid;
    lid.moveTo(c.x() - w / 2, c.y());
    lid.quadTo(c.x(), c.y() - w * 0.55, c.x() + w / 2, c.y());
    lid.quadTo(c.x(), c.y() + w * 0.55, c.x() - w / 2, c.y());
    p.setPen(RoundPen(kInk, 1.5));
    p.setBrush(Qt::white);
    p.drawPath(lid);
    p.setBrush(QColor(40, 90, 200));
    p.drawEllipse(c, w * 0.17, w * 0.17);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, w * 0.07, w * 0.07);
}

void arrow(QPainter &p, const QPointF &from, const QPointF &to, const QColor &c, qreal w = 3)
{
    p.setPen(RoundPen(c, w));
    p.drawLine(from, to);
    const QLineF l(to, from);
    QLineF a = l;
    a.setLength(w * 2.5);
    a.setAngle(l.angle() + 35);
    QLineF b = l;
    b.setLength(w * 2.5);
    b.setAngle(l.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
}

void trash(QPainter &p)
{
    p.setPen(RoundPen(kInk, 1.5));
    p.setBrush(QColor(190, 190, 200));
    p.drawRect(QRectF(12, 10, 24, 4)); // lid
    p.drawRect(QRectF(21, 6, 6, 4));   // handle
    QPainterPath bin;
    bin.moveTo(14, 15);
    bin.lineTo(34, 15);
    bin.lineTo(31, 42);
    bin.lineTo(17, 42);
    bin.closeSubpath();
    p.drawPath(bin);
    p.setPen(RoundPen(QColor(110, 110, 120), 1.5));
    for (qreal x : {20.0, 24.0, 28.0})
        p.drawLine(QPointF(x, 19), QPointF(x, 38));
}

void draw(QPainter &p, ButtonPicture picture)
{
    switch (picture) {
    case ButtonPicture::Logo:
        p.setPen(Qt::NoPen);
        p.setBrush(kYellow);
        p.drawEllipse(QRectF(4, 4, 40, 40));
        p.setBrush(QColor(32, 32, 32));
        p.drawEllipse(QRectF(15, 15, 18, 18));
        p.setBrush(kOrange);
        p.drawEllipse(QRectF(20, 20, 8, 8));
        break;
    case ButtonPicture::Arrival:
        p.setPen(RoundPen(kInk, 1.5));
        p.setBrush(kOrange);
        p.drawRoundedRect(QRectF(6, 14, 36, 24), 4, 4);
        p.setPen(RoundPen(Qt::white, 2));
        p.drawPolyline(QPolygonF({QPointF(8, 16), QPointF(24, 28), QPointF(40, 16)}));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(39, 12), 6, 6);
        break;
    case ButtonPicture::Band:
        p.setPen(RoundPen(kYellow, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(8, 8, 32, 32));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(180, 180, 180));
        p.drawEllipse(QRectF(14, 12, 20, 26)); // a skull-like oval on film
        p.setBrush(QColor(60, 60, 60));
        p.drawEllipse(QRectF(18, 20, 5, 5));
        p.drawEllipse(QRectF(25, 20, 5, 5));
        break;
    case ButtonPicture::Minimise:
        p.setPen(RoundPen(Qt::white, 5));
        p.drawLine(QPointF(10, 36), QPointF(38, 36));
        break;
    case ButtonPicture::Quit:
        cross(p, QPointF(24, 24), 26, QColor(255, 80, 80));
        break;
    case ButtonPicture::Open:
        p.setPen(RoundPen(kInk, 1.5));
        p.setBrush(QColor(230, 190, 80));
        p.drawRect(QRectF(4, 12, 32, 26));
        p.drawRect(QRectF(4, 8, 12, 5));
        eye(p, QPointF(30, 30), 28);
        break;
    case ButtonPicture::Worklist:
        sheet(p, QRectF(5, 5, 26, 36));
        arrow(p, QPointF(24, 36), QPointF(44, 36), kOrange, 3.5);
        break;
    case ButtonPicture::ViewSeries:
        p.setPen(RoundPen(kInk, 1.5));
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(QRectF(4, 8, 30, 26));
        p.setBrush(Qt::black);
        p.drawRect(QRectF(8, 4, 30, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 200, 200));
        p.drawEllipse(QRectF(14, 8, 18, 18));
        eye(p, QPointF(32, 36), 26);
        break;
    case ButtonPicture::PrintAll:
        printer(p);
        p.setPen(RoundPen(kYellow, 2));
        p.drawText(QRectF(30, 0, 18, 16), Qt::AlignCenter, QStringLiteral("x"));
        break;
    case ButtonPicture::Report:
        sheet(p, QRectF(6, 4, 28, 38));
        p.setPen(RoundPen(kInk, 1.2));
        p.setBrush(kOrange);
        p.save();
        p.translate(34, 30);
        p.rotate(40);
        p.drawRect(QRectF(-3, -16, 6, 24));
        p.setBrush(kInk);
        p.drawPolygon(QPolygonF({QPointF(-3, 8), QPointF(3, 8), QPointF(0, 14)}));
        p.restore();
        break;
    case ButtonPicture::CloseExam:
        p.setPen(RoundPen(kInk, 1.5));
        p.setBrush(QColor(230, 190, 80));
        p.drawRect(QRectF(6, 14, 34, 26));
        p.drawRect(QRectF(6, 10, 12, 5));
        arrow(p, QPointF(40, 10), QPointF(26, 24), kBlue, 3);
        break;
    case ButtonPicture::BurnCd:
        disc(p, QPointF(24, 24), 19);
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        p.drawPolygon(QPolygonF({QPointF(36, 46), QPointF(46, 30), QPointF(42, 38), QPointF(47, 38), QPointF(40, 46)}));
        break;
    case ButtonPicture::MarkBurned:
        disc(p, QPointF(22, 24), 18);
        tick(p, QPointF(34, 34), 16);
        break;
    case ButtonPicture::Label:
        p.setPen(RoundPen(kInk, 1.5));
        p.setBrush(kPaper);
        p.drawPolygon(QPolygonF({QPointF(6, 14), QPointF(32, 14), QPointF(42, 24), QPointF(32, 34), QPointF(6, 34)}));
        p.setBrush(kInk);
        p.drawEllipse(QPointF(33, 24), 2, 2);
        p.setPen(RoundPen(kGrey, 1.5));
        p.drawLine(QPointF(10, 20), QPointF(26, 20));
        p.drawLine(QPointF(10, 25), QPointF(24, 25));
        p.drawLine(QPointF(10, 30), QPointF(22, 30));
        break;
    case ButtonPicture::DeleteExam:
        trash(p);
        break;
    case ButtonPicture::DeleteImage:
        p.setPen(RoundPen(kGrey, 1.5));
        p.setBrush(Qt::black);
        p.drawRect(QRectF(6, 8, 30, 30));
        cross(p, QPointF(30, 32), 16);
        break;
    case ButtonPicture::Update: {
        p.setPen(RoundPen(kInk, 1.2));
        p.setBrush(QColor(70, 130, 220));
        p.drawEllipse(QPointF(24, 24), 16, 16);
        p.setPen(RoundPen(QColor(200, 230, 255), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(24, 24), 7, 16);
        p.drawLine(QPointF(8, 24), QPointF(40, 24));
        arrow(p, QPointF(40, 44), QPointF(40, 28), kGreen, 3.5);
        break;
    }
    case ButtonPicture::Help:
        p.setPen(RoundPen(kInk, 1.5));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(24, 24), 19, 19);
        p.setPen(Qt::white);
        {
            QFont f(QStringLiteral("Arial"));
            f.setPixelSize(30);
            f.setBold(true);
            p.setFont(f);
        }
        p.drawText(QRectF(4, 4, 40, 40), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case ButtonPicture::ReportHeader:
        sheet(p, QRectF(8, 4, 30, 40), false);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRect(QRectF(11, 8, 18, 8));
        p.setPen(RoundPen(kGrey, 1.5));
        for (qreal y = 22; y < 40; y += 5)
            p.drawLine(QPointF(12, y), QPointF(34, y));
        break;
    case ButtonPicture::ReportTemplate:
        sheet(p, QRectF(6, 4, 28, 38));
        p.setPen(RoundPen(kGreen, 4));
        p.drawLine(QPointF(38, 28), QPointF(38, 44));
        p.drawLine(QPointF(30, 36), QPointF(46, 36));
        break;
    case ButtonPicture::MarkAllBurned:
        disc(p, QPointF(18, 18), 13);
        disc(p, QPointF(28, 28), 14);
        tick(p, QPointF(36, 38), 14);
        break;
    case ButtonPicture::Dvd:
        disc(p, QPointF(24, 24), 19);
        p.setPen(kInk);
        {
            QFont f(QStringLiteral("Arial"));
            f.setPixelSize(9);
            f.setBold(true);
            p.setFont(f);
        }
        p.drawText(QRectF(4, 30, 40, 12), Qt::AlignCenter, QStringLiteral("DVD"));
        break;
    case ButtonPicture::Save:
        p.setPen(RoundPen(kInk, 1.5));
        p.setBrush(QColor(60, 80, 160));
        p.drawRect(QRectF(8, 8, 32, 32));
        p.setBrush(kPaper);
        p.drawRect(QRectF(13, 8, 20, 12));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(14, 27, 20, 13));
        break;
    case ButtonPicture::Tools:
        p.setPen(RoundPen(QColor(200, 200, 210), 5));
        p.drawLine(QPointF(12, 36), QPointF(32, 16));
        p.setPen(RoundPen(kInk, 1.5));
        p.setBrush(QColor(200, 200, 210));
        p.drawEllipse(QPointF(34, 14), 8, 8);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(36, 12), 3, 3);
        break;
    case ButtonPicture::Print:
        printer(p);
        break;
    }
}

} // namespace

QPixmap DrawButtonPicture(ButtonPicture picture, int side)
{
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(side / 48.0, side / 48.0);
    draw(p, picture);
    return pm;
}

QIcon ButtonIcon(ButtonPicture picture, int side)
{
    return QIcon(DrawButtonPicture(picture, side));
}
