#pragma once
// The console's main window: start-up, the tab strip and its pages, the timers and the keys.
#include "console/core/ExaminationContext.h"
#include "documents/core/ReportHandOver.h"
#include "platform/core/DataControl.h"
#include "platform/core/FileList.h"
#include "platform/PicturePrinter.h"
#include "platform/core/VbTimer.h"
#include "viewer/core/ViewerHandOver.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

enum class ButtonPicture;
class DataGrid;
class PictureBox;
class QCalendarWidget;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollBar;
class QStackedWidget;
class QTabBar;
class QToolButton;
class SystemTray;
class ezDICOMX;
class frmAbout;

// The console's calendars: French day and month names, weeks from Monday, its colours (the main
// window's search by date and the tools window).
void SetUpFrenchCalendar(QCalendarWidget *calendar);

class frmMain : public QWidget
{
    Q_OBJECT
public:
    explicit frmMain(bool viewerEdition, QWidget *parent = nullptr);
    ~frmMain() override;

    // What this window owns and hands to the windows it opens.
    ExaminationContext Exam;
    // The report editor's hand-over, kept from one report command to the next: the report header is
    // edited with the merge values and mode of the report or template opened last.
    ReportHandOver Report;
    // The viewer's hand-over: set before the viewer opens, read back when it closes; the print of a
    // whole examination fills it from each row it prints.
    ViewerHandOver Viewer;

    // Start-up sequence; false when the program must end at once (another instance runs, or the
    // database cannot be opened).
    bool Form_Load();
    // Closes the hidden popup-menu window, so that no window of the program is left.
    void Form_Unload();

    void Form_Resize();
    // The start-up splash (the About box) shows while the start-up runs, and at least this long in
    // milliseconds (the program sets it before Form_Load; 0 closes it as soon as the start-up ends).
    int SplashMinimumMs = 0;
    bool SplashShown() const;
    void MakeViewer();
    // Page change after the tab strip moved from previousTab (1 to 4) to the selected tab.
    void VeltTab1_TabChange(int previousTab);
    // Selects a tab (1 to 4) as the program does; the page change follows.
    void SelectTab(int tab);
    int SelectedTab() const;

    void SetName();
    void TimerSurvey_Timer();
    void TimerDay_Timer();
    // Both calendars on today's date; the by-date list follows.
    void SetCalendarsToToday();
    void TimerMessage_Timer();

    // Page 1: the lists and their search.
    void CalendarVB1_DateClick();
    void Text1_Change();
    void TDBGrid1_ButtonClick(int grid, int column);
    void TDBGrid1_DblClick(int grid);
    void Button8_Click(int index); // open the examination of list 0, 1 or 2

    // Page 2: the thumbnails.
    // Fills the thumbnail boxes with the series' companions from image firstIndex on, each box keeping
    // its image's ObjectFile as its tag; the boxes after the first picture that cannot be read stay empty.
    void ShowSeriesThumbnails(const QString &seriesInst, int firstIndex);
    void Thumbnail_Click(int index);
    void Thumbnail_DblClick(int index);

    // Commands of the image buttons.
    void Button1_Click();  // tools window
    void Button2_Click();  // quit
    void Button3_Click();  // close the examination
    void Button4_Click();  // minimise
    void Button5_Click();  // mark every examination burned
    void Button6_Click();  // delete the selected image
    void Button7_Click();  // print window
    void Button10_Click(); // CD
    void Button11_Click(); // mark the examination burned
    void Button12_Click(); // report
    void Button13_Click(); // label
    void Button14_Click(); // print every image
    // Prints Nb labels of the open examination on the label printer; the image printer is current afterwards.
    void PrintEtiquette(qint16 Nb);
    void Button15_Click(); // viewer on the whole examination
    void Button18_Click(); // worklist
    // The practitioner last shown in the worklist form during this run (not stored), chosen again the
    // next time the form opens.
    const QString &LastWorklistPractitioner() const { return m_lastWorklistPractitioner; }
    void Button19_Click(); // report header
    void Button20_Click(); // report templates
    // The report file of the open examination: "<SeriesInst>.rtf" in the folder of the current
    // image; "" with the reason when there is no current image or the path would leave the image folder.
    QString ReportFileOfCurrentImage(QString *error) const;
    void Button21_Click(); // internet updater
    void Button22_Click(); // help
    void Button23_Click(); // delete the examination

    // Mouse presses that open the popup menu at the pointer, and the window drag.
    void Form_MouseDown(Qt::MouseButton button);
    void Label1_MouseDown(Qt::MouseButton button);
    void VeltTab1_MouseDown(Qt::MouseButton button);
    void Image2_MouseDown(Qt::MouseButton button);
    void Image1_MouseDown(Qt::MouseButton button);

    // Dock the page of a tab (1 to 4) at the top and bring it in front.
    void ShowPage(int tab);
    int ShownPage() const;

