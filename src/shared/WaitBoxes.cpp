#include "shared/WaitBoxes.h"
#include "platform/MsgBoxDialogs.h"
#include "platform/core/WaitNotice.h"
#include "shared/core/API.h"
#include "shared/APIWindow.h"
#include "platform/core/WindowSystem.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

namespace {

using WindowSystem::kTwipsPerPixel;
const QColor kBackground(255, 255, 128);
const QColor kText(0, 0, 192);

void drawHourglass(QPainter &p, const QRectF &r)
{
    const qreal cx = r.center().x();
    const qreal top = r.top() + r.height() * 0.12, bottom = r.bottom() - r.height() * 0.12;
    const qreal half = r.width() * 0.26, neck = r.width() * 0.05, mid = r.center().y();
    // Glass.
    QPainterPath glass;
    glass.moveTo(cx - half, top);
    glass.lineTo(cx + half, top);
    glass.cubicTo(cx + half, mid - 6, cx + neck, mid - 2, cx + neck, mid);
    glass.cubicTo(cx + neck, mid + 2, cx + half, mid + 6, cx + half, bottom);
    glass.lineTo(cx - half, bottom);
    glass.cubicTo(cx - half, mid + 6, cx - neck, mid + 2, cx - neck, mid);
    glass.cubicTo(cx - neck, mid - 2, cx - half, mid - 6, cx - half, top);
    p.setPen(QPen(kText, 1.5));
    p.setBrush(QColor(230, 240, 255));
    p.drawPath(glass);
    // Sand: a little left on top, a heap below.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 160, 60));
    QPolygonF upper{{cx - half * 0.55, mid - r.height() * 0.12}, {cx + half * 0.55, mid - r.height() * 0.12}, {cx, mid - 1}};
    p.drawPolygon(upper);
    QPolygonF lower{{cx - half * 0.85, bottom - 1}, {cx + half * 0.85, bottom - 1}, {cx, bottom - r.height() * 0.2}};
    p.drawPolygon(lower);
    p.drawRect(QRectF(cx - 0.75, mid - 1, 1.5, bottom - mid - r.height() * 0.15));
    // Frame plates.
    p.setBrush(QColor(120, 72, 30));
    p.drawRoundedRect(QRectF(cx - half - 4, top - 4, 2 * half + 8, 5), 2, 2);
    p.drawRoundedRect(QRectF(cx - half - 4, bottom - 1, 2 * half + 8, 5), 2, 2);
}

void drawDone(QPainter &p, const QRectF &r)
{
    const QRectF disc = r.adjusted(4, 4, -4, -4);
    p.setPen(QPen(QColor(20, 110, 40), 1.5));
    p.setBrush(QColor(60, 170, 80));
    p.drawEllipse(disc);
    QPen tick(Qt::white, disc.width() * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    const QPointF a(disc.left() + disc.width() * 0.27, disc.top() + disc.height() * 0.53);
    const QPointF b(disc.left() + disc.width() * 0.44, disc.top() + disc.height() * 0.70);
    const QPointF c(disc.left() + disc.width() * 0.74, disc.top() + disc.height() * 0.32);
    p.drawPolyline(QPolygonF{a, b, c});
}

} // namespace

WaitBox::WaitBox(const QString &text, int labelTopTwips, int labelHeightTwips, Picture picture, QWidget *parent)
    : QDialog(parent), m_picture(picture)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(5205 / kTwipsPerPixel, 900 / kTwipsPerPixel);

    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9.75);
    font.setBold(true);
    m_label->setFont(font);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, kText);
    m_label->setPalette(palette);
    m_label->setGeometry(855 / kTwipsPerPixel, labelTopTwips / kTwipsPerPixel, 4335 / kTwipsPerPixel,
                         labelHeightTwips / kTwipsPerPixel);
    m_label->setText(text);
}

bool WaitBox::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        SetTopmost(this);
    return QDialog::event(e);
}

void WaitBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kBackground);
    const int icon = 720 / kTwipsPerPixel;
    const QRectF iconRect(4, (height() - icon) / 2.0, icon, icon);
    if (m_picture == Picture::Hourglass)
        drawHourglass(p, iconRect);
    else
        drawDone(p, iconRect);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(96, 96, 96));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void WaitBox::showEvent(QShowEvent *e)
{
    if (const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    QDialog::showEvent(e);
}

void WaitBox::keyPressEvent(QKeyEvent *e)
{
    // Esc does not take the box away: only its caller (or its own timer) does.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void WaitBox::closeEvent(QCloseEvent *e)
{
    // The window system's close (Alt+F4) is refused; the program's own close goes through.
    if (e->spontaneous()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void InstallWindowBoxes()
{
    MsgBox::UseDialogs();
    WaitNotice::SetPresenter({[](const QString &text) {
                                  frmWaitLoad *box = frmWaitLoad::Load();
                                  if (!text.isEmpty())
                                      box->Message->setText(text);
                                  box->show();
                                  box->repaint();
                              },
                              [](int done, int total) {
                                  if (frmWaitLoad *box = frmWaitLoad::Instance())
                                      box->ShowProgress(done, total);
                              },
                              [] { frmWaitLoad::Unload(); }});
}

frmWaitLoad::frmWaitLoad(QWidget *parent)
    : WaitBox(QStringLiteral("Veuillez patienter :  Réceptions des images en cours..."), 225, 555, Picture::Hourglass, parent)
{
    Message = m_label;
    Progress = new QLabel(this);
    Progress->setTextFormat(Qt::PlainText);
    Progress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Progress->setPalette(m_label->palette());
    Progress->setGeometry(855 / kTwipsPerPixel, 780 / kTwipsPerPixel - 8, 4335 / kTwipsPerPixel, 14);
}

void frmWaitLoad::ShowProgress(int done, int total)
{
    const QString text = total > 0 ? QStringLiteral("%1 / %2").arg(done).arg(total) : QString();
    if (Progress->text() == text)
        return;
    Progress->setText(text);
    if (isVisible())
        repaint();
}

frmWLOK::frmWLOK(QWidget *parent)
    : WaitBox(QStringLiteral("Veuillez patienter :  Chargement de l'image en cours..."), 225, 555, Picture::Hourglass, parent)
{
    Label1 = m_label;
}

frmWLOK2::frmWLOK2(QWidget *parent)
    : WaitBox(QStringLiteral("Envoi vers la Worklist effectué"), 315, 240, Picture::Done, parent)
{
    Label1 = m_label;
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer); // a coarse timer may end the 4 seconds early
    Timer1->setInterval(4000);
    connect(Timer1, &QTimer::timeout, this, [this] {
        done(QDialog::Accepted);
        if (Instance() == this)
            deleteLater();
    });
    Timer1->start();
}

void frmWLOK2::ShowModal(QWidget *parent)
{
    frmWLOK2 box(parent);
    box.exec();
}
