// The tools window and the print window as the staff use them all day: a click on the day already
// chosen reloads it, a database failure leaves title, calendar and list on one day, the calendar
// speaks French, and the print window's "Déjà Imprimé :" buttons turn the mark over.
#include "TestMainWindow.h"
#include "TestSupport.h"

#include "console/frmMain.h"
#include "console/frmPrint.h"
#include "console/frmUtils.h"
#include "platform/DataGrid.h"
#include "platform/core/MsgBox.h"
#include "shared/core/Settings.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLabel>
#include <QToolButton>

namespace {

// A day in the middle of its month: its number shows once in the calendar's grid.
const QDate kListedDay(2026, 3, 18);
const QDate kOtherDay(2026, 3, 11);

// Clicks the calendar's cell of the day, as the user does (the day's month must be the one shown).
void ClickDay(QCalendarWidget *calendar, const QDate &day)
{
    auto *view = calendar->findChild<QAbstractItemView *>();
    QVERIFY(view);
    const QAbstractItemModel *model = view->model();
    QModelIndex cell;
    for (int row = 1; row < model->rowCount(); ++row) // row 0 holds the names of the days
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->index(row, column).data().toInt() == day.day())
                cell = model->index(row, column);
    QVERIFY(cell.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
}

} // namespace

class TestToolsWindows : public QObject, MainWindowFixture
{
    Q_OBJECT

    // Images of one patient scanned on the day.
    void storeDay(const QString &patientId, const QByteArray &name, int count, const QDate &day)
    {
        PacsSim::ImageSpec spec;
        spec.patientId = patientId;
        spec.patientName = name;
        spec.rows = spec.columns = 32;
        const QString series = storeImages(spec, count);
        m_window->SetName();
        QCOMPARE(RawDb(m_server->dbPath()).exec(QStringLiteral("UPDATE DICOMImages SET ScanDate = ? WHERE SeriesInst = ?"),
                                                {day.toString(Qt::ISODate), series}),
                 SQLITE_OK);
    }