    // Told when the print of an image could not be recorded on its row.
    static QString PrintNotRecordedText(const QString &imagePath);
    // The help file in the program's folder ("Aide/index.html").
    static QString HelpFilePath();
    // The internet updater "VeltUpdt" in the folder that "veltreg.reg" names.
    static QString UpdaterPath();

    // What the window does outside itself through calls that tests put their own in place of: the
    // constructor installs the real ones.
    struct Seams {
        // Ends the program at once, nothing saved and no window unloaded.
        std::function<void()> EndProgramNow;
        // Ends the program once the popup menu's quit command has closed every window.
        std::function<void()> EndProgram;
        // The question asked before one image is deleted, its JPEG copy shown; true when the user confirmed.
        std::function<bool(QWidget *owner, const QString &jpegPath)> ShowDeleteImageConfirmation;
        // Shows a help page in the program's help window.
        std::function<void(QWidget *owner, const QString &path)> ShowHelpPage;
        // Opens the viewer modally on a hand-over, which holds what the viewer left in it afterwards.
        std::function<void(QWidget *owner, ViewerHandOver &handOver)> OpenViewer;
        // Opens the settings dialog modally.
        std::function<void(QWidget *)> OpenSettingsDialog;
    };
    // The one way tests reach inside the window: the controls they work and read as a user would, the
    // data controls behind them, the timers and the seams (defined with the tests, in
    // tests/MainWindowAccess.h).
    class TestAccess;

