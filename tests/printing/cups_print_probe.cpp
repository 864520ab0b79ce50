// Prints one picture page with its header through the console's print step on a named printer
// queue; used by the CUPS end-to-end test. Exit code 0 when the page was handed to the queue.
#include "platform/core/MsgBox.h"
#include "platform/PicturePrinter.h"
#include "platform/PrintTarget.h"
#include "platform/Printers.h"
#include "shared/PrintStep.h"

#include <QApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 && args.size() != 4) {
        std::fprintf(stderr, "usage: %s <printer queue> <first header line> [PDF file in place of the queue]\n",
                     qPrintable(args.value(0)));
        return 2;
    }
    const QString queue = args.at(1);
    if (args.size() == 4) {
        const QString pdf = args.at(3);
        Printers::TestSeams().PdfFile = [pdf](const QString &) { return pdf; };
    } else if (PrintTarget::Resolve(queue) != queue) { // the queue itself, not a fallback to the current printer
        std::fprintf(stderr, "printer queue %s is not installed (installed: %s)\n", qPrintable(queue),
                     qPrintable(Printers::InstalledNames().join(QStringLiteral(", "))));
        return 1;
    }
    MsgBox::SetHandler([](const MsgBox::Request &r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return MsgBox::AnswerOk;
    });
    // A grey ramp wider than high: a landscape page.
    QImage picture(300, 200, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / 299, x * 255 / 299, x * 255 / 299));
    PicturePrinter printer;
    const QString header = PrintHeaderTextOf(args.at(2), QStringLiteral("DURAND PAUL"), QStringLiteral("15/03/2024"));
    return PrintPictureStep(printer, picture, header, queue) ? 0 : 1;
}
