#include "console/frmMain.h"
#include "console/frmDeleteImage.h"
#include "console/core/ArrivalWatch.h"
#include "console/DatabaseWait.h"
#include "console/core/SeriesLists.h"
#include "console/core/MainWindowLayout.h"
#include "console/SystemTray.h"
#include "console/HelpWindow.h"
#include "console/frmAbout.h"
#include "console/core/frmMainIcons.h"
#include "platform/core/ConsoleColours.h"
#include "platform/core/Clock.h"
#include "platform/DataGrid.h"
#include "platform/PictureBox.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "platform/Printers.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/SqlFailureText.h"
#include "platform/core/Logging.h"
#include "shared/core/API.h"
#include "shared/APIWindow.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/StartupConstants.h"
#include "shared/core/Misc.h"
#include "shared/core/Settings.h"
#include "shared/WaitBoxes.h"
#include "shared/frmOptions.h"
#include "viewer/FrmDicomViewer.h"
#include "viewer/frmGrab.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
// Tab texts olive, the selected tab's yellow, the one under the pointer orange. Only pseudo-states
// that Qt's style-sheet parser knows: one unknown selector drops every rule after it.
const char *const kTabStripStyle =
    "QTabBar::tab { background: @band; color: @dimText; padding: 6px 18px; border: none; }"
    "QTabBar::tab:selected { color: @text; }"
    "QTabBar::tab:hover { color: @hot; }";

// The tab strip: the first two tabs are wider than the last two (style sheets have no selector
// for "the second tab", so the width comes from here).
class VeltTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;
    static constexpr int kWideTabWidth = 260;

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        if (index < 2)
            size.setWidth(qMax(size.width(), kWideTabWidth));
        return size;
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
};

void keepRoomWhenHidden(QWidget *w)
{
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

// Back colours of an image button: normal, pointer over, pressed.
QString buttonColours(const QColor &normal, const QColor &over, const QColor &pressed)
{
    return ConsoleColours::StyleSheet(QLatin1StringView("QToolButton { background: %1; border: 1px solid %1; border-radius: 3px;"
                                                        " color: @text; padding: 2px; }"
                                                        "QToolButton:hover { background: %2; border-color: @text; }"
                                                        "QToolButton:pressed { background: %3; }"))
        .arg(normal.name(), over.name(), pressed.name());
}
} // namespace

frmMain::frmMain(bool viewerEdition, QWidget *parent) : QWidget(parent)
{
    InstallWindowBoxes();
    // The edition, from the build-time switch, before anything reads it.
    StartupConstants startup = Startup();
    startup.IsViewerEdition = viewerEdition;
    SetStartup(startup);
    buildWindow();
    connectControls();
    connect(&TimerSurvey, &VbTimer::Timer, this, &frmMain::TimerSurvey_Timer);
    connect(&TimerDay, &VbTimer::Timer, this, &frmMain::TimerDay_Timer);
    connect(&TimerMessage, &VbTimer::Timer, this, &frmMain::TimerMessage_Timer);
    qApp->installEventFilter(this);
    m_seams.EndProgramNow = [] {
        std::fflush(nullptr);
        std::_Exit(0);
    };
    m_seams.EndProgram = [] { QCoreApplication::exit(0); };
    m_seams.OpenSettingsDialog = [this](QWidget *owner) { ShowSettingsDialog(owner); };
    m_seams.ShowHelpPage = [](QWidget *owner, const QString &path) { HelpWindow::ShowPage(path, owner); };
    m_seams.OpenViewer = [](QWidget *owner, ViewerHandOver &handOver) { FrmDicomViewer::ShowModal(handOver, owner); };
    m_seams.ShowDeleteImageConfirmation = [](QWidget *owner, const QString &jpegPath) {
        frmDeleteImage question(jpegPath, owner);
        question.exec();
        return question.DeleteImageConfirmed();
    };
}

