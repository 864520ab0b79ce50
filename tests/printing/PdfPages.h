#pragma once
// Reads printed PDF files back with the poppler tools: text, word positions, pages as pictures and
// the pictures embedded in them.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace PdfPages {

// Runs a poppler tool; its standard output, or "" when it failed.
inline QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// The text lines of the file, in reading order, blank lines and surrounding blanks left out.
inline QStringList textLines(const QString &pdf)
{
    QStringList lines;
    const QString text = QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString simplified = line.simplified();
        if (!simplified.isEmpty() && simplified != QStringLiteral("\f"))
            lines.append(simplified);
    }
    return lines;
}

inline int pageCount(const QString &pdf)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    const auto match = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The box, in points from the top-left of the page, of the first word equal to word; null when absent.
inline QRectF wordBox(const QString &pdf, const QString &word)
{
    const QString html = QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(5) == word)
            return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
    }
    return {};
}

inline double wordTop(const QString &pdf, const QString &word)
{
    const QRectF box = wordBox(pdf, word);
    return box.isNull() ? -1 : box.top();
}

// The names of the fonts the file uses, as pdffonts lists them (subset prefix left out).
inline QStringList fonts(const QString &pdf)
{
    QStringList out;
    const QStringList rows = QString::fromUtf8(run(QStringLiteral("pdffonts"), {pdf})).split(QLatin1Char('\n'));
    for (const QString &row : rows.mid(2)) {
        QString name = row.section(QLatin1Char(' '), 0, 0);
        if (name.isEmpty())
            continue;
        if (name.size() > 7 && name.at(6) == QLatin1Char('+'))
            name = name.mid(7);
        out.append(name);
    }
    return out;
}

// A page rendered in grey at the given resolution (dots per inch).
inline QImage pageImage(const QString &pdf, int page = 1, int dpi = 36)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                     QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                     QStringLiteral("-l"), QString::number(page), pdf, root});
    return QImage(root + QStringLiteral(".png"));
}

// A page rendered in colour at the given resolution (dots per inch).
inline QImage colourPageImage(const QString &pdf, int page = 1, int dpi = 36)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, root});
    return QImage(root + QStringLiteral(".png"));
}

// One picture embedded in a PDF, as pdfimages lists it.
struct Embedded {
    int page = 0;
    int width = 0;
    int height = 0;
    QString color;    // "gray", "rgb", ...
    QString encoding; // "image" (lossless), "jpeg", ...
};

inline QList<Embedded> embedded(const QString &pdf)
{
    QList<Embedded> out;
    const QStringList rows = QString::fromUtf8(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})).split(QLatin1Char('\n'));
    for (const QString &row : rows.mid(2)) { // two heading lines
        const QStringList f = row.simplified().split(QLatin1Char(' '));
        if (f.size() < 10 || f.at(2) != QStringLiteral("image"))
            continue; // soft masks and stencils are not pictures of their own
        out.append({f.at(0).toInt(), f.at(3).toInt(), f.at(4).toInt(), f.at(5), f.at(8)});
    }
    return out;
}

// The first picture embedded in the PDF, extracted as it is stored.
inline QImage firstEmbeddedImage(const QString &pdf)
{
    QTemporaryDir dir;
    run(QStringLiteral("pdfimages"), {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                      QStringLiteral("1"), pdf, dir.filePath(QStringLiteral("img"))});
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("img-*.png")}, QDir::Files, QDir::Name);
    return files.isEmpty() ? QImage() : QImage(dir.filePath(files.first()));
}

// Rows and columns of a rendered page that are mostly dark (a dark picture or a dark frame).
inline QRect darkArea(const QImage &page)
{
    QRect rows;
    for (int y = 0; y < page.height(); ++y) {
        int dark = 0;
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
        if (dark > page.width() / 5)
            rows |= QRect(0, y, 1, 1);
    }
    if (rows.isNull())
        return {};
    const int mid = rows.center().y();
    int left = -1, right = -1;
    for (int x = 0; x < page.width(); ++x)
        if (qGray(page.pixel(x, mid)) < 128) {
            if (left < 0)
                left = x;
            right = x;
        }
    return QRect(QPoint(left, rows.top()), QPoint(right, rows.bottom()));
}

} // namespace PdfPages
