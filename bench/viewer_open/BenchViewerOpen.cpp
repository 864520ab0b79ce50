// Times the image viewer from the command that opens it on one image to the first painted picture of that image,
// against a bare Qt window showing DCMTK's render of the same file (DicomImage, its first window, 8-bit output drawn
// fitted), in the same process and offscreen: on a 512 x 512 CT and on a 2048 x 2500 12-bit image. The viewer's side
// does what the console's command does: the wait box, a burst of events, the hand-over, the modal viewer.
#include "shared/WaitBoxes.h"
#include "shared/core/API.h"
#include "shared/core/Settings.h"
#include "tools/pacssim/PacsSim.h"
#include "viewer/FrmDicomViewer.h"
#include "viewer/ezDICOMX.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/oflog/oflog.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// Stops the clock when the watched kind of widget has painted a picture for the first time: the paint event is
// delivered on the spot, then then() runs once the event loop is back.
class FirstPaint : public QObject
{
public:
    FirstPaint(QElapsedTimer &clock, std::function<bool(QWidget *)> painted, std::function<void()> then)
        : m_clock(clock), m_painted(std::move(painted)), m_then(std::move(then))
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    double Milliseconds() const { return m_ms; }
    QSize PaintedSize() const { return m_size; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (m_ms >= 0 || event->type() != QEvent::Paint || !object->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(object);
        if (!m_painted(widget))
            return false;
        static_cast<QObject *>(widget)->event(event); // the painting itself, counted
        m_ms = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
        m_size = widget->size();
        QTimer::singleShot(0, qApp, m_then);
        return true;
    }

private:
    QElapsedTimer &m_clock;
    std::function<bool(QWidget *)> m_painted;
    std::function<void()> m_then;
    double m_ms = -1;
    QSize m_size;
};

// The console's command, from the click to the viewer's first picture of the image; the viewer is then closed.
double OpenViewer(const QString &path, QSize *area)
{
    QElapsedTimer clock;
    FirstPaint watch(
        clock, [](QWidget *w) { auto *c = qobject_cast<ezDICOMX *>(w); return c && c->IsImageLoaded(); },
        [] {
            if (auto *viewer = qobject_cast<FrmDicomViewer *>(QApplication::activeModalWidget()))
                viewer->reject();
            else if (auto *any = QApplication::activeModalWidget())
                any->close();
        });
    clock.start();
    frmWLOK::Load()->show();
    DoEventsLoop(5);
    ViewerHandOver handOver;
    handOver.ViewerImagePath = path;
    handOver.ViewerPatientName = QStringLiteral("DOE^JOHN");
    handOver.ViewerExamDate = QStringLiteral("05/03/2026");
    handOver.ImageStep = kSingleImageStep;
    handOver.ImagePrinted = false;
    FrmDicomViewer::ShowModal(handOver, nullptr);
    frmWLOK::Unload();
    *area = watch.PaintedSize();
    return watch.Milliseconds();
}

// A bare window: DCMTK's 8-bit render of the file drawn fitted on black.
class BareWindow : public QWidget
{
public:
    QImage picture;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        const QSize fitted = picture.size().scaled(size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint(0, 0), fitted), picture);
    }
};

double OpenBare(const QString &path, QSize area)
{
    QElapsedTimer clock;
    QEventLoop loop;
    BareWindow *shown = nullptr;
    FirstPaint watch(clock, [&shown](QWidget *w) { return w == shown; }, [&loop] { loop.quit(); });
    clock.start();
    DicomImage image(QFile::encodeName(path).constData());
    if (image.getStatus() != EIS_Normal)
        return -1;
    if (!(image.getWindowCount() > 0 && image.setWindow(0)))
        image.setMinMaxWindow();
    const int w = static_cast<int>(image.getWidth()), h = static_cast<int>(image.getHeight());
    QImage picture(w, h, QImage::Format_Grayscale8);
    std::vector<Uint8> bytes(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (!image.getOutputData(bytes.data(), bytes.size(), 8))
        return -1;
    for (int y = 0; y < h; ++y)
        std::copy_n(bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(w), w, picture.scanLine(y));
    BareWindow window;
    shown = &window;
    window.picture = picture;
    window.resize(area);
    window.show();
    loop.exec();
    return watch.Milliseconds();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SettingsOwner settings; // the settings the viewer's code reads, for the whole run
    OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 9;

    QTemporaryDir dir;
    struct Case {
        const char *label;
        int columns, rows;
        const char *modality;
    };
    const Case cases[] = {{"512 x 512 CT", 512, 512, "CT"}, {"2048 x 2500 12-bit", 2048, 2500, "CR"}};
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(); // "ct" or "large": that case alone
    bool over = false;
    for (const Case &c : cases) {
        if ((only == QLatin1String("ct") && c.columns != 512) || (only == QLatin1String("large") && c.columns == 512))
            continue;
        const QString path = dir.filePath(QStringLiteral("%1x%2.dcm").arg(c.columns).arg(c.rows));
        PacsSim::ImageSpec spec;
        spec.columns = c.columns;
        spec.rows = c.rows;
        spec.modality = QString::fromLatin1(c.modality);
        QString error;
        if (!PacsSim::WriteDicomFile(path, spec, PacsSim::NewUid(), PacsSim::NewUid(), PacsSim::NewUid(), &error)) {
            std::fprintf(stderr, "cannot write the image: %s\n", qPrintable(error));
            return 1;
        }
        std::vector<double> viewer, bare;
        QSize area;
        for (int i = -2; i < runs; ++i) { // two warm-up rounds; the two sides alternate
            const double v = OpenViewer(path, &area);
            const double b = OpenBare(path, area);
            if (v < 0 || b < 0) {
                std::fprintf(stderr, "%s: no picture was painted\n", c.label);
                return 1;
            }
            if (i >= 0) {
                viewer.push_back(v);
                bare.push_back(b);
            }
        }
        const double ratio = Median(viewer) / Median(bare);
        over = over || ratio > 2.0;
        std::printf("%-20s viewer: command to first picture %8.2f ms   bare window with DCMTK's render %8.2f ms   "
                    "ratio %.2f (limit 2.0) %s   (image area %d x %d, medians of %d runs)\n",
                    c.label, Median(viewer), Median(bare), ratio, ratio <= 2.0 ? "ok" : "OVER", area.width(),
                    area.height(), runs);
    }
    return over ? 3 : 0;
}
