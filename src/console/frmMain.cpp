#include "console/frmMain.h"
#include "console/MainWindowLayout.h"
#include "console/frmAbout.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/Printers.h"
#include "platform/SingleInstance.h"
#include "shared/API.h"
#include "shared/ConquestDatabaseConnector.h"
#include "shared/Globals.h"
#include "shared/Settings.h"
#include "shared/frmOptions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
frmMain *g_instance = nullptr;

const QColor kBandGrey(32, 32, 32);

// Small drawn pictures for the band's image buttons.
QIcon drawnIcon(const std::function<void(QPainter &)> &paint)
{
    QPixmap pm(28, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return QIcon(pm);
}
} // namespace

frmMain::frmMain(bool viewerEdition, QWidget *parent) : QWidget(parent)
{
    g_instance = this;
    IsViewerEdition = viewerEdition;
    buildWindow();
    connect(&TimerSurvey, &VbTimer::Timer, this, &frmMain::TimerSurvey_Timer);
    connect(&TimerDay, &VbTimer::Timer, this, &frmMain::TimerDay_Timer);
    connect(&TimerMessage, &VbTimer::Timer, this, &frmMain::TimerMessage_Timer);
    qApp->installEventFilter(this);
    frmOptions::MainWindowRelayout = [] {
        if (g_instance)
            g_instance->Form_Resize();
    };
    frmOptions::MainWindowNormalGeometry = []() -> std::optional<QRect> {
        if (!g_instance || g_instance->isMinimized() || g_instance->isMaximized())
            return std::nullopt;
        return g_instance->frameGeometry();
    };
    if (!OpenSettingsDialog)
        OpenSettingsDialog = [](QWidget *owner) { frmOptions::ShowModal(owner); };
}

frmMain::~frmMain()
{
    if (g_instance == this)
        g_instance = nullptr;
}

frmMain *frmMain::Instance()
{
    return g_instance;
}

