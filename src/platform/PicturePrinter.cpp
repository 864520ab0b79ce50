/*
 * PrintNow checks that there is a picture, lets PrintTarget choose the printer (or a test PDF),
 * sets A4, orientation and colour mode, and paints a single page through DrawPage. Any failure
 * leaves its message in m_error, which each call clears first. HeaderLines and PageImage are
 * static so they can be used without printing.
 */
#include "platform/PicturePrinter.h"

#include "platform/PrintTarget.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace {
QFont headerFont()
{
    QFont font(QString::fromLatin1(PrintLayout::kFontFamily), PrintLayout::kHeaderPoints);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
} // namespace

QStringList PicturePrinter::HeaderLines(const QString &headerText)
{
    // Example: "A|B|" splits into "A", "B", "" and the trailing empty entry is dropped, giving two
    // lines; "" gives no lines; "A||B" keeps its empty middle line. split always returns at least
    // one element, so last() has one to read.
    QStringList lines = headerText.split(QLatin1Char('|'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QImage PicturePrinter::PageImage(const QImage &picture)
{
    // An image already stored as 8-bit grey is returned as is; allGray() would scan every pixel
    // only for other formats.
    if (picture.format() != QImage::Format_Grayscale8 && picture.allGray())
        return picture.convertToFormat(QImage::Format_Grayscale8);
    return picture;
}

QString PicturePrinter::NoPictureText()
{
    return QStringLiteral("Il n'y a pas d'image à imprimer.");
}

void PicturePrinter::DrawPage(QPainter &painter, const QRectF &pageRect, const QImage &picture) const
{
    painter.setFont(headerFont());
    // Measured against the painter's device, so widths and spacing are in printer pixels.
    const QFontMetricsF metrics(painter.font(), painter.device());
    qreal y = pageRect.top();
    const QStringList lines = HeaderLines(PrintHeaderText);
    for (const QString &line : lines) {
        // A line wider than the page is cut with an ellipsis on the right rather than wrapped.
        const QString shown = metrics.elidedText(line, Qt::ElideRight, pageRect.width());
        painter.drawText(QPointF(pageRect.left(), y + metrics.ascent()), shown);
        y += metrics.lineSpacing();
    }
    // The gap follows header lines only. With line spacing L, three lines put the picture's frame
    // 3.5 L below the top.
    if (!lines.isEmpty())
        y += metrics.lineSpacing() * PrintLayout::kGapAfterHeaderLines;

    const QRectF frame(pageRect.left(), y, pageRect.width(), pageRect.bottom() - y);
    // When the header fills the page the frame has no height and nothing else is drawn.
    if (frame.height() <= 0 || picture.isNull())
        return;
    // Only the frame is filled, so the header area stays unpainted.
    painter.fillRect(frame, PrintBackColor);
    QSizeF size = picture.size();
    // Example: a 1000x500 picture in an 800x800 frame becomes 800x400, centred with 200 above and
    // below.
    size.scale(frame.size(), Qt::KeepAspectRatio);
    const QRectF target(frame.left() + (frame.width() - size.width()) / 2, frame.top() + (frame.height() - size.height()) / 2,
                        size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
}

bool PicturePrinter::PrintNow()
{
    m_error.clear();
    if (PrintImage.isNull() || PrintImage.width() <= 0 || PrintImage.height() <= 0) {
        m_error = NoPictureText();
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    m_error = PrintTarget::Setup(printer, PrinterName);
    if (!m_error.isEmpty())
        return false;
    // The colour mode set below depends on this image's format, so it is converted first.
    const QImage picture = PageImage(PrintImage);
    printer.setDocName(QStringLiteral("VeltDicom"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(PrintLayout == Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Grey pages keep the picture lossless in the print stream; colour pictures would be recompressed.
    printer.setColorMode(picture.format() == QImage::Format_Grayscale8 ? QPrinter::GrayScale : QPrinter::Color);
    QPainter painter;
    if (!painter.begin(&printer)) {
        m_error = PrintTarget::PrintFailedText();
        return false;
    }
    // The painter's origin on the printer is the corner of the printable area, so the rectangle
    // starts at (0,0) with that area's size.
    DrawPage(painter, QRectF(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size()), picture);
    if (!painter.end()) {
        m_error = PrintTarget::PrintFailedText();
        return false;
    }
    return true;
}
