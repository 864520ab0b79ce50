/*
 * The tools dialog lists every image of the day chosen in its calendar and lets the user view the
 * current row in the viewer, turn its printed mark over, and open the settings, the About box or
 * the print window. Whatever belongs to the main window goes through the MainWindowLink callbacks,
 * each skipped when it is empty. Conn is the row source shared by the grid, the view button and
 * the printed mark; in this file only ListImagesOfChosenDay loads it, and m_listedDay keeps the
 * day it really shows so that a failed load can fall back. The free helpers at the top are shared
 * with the print window.
 */
#include "console/frmUtils.h"

#include "console/core/SeriesLists.h"
#include "console/frmAbout.h"
#include "console/frmMain.h"
#include "console/core/frmMainIcons.h"
#include "platform/core/Clock.h"
#include "platform/core/ConsoleColours.h"
#include "platform/DataGrid.h"
#include "platform/core/MsgBox.h"
#include "shared/core/API.h"
#include "shared/APIWindow.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/Globals.h"
#include "shared/core/Settings.h"
#include "viewer/core/ViewerHandOver.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QSignalBlocker>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A flat black icon button at the tool-window icon size with a pointing-hand cursor; the caller
// places it in a layout and connects it.
QToolButton *ImageButton(QWidget *parent, const QString &name, ButtonPicture picture, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(ButtonIcon(picture, kToolWindowIconSide));
    b->setIconSize(QSize(kToolWindowIconSide, kToolWindowIconSide));
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    b->setStyleSheet(QStringLiteral("QToolButton { background: black; border: none; }"));
    return b;
}

} // namespace

DayQuery DayImagesQuery(const QDate &day)
{
    // One bound value, the day. Rows are sorted by name under the FRENCH collation, then by
    // Compteur, so one patient's images stay in arrival order.
    return {QStringLiteral("SELECT * FROM DICOMImages WHERE ScanDate = ? ORDER BY PatientName COLLATE FRENCH, Compteur"), {day}};
}

QFrame *MakeFramedBlackWindow(QDialog *window)
{
    // Frameless, so there is no system title bar; eventFilter lets the user drag the window by
    // Image1 instead.
    window->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::black);
    window->setPalette(palette);
    auto *outer = new QVBoxLayout(window);
    // The 7-pixel margin leaves black all round the frame's border.
    outer->setContentsMargins(7, 7, 7, 7);
    auto *frame = new QFrame(window);
    // The style sheet rule names Shape1, so it styles this frame alone and not the QFrame-based
    // grids inside it.
    frame->setObjectName(QStringLiteral("Shape1"));
    frame->setStyleSheet(ConsoleColours::StyleSheet(QLatin1StringView("QFrame#Shape1 { border: 2px solid @text; background: black; }")));
    outer->addWidget(frame);
    return frame;
}

QString DayTitle(const QDate &day)
{
    // The day is written as two-digit day and month and a four-digit year, after the French
    // caption.
    return QStringLiteral("Journée du ") + day.toString(QStringLiteral("dd/MM/yyyy"));
}

