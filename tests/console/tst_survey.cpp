// The arrival watch as the main window shows it: the notice through an arrival, the kept rows, the
// searches and the Gravé cell.
#include "TestSupport.h"
#include "TestMainWindow.h"

#include "console/frmMain.h"
#include "platform/DataGrid.h"
#include "platform/core/Database.h"
#include "platform/core/MsgBox.h"
#include "platform/core/SettingsStore.h"
#include "shared/core/Settings.h"
#include "tools/pacssim/PacsSim.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
const QString kNothing = QStringLiteral("Il n'y a pas de nouveau dossier à traiter");
const QString kReceiving = QStringLiteral("Réception des données en cours...");
const QString kNew = QStringLiteral("Il y a des nouveaux dossiers à traiter");
} // namespace

class TestSurvey : public QObject, MainWindowFixture
{
    Q_OBJECT

    int m_patients = 0;

    // One new examination of a new patient, stored as the server stores it.
    QString arrive(const QByteArray &name, int images = 2)
    {
        PacsSim::ImageSpec spec;
        spec.patientId = QStringLiteral("S%1").arg(++m_patients);
        spec.patientName = name;
        spec.writeFile = false;
        return storeImages(spec, images);
    }

    void tick() { m_window->TimerSurvey_Timer(); }
    // The burn check answers for the list as the previous tick loaded it, so names of a new
    // arrival are filled at the tick after the one that first lists it.
    void settle()
    {
        tick();
        tick();
    }

    struct Notice {
        QString text;
        bool icon;
        int blink;
        bool openButton;
    };
    Notice notice() const
    {
        return {ui().Label1->text(), !ui().Image5->isHidden(), ui().TimerMessage.Interval(),
                !ui().Button8[2]->isHidden()};
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_patients = 0;
        QVERIFY(startConsole());
    }
    void cleanup()
    {
        stopConsole();
        QVERIFY2(m_boxes.isEmpty(), qPrintable(QStringLiteral("unexpected message box: ") + m_boxes.texts().join(QLatin1Char('\n'))));
    }

    void noticeFollowsAnArrival()
    {
        // An empty database: nothing to announce.
        QCOMPARE(notice().text, kNothing);
        QVERIFY(!notice().icon);
        QCOMPARE(notice().blink, 0);

        // The first series arrives: reception, fast blink, open button hidden.
        arrive("DURAND^PAUL");
        tick();
        QCOMPARE(notice().text, kReceiving);
        QVERIFY(notice().icon);
        QCOMPARE(notice().blink, 100);
        QVERIFY(!notice().openButton);
        // Nothing more arrives: new files to process, slow blink, open button shown.
        tick();
        QCOMPARE(notice().text, kNew);
        QCOMPARE(notice().blink, 500);
        QVERIFY(notice().openButton);
        // Stable since: steady icon.
        tick();
        QCOMPARE(notice().text, kNew);
        QVERIFY(notice().icon);
        QCOMPARE(notice().blink, 0);
        // A second series: reception again, the open button stays.
        arrive("MARTIN^LEA");
        tick();
        QCOMPARE(notice().text, kReceiving);
        QCOMPARE(notice().blink, 100);
        QVERIFY(notice().openButton);

        // A tick while the survey is stopped changes nothing.
        arrive("PETIT^JULES");
        ui().TimerSurvey.SetInterval(0);
        const int rows = ui().ConnPatientNotBurned.RecordCount();
        tick();
        QCOMPARE(ui().ConnPatientNotBurned.RecordCount(), rows);
        QCOMPARE(notice().text, kReceiving);
    }

    void listsKeepTheirRowsAndNamesAreFilled()
    {
        const QString first = arrive("DURAND^PAUL");
        const QString second = arrive("MARTIN^LEA");
        settle();
        DataControl &notBurned = ui().ConnPatientNotBurned;
        QCOMPARE(notBurned.RecordCount(), 2);
        // SetName filled the name with blanks for carets.
        notBurned.MoveLast();
        QCOMPARE(notBurned.Value(QStringLiteral("PatientName")).toString(), QStringLiteral("MARTIN LEA"));
        QCOMPARE(notBurned.Value(QStringLiteral("SeriesInst")).toString(), second);
        // A new arrival: the list grows and stays on its row.
        arrive("PETIT^JULES");
        tick();
        QCOMPARE(notBurned.RecordCount(), 3);
        QCOMPARE(notBurned.Value(QStringLiteral("SeriesInst")).toString(), second);
        QCOMPARE(ui().TDBGrid1[2]->currentIndex().row(), notBurned.AbsolutePosition());
        Q_UNUSED(first);
    }

    void grave_cellTakesTheSeriesOffTheNotBurnedList()
    {
        arrive("DURAND^PAUL");
        const QString second = arrive("MARTIN^LEA");
        settle();
        // Today's series are listed by date (the calendars are on today).
        m_window->CalendarVB1_DateClick();
        DataControl &byDate = ui().ConnSeriesData;
        QCOMPARE(byDate.RecordCount(), 2);
        QVERIFY(byDate.FindFirst(QStringLiteral("SeriesInst"), second));
        m_window->TDBGrid1_ButtonClick(0, 2); // the "Gravé" column
        QCOMPARE(byDate.Value(QStringLiteral("Burned")).toInt(), -1);
        tick();
        QCOMPARE(ui().ConnPatientNotBurned.RecordCount(), 1);
        QVERIFY(!ui().ConnPatientNotBurned.FindFirst(QStringLiteral("SeriesInst"), second));
        // Turned over again, it comes back.
        QVERIFY(byDate.FindFirst(QStringLiteral("SeriesInst"), second));
        m_window->TDBGrid1_ButtonClick(0, 2);
        tick();
        QCOMPARE(ui().ConnPatientNotBurned.RecordCount(), 2);
    }

