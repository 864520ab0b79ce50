// Times reading and writing a 20-page report (page header, page footer with the page number and
// count, tables, one inside a cell, lists, two pictures) as RTF with our reader and writer, side by
// side with Qt's HTML reader (setHtml) and writer (toHtml) on the same document, runs interleaved;
// prints medians and the ratios against the bounds.
#include "documents/core/ReportDocument.h"
#include "documents/core/ReportFields.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Draws 40 concentric ellipses in ever darker shades of the colour and returns the image encoded
// in the given format.
QByteArray Picture(const char *format, int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int i = 0; i < 40; ++i) {
        p.setPen(QPen(color.darker(100 + i * 3), 3));
        // The radius of ring i is i/80 of each side, so ring 39 of a 480-pixel-wide picture
        // reaches 234 pixels, just inside the 240-pixel half width.
        p.drawEllipse(QPoint(w / 2, h / 2), i * w / 80, i * h / 80);
    }
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The bytes stay empty if Qt cannot write the format, since QImage::save then returns false.
    image.save(&buffer, format);
    return bytes;
}

// A report of about 20 pages as the editor holds one.
void BuildReport(ReportDocument &doc, int paragraphs)
{
    // All three character formats share Arial at 11 points and differ only in weight or slant.
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Arial")});
    plain.setFontPointSize(11);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic = plain;
    italic.setFontItalic(true);

    QTextCursor h(doc.header());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    h.setBlockFormat(centred);
    h.insertText(QStringLiteral("Cabinet de radiologie du Parc — Docteur Lefèvre"), bold);
    h.insertBlock();
    h.insertText(QStringLiteral("12 rue des Écoles, 25000 Besançon — Tél. 03 81 00 00 00"), plain);
    QTextCursor f(doc.footer());
    f.setBlockFormat(centred);
    f.insertText(QStringLiteral("Page "), plain);
    // The object replacement character marks where the field's value is laid out; the PAGE or
    // NUMPAGES field travels in the character format that ReportFields::Format builds.
    f.insertText(QString(QChar::ObjectReplacementCharacter), ReportFields::Format(QStringLiteral("PAGE"), plain));
    f.insertText(QStringLiteral(" sur "), plain);
    f.insertText(QString(QChar::ObjectReplacementCharacter), ReportFields::Format(QStringLiteral("NUMPAGES"), plain));

    QTextCursor c(doc.body());
    c.setBlockFormat(centred);
    c.insertText(QStringLiteral("COMPTE-RENDU D'ÉCHOGRAPHIE ABDOMINALE"), bold);
    const QString sentence = QStringLiteral(
        "Le foie est de taille normale, d'échostructure homogène, sans lésion focale décelable. "
        "La vésicule biliaire est alithiasique, à paroi fine ; les voies biliaires ne sont pas dilatées. ");
    for (int i = 0; i < paragraphs; ++i) {
        QTextBlockFormat justified;
        justified.setAlignment(Qt::AlignJustify);
        justified.setBottomMargin(6);
        c.insertBlock(justified);
        c.insertText(QStringLiteral("Observation %1 : ").arg(i + 1), bold);
        c.insertText(sentence, plain);
        c.insertText(QStringLiteral("Pancréas et rate sans particularité."), italic);
        // The measure cycles through 10, 11 and 12 cm, so the paragraphs are not all identical.
        c.insertText(QStringLiteral(" Reins de taille normale (%1 cm)."). arg(10 + i % 3), plain);
        // The table is inserted only once; with 40 paragraphs that happens after paragraph 13 (i =
        // 13). Its first row is the bold header.
        if (i == paragraphs / 3) {
            QTextTableFormat tf;
            tf.setBorder(1);
            tf.setCellPadding(4);
            tf.setCellSpacing(0);
            QTextTable *t = c.insertTable(12, 3, tf);
            for (int r = 0; r < 12; ++r)
                for (int col = 0; col < 3; ++col)
                    t->cellAt(r, col).firstCursorPosition().insertText(
                        r == 0 ? QStringList{QStringLiteral("Organe"), QStringLiteral("Mesure"), QStringLiteral("Aspect")}.at(col)
                               : QStringLiteral("Valeur %1.%2").arg(r).arg(col),
                        r == 0 ? bold : plain);
            // Cells are filled through their own cursors, and insertTable leaves c inside the
            // table. Moving to End puts c after the table so that the next insertBlock carries on
            // in the body.
            c.movePosition(QTextCursor::End);
        }
        // With 40 paragraphs the lists come after paragraph 10 (i = 10), before the 12-row table.
        if (i == paragraphs / 4) {
            // a numbered list with bulleted items under its entries, and a table inside a cell
            QTextListFormat numbered;
            numbered.setStyle(QTextListFormat::ListDecimal);
            QTextListFormat bullets;
            bullets.setStyle(QTextListFormat::ListDisc);
            bullets.setIndent(2);
            QTextList *outer = nullptr;
            for (int item = 0; item < 20; ++item) {
                c.insertBlock(QTextBlockFormat());
                // The first item creates the numbered list and later items join it, so there is
                // one list numbered 1 to 20. Each bullet block calls createList again and gets a
                // list of its own, indented twice.
                if (!outer)
                    outer = c.createList(numbered);
                else
                    outer->add(c.block());
                c.insertText(QStringLiteral("Conclusion %1 : examen sans particularité.").arg(item + 1), plain);
                c.insertBlock(QTextBlockFormat());
                c.createList(bullets);
                c.insertText(QStringLiteral("Contrôle à prévoir."), plain);
            }
            c.insertBlock(QTextBlockFormat());
            QTextTableFormat tf;
            tf.setBorder(1);
            tf.setCellSpacing(0);
            QTextTable *t = c.insertTable(2, 2, tf);
            QTextCursor inner = t->cellAt(1, 1).firstCursorPosition();
            inner.insertText(QStringLiteral("Mesures :"), plain);
            // The nested table goes into cell (1, 1) after its text. Its second column holds 3, 10
            // and 17 mm (r * 7 + 3).
            QTextTable *nested = inner.insertTable(3, 2, tf);
            for (int r = 0; r < 3; ++r)
                nested->cellAt(r, 1).firstCursorPosition().insertText(QStringLiteral("%1 mm").arg(r * 7 + 3), plain);
            c.movePosition(QTextCursor::End);
        }
        // With 40 paragraphs the PNG comes at i = 20 and the JPEG at i = 26.
        if (i == paragraphs / 2 || i == 2 * paragraphs / 3) {
            const bool png = i == paragraphs / 2;
            const QByteArray bytes = png ? Picture("PNG", 480, 360, Qt::blue) : Picture("JPEG", 640, 480, Qt::darkRed);
            const QString name = QStringLiteral("rtfpict:bench%1").arg(i);
            // The encoded bytes are registered on the body under the same URL that the image
            // format names. The displayed size (320 x 240, 400 x 300) is smaller than the pixel
            // size.
            doc.body()->addResource(QTextDocument::ImageResource, QUrl(name), bytes);
            QTextImageFormat im;
            im.setName(name);
            im.setWidth(png ? 320 : 400);
            im.setHeight(png ? 240 : 300);
            c.insertBlock(centred);
            c.insertImage(im);
        }
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // With an even count this takes the upper of the two middle values, and it gives 0 when there
    // are no values.
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // A platform chosen by the caller is kept; offscreen is only the default.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // At least 3 runs, 30 by default.
    const int runs = argc > 1 ? qMax(3, atoi(argv[1])) : 30;

    // Grow the report until it fills 20 pages.
    QByteArray rtf;
    int paragraphs = 40;
    int pages = 0;
    // Each attempt builds a fresh document with 4 more paragraphs than the last, starting at 40.
    // Only the first one that lays out to 20 pages or more is written to RTF.
    for (;; paragraphs += 4) {
        ReportDocument built;
        BuildReport(built, paragraphs);
        pages = ReportLayout::PageCount(built);
        if (pages >= 20) {
            rtf = Rtf::Write(built);
            break;
        }
    }
    // A second argument names a file where the generated RTF is kept for inspection.
    if (argc > 2) {
        QFile keep(QString::fromLocal8Bit(argv[2]));
        if (keep.open(QIODevice::WriteOnly))
            keep.write(rtf);
    }
    ReportDocument doc;
    // Both writers are timed on this read-back document, and the HTML input comes from it too, so
    // every measurement works on the same content.
    if (!Rtf::Read(rtf, doc).ok) {
        std::fprintf(stderr, "the report does not read back\n");
        return 1;
    }
    // Only the body goes into the HTML; the header and footer have no part in the HTML timings.
    const QString html = doc.body()->toHtml();
    std::printf("report: %d pages, %d paragraphs, RTF %lld bytes, HTML %lld characters, %d runs\n", pages,
                doc.body()->blockCount(), static_cast<long long>(rtf.size()), static_cast<long long>(html.size()), runs);

    std::vector<double> readRtf, readHtml, writeRtf, writeHtml;
    auto time = [](const std::function<void()> &f) {
        QElapsedTimer t;
        t.start();
        f();
        return t.nsecsElapsed() / 1e6;
    };
    // Every timed body adds its result's size here, and the exit code depends on the sum, so the
    // work done in the lambdas is used.
    qsizetype sink = 0;
    // The four operations take turns within each run rather than running in four blocks.
    for (int i = 0; i < runs; ++i) {
        readRtf.push_back(time([&] {
            ReportDocument d;
            Rtf::Read(rtf, d);
            sink += d.body()->characterCount();
        }));
        readHtml.push_back(time([&] {
            QTextDocument d;
            d.setHtml(html);
            sink += d.characterCount();
        }));
        writeRtf.push_back(time([&] { sink += Rtf::Write(doc).size(); }));
        writeHtml.push_back(time([&] { sink += doc.body()->toHtml().size(); }));
    }
    const double rr = Median(readRtf), rh = Median(readHtml), wr = Median(writeRtf), wh = Median(writeHtml);
    // The RTF reader may take up to 1.5 times as long as setHtml: for example 30 ms against 24 ms
    // gives a ratio of 1.25, which is ok.
    std::printf("read : RTF %.2f ms, Qt HTML reader %.2f ms, ratio %.2f (bound 1.50) %s\n", rr, rh, rr / rh,
                rr <= 1.5 * rh ? "ok" : "OVER");
    std::printf("write: RTF %.2f ms, Qt toHtml %.2f ms, ratio %.2f (bound 1.00) %s\n", wr, wh, wr / wh,
                wr <= wh ? "ok" : "OVER");
    return sink > 0 ? 0 : 1;
}
