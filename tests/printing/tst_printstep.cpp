// The print step of a printed image: the header rule, the page as printed (read back from PDF), the
// printer chosen, and a print that cannot happen.
#include "TestSupport.h"
#include "TestMsgBox.h"

#include "PdfPages.h"
#include "PrintCapture.h"
#include "platform/core/MsgBox.h"
#include "platform/PicturePrinter.h"
#include "shared/PrintStep.h"

// Drives PrintPictureStep against a PrintCapture that stands in for the installed printers and
// keeps each print as a PDF. m_boxes records the message boxes shown, so every test can check that
// none appeared, or which one did.
class TestPrintStep : public QObject
{
    Q_OBJECT

    BoxRecorder m_boxes;

    // A dark picture with a pattern in every pixel, grey, or tinted when colour is asked.
    static QImage pattern(QSize size, bool colour)
    {
        // Grey pictures are made as Grayscale8 and colour pictures as RGB32. printsOnePage can
        // then convert either one to the row's format.
        QImage image(size, colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // v stays in 0..63, so every pixel is dark enough for darkArea to find. For
                // example, x=10, y=3 gives (70+39)%64 = 45. In colour the blue channel runs from
                // 60 down to 29, while red follows v.
                const int v = (x * 7 + y * 13) % 64;
                if (colour)
                    image.setPixel(x, y, qRgb(v, 0, 60 - v / 2));
                else
                    image.setPixel(x, y, qRgb(v, v, v));
            }
        return image;
    }

private Q_SLOTS:
    // init starts recording before each test. cleanup gives MsgBox an empty handler afterwards, so
    // one test's recorder is not left attached for the next.
    void init() { m_boxes.Listen(); }
    void cleanup() { MsgBox::SetHandler({}); }

    // The layout column is the PrintLayout value the printer should end with. Rows with layout 4
    // expect the A4 page turned, which matches the rows whose picture is wider than high.
    void printsOnePage_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("colour");
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QStringList>("lines");

