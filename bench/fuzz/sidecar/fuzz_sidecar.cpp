// Fuzz target: the bytes as an image's ".dgr" sidecar, read into the 50 figure slots and planned for the screen as the
// overlay draws them. Every complete record read is written back to the same 164 bytes.
#include "viewer/core/Mesures.h"
#include "viewer/core/OverlayDrawing.h"

#include <QFile>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace {
QString g_image;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QString folder = QFile::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm") : QStringLiteral("/tmp");
    g_image = QStringLiteral("%1/fuzz_sidecar.%2.dcm").arg(folder).arg(getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    {
        QFile file(SidecarPath(g_image));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    GraphicsArray graphics;
    if (!LoadGraphicsFile(graphics, g_image))
        return 0;
    const int complete = static_cast<int>(std::min<qsizetype>(bytes.size(), GraphicsArray::kSlots * GraphicRecord::kRecordSize)
                                          / GraphicRecord::kRecordSize);
    for (int slot = 1; slot <= GraphicsArray::kSlots; ++slot) {
        const GraphicRecord &record = graphics(slot);
        if (slot <= complete
            && EncodeGraphicRecord(record) != bytes.mid((slot - 1) * GraphicRecord::kRecordSize, GraphicRecord::kRecordSize))
            __builtin_trap(); // a record read is written back unchanged
        for (const double zoom : {1.0, 100.0, 3200.0})
            (void)PlanFigure(OverlayView{zoom, 512}, record);
    }
    (void)graphics.FreeGraphicIndex();
    return 0;
}
