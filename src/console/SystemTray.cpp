/*
 * Builds a hidden tool window that carries the program's popup menu and turns each menu choice
 * into a signal for the owning window to answer. A right-click message from the notification-area
 * icon pops the menu up at the cursor. The title item does what the hidden "Afficher" item does.
 */
#include "console/SystemTray.h"
#include "platform/core/WindowSystem.h"
#include "shared/core/Globals.h"

#include <QCursor>
#include <QMenu>
#include <cmath>

SystemTray::SystemTray(QWidget *owner) : QWidget(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("SystemTray"));
    setWindowTitle(QStringLiteral("Corvane"));
    // The widget is never drawn, even when shown; it exists only to hold the menu and receive the
    // mouse messages.
    setAttribute(Qt::WA_DontShowOnScreen);

    mnuSystray = new QMenu(QStringLiteral("Menu"), this);
    mnuSystray->setObjectName(QStringLiteral("mnuSystray"));
    // Each action gets its object name so it can be found by name; a null handler leaves the
    // action without a slot.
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
    // Hidden from the menu; the title item calls the same handler.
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
    // Only message 516 pops the menu up, and never while a modal window is open, so that no
    // command can start behind it.
    if (message == 516 && !ModalWindowOpen())
        PopupMenu(QCursor::pos());
}

void SystemTray::mnuTitle_Click()
{
    // The title item behaves exactly like "Afficher ...".
    mnuAfficher_Click();
}

void SystemTray::mnuAfficher_Click()
{
    Q_EMIT ShowWindowChosen();
}

void SystemTray::mnuHelp_Click()
{
    Q_EMIT HelpChosen();
}

void SystemTray::mnuOutils_Click()
{
    Q_EMIT ToolsWindowChosen();
}

void SystemTray::mnuConfig_Click()
{
    Q_EMIT SettingsChosen();
}

void SystemTray::mnuAbout_Click()
{
    Q_EMIT AboutChosen();
}

void SystemTray::mnuQuit_Click()
{
    Q_EMIT QuitChosen();
}
