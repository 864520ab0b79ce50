// The buttons' pictures of the main window and the viewer: each SVG file is found in the program's
// resources and draws something of its own, at the sizes the windows use and at any other.
#include "TestSupport.h"

#include "console/core/frmMainIcons.h"
#include "viewer/core/ViewerIcons.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace {

// The share of the square the picture paints.
double PaintedShare(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    qsizetype painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
    return double(painted) / double(image.width() * image.height());
}

// Below this the picture is a stray pixel or nothing: the thinnest one, a line, paints more than 5 %.
constexpr double kLeastPaintedShare = 0.02;

QList<ButtonPicture> AllButtonPictures()
{
    QList<ButtonPicture> all;
    for (int i = 0; i <= int(ButtonPicture::Print); ++i)
        all << ButtonPicture(i);
    return all;
}

QList<ViewerPicture> AllViewerPictures()
{
    QList<ViewerPicture> all;
    for (int i = 0; i <= int(ViewerPicture::ToolAngleVertex); ++i)
        all << ViewerPicture(i);
    return all;
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every picture at the smallest and the largest side the windows show it at; a name missing from the
    // resources, or resources the linker left out of the program, give an empty square.
    void everyPictureIsDrawn()
    {
        for (int side : {24, kToolWindowIconSide, kImageButtonSide}) {
            for (ButtonPicture picture : AllButtonPictures()) {
                const QPixmap drawn = DrawButtonPicture(picture, side);
                QCOMPARE(drawn.size(), QSize(side, side));
                QVERIFY2(PaintedShare(drawn) > kLeastPaintedShare,
                         qPrintable(QStringLiteral("main window picture %1 at %2 px").arg(int(picture)).arg(side)));
            }
        }
        for (bool highlighted : {false, true}) {
            for (ViewerPicture picture : AllViewerPictures()) {
                const QPixmap drawn = ViewerIcon(picture, highlighted);
                QCOMPARE(drawn.size(), QSize(28, 28));
                QVERIFY2(PaintedShare(drawn) > kLeastPaintedShare,
                         qPrintable(QStringLiteral("viewer picture %1").arg(int(picture))));
            }
        }
    }

    // Each button shows its own picture: two names led to one file would give two buttons alike.
    void noTwoPicturesAlike()
    {
        QList<QImage> seen;
        for (ButtonPicture picture : AllButtonPictures()) {
            const QImage image = DrawButtonPicture(picture).toImage();
            QVERIFY2(!seen.contains(image), qPrintable(QStringLiteral("main window picture %1").arg(int(picture))));
            seen << image;
        }
        seen.clear();
        for (ViewerPicture picture : AllViewerPictures()) {
            const QImage image = ViewerIcon(picture).toImage();
            QVERIFY2(!seen.contains(image), qPrintable(QStringLiteral("viewer picture %1").arg(int(picture))));
            seen << image;
            // The selected look adds the ring around the same picture.
            QVERIFY(ViewerIcon(picture, true).toImage() != image);
        }
    }

    // The buttons' icons are drawn at the size each button asks, larger than the side given too: Qt's SVG
    // icon engine is installed and reads the resources (a picture drawn once at the side would stop there).
    void iconsAreDrawnAtAnySize()
    {
        for (ButtonPicture picture : AllButtonPictures()) {
            const QIcon icon = ButtonIcon(picture, kToolWindowIconSide);
            QVERIFY(!icon.isNull());
            const QPixmap large = icon.pixmap(QSize(96, 96));
            QCOMPARE(large.size(), QSize(96, 96));
            QVERIFY(PaintedShare(large) > kLeastPaintedShare);
        }
    }
};

VELT_TEST_MAIN(TestPictures)
#include "tst_pictures.moc"
