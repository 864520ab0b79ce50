#include "console/SystemTray.h"
#include "console/frmAbout.h"
#include "console/frmMain.h"
#include "console/core/MainWindowLayout.h"
#include "shared/core/API.h"
#include "shared/core/Globals.h"
#include "shared/core/StartupConstants.h"
#include "shared/frmOptions.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <cmath>

namespace {
QPointer<SystemTray> g_tray;
}

SystemTray *SystemTray::Instance()
{
    if (!g_tray)
        g_tray = new SystemTray;
    return g_tray;
}

bool SystemTray::IsLoaded()
{
    return !g_tray.isNull();
}

void SystemTray::Unload()
{
    if (!g_tray)
        return;
    SystemTray *tray = g_tray;
    g_tray = nullptr;
    tray->mnuSystray->hide();
    // A command of the menu may be running: the window goes once it has returned.
    tray->deleteLater();
}

SystemTray::SystemTray() : QWidget(nullptr, Qt::Tool)
{
    setObjectName(QStringLiteral("SystemTray"));
    setWindowTitle(QStringLiteral("Corvane"));
    setAttribute(Qt::WA_DontShowOnScreen);

    mnuSystray = new QMenu(QStringLiteral("Menu"), this);
    mnuSystray->setObjectName(QStringLiteral("mnuSystray"));
    auto item = [this](const char *name, const QString &caption, void (SystemTray::*handler)()) {
        QAction *a = mnuSystray->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };
    auto separator = [this](const char *name) {
        QAction *a = mnuSystray->addSeparator();
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    mnuTitle = item("mnuTitle", QStringLiteral("VeltDicom"), &SystemTray::mnuTitle_Click);
    sep10 = separator("sep10");
    mnuHelp = item("mnuHelp", QStringLiteral("&? Aide..."), &SystemTray::mnuHelp_Click);
    sep0 = separator("sep0");
    mnuAfficher = item("mnuAfficher", QStringLiteral("&Afficher ..."), &SystemTray::mnuAfficher_Click);
    mnuAfficher->setVisible(false);
    // Shown: it is the one way to the tools window (a day's images, reprinting), which nothing else
    // on screen opens.
    mnuOutils = item("mnuOutils", QStringLiteral("&Outils..."), &SystemTray::mnuOutils_Click);
    mnuConfig = item("mnuConfig", QStringLiteral("&Configurer"), &SystemTray::mnuConfig_Click);
    sep1 = separator("sep1");
    mnuAbout = item("mnuAbout", QStringLiteral("A &propos..."), &SystemTray::mnuAbout_Click);
    Sep2 = separator("Sep2");
    mnuQuit = item("mnuQuit", QStringLiteral("&Quitter..."), &SystemTray::mnuQuit_Click);
}

SystemTray::Seams &SystemTray::TestSeams()
{
    static Seams seams;
    return seams;
}

SystemTray::~SystemTray()
{
    if (g_tray == this)
        g_tray = nullptr;
}

void SystemTray::PopupMenu(const QPoint &globalPos)
{
    mnuSystray->popup(globalPos);
}

void SystemTray::Form_MouseMove(int, int, double x)
{
    PopupMenuOnTrayRightClick(x);
}

void SystemTray::PopupMenuOnTrayRightClick(double x)
{
    // The message number arrives as the X coordinate, in twips; halves round to even.
    const long message = std::lrint(x / WindowSystem::kTwipsPerPixel);
    if (message == 516 && !ModalWindowOpen())
        PopupMenu(QCursor::pos());
}

void SystemTray::withSurveyStopped(const std::function<void()> &command)
{
    if (frmMain *main = frmMain::Instance())
        main->SetSurveyInterval(0);
    command();
    if (frmMain *main = frmMain::Instance())
        main->SetSurveyInterval(Startup().SurveyInterval);
}

void SystemTray::mnuTitle_Click()
{
    mnuAfficher_Click();
}

void SystemTray::mnuAfficher_Click()
{
    withSurveyStopped([] {
        if (frmMain *main = frmMain::Instance()) {
            main->setWindowState(main->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
            main->show();
        }
    });
}

void SystemTray::mnuHelp_Click()
{
    if (frmMain *main = frmMain::Instance())
        main->OpenHelp();
}

void SystemTray::mnuOutils_Click()
{
    withSurveyStopped([] {
        if (frmMain *main = frmMain::Instance())
            main->OpenToolsWindow();
    });
}

void SystemTray::mnuConfig_Click()
{
    withSurveyStopped([] { frmOptions::ShowModal(frmMain::Instance()); });
}

void SystemTray::mnuAbout_Click()
{
    withSurveyStopped([] { frmAbout::ShowModal(frmMain::Instance()); });
}

void SystemTray::mnuQuit_Click()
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
    Unload();
    if (const Seams &seams = TestSeams(); seams.EndProgram)
        seams.EndProgram();
    else
        QCoreApplication::exit(0);
}
