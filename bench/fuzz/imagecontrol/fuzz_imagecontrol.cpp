// Fuzz target: the bytes as a DICOM file shown by the image control, as the viewer shows one: loaded, painted fitted,
// zoomed, windowed and inverted, its full-resolution render, a region study, the pointer's value and the DICOM data.
#include "viewer/frame/ImageIntegrity.h"
#include "viewer/ezDICOMX.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <dcmtk/oflog/oflog.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace {

QApplication *g_app = nullptr;
ezDICOMX *g_control = nullptr;
QString g_path;

void MovePointer(QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(g_control, &move);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_app = new QApplication(*argc, *argv);
    OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    // A smaller bound than the viewer's keeps each run short; the refusal itself is the same code.
    ImageIntegrity::MaxFrameBytes() = int64_t(256) << 10;
    g_path = QStringLiteral("/dev/shm/fuzz_imagecontrol.%1.dcm").arg(getpid());
    if (!QFile::exists(QStringLiteral("/dev/shm")))
        g_path = QStringLiteral("/tmp/fuzz_imagecontrol.%1.dcm").arg(getpid());
    g_control = new ezDICOMX;
    g_control->resize(160, 120);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(g_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    ezDICOMX &control = *g_control;
    control.SetGreyPolarity(-1);
    control.SetFitToWindow(true);
    control.SetImageFileName(g_path);
    QImage screen(control.size(), QImage::Format_RGB32);
    control.render(&screen);
    if (!control.IsImageLoaded()) {
        (void)control.DicomDataText();
        return 0;
    }
    MovePointer(QPoint(20, 20));
    control.SetZoom(800);
    control.SetWindow(control.WindowCentre() + 1000, control.WindowWidth() / 3);
    control.SetGreyPolarity(1);
    control.render(&screen);
    MovePointer(QPoint(100, 70));
    if (int64_t(control.ImageWidth()) * control.ImageHeight() <= 65536) { // the print and copy render, when short
        const QImage full = control.RenderedImage();
        if (full.isNull() || full.width() != control.ImageWidth() || full.height() != control.ImageHeight())
            __builtin_trap(); // a loaded image always renders whole
    }
    (void)control.View().Frame()->Statistics(QRect(-3, -3, 70, 70));
    (void)control.DicomDataText();
    return 0;
}
