// Times the JPEG converters against DCMTK's "dcmj2pnm +oj" on a 2048 x 2048 16-bit server image.
#include "tools/pacssim/PacsSim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

struct Timing {
    double median = 0;
    double mean = 0;
    double best = 0;
};

// Runs the program `runs` times after two warm-up runs; milliseconds per run, or a negative median on failure.
Timing Time(const QString &program, const QStringList &arguments, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs + 2; ++i) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(program, arguments);
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
            return {-1, -1, -1};
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        if (i >= 2)
            times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    Timing t;
    t.median = times.size() % 2 ? times[times.size() / 2] : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    t.mean = std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
    t.best = times.front();
    return t;
}

void Print(const char *label, const Timing &t)
{
    std::printf("%-34s median %8.1f ms   mean %8.1f ms   best %8.1f ms\n", label, t.median, t.mean, t.best);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;

    QTemporaryDir dir;
    PacsSim::ImageSpec spec;
    spec.rows = 2048;
    spec.columns = 2048;
    const QString dcm = dir.filePath(QStringLiteral("image.dcm"));
    const QString v2 = dir.filePath(QStringLiteral("image.v2"));
    QString error;
    for (const QString &path : {dcm, v2}) {
        spec.v2File = path == v2;
        if (!PacsSim::WriteDicomFile(path, spec, PacsSim::NewUid(), PacsSim::NewUid(), PacsSim::NewUid(), &error)) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
    }
    const QString dcmj2pnm = QStandardPaths::findExecutable(QStringLiteral("dcmj2pnm"));
    if (dcmj2pnm.isEmpty()) {
        std::fprintf(stderr, "dcmj2pnm not found (Debian package dcmtk)\n");
        return 1;
    }
    const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString sy[] = {QStringLiteral("-s"), QStringLiteral("y")};

    std::printf("2048 x 2048, 16-bit MONOCHROME2, %d runs each after 2 warm-up runs\n", runs);
    const Timing reference = Time(dcmj2pnm, {QStringLiteral("+oj"), dcm, dir.filePath(QStringLiteral("ref.jpg"))}, runs);
    const Timing full = Time(bin + QStringLiteral("dcm2jpg.sys"), {sy[0], sy[1], dcm}, runs);
    const Timing thumbnail = Time(bin + QStringLiteral("dcm2jpeg.sys"), {sy[0], sy[1], dcm}, runs);
    const Timing fullV2 = Time(bin + QStringLiteral("dcm2jpg.sys"), {sy[0], sy[1], v2}, runs);
    if (reference.median < 0 || full.median < 0 || thumbnail.median < 0 || fullV2.median < 0)
        return 1;
    Print("dcmj2pnm +oj (.dcm, full size)", reference);
    Print("dcm2jpg.sys (.dcm, full size)", full);
    Print("dcm2jpeg.sys (.dcm, thumbnail)", thumbnail);
    Print("dcm2jpg.sys (.v2, full size)", fullV2);
    const double ratio = full.median / reference.median;
    std::printf("ratio dcm2jpg.sys / dcmj2pnm (medians): %.2f (limit 0.80: %s)\n", ratio, ratio <= 0.8 ? "met" : "NOT met");
    std::printf("ratio dcm2jpeg.sys / dcmj2pnm (medians): %.2f\n", thumbnail.median / reference.median);
    return 0;
}
