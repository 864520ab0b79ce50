#pragma once
// The console's main window: start-up, the tab strip and its pages, the timers and the keys.
#include "platform/PicturePrinter.h"
#include "platform/VbTimer.h"

#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;

class frmMain : public QWidget
{
    Q_OBJECT
public:
    explicit frmMain(bool viewerEdition, QWidget *parent = nullptr);
    ~frmMain() override;

    // The one main window of the program (nullptr before it is built).
    static frmMain *Instance();

    // Start-up sequence; false when the program must end at once (another instance runs, or the
    // database cannot be opened).
    bool Form_Load();

    void Form_Resize();
    void MakeViewer();
    // Page change after the tab strip moved from previousTab (1 to 4) to the selected tab.
    void VeltTab1_TabChange(int previousTab);
    // Selects a tab (1 to 4) as the program does; the page change follows.
    void SelectTab(int tab);
    int SelectedTab() const;

    void SetName();
    void TimerSurvey_Timer();
    void TimerDay_Timer();
    void TimerMessage_Timer();

    void Button2_Click(); // quit
    void Button4_Click(); // minimise

    // Dock the page of a tab (1 to 4) at the top and bring it in front.
    void ShowPage(int tab);
    int ShownPage() const;

    // Opens the settings dialog modally (replaceable by tests).
    static inline std::function<void(QWidget *)> OpenSettingsDialog;

    // The controls other parts of the console use.
    QTabBar *VeltTab1 = nullptr;
    QStackedWidget *Pages = nullptr;
    std::array<QWidget *, 5> Fond{};
    QLabel *Label1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Image5 = nullptr;
    QLabel *LogoViewer = nullptr;
    QToolButton *Button2 = nullptr;
    QToolButton *Button4 = nullptr;
    QWidget *TopBand = nullptr;
    VbTimer TimerSurvey;
    VbTimer TimerDay;
    VbTimer TimerMessage;
    PicturePrinter VelPrintPicture1;

    // The window's keys; true when the key is consumed and must not reach the focused control.
    bool Form_KeyDown(QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void layoutBand();
    int m_currentTab = 1;
    bool m_changingTab = false;
};
