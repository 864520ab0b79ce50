// A server database of N image rows none of which the console has processed (its first start on an
// existing archive), upgraded then named and dated by SetName, with a writer storing images all the
// while as the server does: prints the time each step took, the writer's longest wait for the lock and
// its throughput during each against its throughput alone, and the peak memory of the process.
#include "console/core/ArrivalWatch.h"
#include "platform/core/DataControl.h"
#include "platform/core/Database.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/Settings.h"
#include "tools/pacssim/PacsSim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sqlite3.h>
#include <thread>

namespace {

void Exec(sqlite3 *db, const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", message, qPrintable(sql));
        std::exit(1);
    }
}

// A line of /proc/self/status in MB ("VmHWM": peak resident memory, "VmRSS": now).
double StatusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<int>(qstrlen(key)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Forgets the peak so far, so that the next VmHWM is the peak of what follows.
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The server's database with `images` rows in series of 500, one patient per 20 series, as the server
// left them: no console column yet.
void Build(const QString &path, qint64 images)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    Exec(db, QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"));
    Exec(db, PacsSim::SchemaSql());
    const qint64 series = (images + 499) / 500;
    const qint64 patients = std::max<qint64>(1, series / 20);
    Exec(db, QStringLiteral("BEGIN"));
    Exec(db, QStringLiteral("INSERT INTO DICOMPatients (PatientID, PatientNam, PatientBir, PatientSex) "
                            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "SELECT 'P' || i, 'PATIENT' || i || '^MARIE', '19700101', 'F' FROM n")
                 .arg(patients - 1));
    Exec(db, QStringLiteral("INSERT INTO DICOMSeries (SeriesInst, SeriesNumb, SeriesDate, Modality, SeriesPat, StudyInsta) "
                            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "SELECT '1.2.826.0.1.3680043.9.7.' || i, '1', '20241103', 'CT', 'P' || (i % %2), "
                            "'1.2.826.0.1.3680043.9.8.' || i FROM n")
                 .arg(series - 1)
                 .arg(patients));
    Exec(db, QStringLiteral("INSERT INTO DICOMImages (SOPInstanc, SOPClassUI, ImageNumbe, ImageDate, ImageTime, AcqDate, "
                            "QRows, QColumns, ImagePat, SeriesInst, ObjectFile, DeviceName) "
                            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "SELECT '1.2.826.0.1.3680043.9.7.' || (i / 500) || '.' || i, '1.2.840.10008.5.1.4.1.1.2', "
                            "(i % 500) + 1, '20241103', '093101', '20241103', '512', '512', 'P' || ((i / 500) % %2), "
                            "'1.2.826.0.1.3680043.9.7.' || (i / 500), 'P' || ((i / 500) % %2) || '/' || i || '.dcm', 'MAG0' FROM n")
                 .arg(images - 1)
                 .arg(patients));
    Exec(db, QStringLiteral("COMMIT"));
    Exec(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    sqlite3_close(db);
}

// Plays the server on a connection of its own, as it behaves on Linux: no busy timeout, synchronous
// off; each store commits its image, series, study and patient rows one after the other, then writes
// the file and receives the next image (kReceiveMs). A statement that meets a lock is retried after a
// sleep of 0.1 to 2.1 s, about 60 times. Records the stores made and the longest wait of a store for
// the lock (from its first try to the start of the try that got through).
class Writer
{
public:
    // The time between two stores of an idle server besides its own writes: writing the image file and
    // receiving the next image (100 images in 5 s on the real server).
    static constexpr int kReceiveMs = 45;

    explicit Writer(const QString &path) : m_path(path) {}

    void Start()
    {
        m_stop = false;
        m_longest = 0;
        m_stored = 0;
        m_failed = 0;
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_stop = true;
        m_thread.join();
    }
    qint64 LongestWaitMs() const { return m_longest; }
    int Stored() const { return m_stored; }
    int Failed() const { return m_failed; }

private:
    // Runs one statement as the server does; false when it gave up (or the writer was stopped).
    bool Store(sqlite3 *db, const QByteArray &sql, qint64 *waitedMs)
    {
        QElapsedTimer waited;
        waited.start();
        for (int attempt = 0; attempt < 60; ++attempt) {
            *waitedMs = std::max<qint64>(*waitedMs, waited.elapsed());
            const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                return true;
            if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || m_stop)
                return false;
            const int sleep = 100 + int(m_random.bounded(2001));
            for (int slept = 0; slept < sleep && !m_stop; slept += 10)
                QThread::msleep(10);
        }
        return false;
    }

    void Run()
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        while (!m_stop) {
            const int n = m_serial++;
            const QString series = QStringLiteral("9.9.%1").arg(n / 100);
            const QString patient = QStringLiteral("W%1").arg(n / 1000);
            const QByteArray statements[] = {
                QStringLiteral("INSERT INTO DICOMImages (SOPInstanc, ImageNumbe, ImageDate, ImagePat, SeriesInst, ObjectFile, DeviceName) "
                               "VALUES ('9.9.w.%1', '%2', '20241103', '%3', '%4', '%3/w%1.dcm', 'MAG0')")
                    .arg(n).arg(n % 100 + 1).arg(patient, series).toUtf8(),
                QStringLiteral("INSERT INTO DICOMSeries (SeriesInst, SeriesNumb, SeriesDate, Modality, SeriesPat, StudyInsta) "
                               "VALUES ('%1', '1', '20241103', 'CT', '%2', '%1.0') ON CONFLICT(SeriesInst) DO UPDATE SET "
                               "SeriesDate = excluded.SeriesDate").arg(series, patient).toUtf8(),
                QStringLiteral("INSERT INTO DICOMStudies (StudyInsta, StudyDate, PatientID, PatientNam) VALUES ('%1.0', '20241103', '%2', "
                               "'WRITER^%2') ON CONFLICT(StudyInsta) DO UPDATE SET StudyDate = excluded.StudyDate").arg(series, patient).toUtf8(),
                QStringLiteral("INSERT INTO DICOMPatients (PatientID, PatientNam) VALUES ('%1', 'WRITER^%1') ON CONFLICT(PatientID) "
                               "DO UPDATE SET PatientNam = excluded.PatientNam").arg(patient).toUtf8(),
            };
            qint64 waited = 0;
            bool ok = true;
            for (const QByteArray &sql : statements)
                ok = ok && Store(db, sql, &waited);
            if (m_stop)
                break;
            m_longest = std::max<qint64>(m_longest, waited);
            if (ok)
                ++m_stored;
            else
                ++m_failed;
            QThread::msleep(kReceiveMs);
        }
        sqlite3_close(db);
    }

    QString m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_longest{0};
    std::atomic<int> m_stored{0};
    std::atomic<int> m_failed{0};
    int m_serial = 0;
    QRandomGenerator m_random{20241103};
};

