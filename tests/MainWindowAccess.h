#pragma once
// The tests' one way inside the main window (frmMain::TestAccess): the controls a user works and reads,
// the data controls behind the lists, the timers, the picture printer and the seams in place of the
// windows it opens, the popup menu's window. Everything else of the window stays private.
#include "console/SystemTray.h"
#include "console/frmMain.h"

class frmMain::TestAccess
{
public:
    explicit TestAccess(frmMain &window)
        : seams(window.m_seams)
        , ConnSeriesData(window.ConnSeriesData)
        , ConnPatientSeries(window.ConnPatientSeries)
        , ConnPatientNotBurned(window.ConnPatientNotBurned)
        , ConnExamen(window.ConnExamen)
        , ConnExamenStudy(window.ConnExamenStudy)
        , VeltTab1(window.VeltTab1)
        , TopBand(window.TopBand)
        , Label1(window.Label1)
        , Image2(window.Image2)
        , Image4(window.Image4)
        , Image5(window.Image5)
        , LogoViewer(window.LogoViewer)
        , Button2(window.Button2)
        , Button4(window.Button4)
        , Fond(window.Fond)
        , Shape2(window.Shape2)
        , TDBGrid1(window.TDBGrid1)
        , CalendarVB1(window.CalendarVB1)
        , Button8(window.Button8)
        , Text1(window.Text1)
        , Button18(window.Button18)
        , NomPatient(window.NomPatient)
        , DateExam(window.DateExam)
        , Label6(window.Label6)
        , Button10(window.Button10)
        , Button15(window.Button15)
        , Thumbnail(window.Thumbnail)
        , Button22(window.Button22)
        , TimerSurvey(window.TimerSurvey)
        , TimerDay(window.TimerDay)
        , TimerMessage(window.TimerMessage)
        , VelPrintPicture1(window.VelPrintPicture1)
        , KeyPreview(window.KeyPreview)
        , m_window(window)
    {
    }

    // The viewer, the settings, the help, the delete question and the program's end, as the test wants them.
    Seams &seams;

    // The popup menu's window, loaded as the window loads it on first use; whether it is loaded now.
    SystemTray *Tray() { return m_window.Tray(); }
    bool TrayLoaded() const { return !m_window.m_tray.isNull(); }

    // The lists of page 1 and the open examination.
    DataControl &ConnSeriesData;
    DataControl &ConnPatientSeries;
    DataControl &ConnPatientNotBurned;
    DataControl &ConnExamen;
    DataControl &ConnExamenStudy;

    // Top band.
    QTabBar *const VeltTab1;
    QWidget *const TopBand;
    QLabel *const Label1;
    QLabel *const Image2;
    QLabel *const Image4;
    QLabel *const Image5;
    QLabel *const LogoViewer;
    QToolButton *const Button2;
    QToolButton *const Button4;

    // Sections of the pages.
    const std::array<QWidget *, 5> &Fond;
    const std::array<QFrame *, 5> &Shape2;

    // Page 1.
    const std::array<DataGrid *, 4> &TDBGrid1;
    const std::array<QCalendarWidget *, 2> &CalendarVB1;
    const std::array<QToolButton *, 3> &Button8;
    QLineEdit *const Text1;
    QToolButton *const Button18;

    // Page 2.
    QLabel *const NomPatient;
    QLabel *const DateExam;
    QLabel *const Label6;
    QToolButton *const Button10;
    QToolButton *const Button15;
    const std::array<PictureBox *, 14> &Thumbnail;

    // Page 3.
    QToolButton *const Button22;

    VbTimer &TimerSurvey;
    VbTimer &TimerDay;
    VbTimer &TimerMessage;
    PicturePrinter &VelPrintPicture1;
    bool &KeyPreview;

private:
    frmMain &m_window;
};

// The inside of a window: inside(window).TimerSurvey.Interval() ...
inline frmMain::TestAccess inside(frmMain &window)
{
    return frmMain::TestAccess(window);
}
