// Times the JPEG converters against DCMTK's "dcmj2pnm +oj" on a 2048 x 2048 16-bit server image.
#include "tools/pacssim/PacsSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

struct Case {
    const char *label;
    QString program;
    QStringList arguments;
    std::vector<double> times; // milliseconds
};

// Milliseconds for one run of the program, or a negative value when it fails.
double RunOnce(const Case &c)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(c.program, c.arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(c.program), process.readAllStandardError().constData());
        return -1;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;

    // A folder given as second argument keeps the images for a closer look; otherwise a temporary one.
    QTemporaryDir tmp;
    const QDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path());
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir.path()));
        return 1;
    }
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

    std::vector<Case> cases = {
        {"dcmj2pnm +oj (.dcm, full size)", dcmj2pnm,
         {QStringLiteral("+oj"), dcm, dir.filePath(QStringLiteral("reference.jpg"))}, {}},
        {"dcm2jpg.sys (.dcm, full size)", bin + QStringLiteral("dcm2jpg.sys"), {sy[0], sy[1], dcm}, {}},
        {"dcm2jpeg.sys (.dcm, thumbnail)", bin + QStringLiteral("dcm2jpeg.sys"), {sy[0], sy[1], dcm}, {}},
        {"dcm2jpg.sys (.v2, full size)", bin + QStringLiteral("dcm2jpg.sys"), {sy[0], sy[1], v2}, {}},
    };
    // Two warm-up rounds, then the programs take turns so that a passing load on the machine hits all alike.
    for (int round = 0; round < runs + 2; ++round) {
        for (Case &c : cases) {
            const double ms = RunOnce(c);
            if (ms < 0)
                return 1;
            if (round >= 2)
                c.times.push_back(ms);
        }
    }
    std::printf("2048 x 2048, 16-bit MONOCHROME2, %d runs each after 2 warm-up runs\n", runs);
    for (const Case &c : cases) {
        std::printf("%-32s median %7.1f ms   mean %7.1f ms   best %7.1f ms\n", c.label, Median(c.times),
                    std::accumulate(c.times.begin(), c.times.end(), 0.0) / static_cast<double>(c.times.size()),
                    *std::min_element(c.times.begin(), c.times.end()));
    }
    const double reference = Median(cases[0].times);
    const double ratio = Median(cases[1].times) / reference;
    std::printf("ratio dcm2jpg.sys / dcmj2pnm (medians): %.2f (limit 0.80: %s)\n", ratio,
                ratio <= 0.8 ? "met" : "NOT met");
    std::printf("ratio dcm2jpeg.sys / dcmj2pnm (medians): %.2f\n", Median(cases[2].times) / reference);
    std::printf("ratio dcm2jpg.sys on the .v2 file / dcmj2pnm (medians): %.2f\n", Median(cases[3].times) / reference);
    return 0;
}