frmMain::~frmMain()
{
    qApp->removeEventFilter(this);
    // The grids let go of the data controls before these go away with the window.
    for (DataGrid *grid : TDBGrid1)
        grid->setDataControl(nullptr);
    ConnExamenStudy.OnRowsChanged = nullptr;
    ConnExamenStudy.OnPositionChanged = nullptr;
}

void frmMain::OpenViewerOver(QWidget *owner, ViewerHandOver &handOver)
{
    if (m_seams.OpenViewer)
        m_seams.OpenViewer(owner, handOver);
}

void frmMain::OpenSettingsOver(QWidget *owner)
{
    if (m_seams.OpenSettingsDialog)
        m_seams.OpenSettingsDialog(owner);
}

void frmMain::ShowSettingsDialog(QWidget *owner)
{
    // Saved settings lay this window out again; its place is saved with them while it is in its normal state.
    frmOptions::ShowModal(owner, {.Relayout = [this] { Form_Resize(); },
                                  .NormalGeometry = [this]() -> std::optional<QRect> {
                                      if (isMinimized() || isMaximized())
                                          return std::nullopt;
                                      return frameGeometry();
                                  }});
}

void frmMain::SetStatusText(const QString &text)
{
    Label1->setText(text);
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
    buildTopBand();
    outer->addWidget(TopBand);
    buildPages();
    outer->addWidget(Pages, 1);

    connect(VeltTab1, &QTabBar::currentChanged, this, [this](int index) {
        const int previous = m_currentTab;
        m_currentTab = index + 1;
        VeltTab1_TabChange(previous);
    });
}

void frmMain::buildTopBand()
{
    // The tab strip carries the top band on every page.
    TopBand = new QWidget(this);
    TopBand->setObjectName(QStringLiteral("TopBand"));
    TopBand->setAutoFillBackground(true);
    QPalette bandPal = TopBand->palette();
    bandPal.setColor(QPalette::Window, ConsoleColours::kBand);
    TopBand->setPalette(bandPal);
    TopBand->setFixedHeight(40);
    auto *band = new QHBoxLayout(TopBand);
    band->setContentsMargins(4, 0, 4, 0);

    Image2 = new QLabel(TopBand);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setToolTip(QStringLiteral("Menu..."));
    Image2->setPixmap(DrawButtonPicture(ButtonPicture::Logo, 30));
    Image2->setCursor(Qt::PointingHandCursor);
    band->addWidget(Image2);

    VeltTab1 = new VeltTabBar(TopBand);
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
    VeltTab1->setStyleSheet(ConsoleColours::StyleSheet(QLatin1StringView(kTabStripStyle)));
    band->addWidget(VeltTab1);

    Image5 = new QLabel(TopBand);
    Image5->setObjectName(QStringLiteral("Image5"));
    Image5->setPixmap(DrawButtonPicture(ButtonPicture::Arrival, 28));
    Image5->hide();
    // The blinking icon and the status line keep their room when hidden: nothing in the band moves.
    keepRoomWhenHidden(Image5);
    band->addWidget(Image5);

    Label1 = new QLabel(QStringLiteral("Il n'y a pas de nouveau dossier à traiter"), TopBand);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: rgb(255,255,192);"));
    Label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // a long text never pushes the band
    keepRoomWhenHidden(Label1);
    band->addWidget(Label1, 1);

    Image4 = new QLabel(TopBand);
    Image4->setObjectName(QStringLiteral("Image4"));
    Image4->setPixmap(DrawButtonPicture(ButtonPicture::Band, 28));
    band->addWidget(Image4);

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

    auto makeBandButton = [this](const QString &name, const QString &tip, ButtonPicture picture) {
        auto *b = new QToolButton(TopBand);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setIcon(ButtonIcon(picture, 24));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setFixedSize(32, 32);
        return b;
    };
    Button4 = makeBandButton(QStringLiteral("Button4"), QStringLiteral("Iconiser..."), ButtonPicture::Minimise);
    Button2 = makeBandButton(QStringLiteral("Button2"), QStringLiteral("Quitter..."), ButtonPicture::Quit);
}

