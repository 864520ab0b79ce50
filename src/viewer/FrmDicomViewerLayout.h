#pragma once
// Units and small builders shared by the viewer window's source files.
#include "platform/core/WindowSystem.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

namespace ViewerLayout {
// Twips to pixels at 96 dots per inch.
constexpr int px(int twips)
{
    return twips / WindowSystem::kTwipsPerPixel;
}

// A button's back colour given as 0x00BBGGRR.
inline QString ColourStyle(int colour)
{
    const QColor c(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
    return QStringLiteral("QToolButton, QPushButton { background: %1; border: 1px solid #808080; }").arg(c.name());
}

// A button placed in twips, without focus.
template <typename Button>
Button *MakeButton(QWidget *parent, const QString &name, const QString &tip, QRect twips)
{
    auto *b = new Button(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setGeometry(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height()));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace ViewerLayout
