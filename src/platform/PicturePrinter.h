#pragma once
// The picture-printing control: prints one A4 page per PrintNow, the header lines above the picture
// scaled to fit, on the named printer.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// The printed page: A4, header lines in the print font at the top, then a half-line gap, then the
// picture scaled to fit and centred in the rest.
namespace PrintLayout {
inline constexpr char kFontFamily[] = "Arial"; // printed headers and labels
constexpr int kHeaderPoints = 12;
constexpr qreal kGapAfterHeaderLines = 0.5; // in header lines
} // namespace PrintLayout

class PicturePrinter
{
public:
    enum Layout { Portrait = 2, Landscape = 4 };

    QString PrinterName;          // device name; a name not installed prints on the current printer
    int PrintLayout = Portrait;   // 2: portrait page, 4: landscape page
    QImage PrintImage;            // printed at its full resolution
    QString PrintHeaderText;      // header lines, each ended by "|"
    QColor PrintBackColor = Qt::white; // fills the picture's frame around the picture

    // Prints one page with the members above. False when no page was printed; ErrorText() tells why.
    bool PrintNow();
    QString ErrorText() const { return m_error; }

    // The header lines of a header text: split at "|", the empty text after the last bar left out.
    static QStringList HeaderLines(const QString &headerText);
    // The picture as it goes to the page: grey pictures as 8-bit grey (kept lossless by the printer
    // path), others unchanged.
    static QImage PageImage(const QImage &picture);
    // Draws the page on painter within the page's printable area pageRect.
    void DrawPage(QPainter &painter, const QRectF &pageRect, const QImage &picture) const;

    static QString NoPictureText();

private:
    QString m_error;
};
