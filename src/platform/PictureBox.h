#pragma once
// Stand-in for a picture box: a black surface that shows one picture scaled to fit, aspect ratio kept.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

class PictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    // Shows the picture in the file at path (its format is told by its content). False when the file
    // is missing or is no readable picture: the box then keeps what it showed.
    bool LoadPicture(const QString &path);
    // Shows nothing (black) again.
    void ClearPicture();
    bool HasPicture() const;
    QImage Picture() const;

    // Free text the owner keeps with the box.
    QString Tag;

Q_SIGNALS:
    // A left click released over the box; a double click gives Click() then DblClick() only.
    void Click();
    void DblClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
    QPixmap m_scaled; // m_picture fitted to the current size, made on demand
    bool m_afterDoubleClick = false;
};
