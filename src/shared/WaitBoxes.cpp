/*
 * Gives the busy and worklist boxes one yellow, borderless look and wires them in as the core's
 * message and wait-notice presenters. Sizes are in twips, turned into pixels by integer division
 * by kTwipsPerPixel. Each box kind is a SingleBox: Load makes the one instance, Unload deletes it,
 * and the QPointer clears itself when the box goes.
 */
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
#include <QScreen>
#include <QTimer>

namespace {

using WindowSystem::kTwipsPerPixel;
const QColor kBackground(255, 255, 128);
const QColor kText(0, 0, 192);

} // namespace

WaitBox::WaitBox(const QString &text, int labelTopTwips, int labelHeightTwips, Picture picture, QWidget *parent)
    : QDialog(parent), m_picture(picture)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Integer division: with 15 twips per pixel the box would be 347 by 60 pixels.
    setFixedSize(5205 / kTwipsPerPixel, 900 / kTwipsPerPixel);

    m_label = new QLabel(this);
    // Plain text, so a message is never read as markup.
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
    // Each activation makes the box topmost again, so it stays above the program's other windows.
    if (e->type() == QEvent::WindowActivate)
        SetTopmost(this);
    return QDialog::event(e);
}

void WaitBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kBackground);
    // The icon is a square of 720 twips, 4 pixels from the left, centred vertically.
    const int icon = 720 / kTwipsPerPixel;
    const QRectF iconRect(4, (height() - icon) / 2.0, icon, icon);
    DrawWaitPicture(p, m_picture, iconRect);
    // Antialiasing is off and the rectangle shrunk by one pixel, so the grey border lies fully
    // inside the widget.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(96, 96, 96));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void WaitBox::showEvent(QShowEvent *e)
{
    // Centred on the parent's screen, or on the primary one without a parent; with no screen the
    // position stays as it was.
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
    // Show loads the one frmWaitLoad and changes its text only when given one; repaint draws it at
    // once without processing events.
    WaitNotice::SetPresenter({[](const QString &text) {
                                  frmWaitLoad *box = frmWaitLoad::Load();
                                  if (!text.isEmpty())
                                      box->Message->setText(text);
                                  box->show();
                                  box->repaint();
                              },
                              [](int done, int total) {
                                  // Progress never creates the box: it is dropped when none is
                                  // loaded.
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
    // Example: 3 of 10 shows "3 / 10"; a total of 0 or less clears the line; an unchanged text
    // skips the repaint.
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
    // done ends exec for ShowModal's box; only the instance made by Load is deleted, since the
    // modal one lives on ShowModal's stack.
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