    // Another process holds the whole database: the tick gives way at once, the window shows what it
    // showed, and the next tick after the lock is gone shows the arrival.
    void lockedDatabaseSkipsTheTick()
    {
        arrive("DURAND^PAUL");
        settle();
        tick();
        const Notice before = notice();
        QCOMPARE(ui().ConnPatientNotBurned.RecordCount(), 1);
        arrive("MARTIN^LEA");
        RawDb other(Settings().ConquestDbPath);
        QCOMPARE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
        QElapsedTimer took;
        took.start();
        tick();
        // Skipped after the tick's short wait, not after the normal busy timeout of a user's command.
        QVERIFY2(took.elapsed() < Database::kBusyTimeoutMs, qPrintable(QStringLiteral("tick took %1 ms").arg(took.elapsed())));
        QCOMPARE(notice().text, before.text);
        QCOMPARE(notice().blink, before.blink);
        QCOMPARE(ui().ConnPatientNotBurned.RecordCount(), 1);
        QCOMPARE(ui().TDBGrid1[2]->model()->rowCount(), 1);
        QCOMPARE(other.exec(QStringLiteral("COMMIT")), SQLITE_OK);
        tick();
        QCOMPARE(ui().ConnPatientNotBurned.RecordCount(), 2);
        QCOMPARE(notice().text, kReceiving);
    }

    // The server rebuilds its database while the console shows its lists: the next tick puts the
    // console's columns back, and the lists show the examinations the server stores again.
    void listsComeBackAfterTheServerRebuildsItsDatabase()
    {
        arrive("DURAND^PAUL");
        arrive("MARTIN^LEA");
        settle();
        QCOMPARE(ui().TDBGrid1[2]->model()->rowCount(), 2);
        QVERIFY(RegenerateServerDatabase(Settings().ConquestDbPath, false));
        arrive("DURAND^PAUL");
        arrive("MARTIN^LEA");
        settle();
        QCOMPARE(ui().ConnPatientNotBurned.RecordCount(), 2);
        QCOMPARE(ui().TDBGrid1[2]->model()->rowCount(), 2);
        QCOMPARE(ui().ConnPatientNotBurned.Value(QStringLiteral("PatientName")).toString(), QStringLiteral("DURAND PAUL"));
        QCOMPARE(notice().text, kNew);
    }

    // The viewer edition on a database the full edition never prepared says once why its lists are
    // empty; once the full edition has prepared it, the lists fill at the next ticks.
    void viewerEditionSaysWhyItsListsAreEmpty()
    {
        stopConsole();
        m_server = NewServerWithSettings(m_dir.path());
        QVERIFY(m_server);
        arrive("DURAND^PAUL");
        m_boxes.Listen();
        m_window = std::make_unique<frmMain>(true);
        QVERIFY(m_window->Form_Load());
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().text.contains(QStringLiteral("n'a pas été préparée")), qPrintable(m_boxes.first().text));
        QCOMPARE(ui().ConnSeriesData.RecordCount(), 0);
        settle();
        QCOMPARE(m_boxes.size(), 1); // told once

        QVERIFY(OpenConquestDatabase(Settings().ConquestDbPath, false).ok); // the full edition starts once on it
        settle();
        QCOMPARE(ui().ConnSeriesData.RecordCount(), 1); // today's examination
        QCOMPARE(ui().ConnPatientNotBurned.RecordCount(), 1);
        QCOMPARE(m_boxes.size(), 1);
        m_boxes.clear();
    }

    void nameSearchTakesTypedCharactersLiterally_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("quote") << QStringLiteral("O'") << QStringList{"O'BRIEN PAT"};
        QTest::newRow("star") << QStringLiteral("A*") << QStringList{"A*B STAR"};
        QTest::newRow("question mark") << QStringLiteral("A?") << QStringList{"A?C QUEST"};
        QTest::newRow("prefix, any case, accents") << QStringLiteral("élo") << QStringList{"ÉLODIE MARIE", "ELOISE PLAIN"};
        QTest::newRow("no accent typed") << QStringLiteral("lefe") << QStringList{"LEFEVRE ANNE", "LEFÈVRE JEAN"};
        QTest::newRow("empty box") << QString() << QStringList{};
    }
    void nameSearchTakesTypedCharactersLiterally()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        for (const QByteArray &name : {QByteArray("O'BRIEN^PAT"), QByteArray("A*B^STAR"), QByteArray("A?C^QUEST"),
                                       QByteArray("AXB^OTHER"), QByteArray("\xC9LODIE^MARIE"), QByteArray("ELOISE^PLAIN"),
                                       QByteArray("LEF\xC8VRE^JEAN"), QByteArray("LEFEVRE^ANNE")})
            arrive(name, 1);
        settle();
        ui().Text1->setText(typed);
        DataControl &byName = ui().ConnPatientSeries;
        QStringList found;
        for (int row = 0; row < byName.RecordCount(); ++row)
            found << byName.ValueAt(row, QStringLiteral("PatientName")).toString();
        QCOMPARE(found, expected);
        QCOMPARE(ui().Button8[1]->isHidden(), expected.isEmpty());
        QCOMPARE(byName.AbsolutePosition(), expected.isEmpty() ? -1 : 0);
    }
};

VELT_TEST_MAIN(TestSurvey)
#include "tst_survey.moc"