frmUtils::frmUtils(QWidget *parent, MainWindowLink mainWindow)
    : QDialog(parent)
    , m_mainWindow(std::move(mainWindow))
{
    setObjectName(QStringLiteral("frmUtils"));
    setWindowTitle(QStringLiteral("Réglage des options, réimpression...."));
    QFrame *frame = MakeFramedBlackWindow(this);
    auto *column = new QVBoxLayout(frame);

    Image1 = new QWidget(frame); // the title strip, dragged to move the window
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setStyleSheet(ConsoleColours::StyleSheet(QLatin1StringView("background: @captionBack;")));
    auto *strip = new QHBoxLayout(Image1);
    strip->setContentsMargins(8, 4, 8, 4);
    // The label starts with the window title; Form_Load replaces it with the day's title.
    Label1 = new QLabel(windowTitle(), Image1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(ConsoleColours::StyleSheet(QLatin1StringView("color: @text; font-weight: bold; font-size: 12pt;")));
    strip->addWidget(Label1, 1);
    column->addWidget(Image1);
    // The label covers most of the strip and would take the presses itself, so both are filtered.
    Image1->installEventFilter(this);
    Label1->installEventFilter(this);

    auto *body = new QHBoxLayout;
    column->addLayout(body, 1);
    TDBGrid1 = new DataGrid(frame);
    TDBGrid1->setObjectName(QStringLiteral("TDBGrid1"));
    TDBGrid1->setColumns({{QStringLiteral("Nom"), QStringLiteral("PatientName"), DataGrid::Kind::Text},
                          {QStringLiteral("Fichier"), QStringLiteral("ObjectFile"), DataGrid::Kind::Text},
                          {QStringLiteral("Imprimé"), QStringLiteral("Printed"), DataGrid::Kind::YesNo}});
    // The grid reads its rows from Conn; the destructor detaches it again.
    TDBGrid1->setDataControl(&Conn);
    // The name whole and the printed mark in sight; the long file name takes what is left.
    TDBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    TDBGrid1->horizontalHeader()->resizeSection(0, kNameColumnWidth);
    TDBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    TDBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    body->addWidget(TDBGrid1, 1);

    auto *side = new QVBoxLayout;
    body->addLayout(side);
    CalendarVB1 = new QCalendarWidget(frame);
    CalendarVB1->setObjectName(QStringLiteral("CalendarVB1"));
    SetUpFrenchCalendar(CalendarVB1);
    side->addWidget(CalendarVB1);
    auto *buttons = new QHBoxLayout;
    side->addLayout(buttons);
    Button3 = ImageButton(frame, QStringLiteral("Button3"), ButtonPicture::ViewSeries, QStringLiteral("Visualiser..."));
    Button1 = ImageButton(frame, QStringLiteral("Button1"), ButtonPicture::Tools, QStringLiteral("Configurer...."));
    Button7 = ImageButton(frame, QStringLiteral("Button7"), ButtonPicture::Print, QStringLiteral("Imprimer et quitter..."));
    Button4 = ImageButton(frame, QStringLiteral("Button4"), ButtonPicture::Logo, QStringLiteral("A propos du logiciel..."));
    Button2 = ImageButton(frame, QStringLiteral("Button2"), ButtonPicture::Quit, QStringLiteral("Quitter cette fenêtre..."));
    ButtonRefresh = ImageButton(frame, QStringLiteral("ButtonRefresh"), ButtonPicture::Open, QStringLiteral("Déplacer l'image"));
    ButtonRefresh->hide();
    Button3->hide(); // until the day has images
    for (QToolButton *b : {Button3, Button1, Button7, Button4, Button2})
        buttons->addWidget(b);
    side->addStretch(1);

    // A child of the dialog outside every layout, so ViewSelectedImage places it by hand over the
    // middle.
    Picture1 = new QWidget(this); // wait panel while the viewer loads
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setStyleSheet(QStringLiteral("background: rgb(255,255,192); border: 1px solid black;"));
    auto *wait = new QHBoxLayout(Picture1);
    Label3 = new QLabel(QStringLiteral("Veuillez patienter : Chargement de l'image en cours...."), Picture1);
    Label3->setStyleSheet(QStringLiteral("color: rgb(0,0,128); font-weight: bold; border: none;"));
    wait->addWidget(Label3);
    Picture1->hide();

    resize(900, 560);
    // Centred on the parent's screen, or on the primary screen when there is no parent; with
    // neither, it stays where it is.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // selectionChanged fires only when the date changes; the handlers below cover a click on the
    // day already chosen.
    connect(CalendarVB1, &QCalendarWidget::selectionChanged, this, &frmUtils::CalendarVB1_DateClick);
    // A click on the day already chosen changes no selection: it reloads the day all the same.
    if (auto *days = CalendarVB1->findChild<QAbstractItemView *>())
        days->viewport()->installEventFilter(this);
    // clicked comes at release, after the press has recorded m_dayAtPress. The day is reloaded
    // only when the click lands on the day that was already chosen, since a new day has already
    // been reloaded through selectionChanged; clearing m_dayAtPress stops a later click without a
    // recorded press from matching.
    connect(CalendarVB1, &QCalendarWidget::clicked, this, [this](QDate day) {
        if (day == m_dayAtPress && day == CalendarVB1->selectedDate())
            CalendarVB1_DateClick();
        m_dayAtPress = QDate();
    });
    connect(Button1, &QToolButton::clicked, this, &frmUtils::Button1_Click);
    connect(Button2, &QToolButton::clicked, this, &frmUtils::Button2_Click);
    connect(Button3, &QToolButton::clicked, this, &frmUtils::Button3_Click);
    connect(Button4, &QToolButton::clicked, this, &frmUtils::Button4_Click);
    connect(Button7, &QToolButton::clicked, this, &frmUtils::Button7_Click);
    connect(TDBGrid1, &DataGrid::ButtonClick, this, &frmUtils::TDBGrid1_ButtonClick);
    connect(TDBGrid1, &DataGrid::DblClick, this, &frmUtils::Button3_Click);
    // Called after every connection, so that selecting today reaches CalendarVB1_DateClick.
    Form_Load();
}

frmUtils::~frmUtils()
{
    // Conn is destroyed before the child grid, so the grid lets go of it first; the modal mark set
    // in Form_Load is cleared.
    TDBGrid1->setDataControl(nullptr);
    m_modalMark.Set(false);
}

void frmUtils::Form_Load()
{
    // Set while the window is loaded, cleared by the destructor.
    m_modalMark.Set(true);
    const QDate today = Clock::Today();
    // When today is already selected, setSelectedDate would change nothing and emit no
    // selectionChanged, so the day is listed directly.
    if (CalendarVB1->selectedDate() == today)
        ListImagesOfChosenDay(); // no date change to report: load the day all the same
    else
        CalendarVB1->setSelectedDate(today);
    Label1->setText(DayTitle(CalendarVB1->selectedDate()));
}

bool frmUtils::event(QEvent *e)
{
    // Each activation puts the window on top again, including after ViewSelectedImage has taken it
    // off.
    if (e->type() == QEvent::WindowActivate)
        SetTopmost(this);
    return QDialog::event(e);
}

void frmUtils::keyPressEvent(QKeyEvent *e)
{
    // Esc closes with Rejected, as the quit button does; other keys go to QDialog.
    if (e->key() == Qt::Key_Escape) {
        Button2_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool frmUtils::eventFilter(QObject *watched, QEvent *e)
{
    // The only other filtered object is the calendar's day grid, so a press there records the
    // selection before the click can change it, for the clicked handler to compare against.
    if (e->type() == QEvent::MouseButtonPress && watched != Image1 && watched != Label1)
        m_dayAtPress = CalendarVB1->selectedDate(); // the calendar's days: what was chosen before the click
    // The title strip and its text move the window.
    const auto *mouse = dynamic_cast<QMouseEvent *>(e);
    // The cast lets only mouse events on the strip or its label reach the drag code; all other
    // events go on to QDialog.
    if (mouse && (watched == Image1 || watched == Label1)) {
        if (e->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && !isMaximized()) {
            // Keeps the cursor's offset from the window's top-left for the whole drag; the press
            // is consumed so the label does not act on it.
            m_dragFrom = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        // With no recorded offset, for example a move that began elsewhere, the window does not
        // move.
        if (e->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton) && !m_dragFrom.isNull()) {
            move(mouse->globalPosition().toPoint() - m_dragFrom);
            return true;
        }
        // The release ends the drag but is not consumed.
        if (e->type() == QEvent::MouseButtonRelease)
            m_dragFrom = QPoint();
    }
    return QDialog::eventFilter(watched, e);
}

void frmUtils::CalendarVB1_DateClick()
{
    ListImagesOfChosenDay();
}

void frmUtils::ListImagesOfChosenDay()
{
    // Example: day A is listed, and the user picks day B while the database is held. Refresh
    // fails, Conn still holds day A's rows, the record source is put back to day A's query, the
    // calendar is set back to day A and the title stays on day A, then the error is shown. With no
    // rows or no day listed before, m_listedDay becomes B and the list stays empty.
    const QDate day = CalendarVB1->selectedDate();
    const DayQuery query = DayImagesQuery(day);
    Conn.setDatabaseName(Settings().ConquestDbPath);
    Conn.setRecordSource(query.sql, query.values);
    const bool listed = Conn.Refresh();
    if (!listed && Conn.RecordCount() > 0 && m_listedDay.isValid()) {
        // The database was held by another program: the list still shows the day before, and so do
        // the calendar and the title.
        const DayQuery before = DayImagesQuery(m_listedDay);
        Conn.setRecordSource(before.sql, before.values);
        // Blocks selectionChanged, so putting the calendar back does not call this method again.
        const QSignalBlocker quiet(CalendarVB1);
        CalendarVB1->setSelectedDate(m_listedDay);
    } else {
        m_listedDay = day; // listed, or an empty list after a failure
    }
    Label1->setText(DayTitle(m_listedDay));
    // The view button is shown only while the list has rows.
    Button3->setVisible(Conn.RecordCount() > 0);
    // The error is shown on every failed load, the fallback case included.
    if (!listed)
        MsgBox::Show(QStringLiteral("La base de donnée n'est pas correctement initialisée ! \nVerifier le serveur PACS Conquest ! "),
                     QStringLiteral("Erreur..."), MsgBox::Critical, MsgBox::Ok, this);
}

void frmUtils::Button3_Click()
{
    ViewSelectedImage();
}

void frmUtils::ViewSelectedImage()
{
    // With no current row, a negative position or a position past either end, nothing opens.
    if (Conn.AbsolutePosition() < 0 || Conn.EOF_() || Conn.BOF())
        return;
    // A 420 by 40 wait panel centred in the dialog, raised over the grid before the viewer is
    // opened.
    Picture1->setGeometry((width() - 420) / 2, (height() - 40) / 2, 420, 40);
    Picture1->show();
    Picture1->raise();
    DoEventsLoop(2);
    ViewerHandOver handOver;
    // The hand-over is filled from the current row and the image folder; ImagePrinted is cleared
    // so only the viewer can set it.
    HandOverImageRow(Conn, Settings().ConquestImageDir, handOver);
    handOver.ImageStep = kSingleImageStep;
    handOver.ImagePrinted = false;
    // The window stops being topmost while the viewer is open and is made topmost again
    // afterwards.
    SetNotTopmost(this);
    if (m_mainWindow.OpenViewer)
        m_mainWindow.OpenViewer(this, handOver);
    // When the viewer reports a print and a current row is still there, RecordPrint stores the
    // mark on that row; if it fails, the message names the viewer's image path.
    if (handOver.ImagePrinted && !Conn.EOF_() && !Conn.BOF() && !RecordPrint(Conn))
        MsgBox::Show(PrintNotRecordedText(handOver.ViewerImagePath), QStringLiteral("VeltDicom"), MsgBox::Exclamation, MsgBox::Ok, this);
    SetTopmost(this);
    Picture1->hide();
}

void frmUtils::TDBGrid1_ButtonClick(int column)
{
    TogglePrintedMark(column);
}

void frmUtils::TogglePrintedMark(int column)
{
    TurnYesNoCellOver(TDBGrid1, Conn, column, this);
}

void TurnYesNoCellOver(const DataGrid *grid, DataControl &rows, int column, QWidget *owner)
{
    const QVector<DataGrid::Column> columns = grid->gridColumns();
    // An index out of range or a column that is not YesNo is ignored, so clicks on text cells do
    // nothing.
    if (column < 0 || column >= columns.size() || columns.at(column).kind != DataGrid::Kind::YesNo)
        return;
    // ToggleYesNo works on the current row's field; a false result is reported to the user.
    if (!ToggleYesNo(rows, columns.at(column).field))
        MsgBox::Show(QStringLiteral("La marque d'impression n'a pas pu être enregistrée dans la base de données."),
                     QStringLiteral("Erreur..."), MsgBox::Critical, MsgBox::Ok, owner);
}

void frmUtils::Button1_Click()
{
    OpenSettings();
}

void frmUtils::OpenSettings()
{
    // The tools window is hidden while the settings dialog runs over the parent window, and shown
    // again afterwards, even when no callback is set.
    hide();
    if (m_mainWindow.OpenSettings)
        m_mainWindow.OpenSettings(parentWidget());
    show();
}

void frmUtils::Button4_Click()
{
    frmAbout::ShowModal(this);
}

void frmUtils::Button7_Click()
{
    OpenPrintWindow();
}

void frmUtils::OpenPrintWindow()
{
    // HasImagesToPrint gives both the answer and a status line; the status line reaches the main
    // window only when it is not empty.
    const ImagesToPrint waiting = HasImagesToPrint();
    if (m_mainWindow.SetStatusText && !waiting.statusText.isEmpty())
        m_mainWindow.SetStatusText(waiting.statusText);
    if (!waiting.answer) {
        MsgBox::Show(QStringLiteral("Il n'y a pas d'image à imprimer"), QStringLiteral("Impression..."),
                     MsgBox::Exclamation, MsgBox::Ok, this);
        return;
    }
    // The dialog closes with Accepted before the print window is opened, so the print window never
    // appears over it; with no answer, it stays open after the message.
    done(QDialog::Accepted);
    if (m_mainWindow.OpenPrintWindow)
        m_mainWindow.OpenPrintWindow();
}

void frmUtils::Button2_Click()
{
    // Closes with Rejected; Esc comes here as well.
    done(QDialog::Rejected);
}
