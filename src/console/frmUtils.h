#pragma once
// The tools window: a day's images, whatever their examination, to view and reprint one again in the
// viewer and turn its printed mark over; the settings, the About box and the print window from it.
#include "shared/core/Globals.h"
#include "platform/core/DataControl.h"

#include <QDate>
#include <QDialog>
#include <functional>

class DataGrid;
class QCalendarWidget;
class QLabel;
class QToolButton;
struct ViewerHandOver;

// The day's image query: every image scanned that day, by patient name then arrival order.
struct DayQuery {
    QString sql;
    QVariantList values;
};
DayQuery DayImagesQuery(const QDate &day);
// The look of the tools and print windows: no title bar, black, a yellow frame (Shape1) that holds
// every control; returns the frame.
class QFrame;
QFrame *MakeFramedBlackWindow(QDialog *window);
// Width of the patient name column in the image lists of the tools and print windows, in pixels.
constexpr int kNameColumnWidth = 180;
// "Journée du dd/mm/yyyy".
QString DayTitle(const QDate &day);
// Turns the Yes/No cell of the grid's column over on the current row (the printed mark of the tools
// and print windows); a refusal of the database is told.
void TurnYesNoCellOver(const DataGrid *grid, DataControl &rows, int column, QWidget *owner);

class frmUtils : public QDialog
{
    Q_OBJECT
public:
    // What the tools window asks of the main window that opens it; a member left empty asks nothing.
    struct MainWindowLink {
        // The viewer, modally over owner, on a hand-over that holds what the viewer left in it afterwards.
        std::function<void(QWidget *owner, ViewerHandOver &handOver)> OpenViewer;
        // The settings dialog, modally over owner.
        std::function<void(QWidget *owner)> OpenSettings;
        // The main window's status line (what waits to be printed).
        std::function<void(const QString &text)> SetStatusText;
        // The main window's print window.
        std::function<void()> OpenPrintWindow;
    };

    explicit frmUtils(QWidget *parent = nullptr, MainWindowLink mainWindow = {});
    ~frmUtils() override;

    void Form_Load();
    void CalendarVB1_DateClick();
    void Button1_Click(); // settings
    void Button2_Click(); // close
    void Button3_Click(); // view the selected image
    void Button4_Click(); // About box
    void Button7_Click(); // print window
    void TDBGrid1_ButtonClick(int column);

    DataControl Conn;
    QLabel *Label1 = nullptr;
    QWidget *Image1 = nullptr;
    DataGrid *TDBGrid1 = nullptr;
    QCalendarWidget *CalendarVB1 = nullptr;
    QToolButton *Button1 = nullptr;
    QToolButton *Button2 = nullptr;
    QToolButton *Button3 = nullptr;
    QToolButton *Button4 = nullptr;
    QToolButton *Button7 = nullptr;
    QToolButton *ButtonRefresh = nullptr;
    QWidget *Picture1 = nullptr;
    QLabel *Label3 = nullptr;

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    MainWindowLink m_mainWindow;
    ModalWindowMark m_modalMark; // loaded: the tray menu stays closed
    void ListImagesOfChosenDay();
    void ViewSelectedImage();     // in the viewer; its print is recorded on its row
    void TogglePrintedMark(int column);
    void OpenSettings();          // the settings dialog, the tools window hidden meanwhile
    void OpenPrintWindow();       // the main window's print window, this window closed
    QPoint m_dragFrom;
    QDate m_listedDay; // the day the list shows
    QDate m_dayAtPress; // the day chosen when the mouse was pressed on the calendar's days
};
