#pragma once
// Hidden window that holds the program's popup menu and runs its commands.
#include <QWidget>
#include <functional>

class QAction;
class QMenu;

class SystemTray : public QWidget
{
    Q_OBJECT
public:
    // The window, loaded hidden on first use.
    static SystemTray *Instance();
    static bool IsLoaded();
    // Unloads the window (its menu goes with it); the next Instance() loads it again.
    static void Unload();

    // Pops the menu up at a screen position, without waiting for a choice.
    void PopupMenu(const QPoint &globalPos);

    // Mouse handler written for a notification-area icon: x (in twips) carries the icon's message;
    // 516 pixels is a right-button press, which pops the menu up unless a modal window is loaded.
    void Form_MouseMove(int button, int shift, double x);

    void mnuTitle_Click();
    void mnuHelp_Click();
    void mnuAfficher_Click();
    void mnuOutils_Click();
    void mnuConfig_Click();
    void mnuAbout_Click();
    void mnuQuit_Click();

    // What tests put in place of the program's own ending; a member left empty keeps the real one.
    struct Seams {
        // Ends the program once the quit command has closed every window.
        std::function<void()> EndProgram;
    };
    // The one set of the menu's seams, kept while the window unloads and loads again (tests reset it
    // whole with TestSeams() = {}).
    static Seams &TestSeams();

    QMenu *mnuSystray = nullptr;
    QAction *mnuTitle = nullptr;
    QAction *sep10 = nullptr;
    QAction *mnuHelp = nullptr;
    QAction *sep0 = nullptr;
    QAction *mnuAfficher = nullptr;
    QAction *mnuOutils = nullptr;
    QAction *mnuConfig = nullptr;
    QAction *sep1 = nullptr;
    QAction *mnuAbout = nullptr;
    QAction *Sep2 = nullptr;
    QAction *mnuQuit = nullptr;

private:
    void PopupMenuOnTrayRightClick(double x);
    SystemTray();
    ~SystemTray() override;
    // Runs a command with the survey timer stopped, then sets the timer to the survey period.
    void withSurveyStopped(const std::function<void()> &command);
};
