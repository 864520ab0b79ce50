#pragma once
// The region-selection window: the user drags a rectangle over the picture it shows, and that part
// of the picture opens in the capture window.
#include <QImage>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QWidget>

// The region between the press and the release: the corners ordered so that the rectangle does
// not depend on the direction of the drag; empty for a click without movement.
QRect SelectionRegion(QPoint start, QPoint end);

class frmScreenCopy : public QWidget
{
    Q_OBJECT
public:
    // One dotted yellow line of the rubber band.
    struct BandLine {
        QLine Position;
        bool Visible = false;
    };

    explicit frmScreenCopy(QWidget *parent = nullptr);

    // The window's persistent image: the picture the user selects from (the caller puts the
    // screen's picture here before showing the window).
    void SetPicture(const QImage &picture);
    const QImage &Picture() const { return m_image; }

    void Form_Load();
    void Form_Activate() {}
    void Form_MouseDown(int Button, QPointF position);
    void Form_MouseMove(QPointF position);
    void Form_MouseUp(QPointF position);

    BandLine Line1, Line2, Line3, Line4;

    // A button is held: the rubber band follows the pointer.
    bool Selecting = false;
    int StartX = 0;
    int StartY = 0;
    int EndX = 0;
    int EndY = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void StartSelection(QPointF position);
    void DrawSelectionBand(QPointF position);
    void CopySelection(QPointF position); // the selected block into the capture canvas, shown modally
    void hideBand();

    QImage m_image;
};