void frmMain::connectControls()
{
    connect(Button2, &QToolButton::clicked, this, &frmMain::Button2_Click);
    connect(Button4, &QToolButton::clicked, this, &frmMain::Button4_Click);

    // Lists of page 1 and the image list of page 2.
    DataControl *const bound[4] = {&ConnSeriesData, &ConnPatientSeries, &ConnPatientNotBurned, &ConnExamen};
    for (int i = 0; i < 4; ++i) {
        TDBGrid1[i]->setDataControl(bound[i]);
        connect(TDBGrid1[i], &DataGrid::ButtonClick, this, [this, i](int column) { TDBGrid1_ButtonClick(i, column); });
        connect(TDBGrid1[i], &DataGrid::DblClick, this, [this, i] { TDBGrid1_DblClick(i); });
    }
    for (int i = 0; i < 3; ++i)
        connect(Button8[i], &QToolButton::clicked, this, [this, i] { Button8_Click(i); });
    // A date picked with the mouse or the keyboard (arrows, Enter, the month and year boxes) lists its days.
    for (QCalendarWidget *calendar : CalendarVB1)
        connect(calendar, &QCalendarWidget::selectionChanged, this, [this] { CalendarVB1_DateClick(); });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });

    // Labels bound to the open examination's rows.
    connect(TDBGrid1[3], &DataGrid::RowsChanged, this, &frmMain::showExamenRow);
    connect(TDBGrid1[3], &DataGrid::PositionChanged, this, &frmMain::showExamenRow);
    ConnExamenStudy.OnRowsChanged = [this] { showStudyRow(); };
    ConnExamenStudy.OnPositionChanged = [this] { showStudyRow(); };

    for (int i = 0; i < 14; ++i) {
        connect(Thumbnail[i], &PictureBox::Click, this, [this, i] { Thumbnail_Click(i); });
        connect(Thumbnail[i], &PictureBox::DblClick, this, [this, i] { Thumbnail_DblClick(i); });
    }

    const std::pair<QToolButton *, void (frmMain::*)()> commands[] = {
        {Button1, &frmMain::Button1_Click},   {Button3, &frmMain::Button3_Click},   {Button5, &frmMain::Button5_Click},
        {Button6, &frmMain::Button6_Click},   {Button7, &frmMain::Button7_Click},   {Button10, &frmMain::Button10_Click},
        {Button11, &frmMain::Button11_Click}, {Button12, &frmMain::Button12_Click}, {Button13, &frmMain::Button13_Click},
        {Button14, &frmMain::Button14_Click}, {Button15, &frmMain::Button15_Click}, {Button18, &frmMain::Button18_Click},
        {Button19, &frmMain::Button19_Click}, {Button20, &frmMain::Button20_Click}, {Button21, &frmMain::Button21_Click},
        {Button22, &frmMain::Button22_Click}, {Button23, &frmMain::Button23_Click},
    };
    for (const auto &[button, handler] : commands)
        connect(button, &QToolButton::clicked, this, handler);
}

void frmMain::showExamenRow()
{
    NomPatient->setText(ConnExamen.Value(QStringLiteral("PatientName")).toString());
    DateExam->setText(DataGrid::FormatDate(ConnExamen.Value(QStringLiteral("ScanDate"))));
}

void frmMain::showStudyRow()
{
    Label6->setText(PersonNameText(ConnExamenStudy.Value(QStringLiteral("ReferPhysi")).toString()));
}

