#include "documents/core/frmWorkListIcons.h"
#include "platform/core/SvgPicture.h"

// Out of any namespace, as the declaration Q_INIT_RESOURCE makes must be.
static void RegisterWorkListPictures()
{
    // The library is static: the linker keeps the pictures only because this names them.
    Q_INIT_RESOURCE(frmWorkListIcons);
}

namespace {

QString PicturePath(WorkListPicture picture)
{
    static const bool registered = (RegisterWorkListPictures(), true);
    Q_UNUSED(registered);
    const char *name = picture == WorkListPicture::Send ? "send" : "quit";
    return QStringLiteral(":/documents/pictures/%1.svg").arg(QLatin1StringView(name));
}

} // namespace

QPixmap DrawWorkListPicture(WorkListPicture picture, int side)
{
    return DrawSvgPicture(PicturePath(picture), side);
}

QIcon WorkListIcon(WorkListPicture picture, int side)
{
    return SvgIcon(PicturePath(picture), side);
}
