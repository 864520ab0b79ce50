// The shared counters of the worklist: numbers drawn in one write transaction, above 32767, from a
// database that was never upgraded or that stays locked, and by eight processes at once.
#include "TestSupport.h"
#include "TestDatabase.h"

#include "documents/core/WorkList.h"
#include "platform/core/Database.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "tools/pacssim/PacsSim.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QThread>

// Tests the worklist's shared number counters against real database files, with each test function
// and data row getting a fresh, upgraded server database from init, which cleanup closes
// afterwards. Numbers are drawn through WorkList::DrawNumber and then checked twice: as returned,
// and as the rows left in the counter table, read back over a separate RawDb connection by rowsOf.
// The cases cover consecutive draws, values up to and past the 32-bit limit, a database that was
// never upgraded, a write lock held shorter or longer than Database::kBusyTimeoutMs, the long-wait
// callback, and eight helper processes drawing while this thread keeps inserting patients.
class TestWorklistCounters : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_db;
    // Pre-incremented by each newDatabase call, so databases land in db1, db2, and so on under
    // m_dir; it also names the multiprocess test's start file.
    int m_serial = 0;

    // A fresh server database, upgraded by the console unless asked not to be.
    QString newDatabase(bool upgraded = true)
    {
        const QString root = m_dir.filePath(QStringLiteral("db%1").arg(++m_serial));
        PacsSim::Server server(root + QStringLiteral("/conquest.db3"), root + QStringLiteral("/data/"));
        // An empty return is the failure signal, and init rejects it with QVERIFY.
        if (!server.CreateDatabase())
            return {};
        // With upgraded false the file stays exactly as CreateDatabase made it, which is what
        // neverUpgradedDatabase relies on.
        if (upgraded && !OpenConquestDatabase(server.dbPath(), false).ok)
            return {};
        return server.dbPath();
    }

    // Every row of a counter table as "Compteur=Numero".
    static QStringList rowsOf(RawDb &db, const QString &table)
    {
        QStringList out;
        // The table name is formatted straight into the SQL, so callers pass the counter table
        // constants; ordering by Compteur keeps comparisons of several rows stable.
        for (const auto &r : db.rows(QStringLiteral("SELECT Compteur, Numero FROM %1 ORDER BY Compteur").arg(table)))
            out.append(r.value(0).toString() + QLatin1Char('=') + r.value(1).toString());
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_db = newDatabase();
        QVERIFY(!m_db.isEmpty());
    }
    // Only m_db is closed here, so a test that opens another database closes that one itself.
    void cleanup() { Database::Close(m_db); }

    void drawsFollowEachOtherAndKeepOneRow()
    {
        qint64 n = 0;
        for (qint64 expected = 1; expected <= 3; ++expected) {
            QVERIFY(WorkList::DrawNumber(m_db, WorkList::kPatientCounter, &n).ok);
            QCOMPARE(n, expected);
        }
        // The accession table counts on its own: after three patient draws its first number is
        // still 1.
        QVERIFY(WorkList::DrawNumber(m_db, WorkList::kAccessionCounter, &n).ok);
        QCOMPARE(n, 1);
        RawDb db(m_db);
        // Three draws leave the single row 3=3, not three rows.
        QCOMPARE(rowsOf(db, WorkList::kPatientCounter), QStringList{QStringLiteral("3=3")});
        QCOMPARE(rowsOf(db, WorkList::kAccessionCounter), QStringList{QStringLiteral("1=1")});
        // Another workstation's older row goes; a row numbered above the drawn one would stay.
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO DICOMCompteur (Compteur, Numero) VALUES (10, 10)")), SQLITE_OK);
        // Trace: the table now holds rows 3=2 and 10=10. The next draw returns 11, one above the
        // highest stored number, not 2+1 or 3+1, and it leaves only 11=11.
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMCompteur SET Numero = 2 WHERE Compteur = 3")), SQLITE_OK);
        QVERIFY(WorkList::DrawNumber(m_db, WorkList::kPatientCounter, &n).ok);
        QCOMPARE(n, 11);
        QCOMPARE(rowsOf(db, WorkList::kPatientCounter), QStringList{QStringLiteral("11=11")});
    }

    // A draw polls for the lock its own way; afterwards the connection waits as every other does again:
    // a long wait on the server's lock is told to the user instead of passing in silence.
    void longWaitAfterADrawIsTold()
    {
        qint64 n = 0;
        QVERIFY(WorkList::DrawNumber(m_db, WorkList::kPatientCounter, &n).ok);
        // The OnLongWait lambda captures nothing, so the holding connection and the call count it
        // uses are statics, reset before each use.
        static RawDb *holder = nullptr;
        static int told = 0;
        RawDb server(m_db);
        // A second connection takes the write lock, so the Execute call below has to wait for it.
        QCOMPARE(server.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
        holder = &server;
        told = 0;
        const auto previous = Database::OnLongWait;
        // Told of the long wait, the test lets the lock go (the user would see the wait box meanwhile).
        Database::OnLongWait = [] {
            ++told;
            holder->exec(QStringLiteral("COMMIT"));
        };
        // The scope guard restores the previous callback even when a QVERIFY returns early, so
        // later tests are not affected.
        const auto restore = qScopeGuard([previous] {
            Database::OnLongWait = previous;
            holder = nullptr;
        });
        QString error;
        // Even a no-op UPDATE needs the write lock. It completes only because the callback
        // commits, and it must call the callback exactly once.
        QVERIFY2(Database::Execute(m_db, QStringLiteral("UPDATE DICOMCompteur SET Numero = Numero"), {}, &error),
                 qPrintable(error));
        QCOMPARE(told, 1);
    }

    void largeCounterValues_data()
    {
        // last is the number preset in the accession table; formatted is what FormatNumber must
        // give with prefix VD for last+1.
        QTest::addColumn<qint64>("last");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("above 16 bits") << qint64(32767) << QStringLiteral("VD000032768");
        QTest::newRow("above 65535") << qint64(65535) << QStringLiteral("VD000065536");
        QTest::newRow("nine digits") << qint64(999999998) << QStringLiteral("VD999999999");
        // 999999999+1 = 1000000000 has ten digits, so the result grows to VD1000000000 instead of
        // being cut to nine.
        QTest::newRow("ten digits") << qint64(999999999) << QStringLiteral("VD1000000000");
        // 2147483646+1 = 2147483647, the largest signed 32-bit value, which can still be drawn.
        QTest::newRow("32-bit limit") << qint64(2147483646) << QStringLiteral("VD2147483647");
    }
    void largeCounterValues()
    {
        QFETCH(qint64, last);
        QFETCH(QString, formatted);
        RawDb db(m_db);
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO DICOMWLCompteur (Compteur, Numero) VALUES (?, ?)"), {last, last}), SQLITE_OK);
        qint64 n = 0;
        QVERIFY(WorkList::DrawNumber(m_db, WorkList::kAccessionCounter, &n).ok);
        QCOMPARE(n, last + 1);
        QCOMPARE(WorkList::FormatNumber(QStringLiteral("VD"), n), formatted);
        // The preset row is replaced by the single row n=n.
        QCOMPARE(rowsOf(db, WorkList::kAccessionCounter), QStringList{QStringLiteral("%1=%1").arg(n)});
    }

    void beyondThirtyTwoBitsNothingIsDrawn()
    {
        RawDb db(m_db);
        // At 2147483647 the next number would not fit in 32 bits, so the draw must refuse.
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO DICOMWLCompteur (Compteur, Numero) VALUES (2147483647, 2147483647)")), SQLITE_OK);
        // The -7 sentinel shows that a failed draw leaves the output untouched.
        qint64 n = -7;
        const WorkList::Result r = WorkList::DrawNumber(m_db, WorkList::kAccessionCounter, &n);
        QVERIFY(!r.ok);
        QCOMPARE(n, -7);
        QVERIFY2(r.message.contains(QStringLiteral("DICOMWLCompteur")), qPrintable(r.message));
        // The row is unchanged: the refused draw wrote nothing.
        QCOMPARE(rowsOf(db, WorkList::kAccessionCounter), QStringList{QStringLiteral("2147483647=2147483647")});
    }

    void neverUpgradedDatabase()
    {
        const QString plain = newDatabase(false);
        qint64 n = -7;
        const WorkList::Result r = WorkList::DrawNumber(plain, WorkList::kPatientCounter, &n);
        QVERIFY(!r.ok);
        QCOMPARE(n, -7);
        // The counter table was never created because the console upgrade was skipped, and the
        // message names it.
        QVERIFY2(r.message.contains(QStringLiteral("Le compteur DICOMCompteur est absent")), qPrintable(r.message));
        QVERIFY(r.message.contains(QStringLiteral("Aucun fichier n'a été envoyé")));
        // The send stops there: no number in the box, no file.
        const QString folder = m_dir.filePath(QStringLiteral("netpix-plain"));
        QVERIFY(QDir().mkpath(folder));
        WorkList::Boxes boxes{QStringLiteral("DOE"), QStringLiteral("JOHN"), QStringLiteral("M"), WorkList::kNoPatientId,
                              QStringLiteral("15/02/1970"), QStringLiteral("Dr A"), {}};
        const WorkList::SendResult sent = WorkList(plain, folder, QStringLiteral("VD")).Send(boxes, QDateTime::currentDateTime());
        QCOMPARE(sent.outcome, WorkList::Outcome::CounterFailed);
        // patientId still holds kNoPatientId, so no number reached the boxes.
        QCOMPARE(boxes.patientId, WorkList::kNoPatientId);
        QVERIFY(QDir(folder).isEmpty());
        // Closed here because cleanup only closes m_db.
        Database::Close(plain);
    }

    void lockedDatabase_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("released within the busy timeout") << 1500 << true;
        // Held 3000 ms beyond the busy timeout, so the draw must give up before the lock goes; the
        // first row, at 1500 ms, falls within the timeout.
        QTest::newRow("held beyond the busy timeout") << Database::kBusyTimeoutMs + 3000 << false;
    }
    void lockedDatabase()
    {
        QFETCH(int, holdMs);
        QFETCH(bool, drawn);
        // Another process holds the write lock (as the server does while it stores) in a thread of its own.
        QSemaphore locked;
        QThread *holder = QThread::create([this, holdMs, &locked] {
            RawDb other(m_db, 5000);
            other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            other.exec(QStringLiteral("INSERT INTO DICOMPatients (PatientID) VALUES ('LOCK')"));
            // Released only after BEGIN EXCLUSIVE and the insert, and acquired below, so the draw
            // starts only once the lock is held.
            locked.release();
            QThread::msleep(holdMs);
            other.exec(QStringLiteral("COMMIT"));
        });
        holder->start();
        locked.acquire();
        QElapsedTimer clock;
        clock.start();
        qint64 n = -7;
        const WorkList::Result r = WorkList::DrawNumber(m_db, WorkList::kPatientCounter, &n);
        const qint64 waited = clock.elapsed();
        // Joining the holder first means the checks below run after its COMMIT.
        holder->wait();
        delete holder;
        QCOMPARE(r.ok, drawn);
        RawDb db(m_db);
        if (drawn) {
            QCOMPARE(n, 1);
            QCOMPARE(rowsOf(db, WorkList::kPatientCounter), QStringList{QStringLiteral("1=1")});
        } else {
            // The 500 ms margin allows for timing jitter; the draw must have waited about the full
            // busy timeout rather than failing at once.
            QVERIFY2(waited >= Database::kBusyTimeoutMs - 500, qPrintable(QString::number(waited)));
            QCOMPARE(n, -7);
            QVERIFY2(r.message.startsWith(QStringLiteral("La base de données du PACS est occupée")), qPrintable(r.message));
            // The holder's LOCK patient was committed, but the counter table is still empty.
            QVERIFY(rowsOf(db, WorkList::kPatientCounter).isEmpty());
            // Once the lock is gone, the next draw takes the first number: none was spent.
            QVERIFY(WorkList::DrawNumber(m_db, WorkList::kPatientCounter, &n).ok);
            QCOMPARE(n, 1);
        }
    }

    // Eight workstations drawing 200 numbers from each table at the same time, while the server
    // stores examinations with its own busy rule (no timeout, retries with pauses).
    void eightProcessesDrawDistinctNumbers()
    {
        constexpr int kProcesses = 8;
        constexpr int kSends = 200;
        const QString start = m_dir.filePath(QStringLiteral("start-%1").arg(m_serial));
        // The worklist_draw helper must sit beside the test binary.
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/worklist_draw");
        QVERIFY2(QFileInfo(helper).isExecutable(), qPrintable(helper));
        std::vector<std::unique_ptr<QProcess>> drawers;
        for (int i = 0; i < kProcesses; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(helper, {m_db, QString::number(kSends), start});
            QVERIFY(p->waitForStarted());
            drawers.push_back(std::move(p));
        }
        // The start file is written only after every waitForStarted succeeded.
        writeBytes(start, "go");
        QElapsedTimer drawClock;
        drawClock.start();

        // The server's stores meanwhile: each statement tried without waiting, retried after a pause.
        int stores = 0, failedStores = 0, maxTries = 0;
        {
            RawDb server(m_db);
            QElapsedTimer clock;
            clock.start();
            // Stores stop after 60 s at most, or earlier once no drawer is running.
            while (clock.elapsed() < 60000) {
                bool running = false;
                for (auto &p : drawers)
                    running = (p->state() != QProcess::NotRunning && !p->waitForFinished(0)) || running;
                if (!running)
                    break;
                int tries = 0;
                // The id uses the count of attempted stores, so each insert gets a new PatientID.
                const QByteArray sql = "INSERT INTO DICOMPatients (PatientID, PatientNam) VALUES ('S"
                                       + QByteArray::number(stores + failedStores) + "', 'SERVER^STORE')";
                // Up to 60 attempts in all, with a pause of 100 to 2099 ms after each failure
                // (bounded(2000) gives 0 to 1999).
                while (sqlite3_exec(server.handle(), sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK && ++tries < 60)
                    QThread::msleep(100 + QRandomGenerator::global()->bounded(2000));
                // tries reaches 60 only when all 60 attempts failed; a success on attempt k leaves
                // tries at k-1.
                ++(tries < 60 ? stores : failedStores);
                // tries counts failures, so +1 turns it into attempts.
                maxTries = std::max(maxTries, tries + 1);
                QThread::msleep(50);
            }
        }

        QSet<qint64> patientNumbers, accessionNumbers;
        int patientDraws = 0, accessionDraws = 0;
        for (auto &p : drawers)
            QVERIFY(p->state() == QProcess::NotRunning || p->waitForFinished(120000));
        const qint64 drawMs = drawClock.elapsed();
        for (auto &p : drawers) {
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
                if (line.isEmpty())
                    continue;
                // mid(2) skips a leading letter and one separator. A line starting with anything
                // other than P counts as an accession.
                const qint64 n = line.mid(2).toLongLong();
                if (line.startsWith('P')) {
                    patientNumbers.insert(n);
                    ++patientDraws;
                } else {
                    accessionNumbers.insert(n);
                    ++accessionDraws;
                }
            }
        }
        QCOMPARE(patientDraws, kProcesses * kSends);
        QCOMPARE(accessionDraws, kProcesses * kSends);
        // A set size equal to the draw count means no number was handed out twice.
        QCOMPARE(patientNumbers.size(), kProcesses * kSends); // distinct
        QCOMPARE(accessionNumbers.size(), kProcesses * kSends);
        // With 1600 distinct values whose maximum is 1600, and draws starting at 1, the numbers
        // are exactly 1 to 1600.
        QCOMPARE(*std::max_element(patientNumbers.cbegin(), patientNumbers.cend()), qint64(kProcesses * kSends)); // none lost
        QCOMPARE(*std::max_element(accessionNumbers.cbegin(), accessionNumbers.cend()), qint64(kProcesses * kSends));
        RawDb db(m_db);
        // 8 processes × 200 draws = 1600, still kept as one row.
        QCOMPARE(rowsOf(db, WorkList::kPatientCounter), QStringList{QStringLiteral("1600=1600")});
        QCOMPARE(rowsOf(db, WorkList::kAccessionCounter), QStringList{QStringLiteral("1600=1600")});
        qInfo("%d draws in %lld ms beside %d server stores (at most %d tries for one)", 2 * kProcesses * kSends, drawMs,
              stores, maxTries);
        QVERIFY(stores > 0);
        // No server store ran out of its 60 attempts.
        QCOMPARE(failedStores, 0);
    }
};

VELT_TEST_MAIN(TestWorklistCounters)
#include "tst_worklist_counters.moc"