void frmMain::ApplyButtonColours()
{
    const QColor grey(32, 32, 32), navy(0, 0, 64);
    Button6->setStyleSheet(buttonColours(Qt::black, Qt::black, Qt::black));
    for (QToolButton *b : {Button1, Button3, Button5, Button7, Button10, Button11, Button12, Button13, Button14,
                           Button15, Button16, Button17, Button19, Button20, Button21, Button22, Button23})
        b->setStyleSheet(buttonColours(grey, grey, grey));
    for (QToolButton *b : {Button8[0], Button8[1], Button8[2], Button18})
        b->setStyleSheet(buttonColours(navy, navy, navy));
    Button4->setStyleSheet(buttonColours(QColor(128, 128, 255), QColor(0, 0, 255), QColor(128, 128, 255)));
}

void frmMain::layoutBand()
{
    if (!TopBand)
        return;
    const int w = TopBand->width();
    const int y = (TopBand->height() - Button2->height()) / 2;
    Button2->move(w - Button2->width(), y);
    const int gap = qMax(1, 20 / WindowSystem::kTwipsPerPixel);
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
    // 3. The printer current at start-up; with it the survey period (5) and the staging folders' places (7),
    // fixed for the run.
    StartupConstants startup = Startup();
    startup.DefaultPrinterName = Printers::CurrentName();
    startup.SurveyInterval = kSurveyIntervalMs;
    startup.BurnStagingPath = Paths::MapWindowsPath(QStringLiteral("c:\\ToBurn.tmp"));
    startup.DicomStagingPath = Paths::MapWindowsPath(QStringLiteral("c:\\DCM"));
    SetStartup(startup);
    // 4. Splash, kept on screen while the start-up runs (closed at its end, or at its failure).
    ShowSplash();
    DoEventsLoop(kEventBurst);
    // 6. Back colours of the image buttons.
    ApplyButtonColours();
    // 7. Staging folders; failures are left to their users.
    QDir().mkpath(Startup().BurnStagingPath);
    QDir().mkpath(Startup().DicomStagingPath);
    // 8. Picture printing on the current printer, portrait.
    VelPrintPicture1.PrinterName = Printers::CurrentName();
    VelPrintPicture1.PrintLayout = PicturePrinter::Portrait;
    // 9. Settings.
    LoadSettings();
    // 10. No database configured: the settings dialog first.
    if (Settings().ConquestDbPath.isEmpty()) {
        m_splash->hide(); // the dialog is not hidden behind it
        OpenSettingsOver(nullptr);
        m_splash->show();
    }
    // 11. Open and extend the server's database; the program ends when it cannot. The settings dialog
    // it may offer is this window's, over no window, for the time of the opening.
    bool opened = false;
    {
        std::function<void()> before = std::exchange(OpenSettingsOnDatabaseFailure, [this] { OpenSettingsOver(nullptr); });
        const auto restore = qScopeGuard([&before] { OpenSettingsOnDatabaseFailure = std::move(before); });
        opened = InitConquestDatabase();
    }
    if (!opened) {
        CloseSplash(0);
        return false;
    }
    // 12. Names and dates of rows that arrived while the program was not running, in short batches
    // with the wait box when there are many.
    ShowWaitBoxOnLongDatabaseWaits();
    ProcessBacklogAtStartUp(Conn, DataIdentities);
    // 13. The survey runs, and ticks once now.
    TimerSurvey.SetInterval(Startup().SurveyInterval);
    RefreshListsAndArrivals();
    // 14.
    ShowPage(1);
    // 15.
    Exam.CurrentDay = Clock::Today();
    // 16. Both calendars on today, which lists today's series.
    SetCalendarsToToday();
    // 17. The not-burned list's open button follows the list.
    Button8[2]->setVisible(ConnPatientNotBurned.RecordCount() > 0);
    // 18.
    SelectTab(1);
    ShowPage(1);
    // 19.
    TimerDay.SetInterval(60000);
    // 20.
    if (Startup().IsViewerEdition)
        MakeViewer();
    Form_Resize();
    // The splash stays long enough to be read, above the main window that shows now.
    CloseSplash(SplashMinimumMs - int(m_splashShown.elapsed()));
    return true;
}

