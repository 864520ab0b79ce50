// The pictures of the main window, the About window, the viewer, the worklist form and the wait boxes:
// each SVG file is found in the program's resources and draws something of its own, at the sizes the
// windows use and at any other.
#include "TestSupport.h"

#include "console/core/frmMainIcons.h"
#include "documents/core/frmWorkListIcons.h"
#include "shared/core/WaitPictures.h"
#include "viewer/core/ViewerIcons.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

// The share of the area (the whole square unless told) the picture paints.
double PaintedShare(const QPixmap &pixmap, QRect area = {})
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    if (area.isNull())
        area = image.rect();
    qsizetype painted = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
    return double(painted) / double(area.width() * area.height());
}

// Below this the picture is a stray pixel or nothing: the thinnest one, a line, paints more than 5 %.
constexpr double kLeastPaintedShare = 0.02;

QList<ButtonPicture> AllButtonPictures()
{
    QList<ButtonPicture> all;
    for (int i = 0; i <= int(ButtonPicture::CloseWindow); ++i)
        all << ButtonPicture(i);
    return all;
}

const QList<WorkListPicture> kWorkListPictures{WorkListPicture::Send, WorkListPicture::Quit};
const QList<WaitPicture> kWaitPictures{WaitPicture::Hourglass, WaitPicture::Done};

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
            for (WorkListPicture picture : kWorkListPictures) {
                const QPixmap drawn = DrawWorkListPicture(picture, side);
                QCOMPARE(drawn.size(), QSize(side, side));
                QVERIFY2(PaintedShare(drawn) > kLeastPaintedShare,
                         qPrintable(QStringLiteral("worklist picture %1 at %2 px").arg(int(picture)).arg(side)));
            }
            for (WaitPicture picture : kWaitPictures) {
                const QPixmap drawn = DrawWaitPicture(picture, side);
                QCOMPARE(drawn.size(), QSize(side, side));
                QVERIFY2(PaintedShare(drawn) > kLeastPaintedShare,
                         qPrintable(QStringLiteral("wait picture %1 at %2 px").arg(int(picture)).arg(side)));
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
        for (WorkListPicture picture : kWorkListPictures) {
            const QImage image = DrawWorkListPicture(picture).toImage();
            QVERIFY2(!seen.contains(image), qPrintable(QStringLiteral("worklist picture %1").arg(int(picture))));
            seen << image;
        }
        seen.clear();
        for (WaitPicture picture : kWaitPictures) {
            const QImage image = DrawWaitPicture(picture).toImage();
            QVERIFY2(!seen.contains(image), qPrintable(QStringLiteral("wait picture %1").arg(int(picture))));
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
        for (WorkListPicture picture : kWorkListPictures) {
            const QIcon icon = WorkListIcon(picture);
            QVERIFY(!icon.isNull());
            const QPixmap large = icon.pixmap(QSize(96, 96));
            QCOMPARE(large.size(), QSize(96, 96));
            QVERIFY(PaintedShare(large) > kLeastPaintedShare);
        }
    }

    // A wait box draws its picture beside its text, in the square it gives: the picture fills that square
    // and leaves the rest of the box alone (a picture stretched over the whole box would hide the text).
    void waitPictureStaysInItsSquare()
    {
        const QRect square(4, 6, kWaitPictureSide, kWaitPictureSide);
        for (WaitPicture picture : kWaitPictures) {
            QPixmap box(160, 60);
            box.fill(Qt::transparent);
            {
                QPainter painter(&box);
                DrawWaitPicture(painter, picture, square);
            }
            QVERIFY2(PaintedShare(box, square) > 0.3, qPrintable(QStringLiteral("wait picture %1").arg(int(picture))));
            QCOMPARE(PaintedShare(box, QRect(square.right() + 1, 0, box.width() - square.right() - 1, box.height())), 0.0);
        }
    }
};

VELT_TEST_MAIN(TestPictures)
#include "tst_pictures.moc"
