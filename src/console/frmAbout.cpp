/*
 * Builds the fixed 400 by 230 black About box by hand; it serves both as the start-up splash and,
 * through ShowModal, as the box the user opens. The constructor lays out the labels, the two rule
 * lines and the buttons, centres the box on its screen and then runs Form_Load, which fills in the
 * title, version and edition texts and sets the modal mark. ShowModal replaces the splash's
 * waiting message with the library versions before exec. Form_Unload clears the mark once, whether
 * done or the destructor comes first.
 */
#include "console/frmAbout.h"
#include "console/core/frmMainIcons.h"
#include "shared/core/API.h"
#include "shared/APIWindow.h"
#include "shared/core/Globals.h"
#include "shared/core/StartupConstants.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "platform/core/Registry.h"
#include "shared/core/OperationFichier.h"

#include <dcmtk/dcmdata/dcuid.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#ifndef VELT_VERSION_MAJOR
// Builds that define none of these version macros show 0 for each part, so VersionText gives
// "Version 0.0.0".
#define VELT_VERSION_MAJOR 0
#endif
#ifndef VELT_VERSION_MINOR
#define VELT_VERSION_MINOR 0
#endif
#ifndef VELT_VERSION_PATCH
#define VELT_VERSION_PATCH 0
#endif

namespace {

const QColor kOrange(255, 128, 0);

void setTextColour(QWidget *w, const QColor &colour)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, colour);
    w->setPalette(palette);
}

QLabel *makeLabel(const QString &text, const QRect &geometry, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain text, so a string that looks like HTML is shown as written rather than rendered.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setGeometry(geometry);
    setTextColour(label, Qt::white);
    return label;
}

// The title strip behind "A propos....".
QPixmap titleStrip(const QSize &size)
{
    QPixmap strip(size);
    QPainter p(&strip);
    // Blue at the left edge, navy at 70 percent, black at the right; fillRect covers the whole
    // pixmap, so its uninitialised contents never show.
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(20, 60, 140));
    g.setColorAt(0.7, QColor(10, 24, 60));
    g.setColorAt(1, Qt::black);
    p.fillRect(strip.rect(), g);
    return strip;
}

} // namespace

QString frmAbout::VersionText()
{
    return QStringLiteral("Version %1.%2.%3").arg(VELT_VERSION_MAJOR).arg(VELT_VERSION_MINOR).arg(VELT_VERSION_PATCH);
}

frmAbout::frmAbout(QWidget *parent) : QDialog(parent)
{
    // Frameless, so the one-pixel grey border drawn by paintEvent is the box's only edge.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(400, 230);

    Image1 = new QLabel(this);
    Image1->setGeometry(1, 1, width() - 2, 26);
    Image1->setPixmap(titleStrip(Image1->size()));
    Label1 = makeLabel(QStringLiteral("   A propos...."), Image1->geometry(), this);
    QFont strong = Label1->font();
    strong.setBold(true);
    Label1->setFont(strong);

    picIcon = new QLabel(this);
    picIcon->setGeometry(16, 40, 56, 56);
    picIcon->setPixmap(DrawButtonPicture(ButtonPicture::AboutProgram, 56));

    lblTitle = makeLabel(QStringLiteral("Titre de l'application"), QRect(88, 36, 296, 28), this);
    QFont title;
    title.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    title.setStyleHint(QFont::SansSerif);
    title.setPointSizeF(14.25);
    title.setBold(true);
    title.setItalic(true);
    lblTitle->setFont(title);

    lblVersion = makeLabel(QStringLiteral("Version"), QRect(88, 66, 296, 18), this);
    lblDescription[0] = makeLabel(QStringLiteral("Système d'impression et de visualisation d'images radiologiques"),
                                  QRect(88, 86, 296, 36), this);
    lblDescription[1] = makeLabel(QStringLiteral("Ce programme nécessite l'installation préalable du MicroPACS "
                                                 "CONQUEST, dont il lit la base de données SQLite."),
                                  QRect(16, 126, 368, 52), this);
    for (QLabel *label : lblDescription) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    setTextColour(lblDescription[1], QColor(200, 200, 200));

    // Two one-pixel lines at y 184 and 185, dark above light, spanning the width less 16 pixels on
    // each side.
    for (int i = 0; i < 2; ++i) {
        Line1[static_cast<std::size_t>(i)] = new QFrame(this);
        Line1[static_cast<std::size_t>(i)]->setGeometry(16, 184 + i, width() - 32, 1);
        Line1[static_cast<std::size_t>(i)]->setAutoFillBackground(true);
        QPalette palette = Line1[static_cast<std::size_t>(i)]->palette();
        palette.setColor(QPalette::Window, i == 0 ? QColor(110, 110, 110) : QColor(230, 230, 230));
        Line1[static_cast<std::size_t>(i)]->setPalette(palette);
    }

    Label2 = makeLabel(QStringLiteral("Initialisation ... Veuillez patienter"), QRect(16, 194, 320, 24), this);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setFont(strong);
    setTextColour(Label2, kOrange);

    cmdSysInfo = new QPushButton(QStringLiteral("&Infos système..."), this);
    cmdSysInfo->setGeometry(236, 194, 108, 26);
    cmdSysInfo->setAutoDefault(false);
    cmdSysInfo->hide();

    Button2 = new QToolButton(this);
    // Right edge at 400 - 48 + 32 = 384, leaving 16 pixels to the box's edge, like the left
    // margin.
    Button2->setGeometry(width() - 48, 190, 32, 32);
    Button2->setIcon(ButtonIcon(ButtonPicture::CloseWindow, 28));
    Button2->setIconSize(QSize(28, 28));
    Button2->setAutoRaise(true);
    Button2->setToolTip(QStringLiteral("Quitter cette fenêtre..."));

    connect(Button2, &QToolButton::clicked, this, &frmAbout::Button2_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);

    // Centres on the parent's screen, or the primary one: a 1920x1080 screen has centre (959, 539)
    // and the box (199, 114), so it moves to (760, 425).
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    Form_Load();
}