void frmMain::ShowSplash()
{
    m_splash = new frmAbout;
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    m_splash->setAttribute(Qt::WA_ShowWithoutActivating); // start-up's message boxes come above it
    m_splash->show();
    m_splashShown.start();
}

void frmMain::CloseSplash(int afterMs)
{
    if (!m_splash)
        return;
    if (afterMs <= 0) {
        m_splash->close();
        return;
    }
    SetTopmost(m_splash);
    QTimer::singleShot(0, m_splash, [splash = m_splash] { splash->raise(); });
    // Precise: a coarse timer (Qt's choice past two seconds) may fire up to 5% early.
    QTimer::singleShot(afterMs, Qt::PreciseTimer, m_splash, [splash = m_splash] { splash->close(); });
}

bool frmMain::SplashShown() const
{
    return m_splash && m_splash->isVisible();
}

void frmMain::Form_Resize()
{
    if (isMinimized()) {
        setWindowTitle(QStringLiteral("VeltDicom"));
        return;
    }
    setWindowTitle(QString());
    // Beside every panel of the desktop, on whichever side: the screen's free part (the taskbar
    // height alone cannot place the window beside a panel at the left or right edge).
    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect target = MainWindowLayout::WindowRect(WindowSystem::AreasOf(scr));
    if (target.isValid() && geometry() != target)
        setGeometry(target);
    layoutBand();
}

