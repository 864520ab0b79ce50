/*
 * Maps each viewer picture to an SVG name in the viewer's resources and draws it into a
 * transparent square pixmap. For selected buttons, a highlight picture is drawn first and lies
 * beneath the picture. The picture set is built on first use, which also registers the resources,
 * and later calls reuse it.
 */
#include "viewer/core/ViewerIcons.h"
#include "platform/core/SvgPicture.h"

#include <QPainter>

// Out of any namespace, as the declaration Q_INIT_RESOURCE makes must be.
static void RegisterViewerPictures()
{
    // Registers the compiled resource file named ViewerIcons, which resources built into a library
    // need before their paths can be opened.
    Q_INIT_RESOURCE(ViewerIcons);
}

namespace {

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
    // Reached only for a value outside the enumeration; the name is then empty.
    return "";
}

const SvgPictureSet<ViewerPicture> &Pictures()
{
    // A function-local static: built once, on the first call, which is also when
    // RegisterViewerPictures runs; PictureName turns each value into its file name.
    static const SvgPictureSet<ViewerPicture> pictures(RegisterViewerPictures, ":/viewer/pictures", PictureName);
    return pictures;
}

} // namespace

QPixmap ViewerIcon(ViewerPicture picture, bool highlighted, int side)
{
    QPixmap pixmap(side, side);
    // A new QPixmap holds undefined pixels, so it is cleared first; the parts outside the picture
    // then show what lies beneath.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QRectF square(0, 0, side, side);
    if (highlighted) // the selected look: a yellow ring around the picture
        DrawSvgPicture(p, Pictures().Path("highlight"), square);
    Pictures().Draw(p, picture, square);
    return pixmap;
}
