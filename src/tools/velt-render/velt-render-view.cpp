// velt-render through the image control's own drawing model (DicomFrame, DicomView) without a window, loaded by
// velt-render only when needed: for every command line but the plain picture at 100 %, and for images larger than
// the control. Qt is loaded with it, the DICOM libraries velt-render has loaded already are shared. It loads the file
// as the control does and writes what the control shows as a PNG picture, and holds the picture once.
//
// Command line: as velt-render's (see there). Messages name velt-render, the command the user gave.
#include "viewer/core/DicomFrame.h"
#include "viewer/core/DicomView.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QStringList>

#include <dcmtk/oflog/oflog.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr int kMaxSide = 8192;
// Qt's PNG compression, 0 to 100 (zlib's level 2 or so): about the size other tools write, a fraction of the time.
constexpr int kPngCompression = 20;

struct Options {
    QString image;
    QString output;
    int zoom = 100;
    std::optional<std::pair<double, double>> window;
};

int Usage(const QString &problem)
{
    std::fprintf(stderr, "velt-render: %s\nusage: velt-render <image> <out.png> [--zoom N] [--window C W]\n",
                 problem.toLocal8Bit().constData());
    return 2;
}

// Reads the command line; an empty text when it is right, else what is wrong.
QString Parse(const QStringList &arguments, Options *options)
{
    QStringList positional;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        bool ok = true, ok2 = true;
        if (argument == QLatin1String("--zoom")) {
            if (i + 1 >= arguments.size())
                return QStringLiteral("--zoom needs a value");
            options->zoom = arguments.at(++i).toInt(&ok);
            if (!ok || options->zoom < DicomView::kMinZoom || options->zoom > DicomView::kMaxZoom)
                return QStringLiteral("--zoom takes a whole number from %1 to %2").arg(DicomView::kMinZoom).arg(DicomView::kMaxZoom);
        } else if (argument == QLatin1String("--window")) {
            if (i + 2 >= arguments.size())
                return QStringLiteral("--window needs a centre and a width");
            const double centre = arguments.at(++i).toDouble(&ok);
            const double width = arguments.at(++i).toDouble(&ok2);
            if (!ok || !ok2 || !qIsFinite(centre) || !qIsFinite(width) || width < 1)
                return QStringLiteral("--window takes a centre and a width of at least 1");
            options->window = std::make_pair(centre, width);
        } else if (argument.startsWith(QLatin1String("--"))) {
            return QStringLiteral("unknown option %1").arg(argument);
        } else {
            positional << argument;
        }
    }
    if (positional.size() != 2)
        return QStringLiteral("an image and an output file are needed");
    options->image = positional.at(0);
    options->output = positional.at(1);
    return {};
}

} // namespace

extern "C" __attribute__((visibility("default"))) int VeltRenderView(int argc, char **argv)
{
    // No application object and no plugin: the picture is written by Qt's own PNG writer, and looking for image
    // plugins would cost more than the whole picture.
    QCoreApplication::setLibraryPaths({});
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Options options;
    const QString problem = Parse(arguments, &options);
    if (!problem.isEmpty())
        return Usage(problem);

    OFLog::configure(OFLogger::ERROR_LOG_LEVEL); // the decoder's warnings on odd files are not the control's message
    QString error;
    const std::unique_ptr<DicomFrame> frame = DicomFrame::Load(options.image, &error);
    if (!frame) {
        std::fprintf(stderr, "Image illisible : %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // What the image control paints: its drawing model, the control sized to the zoomed image (at most kMaxSide
    // a side, its top-left part beyond), nothing drawn over it after loading.
    DicomView view;
    view.SetViewport(QSize(1, 1)); // zoomed from the top-left corner, then sized to the zoomed image
    view.SetFrame(frame.get());
    view.SetZoom(options.zoom);
    const QSize zoomed = view.ZoomedSize();
    const QSize shownSize(std::clamp(zoomed.width(), 1, kMaxSide), std::clamp(zoomed.height(), 1, kMaxSide));
    view.SetViewport(shownSize);
    if (options.window)
        view.SetWindow(options.window->first, options.window->second);
    // At 100 % the whole image is the full-resolution render, made in bands, grey as one byte a pixel; otherwise
    // the control's own picture of the view.
    QImage shown = options.zoom == 100 && shownSize == zoomed ? view.FullImage() : view.Rendered();
    // A grey picture is written grey, at a light compression: deflating three times the bytes at the default
    // level took most of the time of a small picture.
    if (!shown.isNull() && !frame->IsColour() && shown.format() != QImage::Format_Grayscale8)
        shown = shown.convertToFormat(QImage::Format_Grayscale8);
    QImageWriter writer(options.output, QByteArrayLiteral("png"));
    writer.setCompression(kPngCompression);
    if (shown.isNull() || !writer.write(shown)) {
        std::fprintf(stderr, "velt-render: cannot write %s: %s\n", options.output.toLocal8Bit().constData(),
                     writer.errorString().toLocal8Bit().constData());
        return 2;
    }
    return 0;
}
