/*
 * Builds a label's lines as runs of text, each with a size and a weight, then paints them on one
 * page of the current printer. LabelLines makes the content; PrintLabelDocument measures each run
 * with the printer's own metrics and lays the lines down from the page's top-left.
 */
#include "shared/LabelPrint.h"

#include "platform/PicturePrinter.h"
#include "platform/PrintTarget.h"
#include "platform/Printers.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

QList<LabelLine> LabelLines(int format, const QString &printHeader, const QString &examDate, const QString &patientName,
                            const QString &physician)
{
    QList<LabelLine> lines;
    using namespace LabelLayout;
    if (format == 0)
        lines.append({{printHeader, kTextPoints, true}});
    lines.append({{QStringLiteral("Examen du : "), kTextPoints, false}, {examDate, kDatePoints, false}});
    lines.append({{QStringLiteral("Patient : "), kTextPoints, false}, {patientName, kTextPoints, true}});
    if (!physician.isEmpty())
        lines.append({{QStringLiteral("Praticien : ") + physician, kPhysicianPoints, false}});
    return lines;
}

QString LabelFontFamily()
{
    return QString::fromLatin1(PrintLayout::kFontFamily);
}

QString PrintLabelDocument(const QList<LabelLine> &lines)
{
    QPrinter printer(QPrinter::HighResolution);
    const QString error = PrintTarget::Setup(printer, Printers::CurrentName());
    // A setup failure is returned as is, before anything is painted.
    if (!error.isEmpty())
        return error;
    printer.setDocName(QStringLiteral("VeltDicom"));
    QPainter painter;
    if (!painter.begin(&printer))
        return PrintTarget::PrintFailedText();
    qreal top = 0;
    for (const LabelLine &line : lines) {
        // The pieces of a line share one baseline; the line is as high as its tallest piece.
        qreal ascent = 0, height = 0;
        QList<QFont> fonts;
        for (const LabelRun &run : line) {
            QFont font(LabelFontFamily(), run.pointSize);
            font.setStyleHint(QFont::SansSerif);
            font.setBold(run.bold);
            // Measured against the printer, so ascent and advance are in the printer's device
            // units, the same units the painter draws in.
            const QFontMetricsF metrics(font, &printer);
            // Example: a line of an 8-point and a 9-point run gets its baseline at top plus the
            // 9-point ascent, and the next line starts lower by the 9-point line spacing.
            ascent = std::max(ascent, metrics.ascent());
            height = std::max(height, metrics.lineSpacing());
            fonts.append(font);
        }
        qreal x = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            painter.setFont(fonts.at(i));
            painter.drawText(QPointF(x, top + ascent), line.at(i).text);
            x += QFontMetricsF(fonts.at(i), &printer).horizontalAdvance(line.at(i).text);
        }
        top += height;
    }
    return painter.end() ? QString() : PrintTarget::PrintFailedText();
}
