// Many outside programs at once: outcomes in job order, a program past its time bound ended and
// counted as failed, a missing program reported, progress told to the caller.
#include "TestSupport.h"
#include "platform/core/ProcessPool.h"

#include <QElapsedTimer>
#include <thread>
#include <QtTest>

class TestProcessPool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outcomes_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("ends well") << "true" << QStringList() << true << false << 0;
        QTest::newRow("ends with a code") << "sh" << QStringList{"-c", "exit 3"} << true << false << 3;
        QTest::newRow("runs past the bound") << "sleep" << QStringList{"30"} << true << true << -1;
        QTest::newRow("missing program") << "/nonexistent/converter.sys" << QStringList() << false << false << -1;
        QTest::newRow("killed by a signal") << "sh" << QStringList{"-c", "kill -9 $$"} << true << false << -1;
    }
    void outcomes()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, started);
        QFETCH(bool, timedOut);
        QFETCH(int, exitCode);
        QElapsedTimer clock;
        clock.start();
        const auto outcomes = Process::RunAll({{program, arguments}}, 2, 500);
        QCOMPARE(outcomes.size(), size_t(1));
        QCOMPARE(outcomes[0].started, started);
        QCOMPARE(outcomes[0].timedOut, timedOut);
        QCOMPARE(outcomes[0].exitCode, exitCode);
        QVERIFY(clock.elapsed() < TestSupport::kGenerousWaitMs); // the sleeping one was ended, not waited for
    }

    // Twelve programs run four at a time: the outcomes keep job order, each job ran exactly once, and
    // progress reaches the total. Each of the first four waits until all four have started, which they
    // only can when they run together; no job sees more than four running.
    void manyAtOnce()
    {
        QTemporaryDir dir;
        std::vector<Process::Job> jobs;
        const QString script = QStringLiteral(
            "cd \"$0\" || exit 99; : > running.$1; : > started.$1; "
            "if [ \"$(ls running.* | wc -l)\" -gt 4 ]; then : > crowded; fi; "
            "if [ \"$1\" -lt 4 ]; then while [ \"$(ls started.* | wc -l)\" -lt 4 ]; do sleep 0.02; done; fi; "
            "echo x >> \"$1\"; rm running.$1; exit \"$1\"");
        for (int i = 0; i < 12; ++i)
            jobs.push_back({QStringLiteral("sh"), {QStringLiteral("-c"), script, dir.path(), QString::number(i)}});
        int lastFinished = -1, lastTotal = -1;
        bool monotonic = true;
        const auto outcomes = Process::RunAll(jobs, 4, TestSupport::kGenerousWaitMs, [&](int finished, int total) {
            monotonic = monotonic && finished >= lastFinished;
            lastFinished = finished;
            lastTotal = total;
        });
        QCOMPARE(outcomes.size(), jobs.size());
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(outcomes[size_t(i)].exitCode, i);
            QCOMPARE(readBytes(dir.filePath(QString::number(i))), QByteArray("x\n"));
        }
        QVERIFY(monotonic);
        QCOMPARE(lastFinished, 12);
        QCOMPARE(lastTotal, 12);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("crowded"))));
    }

    // The work that follows each program runs in a worker, after that program, with its outcome; a
    // program that could not start gets it too.
    void workAfterEachProgram()
    {
        QTemporaryDir dir;
        std::vector<Process::Job> jobs;
        std::vector<Process::Outcome> seen(6);
        std::vector<QByteArray> fileSeen(6);
        std::vector<std::thread::id> threads(6);
        for (int i = 0; i < 6; ++i) {
            const QString file = dir.filePath(QString::number(i));
            Process::Job job{i == 5 ? QStringLiteral("/nonexistent/converter.sys") : QStringLiteral("sh"),
                             {QStringLiteral("-c"), QStringLiteral("echo %1 > \"$0\"; exit %1").arg(i), file}};
            job.afterwards = [&, i, file](const Process::Outcome &outcome) {
                seen[size_t(i)] = outcome;
                fileSeen[size_t(i)] = readBytes(file);
                threads[size_t(i)] = std::this_thread::get_id();
            };
            jobs.push_back(job);
        }
        const auto outcomes = Process::RunAll(jobs, 3, TestSupport::kGenerousWaitMs);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(seen[size_t(i)].exitCode, i);
            QCOMPARE(fileSeen[size_t(i)], QByteArray::number(i) + '\n');
            QVERIFY(threads[size_t(i)] != std::this_thread::get_id());
        }
        QVERIFY(!seen[5].started);
        QVERIFY(!outcomes[5].started);
    }

    // A job that asks for it gets its program's standard error in its outcome, bounded, also when the program ran past
    // its time bound; the others pass theirs on.
    void standardErrorKeptWhenAsked()
    {
        std::vector<Process::Job> jobs(3);
        jobs[0] = {QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo out; echo \"refusé : a.dcm : trames manquantes\" >&2; exit 1")}};
        jobs[0].captureErrors = true;
        jobs[1] = {QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("head -c 200000 /dev/zero | tr '\\0' x >&2")}};
        jobs[1].captureErrors = true;
        jobs[2] = {QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo said >&2; sleep 30")}};
        jobs[2].captureErrors = true;
        std::vector<Process::Job> passed{{QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo passed on >&2")}}};
        const auto outcomes = Process::RunAll(jobs, 3, 2000);
        QCOMPARE(outcomes[0].exitCode, 1);
        QCOMPARE(QString::fromUtf8(outcomes[0].errors), QStringLiteral("refusé : a.dcm : trames manquantes\n"));
        QCOMPARE(outcomes[1].errors, QByteArray(Process::kMaxCapturedErrors, 'x'));
        QVERIFY(outcomes[2].timedOut);
        QCOMPARE(outcomes[2].errors, QByteArray("said\n"));
        QVERIFY(Process::RunAll(passed, 1, 2000)[0].errors.isEmpty());
    }

    void noJobs()
    {
        int calls = 0;
        QVERIFY(Process::RunAll({}, 4, 1000, [&](int, int) { ++calls; }).empty());
        QCOMPARE(calls, 1);
    }
};

VELT_TEST_MAIN(TestProcessPool)
#include "tst_processpool.moc"