void frmMain::MakeViewer()
{
    for (QWidget *w : {static_cast<QWidget *>(Button19), static_cast<QWidget *>(Button5), static_cast<QWidget *>(Button20),
                       static_cast<QWidget *>(Button10), static_cast<QWidget *>(Button11), static_cast<QWidget *>(Button13),
                       static_cast<QWidget *>(Button23), static_cast<QWidget *>(Button6)})
        w->hide();
    for (int caption : {17, 13, 14, 7, 3, 4, 9})
        Label2[caption]->hide();
    // The whole not-burned section.
    Shape2[2]->hide();
    TDBGrid1[2]->hide();
    Button8[2]->hide();
    Label4[2]->hide();
    Image3[2]->hide(); // its title strip goes with it, or an empty strip would stay on the page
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

void frmMain::VeltTab1_TabChange(int)
{
    ShowSelectedTabPage();
}

void frmMain::ShowSelectedTabPage()
{
    const int s = m_currentTab;
    if (s == 2 && !Exam.ExamOpen) {
        MsgBox::Show(QStringLiteral("Vous n'avez pas sélectionné de patient.\r\n"
                                    "Veuillez choisir un patient dans une des listes, puis cliquer sur "
                                    "'Ouvrir l'examen'."),
                     QStringLiteral("VeltDicom"), MsgBox::Exclamation, MsgBox::Ok, this);
        SelectTab(1);
        return;
    }
    ShowPage(s);
    TimerSurvey.SetInterval(s == 1 ? Startup().SurveyInterval : 0);
    if (s == 4) {
        DoEventsLoop(10);
        OpenSettingsOver(this);
        SelectTab(1);
        ShowPage(1);
    }
}

void frmMain::SetName()
{
    // Errors are left for the next tick: every row not processed yet is taken up again then.
    ::SetName(Conn, DataIdentities);
}

void frmMain::TimerSurvey_Timer()
{
    RefreshListsAndArrivals();
}

void frmMain::RefreshListsAndArrivals()
{
    if (TimerSurvey.Interval() == 0)
        return;
    SurveyTick tick(ConnPatientNotBurned, ConnPatientSeries, ConnSeriesData, Conn, DataIdentities, Exam.SeriesToBurnCount,
                    [this](int &count) { return HasSeriesToBurn(Conn, ConnPatientNotBurned, count); });
    const SurveyTickResult r = tick.Run();
    if (!r.schemaMissing.isEmpty()) {
        TellMissingConsoleColumns(r.schemaMissing, r.schemaError);
        return;
    }
    if (r.skipped)
        return; // the database was busy: everything stays as it was until the next tick
    m_missingColumnsTold = false;
    Button8[0]->setVisible(r.byDateHasRows);
    Button8[1]->setVisible(r.byNameHasRows);
    if (Startup().IsViewerEdition) {
        Image5->hide();
        Label1->hide();
        return;
    }
    const ArrivalNotice notice = ComputeArrivalNotice(r.n, r.c, r.old);
    Button8[2]->setVisible(notice.openButtonVisible);
    Label1->setText(notice.text);
    Label1->show();
    Image5->setVisible(notice.iconShown);
    TimerMessage.SetInterval(notice.blinkInterval);
}

void frmMain::TellMissingConsoleColumns(const QStringList &missing, const QString &error)
{
    qCWarning(lcConsole).noquote() << "the console's columns are missing from the server's database:" << missing.join(QLatin1String(", "))
                                   << error;
    const QString why = Startup().IsViewerEdition
                            ? QStringLiteral("Les listes restent vides : la base de données du PACS n'a pas été préparée par "
                                             "VeltDICOM (ou le serveur l'a reconstruite depuis).\n"
                                             "Lancez une fois la version complète de VeltDICOM sur cette base de données, "
                                             "puis relancez VeltDICOM Viewer.")
                            : QStringLiteral("Les listes ne sont plus mises à jour : les colonnes de VeltDICOM manquent dans la "
                                             "base de données du PACS (le serveur l'a peut-être reconstruite) et n'ont pas pu "
                                             "être rajoutées :\n\n")
                                  + SqlFailureText::InFrench(error);
    if (!Startup().IsViewerEdition) {
        Label1->setText(QStringLiteral("Base de données du PACS sans les colonnes de VeltDICOM"));
        Label1->show();
    }
    if (m_missingColumnsTold)
        return;
    m_missingColumnsTold = true;
    // No tick under the box: the survey is stopped while it shows.
    const int interval = TimerSurvey.Interval();
    TimerSurvey.SetInterval(0);
    MsgBox::Show(why, QStringLiteral("VeltDICOM"), MsgBox::Exclamation, MsgBox::Ok, this);
    TimerSurvey.SetInterval(interval);
}

void frmMain::SetCalendarsToToday()
{
    const QDate today = QDate::fromString(Clock::Today().toString(QStringLiteral("dd/MM/yyyy")),
                                          QStringLiteral("dd/MM/yyyy"));
    {
        const QSignalBlocker from(CalendarVB1[0]), to(CalendarVB1[1]); // one query for both
        CalendarVB1[0]->setSelectedDate(today);
        CalendarVB1[1]->setSelectedDate(today);
    }
    // Setting the days also lists their series, as picking them does.
    ListSeriesOfChosenDays();
}

void frmMain::TimerDay_Timer()
{
    FollowDayChange();
}

void frmMain::FollowDayChange()
{
    const QDate today = Clock::Today();
    if (today == Exam.CurrentDay)
        return;
    SetCalendarsToToday();
    Exam.CurrentDay = today;
}

void frmMain::TimerMessage_Timer()
{
    BlinkArrivalIcon();
}

void frmMain::BlinkArrivalIcon()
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
    return RunShortcutKey(event);
}

