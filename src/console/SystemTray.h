#pragma once
// Hidden window that holds the program's popup menu and tells which of its commands the user chose.
#include <QWidget>

class QAction;
class QMenu;

class SystemTray : public QWidget
{
    Q_OBJECT
public:
    // Loaded hidden; the window that owns it answers the commands (the main window).
    explicit SystemTray(QWidget *owner = nullptr);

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

Q_SIGNALS:
    // The command the user chose in the menu.
    void ShowWindowChosen();   // "VeltDicom", "Afficher ...": the main window brought back
    void HelpChosen();         // "? Aide..."
    void ToolsWindowChosen();  // "Outils..."
    void SettingsChosen();     // "Configurer"
    void AboutChosen();        // "A propos..."
    void QuitChosen();         // "Quitter...": every window closed and the program ended

private:
    void PopupMenuOnTrayRightClick(double x);
};