        const QString name = QStringLiteral("DURAND PAUL"), date = QStringLiteral("03/11/2024");
        const QString header = QStringLiteral("Cabinet de radiologie du Parc");
        // The lines column is both the header text expected in the PDF and, joined with '|', the
        // text PrintHeaderTextOf should build. Empty header parts drop their line.
        QTest::newRow("higher than wide, every header line")
            << header << name << date << QSize(300, 400) << false << QImage::Format_Grayscale8 << 2
            << QStringList{header, QStringLiteral("Patient: DURAND PAUL"), QStringLiteral("Date de l'examen: 03/11/2024")};
        QTest::newRow("wider than high, no first line")
            << QString() << name << date << QSize(400, 300) << false << QImage::Format_Grayscale8 << 4
            << QStringList{QStringLiteral("Patient: DURAND PAUL"), QStringLiteral("Date de l'examen: 03/11/2024")};
        QTest::newRow("square, no header at all")
            << QString() << QString() << QString() << QSize(256, 256) << false << QImage::Format_Grayscale8 << 2 << QStringList{};
        QTest::newRow("very wide, no date line")
            << header << name << QString() << QSize(640, 200) << false << QImage::Format_Grayscale8 << 4
            << QStringList{header, QStringLiteral("Patient: DURAND PAUL")};
        // At 201x200 this picture is one pixel wider than high, which is enough to turn the page.
        // Its grey values sit in RGB32 pixels.
        QTest::newRow("grey picture held in colour pixels")
            << QString() << QString() << date << QSize(201, 200) << false << QImage::Format_RGB32 << 4
            << QStringList{QStringLiteral("Date de l'examen: 03/11/2024")};
        QTest::newRow("colour picture")
            << QString() << name << QString() << QSize(200, 300) << true << QImage::Format_RGB32 << 2
            << QStringList{QStringLiteral("Patient: DURAND PAUL")};
    }
    void printsOnePage()
    {
        QFETCH(QString, header);
        QFETCH(QString, name);
        QFETCH(QString, date);
        QFETCH(QSize, size);
        QFETCH(bool, colour);
        QFETCH(QImage::Format, format);
        QFETCH(int, layout);
        QFETCH(QStringList, lines);

        const QString text = PrintHeaderTextOf(header, name, date);
        // The header text ends every line with '|'. The lines {"Patient: X", "Date…"} give
        // "Patient: X|Date…|", and no lines give a null string.
        QCOMPARE(text, lines.isEmpty() ? QString() : lines.join(QLatin1Char('|')) + QLatin1Char('|'));

        // Only "Images" is installed, so the print must go there.
        PrintCapture capture({QStringLiteral("Images")});
        PicturePrinter printer;
        const QImage picture = pattern(size, colour).convertToFormat(format);
        QVERIFY(PrintPictureStep(printer, picture, text, QStringLiteral("Images")));
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(printer.PrintLayout, layout);
        QCOMPARE(capture.printers(), QStringList{QStringLiteral("Images")});
        // The one captured print, as PDF text.
        const QString pdf = capture.documents.at(0).pdf;

        QCOMPARE(PdfPages::pageCount(pdf), 1);
        QCOMPARE(PdfPages::textLines(pdf), lines);

        // A4, turned for pictures wider than high; the picture fills the width or the height left
        // under the header, its proportions kept.
        const QImage page = PdfPages::pageImage(pdf);
        QVERIFY(!page.isNull());
        // A4 at 36 pixels per inch. 210/25.4*36 = 297.6 rounds to 298, and 297/25.4*36 = 420.9
        // rounds to 421. The portrait page is therefore 298x421, and the turned one is 421x298.
        const QSize a4(qRound(210 / 25.4 * 36), qRound(297 / 25.4 * 36));
        QCOMPARE(page.size(), layout == 4 ? a4.transposed() : a4);
        const QRect area = PdfPages::darkArea(page);
        QVERIFY(!area.isNull());
        // The dark area keeps the picture's proportions within 0.05. A 300x400 picture has a ratio
        // of 0.75, so the area's ratio must lie between 0.70 and 0.80. On failure the message
        // shows the area's size.
        QVERIFY2(qAbs(double(area.width()) / area.height() - double(size.width()) / size.height()) < 0.05,
                 qPrintable(QStringLiteral("%1x%2").arg(area.width()).arg(area.height())));
        // Either the picture spans most of the page width, or it reaches nearly to the bottom
        // after the header.
        QVERIFY(area.width() > page.width() * 0.85 || area.bottom() > page.height() * 0.9);

        // The picture goes into the print at its full resolution; grey pictures stay exact.
        const QList<PdfPages::Embedded> images = PdfPages::embedded(pdf);
        QCOMPARE(images.size(), 1);
        // The embedded image has the picture's own pixel size, not the size it is drawn at on the
        // page.
        QCOMPARE(QSize(images[0].width, images[0].height), size);
        QCOMPARE(images[0].color, colour ? QStringLiteral("rgb") : QStringLiteral("gray"));
        if (!colour) {
            // Grey pictures must come back from the PDF pixel for pixel.
            QCOMPARE(images[0].encoding, QStringLiteral("image"));
            QCOMPARE(PdfPages::firstEmbeddedImage(pdf).convertToFormat(QImage::Format_Grayscale8),
                     picture.convertToFormat(QImage::Format_Grayscale8));
        }
    }

    // The header sits above the picture, in its order.
    void headerIsAboveThePicture()
    {
        PrintCapture capture({QStringLiteral("Images")});
        PicturePrinter printer;
        QVERIFY(PrintPictureStep(printer, pattern(QSize(300, 400), false),
                                 PrintHeaderTextOf(QStringLiteral("Cabinet"), QStringLiteral("DURAND"), QStringLiteral("01/02/2024")),
                                 QStringLiteral("Images")));
        const QString pdf = capture.documents.at(0).pdf;
        const double top1 = PdfPages::wordTop(pdf, QStringLiteral("Cabinet"));
        const double top2 = PdfPages::wordTop(pdf, QStringLiteral("Patient:"));
        const double top3 = PdfPages::wordTop(pdf, QStringLiteral("Date"));
        // The three header lines appear top to bottom in the order the text gives them.
        QVERIFY(top1 >= 0 && top1 < top2 && top2 < top3);
        // At 72 dpi one pixel is one point, so the dark area's top is in the same unit as wordTop.
        // The picture must start more than 10 points below the date line.
        const QRect area = PdfPages::darkArea(PdfPages::pageImage(pdf, 1, 72)); // 72 dpi: pixels are points
        QVERIFY(area.top() > top3 + 10);
    }

    // The back colour fills the picture's frame around the picture.
    void backColourFillsTheFrame_data()
    {
        QTest::addColumn<QColor>("back");
        QTest::newRow("black") << QColor(Qt::black);
        QTest::newRow("white") << QColor(Qt::white);
    }
    void backColourFillsTheFrame()
    {
        QFETCH(QColor, back);
        PrintCapture capture({QStringLiteral("Images")});
        PicturePrinter printer;
        printer.PrintBackColor = back;
        // An all-white picture means any dark pixels on the page come from the back colour alone.
        QImage white(100, 100, QImage::Format_Grayscale8);
        white.fill(Qt::white);
        QVERIFY(PrintPictureStep(printer, white, QString(), QStringLiteral("Images")));
        const QImage page = PdfPages::pageImage(capture.documents.at(0).pdf);
        const QRect dark = PdfPages::darkArea(page);
        if (back == Qt::white) {
            // With a white back, nothing on the page is dark.
            QVERIFY(dark.isNull());
        } else {
            // Black above and below the square picture, over the height of the portrait page.
            QVERIFY(dark.height() > page.height() * 0.85);
            // Just inside the top and bottom of the dark area is back colour. The page centre is
            // the white picture itself, and it is exactly 255.
            QVERIFY(qGray(page.pixel(page.width() / 2, dark.top() + 2)) < 64);
            QVERIFY(qGray(page.pixel(page.width() / 2, dark.bottom() - 2)) < 64);
            QCOMPARE(qGray(page.pixel(page.width() / 2, page.height() / 2)), 255);
        }
    }

    void choosesThePrinter_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("used");
        // The requested printer is used only when a printer of exactly that name is installed.
        // Otherwise, and for an empty name, the printer selected beforehand is used.
        QTest::newRow("installed") << "Etiquettes" << "Images" << "Images";
        QTest::newRow("not installed: the current printer") << "Etiquettes" << "Imprimante du cabinet" << "Etiquettes";
        QTest::newRow("letter case counts") << "Etiquettes" << "images" << "Etiquettes";
        QTest::newRow("empty name: the current printer") << "Images" << "" << "Images";
    }
    void choosesThePrinter()
    {
        QFETCH(QString, current);
        QFETCH(QString, requested);
        QFETCH(QString, used);
        PrintCapture capture({QStringLiteral("Etiquettes"), QStringLiteral("Images")});
        // Makes the row's current printer the one a fallback lands on.
        QVERIFY(Printers::Select(current));
        PicturePrinter printer;
        QVERIFY(PrintPictureStep(printer, pattern(QSize(20, 20), false), QString(), requested));
        QCOMPARE(capture.printers(), QStringList{used});
        // PrinterName keeps the requested name even when another printer printed.
        QCOMPARE(printer.PrinterName, requested);
    }

    void nothingPrintsWithoutAPrinterOrAPicture_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("message");
        QTest::newRow("no printer installed") << QStringList{} << true << "Il n'y a pas d'imprimante sur votre station.";
        QTest::newRow("no picture") << QStringList{QStringLiteral("Images")} << false << "Il n'y a pas d'image à imprimer.";
    }
    void nothingPrintsWithoutAPrinterOrAPicture()
    {
        QFETCH(QStringList, installed);
        QFETCH(bool, picture);
        QFETCH(QString, message);
        // The installed-names seam is replaced only for this test's scope, so "no printer
        // installed" is simulated by an empty list.
        TestSupport::ScopedValue printers(Printers::TestSeams().InstalledNames,
                                          std::function<QStringList()>([installed] { return installed; }));
        PicturePrinter printer;
        // A null QImage stands for the missing picture. Each row has exactly one thing missing, so
        // the matching message is the only one expected.
        const bool printed = PrintPictureStep(printer, picture ? pattern(QSize(20, 10), false) : QImage(),
                                              QStringLiteral("Patient: X|"), QStringLiteral("Images"));
        QVERIFY(!printed);
        // One exclamation box, titled with the application name, explains the refusal, and the
        // step returns false.
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, message);
        QCOMPARE(m_boxes[0].title, QStringLiteral("VeltDicom"));
        QCOMPARE(m_boxes[0].icon, MsgBox::Exclamation);
    }
};

VELT_TEST_MAIN(TestPrintStep)
#include "tst_printstep.moc"
