#pragma once
// The program's own pictures (buttons, notices) are SVG files in the libraries' resources: these draw
// one at whatever size is asked.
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