bool frmMain::RunShortcutKey(QKeyEvent *event)
{
    const int page = m_currentTab;
    switch (event->key()) {
    case Qt::Key_F1:
        OpenHelp();
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (page == 1) {
            // Enter typed into a calendar (its year box included) or the name box is theirs.
            if (focusInListEditor())
                return false;
            // The selection of the list the user is in, never that of another list.
            if (const int list = listInUse(); !Button8[list]->isHidden())
                OpenExamination(list);
            return true;
        }
        if (page == 2) {
            ViewWholeExamination();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (page != 2)
            return false;
        CloseExamination();
        return true;
    case Qt::Key_F12:
        if (page != 2)
            return false;
        BurnExaminationCd();
        return true;
    default:
        return false;
    }
}

bool frmMain::focusInListEditor() const
{
    // The control the key was sent to (the focused one), else the focus as the application knows it.
    const QWidget *focus = m_keyReceiver ? m_keyReceiver.data() : QApplication::focusWidget();
    if (!focus)
        return false;
    if (qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QAbstractSpinBox *>(focus))
        return true;
    for (const QCalendarWidget *calendar : CalendarVB1) {
        if (calendar->isAncestorOf(focus))
            return true;
    }
    return false;
}

int frmMain::listHolding(const QWidget *widget) const
{
    for (int list = 0; list < 3 && widget; ++list) {
        if (Shape2[list] && (Shape2[list] == widget || Shape2[list]->isAncestorOf(widget)))
            return list;
    }
    return -1;
}

int frmMain::listInUse() const
{
    const QWidget *focus = m_keyReceiver ? m_keyReceiver.data() : QApplication::focusWidget();
    const int list = listHolding(focus);
    return list >= 0 ? list : m_lastListUsed;
}

SystemTray *frmMain::Tray()
{
    if (m_tray)
        return m_tray;
    m_tray = new SystemTray(this);
    connect(m_tray, &SystemTray::ShowWindowChosen, this, [this] { RunWithSurveyStopped([this] { ShowFromTray(); }); });
    connect(m_tray, &SystemTray::HelpChosen, this, &frmMain::OpenHelp);
    connect(m_tray, &SystemTray::ToolsWindowChosen, this, [this] { RunWithSurveyStopped([this] { OpenToolsWindow(); }); });
    connect(m_tray, &SystemTray::SettingsChosen, this, [this] { RunWithSurveyStopped([this] { ShowSettingsDialog(this); }); });
    connect(m_tray, &SystemTray::AboutChosen, this, [this] { RunWithSurveyStopped([this] { frmAbout::ShowModal(this); }); });
    connect(m_tray, &SystemTray::QuitChosen, this, &frmMain::QuitProgram);
    return m_tray;
}

void frmMain::UnloadTray()
{
    if (!m_tray)
        return;
    SystemTray *tray = m_tray;
    m_tray = nullptr;
    tray->mnuSystray->hide();
    // A command of the menu may be running: the window goes once it has returned.
    tray->deleteLater();
}

void frmMain::RunWithSurveyStopped(const std::function<void()> &command)
{
    TimerSurvey.SetInterval(0);
    command();
    TimerSurvey.SetInterval(Startup().SurveyInterval);
}

void frmMain::ShowFromTray()
{
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    show();
}

void frmMain::QuitProgram()
{
    // Every window of the program, in this order; a window that is not loaded is skipped.
    static const char *const order[] = {"FrmDicomViewer", "frmAbout", "frmOptions", "frmUtils", "frmPrint", "frmMain"};
    for (const char *className : order) {
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            windows.append(w);
        for (const QPointer<QWidget> &w : windows) {
            if (w && qstrcmp(w->metaObject()->className(), className) == 0)
                w->close();
        }
    }
    DoEventsLoop(kEventBurst);
    UnloadTray();
    if (m_seams.EndProgram)
        m_seams.EndProgram();
}

void frmMain::PopupSystrayMenu()
{
    Tray()->PopupMenu(QCursor::pos());
}

void frmMain::PopupSystrayMenuOnRightButton(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        PopupSystrayMenu();
}

void frmMain::Form_MouseDown(Qt::MouseButton button)
{
    PopupSystrayMenuOnRightButton(button);
}

void frmMain::Label1_MouseDown(Qt::MouseButton button)
{
    PopupSystrayMenuOnRightButton(button);
}

void frmMain::VeltTab1_MouseDown(Qt::MouseButton button)
{
    PopupSystrayMenuOnRightButton(button);
}

void frmMain::Image2_MouseDown(Qt::MouseButton)
{
    PopupSystrayMenu();
}

void frmMain::Image1_MouseDown(Qt::MouseButton button)
{
    DragWindow(button);
}

void frmMain::DragWindow(Qt::MouseButton button)
{
    // Window drag by the strip of the hidden panel.
    if (button == Qt::LeftButton && !isMaximized() && windowHandle())
        windowHandle()->startSystemMove();
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!KeyPreview)
            break;
        // Key preview: the window sees every key before the control that has the focus. A key the
        // focused control leaves goes on to its parents; the window acts on it only once.
        if (event == m_previewedKey)
            return false;
        m_previewedKey = event;
        QMetaObject::invokeMethod(this, [this] { m_previewedKey = nullptr; }, Qt::QueuedConnection);
        m_keyReceiver = static_cast<QWidget *>(watched);
        const bool consumed = Form_KeyDown(static_cast<QKeyEvent *>(event));
        m_keyReceiver = nullptr;
        return consumed;
    }
    case QEvent::KeyRelease:
        m_previewedKey = nullptr;
        break;
    case QEvent::FocusIn: {
        // The user went into a list (Tab, a click): Enter opens that list's selection from now on. The
        // focus the window hands out by itself (when shown, when a page changes) uses no list.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason
            || reason == Qt::ShortcutFocusReason) {
            if (const int list = listHolding(static_cast<QWidget *>(watched)); list >= 0)
                m_lastListUsed = list;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (watched == Label1) {
            Label1_MouseDown(button);
        } else if (watched == VeltTab1 || watched == TopBand) {
            VeltTab1_MouseDown(button);
        } else if (watched == Image2) {
            Image2_MouseDown(button);
            return true;
        } else if (watched == Image1) {
            Image1_MouseDown(button);
            return true;
        } else {
            break;
        }
        // A right press that opened the menu goes no further (the band would open it again).
        return button == Qt::RightButton;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::mousePressEvent(QMouseEvent *event)
{
    // Only a press on the window's own surface, not one a child control passed on.
    if (!childAt(event->position().toPoint()))
        Form_MouseDown(event->button());
    QWidget::mousePressEvent(event);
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
    Form_Unload();
    QApplication::closeAllWindows();
}

void frmMain::Form_Unload()
{
    UnloadTray();
    frmGrab::Unload();
}

// Lists of page 1: the searches, the survey's refresh and the opening are wired in here.
void frmMain::CalendarVB1_DateClick()
{
    ListSeriesOfChosenDays();
}

void frmMain::ListSeriesOfChosenDays()
{
    Button8[0]->setVisible(
        SearchSeriesByDate(ConnSeriesData, Settings().ConquestDbPath, CalendarVB1[0]->selectedDate(), CalendarVB1[1]->selectedDate()));
}

void frmMain::Text1_Change()
{
    SearchSeriesByPatientName();
}

void frmMain::SearchSeriesByPatientName()
{
    Button8[1]->setVisible(SearchSeriesByName(ConnPatientSeries, Settings().ConquestDbPath, Text1->text()));
}

void frmMain::TDBGrid1_ButtonClick(int grid, int column)
{
    ToggleYesNoCell(grid, column);
}

void frmMain::ToggleYesNoCell(int grid, int column)
{
    // Turns the clicked Yes/No cell of the current row over and saves the row; errors are ignored.
    if (grid < 0 || grid > 3)
        return;
    const QVector<DataGrid::Column> columns = TDBGrid1[grid]->gridColumns();
    if (column < 0 || column >= columns.size())
        return;
    ToggleYesNo(*TDBGrid1[grid]->dataControl(), columns.at(column).field);
}