// The writer's stores per second while it runs alone for ms milliseconds.
double IdleRate(Writer &writer, int ms)
{
    writer.Start();
    QThread::msleep(ms);
    writer.Stop();
    return writer.Stored() * 1000.0 / ms;
}

void Report(const char *what, qint64 ms, const Writer &writer, double idleRate)
{
    const double rate = ms > 0 ? writer.Stored() * 1000.0 / ms : 0;
    std::printf("%s: %.1f s; writer's longest wait %lld ms, %d stores (%d failed), throughput %.1f/s = %.2f of idle\n", what,
                ms / 1000.0, static_cast<long long>(writer.LongestWaitMs()), writer.Stored(), writer.Failed(), rate,
                idleRate > 0 ? rate / idleRate : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SettingsOwner settings; // the settings the console's code reads, for the whole run
    const qint64 images = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("conquest.db"));
    QElapsedTimer timer;
    timer.start();
    Build(path, images);
    std::printf("%lld image rows built in %.1f s (%.0f MB file)\n", images, timer.elapsed() / 1000.0,
                QFileInfo(path).size() / 1048576.0);

    Writer writer(path);
    const double idle = IdleRate(writer, 5000);
    std::printf("writer alone: %.1f stores/s\n", idle);

    writer.Start();
    QThread::msleep(500); // the server is storing when the console starts
    timer.restart();
    const ConquestDatabaseResult upgrade = OpenConquestDatabase(path, false);
    const qint64 upgraded = timer.elapsed();
    writer.Stop();
    if (!upgrade.ok) {
        std::fprintf(stderr, "upgrade: %s\n", qPrintable(upgrade.error));
        return 1;
    }
    // The stores counted from the console's start: the half second before is left out of the rate.
    Report("upgrade", upgraded + 500, writer, idle);

    Settings().ConquestDbPath = path;
    DataControl Conn, DataIdentities;
    std::printf("unprocessed image rows: %lld\n", static_cast<long long>(PendingImageRows(path)));
    const double before = StatusMb("VmRSS:");
    ResetPeak();
    writer.Start();
    QThread::msleep(500);
    timer.restart();
    qint64 batches = 0;
    SetNameOptions options;
    options.progress = [&](qint64 done, qint64 total) {
        if (++batches % 200 == 0)
            std::printf("  %lld / %lld after %.1f s\n", static_cast<long long>(done), static_cast<long long>(total),
                        timer.elapsed() / 1000.0);
        std::fflush(stdout);
    };
    QString error;
    const bool ok = SetName(Conn, DataIdentities, &error, options);
    const qint64 named = timer.elapsed();
    writer.Stop();
    if (!ok) {
        std::fprintf(stderr, "SetName: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("SetName in %lld batches of at most %d rows\n", static_cast<long long>(batches), kSetNameBatchRows);
    Report("SetName", named + 500, writer, idle);
    std::printf("memory: %.0f MB resident before SetName, peak %.0f MB during it\n", before, StatusMb("VmHWM:"));
    std::printf("unprocessed image rows left: %lld\n", static_cast<long long>(PendingImageRows(path)));
    Database::Close(path);
    return 0;
}