frmAbout::~frmAbout()
{
    // Form_Unload is guarded, so a box already closed through done does not clear the mark twice.
    Form_Unload();
}

void frmAbout::ShowModal(QWidget *parent)
{
    // On the stack: exec blocks until the box closes, and the destructor then runs.
    frmAbout box(parent);
    // Opened by the user, the box tells about the program rather than of a start-up under way.
    box.Label2->setText(ProgramInformation());
    QFont plain = box.Label2->font();
    plain.setBold(false);
    box.Label2->setFont(plain);
    box.exec();
}

QString frmAbout::ProgramInformation()
{
    return QStringLiteral("Qt %1 · DCMTK %2 · SQLite %3")
        .arg(QString::fromLatin1(qVersion()), QStringLiteral(OFFIS_DCMTK_VERSION_STRING), QString::fromLatin1(sqlite3_libversion()));
}

void frmAbout::Form_Load()
{
    m_modalMark.Set(true);
    lblVersion->setText(VersionText());
    lblTitle->setText(QStringLiteral("VeltDICOM"));
    // The viewer edition overrides the title and the first description line just set.
    if (Startup().IsViewerEdition) {
        lblTitle->setText(QStringLiteral("VeltDICOM Viewer"));
        lblDescription[0]->setText(QStringLiteral("Système de visualisation d'images radiologiques"));
    }
}

void frmAbout::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_modalMark.Set(false);
}

void frmAbout::done(int result)
{
    // The mark is cleared as soon as the box closes, not only when the object is destroyed.
    QDialog::done(result);
    Form_Unload();
}

void frmAbout::Button2_Click()
{
    done(QDialog::Accepted);
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

bool frmAbout::GetKeyValue(qint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal)
{
    return Registry::Read(KeyRoot, KeyName, SubKeyRef, KeyVal);
}

void frmAbout::StartSysInfo()
{
    QString SysInfoPath;
    bool started = false;
    // Tried first: this value is a whole command line, so it is split into program and arguments.
    if (GetKeyValue(Registry::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), SysInfoPath)) {
        // A command line: the program and its arguments, started without a shell.
        const QStringList words = QProcess::splitCommand(SysInfoPath);
        // An empty value gives no words and counts as not started, so the message below is shown.
        started = !words.isEmpty() && Process::StartDetached(Paths::ToNative(words.first()), words.mid(1));
    } else if (GetKeyValue(Registry::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                           QStringLiteral("MSINFO"), SysInfoPath)) {
        // The second key names a folder; the program is MSINFO32.EXE in it, started only if that
        // file exists.
        const QString program = Paths::ToNative(AddBackslash(SysInfoPath) + QStringLiteral("MSINFO32.EXE"));
        started = FileExists(program) && Process::StartDetached(program, {});
    }
    if (started)
        return;
    MsgBox::Show(QStringLiteral("Les informations système ne sont pas disponibles actuellement"),
                 QCoreApplication::applicationName(), MsgBox::NoIcon, MsgBox::Ok, this);
}

bool frmAbout::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        SetTopmost(this);
    return QDialog::event(e);
}

void frmAbout::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setPen(QColor(128, 128, 128));
    // Shrunk by one pixel so the right and bottom border lines fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void frmAbout::keyPressEvent(QKeyEvent *e)
{
    // Esc closes the box the user opened, as its close button does; the start-up splash is not
    // the user's to close.
    if (e->key() == Qt::Key_Escape) {
        // exec makes the dialog modal, so this separates the box the user opened from the splash.
        if (isModal())
            Button2_Click();
        // Accepted and returned in both cases, so QDialog's own handling never rejects and closes
        // the splash on Esc.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
