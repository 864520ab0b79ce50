// Test helper: draws numbers from the worklist counters as one workstation would, and prints them.
// Usage: worklist_draw <database> <sends> <start file>
// Waits until the start file exists (so that several helpers begin together), then makes <sends>
// draws from each counter table (patient identifier, then accession number, as a send does) and
// prints "P <n>" and "A <n>" lines. Exit code 1 when a draw failed (its message on stderr).
#include "documents/core/WorkList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        QTextStream(stderr) << "usage: worklist_draw <database> <sends> <start file>\n";
        return 2;
    }
    const QString db = args.at(1);
    const int sends = args.at(2).toInt();
    // The test creates the start file once every drawer runs; a test that never does gets no
    // drawer left behind.
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(args.at(3))) {
        if (waited.elapsed() > 60000) {
            QTextStream(stderr) << "worklist_draw: no start file after 60 s\n";
            return 3;
        }
        QThread::usleep(200);
    }

    QTextStream out(stdout);
    for (int i = 0; i < sends; ++i) {
        for (const auto &[table, tag] : {std::pair{WorkList::kPatientCounter, 'P'}, std::pair{WorkList::kAccessionCounter, 'A'}}) {
            qint64 n = 0;
            const WorkList::Result r = WorkList::DrawNumber(db, table, &n);
            if (!r.ok) {
                out.flush();
                QTextStream(stderr) << r.message << "\n";
                return 1;
            }
            out << tag << ' ' << n << '\n';
        }
    }
    return 0;
}
