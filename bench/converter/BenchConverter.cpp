// Times the JPEG converters against DCMTK's "dcmj2pnm +oj": a small MR (128 x 128), where starting the
// program is most of the time, a 2048 x 2048 16-bit image and a 2048 x 2500 12-bit image.
#include "tools/pacssim/PacsSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

// One program to time: its command line and, once the warm-up rounds are over, one duration per
// run; main tells the cases apart only by their place in the list.
struct Case {
    const char *label;
    QString program;
    QStringList arguments;
    std::vector<double> times; // milliseconds
};

// Milliseconds for one run of the program, or a negative value when it fails.
double RunOnce(const Case &c)
{
    // The timer starts before the process is started, so each time includes launching the program,
    // which is most of the cost for the small image.
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(c.program, c.arguments);
    // A crash, a non-zero exit code or a failed wait all count as a failure; main then stops the
    // whole benchmark.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(c.program), process.readAllStandardError().constData());
        return -1;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Takes a copy so the caller's times keep their run order. With an even count the two middle
// values are averaged: {3, 1, 4, 2} sorts to 1, 2, 3, 4 and gives 2.5. main always has at least
// one time, since runs is at least 1.
double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// Makes the stored samples 12-bit: values kept within 0..4095, BitsStored 12, HighBit 11.
bool SetBitsStored(const QString &path, int bits, bool v2File)
{
    DcmFileFormat file;
    const QByteArray native = QFile::encodeName(path);
    if (file.loadFile(native.constData(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_autoDetect).bad())
        return false;
    DcmDataset *data = file.getDataset();
    const Uint16 *words = nullptr;
    unsigned long count = 0;
    if (data->findAndGetUint16Array(DCM_PixelData, words, &count).bad())
        return false;
    // Masks each word to its low bits; with bits 12 the mask is 0x0FFF, so 0xABCD becomes 0x0BCD.
    std::vector<Uint16> masked(words, words + count);
    for (Uint16 &w : masked)
        w &= static_cast<Uint16>((1u << bits) - 1);
    data->putAndInsertUint16Array(DCM_PixelData, masked.data(), count);
    data->putAndInsertUint16(DCM_BitsStored, static_cast<Uint16>(bits));
    data->putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(bits - 1));
    data->putAndInsertUint16(DCM_PixelRepresentation, 0);
    data->findAndDeleteElement(DCM_WindowCenter);
    data->findAndDeleteElement(DCM_WindowWidth);
    // The file is written back in the transfer syntax it was read in. A v2 file goes through the
    // dataset's saveFile, which writes no file meta header; a .dcm file keeps its meta header.
    const E_TransferSyntax xfer = data->getOriginalXfer();
    return (v2File ? data->saveFile(native.constData(), xfer) : file.saveFile(native.constData(), xfer)).good();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A missing or non-numeric first argument is handled the same way: 0 is raised to 1, and only
    // an absent argument gives 10.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;

    // A folder given as second argument keeps the images for a closer look; otherwise a temporary one.
    QTemporaryDir tmp;
    const QDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path());
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir.path()));
        return 1;
    }
    // dcmj2pnm is looked up on PATH; the converters under test are expected beside this program
    // (bin).
    const QString dcmj2pnm = QStandardPaths::findExecutable(QStringLiteral("dcmj2pnm"));
    if (dcmj2pnm.isEmpty()) {
        std::fprintf(stderr, "dcmj2pnm not found (Debian package dcmtk)\n");
        return 1;
    }
    const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString sy[] = {QStringLiteral("-s"), QStringLiteral("y")};
    struct Size {
        int columns, rows, bitsStored;
        double fullLimit; // dcm2jpg.sys / dcmj2pnm
    };
    // fullLimit is the highest allowed ratio of the converter's median to dcmj2pnm's median, for
    // both the full-size and the thumbnail converter. For 2048 x 2500 the converter must take at
    // most half of dcmj2pnm's time.
    const Size sizes[] = {{128, 128, 16, 1.0}, {2048, 2048, 16, 0.8}, {2048, 2500, 12, 0.5}};
    for (const Size &size : sizes) {
        PacsSim::ImageSpec spec;
        spec.columns = size.columns;
        spec.rows = size.rows;
        const QString stem = QStringLiteral("image-%1x%2").arg(size.columns).arg(size.rows);
        const QString dcm = dir.filePath(stem + QStringLiteral(".dcm"));
        const QString v2 = dir.filePath(stem + QStringLiteral(".v2"));
        QString error;
        // Each size is written twice from the same spec, as a .dcm file and as a .v2 file, each
        // with new UIDs; the 12-bit size is then masked in both.
        for (const QString &path : {dcm, v2}) {
            spec.v2File = path == v2;
            if (!PacsSim::WriteDicomFile(path, spec, PacsSim::NewUid(), PacsSim::NewUid(), PacsSim::NewUid(), &error)
                || (size.bitsStored != 16 && !SetBitsStored(path, size.bitsStored, spec.v2File))) {
                std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(error));
                return 1;
            }
        }
        // The order matters: the ratios below read cases[0] as the reference, [1] as the full
        // size, [2] as the thumbnail and [3] as the .v2 file.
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
                // Rounds 0 and 1 are dropped, so each case keeps exactly runs times.
                if (round >= 2)
                    c.times.push_back(ms);
            }
        }
        std::printf("\n%d x %d, %d-bit MONOCHROME2, %d runs each after 2 warm-up runs\n", size.columns, size.rows,
                    size.bitsStored, runs);
        for (const Case &c : cases) {
            std::printf("%-32s median %7.1f ms   mean %7.1f ms   best %7.1f ms\n", c.label, Median(c.times),
                        std::accumulate(c.times.begin(), c.times.end(), 0.0) / static_cast<double>(c.times.size()),
                        *std::min_element(c.times.begin(), c.times.end()));
        }
        const double reference = Median(cases[0].times);
        // Worked example: a reference median of 200 ms and a dcm2jpg.sys median of 150 ms give
        // 0.75, which is under the 0.8 limit for 2048 x 2048, so it is met.
        const double ratio = Median(cases[1].times) / reference;
        const double thumbnail = Median(cases[2].times) / reference;
        std::printf("ratio dcm2jpg.sys / dcmj2pnm (medians): %.2f (limit %.2f: %s)\n", ratio, size.fullLimit,
                    ratio <= size.fullLimit ? "met" : "NOT met");
        std::printf("ratio dcm2jpeg.sys / dcmj2pnm (medians): %.2f (limit %.2f: %s)\n", thumbnail, size.fullLimit,
                    thumbnail <= size.fullLimit ? "met" : "NOT met");
        // The .v2 ratio is printed against no limit.
        std::printf("ratio dcm2jpg.sys on the .v2 file / dcmj2pnm (medians): %.2f\n", Median(cases[3].times) / reference);
    }
    return 0;
}
