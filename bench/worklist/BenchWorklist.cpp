// One worklist send against two bare INSERT+DELETE transactions, side by side on one server database
// (rollback journal, the console's own connection), alternating so that both see the same disk.
#include "documents/core/WorkList.h"
#include "platform/core/Database.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "tools/pacssim/PacsSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <sqlite3.h>

namespace {

// Gives true only on SQLITE_OK and throws the error text away; callers read it afterwards through
// sqlite3_errmsg on the same handle.
bool Exec(sqlite3 *handle, const char *sql)
{
    return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// One bare transaction: a row added and the older rows deleted.
bool BareTransaction(sqlite3 *handle)
{
    // BEGIN IMMEDIATE takes the write lock up front, and the && chain stops at the first failing
    // step. The DELETE removes every row older than the one just added, so the table holds a
    // single row however many runs there are.
    return Exec(handle, "BEGIN IMMEDIATE") && Exec(handle, "INSERT INTO BenchBare (Numero) VALUES (NULL)")
           && Exec(handle, "DELETE FROM BenchBare WHERE Compteur < last_insert_rowid()") && Exec(handle, "COMMIT");
}

// With an even count this takes the upper middle value rather than averaging the two: for 4 sorted
// values it returns index 2, the third. An empty vector gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The index is p times the count, capped at the last element: 300 values with p 0.9 give index
// 270. The empty check comes first, so size() - 1 never wraps around.
double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A run count below 10, or text that atoi reads as 0, becomes 10.
    const int runs = argc > 1 ? std::max(10, atoi(argv[1])) : 300;
    QTextStream out(stdout);

    QTemporaryDir dir;
    PacsSim::Server server(dir.filePath(QStringLiteral("dbase/conquest.db3")), dir.filePath(QStringLiteral("data/")));
    QString error;
    if (!server.CreateDatabase(&error) || !OpenConquestDatabase(server.dbPath(), false).ok) {
        out << "cannot create the database: " << error << Qt::endl;
        return 1;
    }
    const QString folder = dir.filePath(QStringLiteral("netpix"));
    QDir().mkpath(folder);
    sqlite3 *handle = Database::Handle(Database::Connection(server.dbPath()));
    // Fails if BenchBare already exists; it is created once per run in the fresh temporary
    // database.
    if (!handle || !Exec(handle, "CREATE TABLE BenchBare (Compteur INTEGER PRIMARY KEY AUTOINCREMENT, Numero INTEGER)")) {
        out << "cannot open the database" << Qt::endl;
        return 1;
    }

    const WorkList sender(server.dbPath(), folder, QStringLiteral("VD"));
    std::vector<double> sends, bares;
    QElapsedTimer clock;
    // Each round times one send and then the bare pair, so both sides meet the disk in the same
    // state; 10 extra rounds cover the discarded warm-up.
    for (int i = 0; i < runs + 10; ++i) {
        WorkList::Boxes boxes{QStringLiteral("DUPONT"), QStringLiteral("JEAN"), QStringLiteral("M"), WorkList::kNoPatientId,
                              QStringLiteral("12/04/1958"), QStringLiteral("Dr Martin"), {}};
        clock.start();
        const WorkList::SendResult r = sender.Send(boxes, QDateTime::currentDateTime());
        const double send = clock.nsecsElapsed() / 1e6;
        if (r.outcome != WorkList::Outcome::Sent) {
            out << "send failed: " << r.message << Qt::endl;
            return 1;
        }
        clock.start();
        // The send is labelled as two draws plus a file, so it is measured against two
        // transactions rather than one.
        if (!BareTransaction(handle) || !BareTransaction(handle)) {
            out << "bare transaction failed: " << sqlite3_errmsg(handle) << Qt::endl;
            return 1;
        }
        const double bare = clock.nsecsElapsed() / 1e6;
        if (i >= 10) { // the first ones warm the cache
            sends.push_back(send);
            bares.push_back(bare);
        }
    }

    const double ratio = Median(sends) / Median(bares);
    out << "worklist send (2 draws + file), " << runs << " runs: median " << QString::number(Median(sends), 'f', 3)
        << " ms, p90 " << QString::number(Percentile(sends, 0.9), 'f', 3) << " ms\n";
    out << "two bare INSERT+DELETE transactions:  median " << QString::number(Median(bares), 'f', 3) << " ms, p90 "
        << QString::number(Percentile(bares, 0.9), 'f', 3) << " ms\n";
    out << "ratio send / two bare transactions: " << QString::number(ratio, 'f', 2) << " (limit 2.00) "
        << (ratio <= 2.0 ? "OK" : "OVER") << Qt::endl;
    Database::Close(server.dbPath());
    // Exit code 3 marks a ratio over the limit, apart from 1 for a failed setup or step.
    return ratio <= 2.0 ? 0 : 3;
}
