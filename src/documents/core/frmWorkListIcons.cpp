/*
 * Draws the worklist form's send and quit button pictures from SVG files under
 * :/documents/pictures; the picture set is built once, on first use, and registers the resource
 * file as it is built.
 */
#include "documents/core/frmWorkListIcons.h"
#include "platform/core/SvgPicture.h"

// Out of any namespace, as the declaration Q_INIT_RESOURCE makes must be.
static void RegisterWorkListPictures()
{
    Q_INIT_RESOURCE(frmWorkListIcons);
}

namespace {

const char *FileName(WorkListPicture picture)
{
    // Every value other than Send maps to the "quit" file.
    return picture == WorkListPicture::Send ? "send" : "quit";
}

const SvgPictureSet<WorkListPicture> &Pictures()
{
    static const SvgPictureSet<WorkListPicture> pictures(RegisterWorkListPictures, ":/documents/pictures", FileName);
    return pictures;
}

} // namespace

QPixmap DrawWorkListPicture(WorkListPicture picture, int side)
{
    return Pictures().Draw(picture, side);
}

QIcon WorkListIcon(WorkListPicture picture, int side)
{
    return Pictures().Icon(picture, side);
}
