#include "shared/core/WaitPictures.h"
#include "platform/core/SvgPicture.h"

// Out of any namespace, as the declaration Q_INIT_RESOURCE makes must be.
static void RegisterWaitPictures()
{
    // The library is static: the linker keeps the pictures only because this names them.
    Q_INIT_RESOURCE(WaitPictures);
}

namespace {

QString PicturePath(WaitPicture picture)
{
    static const bool registered = (RegisterWaitPictures(), true);
    Q_UNUSED(registered);
    const char *name = picture == WaitPicture::Hourglass ? "hourglass" : "done";
    return QStringLiteral(":/shared/pictures/%1.svg").arg(QLatin1StringView(name));
}

} // namespace

void DrawWaitPicture(QPainter &painter, WaitPicture picture, const QRectF &bounds)
{
    DrawSvgPicture(painter, PicturePath(picture), bounds);
}

QPixmap DrawWaitPicture(WaitPicture picture, int side)
{
    return DrawSvgPicture(PicturePath(picture), side);
}
