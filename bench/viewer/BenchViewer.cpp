// Times the DICOM image control on a 2048 x 2048 16-bit server image, offscreen: loading and fit-displaying it
// against DCMTK's in-process render to 8 bits, and one contrast drag step against one table pass over its pixels;
// then velt-render on the same file, the whole program from start to picture.
#include "tools/pacssim/PacsSim.h"
#include "viewer/ezDICOMX.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <dcmtk/dcmimgle/dcmimage.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kSide = 2048;

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

template <typename F>
std::vector<double> Time(int runs, F &&f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f(i);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return times;
}

void SendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void Report(const char *what, double measured, const char *against, double reference, double limit)
{
    const double ratio = measured / reference;
    std::printf("%-44s %8.2f ms   %-40s %8.2f ms   ratio %.2f (limit %.1f) %s\n", what, measured, against, reference,
                ratio, limit, ratio <= limit ? "ok" : "OVER");
}

} // namespace

int main(int argc, char **argv)
{
    // Large blocks stay with the allocator once freed, for both sides: otherwise whichever side happens to get
    // fresh pages from the system pays a page fault per 4 KiB (about 10 us each on a virtual machine), some
    // 20 to 50 ms per image, and the figures measure the allocator's luck rather than the rendering.
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest value glibc accepts
    mallopt(M_TRIM_THRESHOLD, 1024 << 20);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;
    QSize area(1280, 1024);
    if (argc > 2) {
        const QStringList parts = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('x'));
        if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
            area = QSize(parts[0].toInt(), parts[1].toInt());
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.dcm"));
    PacsSim::ImageSpec spec;
    spec.rows = kSide;
    spec.columns = kSide;
    QString error;
    if (!PacsSim::WriteDicomFile(path, spec, PacsSim::NewUid(), PacsSim::NewUid(), PacsSim::NewUid(), &error)) {
        std::fprintf(stderr, "cannot write the image: %s\n", qPrintable(error));
        return 1;
    }
    const QByteArray nativePath = QFile::encodeName(path);

    // DCMTK alone: load, the file's window, 8-bit output. Like the control, which holds the image on screen while
    // it loads the next, each run keeps its image until the next one is made; the runs alternate with the
    // control's so that both meet the same state of the memory allocator.
    std::vector<Uint8> output(static_cast<size_t>(kSide) * kSide);
    std::unique_ptr<DicomImage> shown;
    auto dcmtkRender = [&] {
        auto image = std::make_unique<DicomImage>(nativePath.constData());
        image->setWindow(0);
        image->getOutputData(output.data(), output.size(), 8);
        shown = std::move(image);
    };

    // The control: load the file and paint it fitted in its area.
    ezDICOMX control;
    control.resize(area);
    control.show();
    QCoreApplication::processEvents();
    auto controlLoad = [&] {
        control.SetImageFileName(path);
        control.repaint();
    };
    std::vector<double> dcmtkTimes, loadTimes;
    for (int i = -2; i < runs; ++i) { // two warm-up rounds
        const double d = Time(1, [&](int) { dcmtkRender(); }).front();
        const double l = Time(1, [&](int) { controlLoad(); }).front();
        if (i >= 0) {
            dcmtkTimes.push_back(d);
            loadTimes.push_back(l);
        }
    }
    const double dcmtk = Median(dcmtkTimes);
    const double load = Median(loadTimes);
    if (!control.IsImageLoaded()) {
        std::fprintf(stderr, "the control did not load the image: %s\n", qPrintable(control.LoadError()));
        return 1;
    }

    // One table pass over the stored pixels, 16 bits in, 8 bits out.
    std::vector<Uint16> pixels(static_cast<size_t>(kSide) * kSide);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<Uint16>((i * 2654435761u) >> 20);
    std::vector<Uint8> table(65536);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<Uint8>(std::clamp((static_cast<int>(i) - 500) / 8, 0, 255));
    const int tableRuns = runs * 4;
    const double pass = Median(Time(tableRuns, [&](int) {
        for (size_t i = 0; i < pixels.size(); ++i)
            output[i] = table[pixels[i]];
    }));

    // Contrast drag steps: each move changes the window and the control repaints at once.
    auto dragSteps = [&](const char *what, int stepRuns) {
        control.SetMouseMode(ezDICOMX::ToolContrast);
        const QPoint start(400, 400);
        SendMouse(&control, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        const std::vector<double> times = Time(stepRuns, [&](int i) {
            SendMouse(&control, QEvent::MouseMove, start + QPoint(1 + i % 50, 1 + i % 30), Qt::NoButton, Qt::LeftButton);
            control.repaint();
        });
        SendMouse(&control, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
        std::printf("  %s: zoom %d %%, %d steps\n", what, control.Zoom(), stepRuns);
        return Median(times);
    };
    control.SetFitToWindow(true);
    const double dragFit = dragSteps("drag fitted", runs * 4);
    control.SetZoom(100);
    const double drag100 = dragSteps("drag at 100 %", runs * 4);

    const double full = Median(Time(runs, [&](int) { (void)control.RenderedImage(); }));

    std::printf("2048 x 2048 16-bit image, control %d x %d, medians of %d runs\n", area.width(), area.height(), runs);
    Report("control: load + fit display", load, "DCMTK: DicomImage + getOutputData(8)", dcmtk, 1.5);
    Report("control: contrast drag step, fitted", dragFit, "one table pass over the pixels", pass, 1.2);
    Report("control: contrast drag step, 100 %", drag100, "one table pass over the pixels", pass, 1.2);
    std::printf("%-44s %8.2f ms\n", "control: full-resolution render (print, copy)", full);

    // velt-render as the tests run it: a process that loads the file, shows it at 25 % and writes the PNG.
    const QString renderTool = QCoreApplication::applicationDirPath() + QStringLiteral("/velt-render");
    const QString png = dir.filePath(QStringLiteral("render.png"));
    bool rendered = true;
    const double tool = Median(Time(std::max(3, runs / 3), [&](int) {
        QProcess process;
        process.start(renderTool, {path, png, QStringLiteral("--zoom"), QStringLiteral("25")});
        rendered = rendered && process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                   && process.exitCode() == 0;
    }));
    if (!rendered) {
        std::fprintf(stderr, "velt-render failed on the image (%s)\n", qPrintable(renderTool));
        return 1;
    }
    std::printf("%-44s %8.2f ms\n", "velt-render: start, load, 25 %, PNG", tool);
    return 0;
}
