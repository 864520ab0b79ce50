/*
 * Draws the wait-box pictures from SVG resources through one SvgPictureSet, built on the first
 * call and shared by both DrawWaitPicture overloads; the set is handed the resource registration
 * function, the resource folder and FileName.
 */
#include "shared/core/WaitPictures.h"
#include "platform/core/SvgPicture.h"

// Out of any namespace, as the declaration Q_INIT_RESOURCE makes must be.
static void RegisterWaitPictures()
{
    Q_INIT_RESOURCE(WaitPictures);
}

namespace {

const char *FileName(WaitPicture picture)
{
    // Any value other than Hourglass, Done included, maps to the "done" file.
    return picture == WaitPicture::Hourglass ? "hourglass" : "done";
}

const SvgPictureSet<WaitPicture> &Pictures()
{
    static const SvgPictureSet<WaitPicture> pictures(RegisterWaitPictures, ":/shared/pictures", FileName);
    return pictures;
}

} // namespace

void DrawWaitPicture(QPainter &painter, WaitPicture picture, const QRectF &bounds)
{
    Pictures().Draw(painter, picture, bounds);
}

QPixmap DrawWaitPicture(WaitPicture picture, int side)
{
    return Pictures().Draw(picture, side);
}
