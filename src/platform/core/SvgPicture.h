#pragma once
// The program's own pictures (buttons, notices) are SVG files in the libraries' resources: these draw
// one at whatever size is asked, and find a library's pictures by the names it gives them.
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The picture at path drawn over bounds; nothing is drawn when the file is missing or not SVG.
void DrawSvgPicture(QPainter &painter, const QString &path, const QRectF &bounds);
// The picture drawn on a transparent square of side pixels.
QPixmap DrawSvgPicture(const QString &path, int side);
// The picture as an icon drawn at the size each button asks; side is the size it is drawn at should Qt's
// SVG icon engine be missing.
QIcon SvgIcon(const QString &path, int side);

// The pictures of one library, each a value of Picture: the file "<folder>/<name>.svg" of the library's
// resources, name given by fileName. The libraries are static: the linker keeps a library's resource
// file only because registerFiles names it (Q_INIT_RESOURCE, in a function out of any namespace, as the
// declaration that macro makes must be); the set calls it once, when it is made, before any picture is
// drawn. A library keeps its set in a function-local static.
template<typename Picture>
class SvgPictureSet
{
public:
    SvgPictureSet(void (*registerFiles)(), const char *folder, const char *(*fileName)(Picture))
        : m_folder(QLatin1StringView(folder)), m_fileName(fileName)
    {
        registerFiles();
    }

    // The resource path of a picture, or of a file of the folder named without its extension.
    QString Path(Picture picture) const { return Path(m_fileName(picture)); }
    QString Path(const char *name) const
    {
        return QStringLiteral("%1/%2.svg").arg(m_folder, QLatin1StringView(name));
    }
    void Draw(QPainter &painter, Picture picture, const QRectF &bounds) const
    {
        DrawSvgPicture(painter, Path(picture), bounds);
    }
    QPixmap Draw(Picture picture, int side) const { return DrawSvgPicture(Path(picture), side); }
    QIcon Icon(Picture picture, int side) const { return SvgIcon(Path(picture), side); }

private:
    QString m_folder;
    const char *(*m_fileName)(Picture);
};