void frmMain::buildWindow()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QString());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The tab strip carries the top band on every page.
    TopBand = new QWidget(this);
    TopBand->setAutoFillBackground(true);
    QPalette bandPal = TopBand->palette();
    bandPal.setColor(QPalette::Window, kBandGrey);
    TopBand->setPalette(bandPal);
    TopBand->setFixedHeight(40);
    auto *band = new QHBoxLayout(TopBand);
    band->setContentsMargins(4, 0, 4, 0);

    Image2 = new QLabel(TopBand);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setToolTip(QStringLiteral("Menu..."));
    Image2->setPixmap(drawnIcon([](QPainter &p) {
                          p.setBrush(QColor(255, 255, 0));
                          p.setPen(Qt::NoPen);
                          p.drawEllipse(QRectF(3, 3, 22, 22));
                          p.setBrush(kBandGrey);
                          p.drawEllipse(QRectF(9, 9, 10, 10));
                      }).pixmap(28, 28));
    band->addWidget(Image2);

    VeltTab1 = new QTabBar(TopBand);
    VeltTab1->setObjectName(QStringLiteral("VeltTab1"));
    VeltTab1->setDrawBase(false);
    VeltTab1->setExpanding(false);
    VeltTab1->addTab(QStringLiteral("Rechercher un patient..."));
    VeltTab1->addTab(QStringLiteral("Visualiser, editer... un examen"));
    VeltTab1->addTab(QStringLiteral("Outils..."));
    VeltTab1->addTab(QStringLiteral("Configuration..."));
    QFont tabFont(QStringLiteral("Arial"), 10);
    tabFont.setBold(true);
    tabFont.setItalic(true);
    VeltTab1->setFont(tabFont);
    VeltTab1->setStyleSheet(QStringLiteral(
        "QTabBar::tab { background: rgb(32,32,32); color: rgb(192,192,0); padding: 6px 18px; }"
        "QTabBar::tab:first, QTabBar::tab:nth-child(2) { min-width: 220px; }"
        "QTabBar::tab:selected { color: rgb(255,255,0); }"
        "QTabBar::tab:hover { color: rgb(255,128,0); }"));
    band->addWidget(VeltTab1);

    Image5 = new QLabel(TopBand);
    Image5->setObjectName(QStringLiteral("Image5"));
    Image5->setPixmap(drawnIcon([](QPainter &p) {
                          p.setBrush(QColor(255, 128, 0));
                          p.setPen(Qt::NoPen);
                          p.drawRoundedRect(QRectF(4, 7, 20, 14), 3, 3);
                      }).pixmap(28, 28));
    Image5->hide();
    band->addWidget(Image5);

    Label1 = new QLabel(QStringLiteral("Il n'y a pas de nouveau dossier à traiter"), TopBand);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: rgb(255,255,192);"));
    band->addWidget(Label1, 1);

    LogoViewer = new QLabel(QStringLiteral("Viewer"), TopBand);
    LogoViewer->setObjectName(QStringLiteral("LogoViewer"));
    QFont logoFont(QStringLiteral("Arial"), 14);
    logoFont.setBold(true);
    logoFont.setItalic(true);
    LogoViewer->setFont(logoFont);
    LogoViewer->setStyleSheet(QStringLiteral("color: rgb(192,96,96);"));
    LogoViewer->hide();
    band->addWidget(LogoViewer);
    band->addSpacing(80); // room for the two buttons placed against the right edge

    auto makeBandButton = [this](const QString &name, const QString &tip, const QIcon &icon) {
        auto *b = new QToolButton(TopBand);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setIcon(icon);
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setFixedSize(32, 32);
        return b;
    };
    Button4 = makeBandButton(QStringLiteral("Button4"), QStringLiteral("Iconiser..."), drawnIcon([](QPainter &p) {
                                 p.setPen(QPen(QColor(128, 128, 255), 3));
                                 p.drawLine(6, 20, 22, 20);
                             }));
    Button2 = makeBandButton(QStringLiteral("Button2"), QStringLiteral("Quitter..."), drawnIcon([](QPainter &p) {
                                 p.setPen(QPen(QColor(255, 80, 80), 3));
                                 p.drawLine(7, 7, 21, 21);
                                 p.drawLine(21, 7, 7, 21);
                             }));
    connect(Button2, &QToolButton::clicked, this, &frmMain::Button2_Click);
    connect(Button4, &QToolButton::clicked, this, &frmMain::Button4_Click);
    outer->addWidget(TopBand);

    Pages = new QStackedWidget(this);
    for (int i = 0; i <= 4; ++i) {
        Fond[i] = new QWidget(Pages);
        Fond[i]->setObjectName(QStringLiteral("Fond%1").arg(i));
        Fond[i]->setAutoFillBackground(true);
        Fond[i]->setPalette(pal);
        Pages->addWidget(Fond[i]);
    }
    Pages->setCurrentWidget(Fond[1]);
    outer->addWidget(Pages, 1);

    connect(VeltTab1, &QTabBar::currentChanged, this, [this](int index) {
        const int previous = m_currentTab;
        m_currentTab = index + 1;
        VeltTab1_TabChange(previous);
    });
}

void frmMain::layoutBand()
{
    if (!TopBand)
        return;
    const int w = TopBand->width();
    const int y = (TopBand->height() - Button2->height()) / 2;
    Button2->move(w - Button2->width(), y);
    const int gap = qMax(1, 20 / MainWindowLayout::kTwipsPerPixel);
    Button4->move(w - gap - 2 * Button4->width(), y);
    Button2->raise();
    Button4->raise();
}

bool frmMain::Form_Load()
{
    // 1. One instance only.
    if (SingleInstance::AnotherInstanceRunning()) {
        MsgBox::Show(QStringLiteral("Ce programme est déjà lancé sur votre machine !"), QStringLiteral("Velt Corvane"),
                     MsgBox::Exclamation, MsgBox::Ok, nullptr, true);
        return false;
    }
    // 2. The edition flag was set from the build-time switch when the window was built.
    // 3. The printer current at start-up.
    DefaultPrinterName = Printers::CurrentName();
    // 4. Splash.
    {
        frmAbout splash;
        splash.show();
        DoEventsLoop(20);
        splash.close();
    }
    // 5.
    SurveyInterval = 6000;
    // 6. The image buttons keep the colours they are drawn with.
    // 7. Staging folders; failures are left to their users.
    BurnStagingPath = Paths::MapWindowsPath(QStringLiteral("c:\\ToBurn.tmp"));
    DicomStagingPath = Paths::MapWindowsPath(QStringLiteral("c:\\DCM"));
    QDir().mkpath(BurnStagingPath);
    QDir().mkpath(DicomStagingPath);
    // 8. Picture printing on the current printer, portrait.
    VelPrintPicture1.PrinterName = Printers::CurrentName();
    VelPrintPicture1.PrintLayout = 2;
    // 9. Settings.
    LoadSettings();
    // 10. No database configured: the settings dialog first.
    if (ConquestDbPath.isEmpty())
        OpenSettingsDialog(nullptr);
    // 11. Open and extend the server's database; the program ends when it cannot.
    OpenSettingsOnDatabaseFailure = [] { OpenSettingsDialog(nullptr); };
    if (!InitConquestDatabase())
        return false;
    // 12. Names and dates of rows that arrived while the program was not running.
    SetName();
    // 13. The survey runs, and ticks once now.
    TimerSurvey.SetInterval(SurveyInterval);
    TimerSurvey_Timer();
    // 14.
    ShowPage(1);
    // 15. and 16.
    CurrentDay = QDate::currentDate();
    // 17. The not-burned list's open button follows the list (comes with the lists).
    // 18.
    SelectTab(1);
    ShowPage(1);
    // 19.
    TimerDay.SetInterval(60000);
    // 20.
    if (IsViewerEdition)
        MakeViewer();
    Form_Resize();
    return true;
}

