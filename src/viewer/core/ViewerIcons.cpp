#include "viewer/core/ViewerIcons.h"
#include "platform/core/SvgPicture.h"

#include <QPainter>

// Out of any namespace, as the declaration Q_INIT_RESOURCE makes must be.
static void RegisterViewerPictures()
{
    // The library is static: the linker keeps the pictures only because this names them.
    Q_INIT_RESOURCE(ViewerIcons);
}

namespace {

QString PicturePath(const char *name)
{
    static const bool registered = (RegisterViewerPictures(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/viewer/pictures/%1.svg").arg(QLatin1StringView(name));
}

const char *PictureName(ViewerPicture picture)
{
    switch (picture) {
    case ViewerPicture::DicomData: return "dicom-data";
    case ViewerPicture::Zoom100: return "zoom-100";
    case ViewerPicture::Contrast: return "contrast";
    case ViewerPicture::Region: return "region";
    case ViewerPicture::Magnifier: return "magnifier";
    case ViewerPicture::Pan: return "pan";
    case ViewerPicture::QuickMeasure: return "quick-measure";
    case ViewerPicture::Invert: return "invert";
    case ViewerPicture::Reset: return "reset";
    case ViewerPicture::PrintImage: return "print-image";
    case ViewerPicture::PrintScreen: return "print-screen";
    case ViewerPicture::Measures: return "measures";
    case ViewerPicture::ToolText: return "tool-text";
    case ViewerPicture::ToolDistance: return "tool-distance";
    case ViewerPicture::ToolAngleLines: return "tool-angle-lines";
    case ViewerPicture::ToolHeight: return "tool-height";
    case ViewerPicture::ToolUndo: return "tool-undo";
    case ViewerPicture::ToolDeleteAll: return "tool-delete-all";
    case ViewerPicture::ToolAngleVertex: return "tool-angle-vertex";
    }
    return "";
}

} // namespace

QPixmap ViewerIcon(ViewerPicture picture, bool highlighted, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QRectF square(0, 0, side, side);
    if (highlighted) // the selected look: a yellow ring around the picture
        DrawSvgPicture(p, PicturePath("highlight"), square);
    DrawSvgPicture(p, PicturePath(PictureName(picture)), square);
    return pixmap;
}
