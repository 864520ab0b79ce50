// A server database of N image rows none of which the console has processed (its first start on an
// existing archive), upgraded then named and dated by SetName, with a writer storing a row every 5 ms
// all the while as the server would: prints the time each step took, the writer's longest wait for the
// lock during each, and the peak memory of the process.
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

// Plays the server: stores one row every 5 ms on a connection of its own, without busy timeout,
// retrying a locked statement every millisecond; records its longest wait.
class Writer
{
public:
    explicit Writer(const QString &path) : m_path(path) {}

    void Start()
    {
        m_stop = false;
        m_longest = 0;
        m_written = 0;
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_stop = true;
        m_thread.join();
    }
    qint64 LongestWaitMs() const { return m_longest; }
    int Written() const { return m_written; }

private:
    void Run()
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        while (!m_stop) {
            const QByteArray sql = QStringLiteral("INSERT INTO DICOMWorkList (PatientID, PatientNam) VALUES ('W%1', 'WRITER^%1')")
                                       .arg(m_serial++)
                                       .toUtf8();
            // The wait for the lock: from the first try to the start of the one that got it (the write
            // itself, its disk flushes included, is not waiting).
            QElapsedTimer waited;
            waited.start();
            qint64 lastTry = 0;
            int rc;
            while ((rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr)) == SQLITE_BUSY && !m_stop) {
                QThread::msleep(1);
                lastTry = waited.elapsed();
            }
            m_longest = std::max<qint64>(m_longest, lastTry);
            if (rc == SQLITE_OK)
                ++m_written;
            QThread::msleep(5);
        }
        sqlite3_close(db);
    }

    QString m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_longest{0};
    std::atomic<int> m_written{0};
    int m_serial = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 images = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("conquest.db"));
    QElapsedTimer timer;
    timer.start();
    Build(path, images);
    std::printf("%lld image rows built in %.1f s (%.0f MB file)\n", images, timer.elapsed() / 1000.0,
                QFileInfo(path).size() / 1048576.0);

    Writer writer(path);
    writer.Start();
    timer.restart();
    const ConquestDatabaseResult upgrade = OpenConquestDatabase(path, false);
    const qint64 upgraded = timer.elapsed();
    writer.Stop();
    if (!upgrade.ok) {
        std::fprintf(stderr, "upgrade: %s\n", qPrintable(upgrade.error));
        return 1;
    }
    std::printf("upgrade: %.1f s; writer's longest wait %lld ms, %d rows written\n", upgraded / 1000.0,
                static_cast<long long>(writer.LongestWaitMs()), writer.Written());

    ConquestDbPath = path;
    DataControl Conn, DataIdentities;
    std::printf("unprocessed image rows: %lld\n", static_cast<long long>(PendingImageRows(path)));
    const double before = StatusMb("VmRSS:");
    ResetPeak();
    writer.Start();
    timer.restart();
    qint64 batches = 0;
    SetNameOptions options;
    options.progress = [&](qint64 done, qint64 total) {
        if (++batches % 400 == 0)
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
    std::printf("SetName: %.1f s in %lld batches of %d rows; writer's longest wait %lld ms, %d rows written\n",
                named / 1000.0, static_cast<long long>(batches), kSetNameBatchRows,
                static_cast<long long>(writer.LongestWaitMs()), writer.Written());
    std::printf("memory: %.0f MB resident before SetName, peak %.0f MB during it\n", before, StatusMb("VmHWM:"));
    std::printf("unprocessed image rows left: %lld\n", static_cast<long long>(PendingImageRows(path)));
    Database::Close(path);
    return 0;
}