    // The tools window opened from the main window, on the listed day, as the user leaves it.
    template <typename Check>
    void inToolsWindow(Check check)
    {
        bool checked = false;
        whenModal<frmUtils>([&](frmUtils *tools) {
            tools->CalendarVB1->setSelectedDate(kListedDay);
            check(tools);
            QTest::keyClick(tools, Qt::Key_Escape);
            checked = true;
        });
        m_window->Button1_Click();
        QVERIFY(checked);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startConsole(MsgBox::AnswerYes));
        m_boxes.clear();
    }
    void cleanup()
    {
        stopConsole();
    }

    // Clicking the day already chosen lists what arrived since; the calendar's names are French.
    void clickOnTheChosenDayReloadsIt()
    {
        storeDay(QStringLiteral("P1"), "DURAND^PAUL", 1, kListedDay);
        inToolsWindow([&](frmUtils *tools) {
            QCOMPARE(tools->CalendarVB1->locale().language(), QLocale::French);
            QCOMPARE(tools->CalendarVB1->firstDayOfWeek(), Qt::Monday);
            auto *month = tools->CalendarVB1->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
            QVERIFY(month);
            QCOMPARE(month->text(), QStringLiteral("mars"));
            QCOMPARE(tools->Conn.RecordCount(), 1);

            storeDay(QStringLiteral("P2"), "MARTIN^ANNE", 2, kListedDay);
            ClickDay(tools->CalendarVB1, kListedDay);
            QCOMPARE(tools->Conn.RecordCount(), 3);
            QCOMPARE(tools->Label1->text(), QStringLiteral("Journée du 18/03/2026"));

            // Another day clicked: listed once, and its title.
            ClickDay(tools->CalendarVB1, kOtherDay);
            QCOMPARE(tools->CalendarVB1->selectedDate(), kOtherDay);
            QCOMPARE(tools->Conn.RecordCount(), 0);
            QCOMPARE(tools->Label1->text(), QStringLiteral("Journée du 11/03/2026"));
            QVERIFY(!tools->Button3->isVisibleTo(tools));
        });
        QVERIFY(m_boxes.isEmpty());
    }

    // A database that cannot be read: the message, then title, calendar and list on one day and the
    // view button following the list. Held by another program, the list keeps its day and the
    // calendar goes back to it; broken, the chosen day shows an empty list.
    void databaseFailureKeepsTheWindowOnOneDay()
    {
        storeDay(QStringLiteral("P1"), "DURAND^PAUL", 2, kListedDay);
        inToolsWindow([&](frmUtils *tools) {
            QCOMPARE(tools->Conn.RecordCount(), 2);

            RawDb lock(m_server->dbPath());
            QCOMPARE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
            tools->CalendarVB1->setSelectedDate(kOtherDay);
            QCOMPARE(lock.exec(QStringLiteral("ROLLBACK")), SQLITE_OK);
            QCOMPARE(m_boxes.size(), 1);
            QCOMPARE(m_boxes[0].title, QStringLiteral("Erreur..."));
            QCOMPARE(tools->CalendarVB1->selectedDate(), kListedDay);
            QCOMPARE(tools->Label1->text(), QStringLiteral("Journée du 18/03/2026"));
            QCOMPARE(tools->Conn.RecordCount(), 2);
            QVERIFY(tools->Button3->isVisibleTo(tools));
            // The list's day is the one reloaded afterwards.
            ClickDay(tools->CalendarVB1, kListedDay);
            QCOMPARE(tools->Conn.RecordCount(), 2);
            QCOMPARE(m_boxes.size(), 1);

            const QString db = Settings().ConquestDbPath;
            const QString broken = QDir(m_dir.path()).filePath(QStringLiteral("broken.db3"));
            writeBytes(broken, QByteArray(4096, 'x'));
            Settings().ConquestDbPath = broken;
            ClickDay(tools->CalendarVB1, kOtherDay);
            Settings().ConquestDbPath = db;
            QCOMPARE(m_boxes.size(), 2);
            QCOMPARE(tools->CalendarVB1->selectedDate(), kOtherDay);
            QCOMPARE(tools->Label1->text(), QStringLiteral("Journée du 11/03/2026"));
            QCOMPARE(tools->Conn.RecordCount(), 0);
            QVERIFY(!tools->Button3->isVisibleTo(tools));
        });
    }

    // The print window's cell button turns the printed mark over, on the row clicked.
    void printWindowTurnsTheMarkOver()
    {
        storeDay(QStringLiteral("P1"), "DURAND^PAUL", 2, kListedDay);
        RawDb db(m_server->dbPath());
        int checked = 0;
        whenModal<frmPrint>([&](frmPrint *window) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QCOMPARE(window->Conn.RecordCount(), 2);
            const QString file = window->Conn.ValueAt(1, QStringLiteral("ObjectFile")).toString();
            const auto printed = [&] {
                return db.value(QStringLiteral("SELECT Printed FROM DICOMImages WHERE ObjectFile = ?"), {file}).toInt();
            };
            QCOMPARE(printed(), 0);
            QTest::mouseClick(window->TDBGrid1->viewport(), Qt::LeftButton, {}, window->TDBGrid1->ButtonRect(1, 2).center());
            QCOMPARE(printed(), -1);
            QCOMPARE(window->Conn.ValueAt(1, QStringLiteral("Printed")).toInt(), -1);
            QTest::mouseClick(window->TDBGrid1->viewport(), Qt::LeftButton, {}, window->TDBGrid1->ButtonRect(1, 2).center());
            QCOMPARE(printed(), 0);
            QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE Printed <> 0")).toInt(), 0);
            checked = 1;
            QTest::keyClick(window, Qt::Key_Escape);
        });
        m_window->Button7_Click();
        QCOMPARE(checked, 1);
        QVERIFY(m_boxes.isEmpty());
    }
};

VELT_TEST_MAIN(TestToolsWindows)
#include "tst_toolswindows.moc"