void frmMain::Form_Resize()
{
    if (isMinimized()) {
        setWindowTitle(QStringLiteral("VeltDicom"));
        return;
    }
    setWindowTitle(QString());
    QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    if (scr) {
        const QRect target = MainWindowLayout::WindowRect(scr->geometry(), GetTaskbarHeight());
        if (geometry() != target)
            setGeometry(target);
    }
    layoutBand();
}

void frmMain::MakeViewer()
{
    LogoViewer->show();
}

int frmMain::SelectedTab() const
{
    return m_currentTab;
}

void frmMain::SelectTab(int tab)
{
    if (VeltTab1->currentIndex() == tab - 1) {
        ShowPage(tab);
        return;
    }
    VeltTab1->setCurrentIndex(tab - 1);
}

void frmMain::ShowPage(int tab)
{
    Pages->setCurrentWidget(Fond[tab]);
}

int frmMain::ShownPage() const
{
    for (int i = 0; i <= 4; ++i) {
        if (Pages->currentWidget() == Fond[i])
            return i;
    }
    return 0;
}

void frmMain::VeltTab1_TabChange(int previousTab)
{
    Q_UNUSED(previousTab);
    const int s = m_currentTab;
    if (s == 2 && !ExamOpen) {
        MsgBox::Show(QStringLiteral("Vous n'avez pas sélectionné de patient.\r\n"
                                    "Veuillez choisir un patient dans une des listes, puis cliquer sur "
                                    "'Ouvrir l'examen'."),
                     QStringLiteral("VeltDicom"), MsgBox::Exclamation, MsgBox::Ok, this);
        SelectTab(1);
        return;
    }
    ShowPage(s);
    TimerSurvey.SetInterval(s == 1 ? SurveyInterval : 0);
    if (s == 4) {
        DoEventsLoop(10);
        OpenSettingsDialog(this);
        SelectTab(1);
        ShowPage(1);
    }
}

void frmMain::SetName()
{
}

void frmMain::TimerSurvey_Timer()
{
    if (TimerSurvey.Interval() == 0)
        return;
}

void frmMain::TimerDay_Timer()
{
    const QDate today = QDate::currentDate();
    if (today != CurrentDay)
        CurrentDay = today;
}

void frmMain::TimerMessage_Timer()
{
    if (TimerMessage.Interval() != 0)
        Image5->setVisible(!Image5->isVisible());
}

void frmMain::Button2_Click()
{
    close();
}

void frmMain::Button4_Click()
{
    showMinimized();
}

bool frmMain::Form_KeyDown(QKeyEvent *event)
{
    const int page = m_currentTab;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return page == 1 || page == 2;
    case Qt::Key_Escape:
        if (page != 2)
            return false;
        ExamOpen = false;
        SelectTab(1);
        return true;
    case Qt::Key_F12:
        return page == 2;
    default:
        return false;
    }
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Key preview: the window sees every key before the control that has the focus.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        if (Form_KeyDown(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutBand();
}

void frmMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Closing is never refused; every other window of the program goes with the main window.
    event->accept();
    TimerSurvey.SetInterval(0);
    TimerDay.SetInterval(0);
    TimerMessage.SetInterval(0);
    QApplication::closeAllWindows();
}