    // The window's keys; true when the key is consumed and must not reach the focused control.
    bool Form_KeyDown(QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    Seams m_seams;

    // Data controls.
    DataControl Conn;                 // scratch
    DataControl ConnSeriesData;       // by-date list
    DataControl ConnPatientSeries;    // by-name list
    DataControl ConnPatientNotBurned; // recent series not burned
    DataControl ConnExamen;           // images of the open examination
    DataControl ConnExamenSerie;      // its DICOMSeries row
    DataControl ConnExamenStudy;      // its DICOMStudies row
    DataControl DataIdentities;       // one DICOMPatients row
    FileList File1{QStringLiteral("*.jpg;*.bmp;*.jpeg")};

    // Top band.
    QTabBar *VeltTab1 = nullptr;
    QWidget *TopBand = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Image4 = nullptr;
    QLabel *Image5 = nullptr;
    QLabel *LogoViewer = nullptr;
    QToolButton *Button2 = nullptr;
    QToolButton *Button4 = nullptr;

    // Pages and their sections (0 by date, 1 by name, 2 not burned, 3 thumbnails, 4 open examination).
    QStackedWidget *Pages = nullptr;
    std::array<QWidget *, 5> Fond{};
    std::array<QLabel *, 5> Image3{}; // title strips
    std::array<QLabel *, 5> Label4{}; // section titles
    std::array<QFrame *, 5> Shape2{}; // section frames

    // Page 1.
    std::array<DataGrid *, 4> TDBGrid1{}; // 3 is the image list of page 2
    std::array<QCalendarWidget *, 2> CalendarVB1{};
    std::array<QToolButton *, 3> Button8{};
    QLineEdit *Text1 = nullptr;
    QToolButton *Button18 = nullptr;

    // Page 2.
    QLabel *NomPatient = nullptr;
    QLabel *DateExam = nullptr;
    QLabel *Label6 = nullptr;
    QToolButton *Button3 = nullptr;
    QToolButton *Button6 = nullptr;
    QToolButton *Button9 = nullptr;
    QToolButton *Button10 = nullptr;
    QToolButton *Button11 = nullptr;
    QToolButton *Button12 = nullptr;
    QToolButton *Button13 = nullptr;
    QToolButton *Button14 = nullptr;
    QToolButton *Button15 = nullptr;
    QToolButton *Button23 = nullptr;
    QScrollBar *VScroll1 = nullptr;
    std::array<PictureBox *, 14> Thumbnail{};
    // Caption labels of the image buttons of pages 2 and 3; slots without a label stay empty.
    std::array<QLabel *, 18> Label2{};

    // Page 3.
    QToolButton *Button5 = nullptr;
    QToolButton *Button16 = nullptr;
    QToolButton *Button17 = nullptr;
    QToolButton *Button19 = nullptr;
    QToolButton *Button20 = nullptr;
    QToolButton *Button21 = nullptr;
    QToolButton *Button22 = nullptr;

    // Hidden panel.
    QWidget *Picture2 = nullptr;
    QToolButton *Button1 = nullptr;
    QToolButton *Button7 = nullptr;
    QLabel *Image1 = nullptr;
    PictureBox *PicturePrint = nullptr;
    ezDICOMX *ezDICOMX1 = nullptr; // renders the images of the print of a whole examination

    VbTimer TimerSurvey;
    VbTimer TimerDay;
    VbTimer TimerMessage;
    PicturePrinter VelPrintPicture1;

    // The window sees every key before the focused control (Form_KeyDown); off while a CD is prepared.
    bool KeyPreview = true;

    // What the window's controls, timers and keys do.
    void ShowSelectedTabPage();          // the page of the selected tab; settings on tab 4
    void RefreshListsAndArrivals();      // survey: the three lists and the new-arrivals notice
    // A tick found the console's columns missing and could not put them back: says why the lists stay
    // as they are, once until a tick finds them again.
    void TellMissingConsoleColumns(const QStringList &missing, const QString &error);
    bool m_missingColumnsTold = false;
    void FollowDayChange();              // both calendars on the new day after midnight
    void BlinkArrivalIcon();             // the new-arrivals icon blinks
    void ListSeriesOfChosenDays();       // by-date list between the two calendars' days
    void SearchSeriesByPatientName();    // by-name list from the typed name
    void ToggleYesNoCell(int grid, int column);
    void OpenExamination(int index);     // the current series of list 0, 1 or 2 on page 2
    void OpenListRow(int grid);          // a double click: the examination, or the image in the viewer
    void SelectThumbnailImage(int index);
    void ViewThumbnailImage(int index);
    void ViewCurrentImage();             // the viewer on the current row of ConnExamen
    void ViewWholeExamination();
    void CloseExamination();
    void MarkExaminationBurned();
    void MarkAllExaminationsBurned();
    void DeleteExamination();
    void DeleteSelectedImage();
    void BurnExaminationCd();
    void PrintAllImages();
    void OpenExaminationReport();
    void EditReportHeader();
    void EditReportTemplate();
    // The print window (also asked for by the tools window).
    void OpenPrintWindow();
    // The viewer, modally on a hand-over that holds what the viewer left in it afterwards, and the
    // settings dialog, over owner (through the seams; the tools window asks for them too).
    void OpenViewerOver(QWidget *owner, ViewerHandOver &handOver);
    void OpenSettingsOver(QWidget *owner);
    // The status line of the hidden panel (what waits to be printed).
    void SetStatusText(const QString &text);
    void SendPatientToWorklist();
    void RunInternetUpdater();
    bool RunShortcutKey(QKeyEvent *event);
    void OpenToolsWindow();
    // The help in its window, or the message that it was not found (F1, "Aide", the menu's "? Aide...").
    void OpenHelp();
    void PopupSystrayMenuOnRightButton(Qt::MouseButton button);
    void DragWindow(Qt::MouseButton button); // by the strip of the hidden panel

    // Records the print the viewer made of the current row of ConnExamen; tells when it cannot.
    void recordViewerPrint();
    void buildWindow();
    void buildTopBand();
    // Pages, in frmMainPages.cpp.
    void buildPages();
    void buildPage1();
    void buildPage2();
    void buildPage3();
    void buildHiddenPanel();
    QWidget *buildSection(QWidget *page, int index, const QString &title);
    QToolButton *makeImageButton(QWidget *parent, const QString &name, ButtonPicture picture, int side);
    QLabel *makeCaption(QWidget *parent, int index, const QString &text);
    void connectControls();
    void showExamenRow();
    void showStudyRow();
    void ApplyButtonColours();

    void layoutBand();
    // The settings dialog over owner, told how to lay this window out again and where it stands.
    void ShowSettingsDialog(QWidget *owner);
    void ShowSplash();
    // Closes the splash after afterMs milliseconds (at once when not above 0).
    void CloseSplash(int afterMs);
    QPointer<frmAbout> m_splash;
    QElapsedTimer m_splashShown;
    void PopupSystrayMenu();
    // The popup menu's hidden window, loaded on first use, its commands answered here; unloaded with
    // the window (Form_Unload) and by the quit command, loaded again by the next use.
    QPointer<SystemTray> m_tray;
    SystemTray *Tray();
    void UnloadTray();
    // The menu's commands: each but help and quit runs with the survey stopped, which then goes on at
    // the survey period.
    void RunWithSurveyStopped(const std::function<void()> &command);
    void ShowFromTray();                 // "VeltDicom", "Afficher ...": the window restored and shown
    void QuitProgram();                  // every window closed in order, the menu unloaded, the end
    // The focus is in an editor of page 1's lists (a calendar, its month and year boxes, the name box).
    bool focusInListEditor() const;
    // The list of page 1 (0 by date, 1 by name, 2 not burned) whose section holds widget; -1 for none.
    int listHolding(const QWidget *widget) const;
    // The list Enter opens on page 1: the one the focus is in, else the last one the focus was in.
    int listInUse() const;
    int m_lastListUsed = 2; // the not-burned list until the user goes into another
    int m_currentTab = 1;
    QString m_lastWorklistPractitioner; // kept from one worklist form to the next
    const QEvent *m_previewedKey = nullptr;
    QPointer<QWidget> m_keyReceiver; // the control a key being previewed was sent to
};
