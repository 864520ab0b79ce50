#pragma once
// A figure's handle: a small square over the image that the user drags to move one point of the figure.
#include "viewer/VelLine.h"

#include <QWidget>

class OverlayHandle : public QWidget
{
    Q_OBJECT
public:
    // Buttons as the events report them.
    enum { ButtonLeft = 1, ButtonRight = 2, ButtonMiddle = 4 };

    // A hidden 5 x 5 yellow square with the size-all pointer; index is its element number (the slot).
    OverlayHandle(QWidget *parent, int index);
    // A new element made from this one: same size, colour and pointer, hidden.
    OverlayHandle *Clone(int index) const;

    int Index() const { return m_index; }
    // Colours as 0x00BBGGRR.
    int BackColour() const { return m_backColour; }
    void SetBackColour(int colour);

Q_SIGNALS:
    // x, y in twips from the handle's top-left corner. The press and release carry the button
    // concerned; the move carries the buttons held.
    void MouseDown(int index, int button, int shift, float x, float y);
    void MouseMove(int index, int button, int shift, float x, float y);
    void MouseUp(int index, int button, int shift, float x, float y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_index;
    int m_backColour = VelLine::kYellow;
};

// Moves ctl by (X - X0, Y - Y0) twips, so that the point grabbed at (X0, Y0) inside it comes back under
// the pointer at (X, Y).
void MoveWithMouse(QWidget *ctl, float X0, float Y0, float X, float Y);
