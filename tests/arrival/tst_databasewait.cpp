// What the user sees while the console waits on the server's database: the wait box with its
// progress over a start-up backlog, and the wait box while a command waits out another's lock.
#include "TestSupport.h"
#include "TestConsole.h"
#include "TestDatabase.h"

#include "console/DatabaseWait.h"
#include "console/core/ArrivalWatch.h"
#include "platform/core/DataControl.h"
#include "platform/core/Database.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/Settings.h"
#include "shared/WaitBoxes.h"
#include "tools/pacssim/PacsSim.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <memory>
#include <thread>

class TestDatabaseWait : public QObject
{
    Q_OBJECT

    std::optional<SettingsOwner> m_settings; // each test's own, made in init()
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PacsSim::Server> m_server;
    DataControl m_conn;
    DataControl m_identities;

    // One image row of patient P1 in a new series, its file not written.
    void store(const QString &seriesUid)
    {
        PacsSim::ImageSpec spec;
        spec.patientId = QStringLiteral("P1");
        spec.patientName = "WAIT^BOX";
        spec.seriesUid = seriesUid;
        spec.studyUid = seriesUid + QStringLiteral(".0");
        spec.imageNumber = 1;
        spec.studyDate = QStringLiteral("20241103");
        spec.writeFile = false;
        QString error;
        QVERIFY2(m_server->Store(spec, nullptr, &error), qPrintable(error));
    }

private Q_SLOTS:
    // An upgraded server database, empty until the test stores; it becomes ConquestDbPath.
    void init()
    {
        m_settings.emplace();
        m_dir = std::make_unique<QTemporaryDir>();
        QString error;
        m_server = NewUpgradedServer(m_dir->path(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }
    void cleanup()
    {
        Database::Close(m_server->dbPath());
        m_server.reset();
        m_dir.reset();
    }

    // Start-up with a backlog shows the wait box with its progress, and removes it when done.
    void startUpBacklogShowsProgress()
    {
        store(QStringLiteral("12.1"));
        RawDb db(Settings().ConquestDbPath);
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO DICOMImages (SOPInstanc, ImageDate, ImagePat, SeriesInst, ObjectFile) "
                                        "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                        "SELECT '12.1.' || i, '20241103', 'P1', '12.1', 'P1/' || i || '.dcm' FROM n"),
                         {2 * kSetNameBatchRows + 10}),
                 SQLITE_OK);
        QStringList seen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (frmWaitLoad::IsLoaded() && frmWaitLoad::Instance()->isVisible()) {
                const QString text = frmWaitLoad::Instance()->Message->text();
                if (seen.isEmpty() || seen.last() != text)
                    seen.append(text);
            }
        });
        watch.start(0);
        ProcessBacklogAtStartUp(m_conn, m_identities);
        watch.stop();
        const qint64 total = 2 * kSetNameBatchRows + 10;
        // From nothing done to every row, a batch at most at a time (a batch that outlasts its piece of
        // work is cut short, on a busy machine).
        QVERIFY(seen.size() >= 4);
        QCOMPARE(seen.first(), BacklogText(0, total));
        QCOMPARE(seen.last(), BacklogText(total, total));
        qint64 before = 0;
        for (int done = 0; done <= total; ++done) {
            const int at = seen.indexOf(BacklogText(done, total));
            if (at <= 0)
                continue;
            QVERIFY2(done - before <= kSetNameBatchRows, qPrintable(seen.join(QLatin1Char('|'))));
            QCOMPARE(seen.at(at - 1), BacklogText(before, total));
            before = done;
        }
        QCOMPARE(before, total);
        QVERIFY(BacklogText(1000, 1000000).contains(QRegularExpression(QStringLiteral("\\n1\\h000 sur 1\\h000\\h000$"))));
        QVERIFY(!frmWaitLoad::IsLoaded());
        QCOMPARE(PendingImageRows(Settings().ConquestDbPath), 0);

        // A small backlog shows nothing.
        store(QStringLiteral("12.2"));
        seen.clear();
        watch.start(0);
        ProcessBacklogAtStartUp(m_conn, m_identities);
        watch.stop();
        QVERIFY(seen.isEmpty());
        QCOMPARE(PendingImageRows(Settings().ConquestDbPath), 0);
    }

    // A command the user asked for waits out a lock held for a while, with the wait box shown from the
    // moment the wait grows long until the command is over.
    void userCommandWaitsWithWaitBox()
    {
        store(QStringLiteral("14.1"));
        // The hook the console installs at start, for this test only.
        TestSupport::ScopedValue hook(Database::OnLongWait, Database::OnLongWait);
        ShowWaitBoxOnLongDatabaseWaits();
        auto other = std::make_unique<RawDb>(Settings().ConquestDbPath);
        QCOMPARE(other->exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
        QElapsedTimer took;
        took.start(); // before the thread: the lock goes 900 ms after this at the earliest
        std::thread release([&] {
            QThread::msleep(900);
            other->exec(QStringLiteral("COMMIT"));
        });
        QString error;
        const bool ok = Database::Execute(Settings().ConquestDbPath, QStringLiteral("UPDATE DICOMSeries SET Burned = -1"), {}, &error);
        const qint64 waited = took.elapsed();
        release.join();
        QVERIFY2(ok, qPrintable(error));
        QVERIFY2(waited >= 900, qPrintable(QString::number(waited)));
        QCOMPARE(DatabaseWaitBoxText(), QString::fromUtf8("Veuillez patienter :  la base de données est occupée..."));
        QVERIFY(!frmWaitLoad::IsLoaded()); // a command's own box stays free for the command
        QTRY_VERIFY_WITH_TIMEOUT(DatabaseWaitBoxText().isEmpty(), TestSupport::kGenerousWaitMs);
    }
};

VELT_TEST_MAIN(TestDatabaseWait)
#include "tst_databasewait.moc"
