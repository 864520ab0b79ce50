// Pages of a report (count, printing with the page header on each), the formats of inserted files,
// and the velt-rtf tool.
#include "documents/core/ReportDocument.h"
#include "documents/core/RtfUnits.h"
#include "documents/core/TxFormat.h"
#include "printing/PdfPages.h"

#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QTextCursor>
#include <QTextTable>
#include <QtTest>

namespace {

// The velt-rtf tool is expected next to the test binary. Both tool tests start it from here, so
// the build must put the two in the same folder.
QString Tool()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/velt-rtf");
}

// "Page n" paragraphs separated by page breaks, under a two-line header.
QByteArray PagedReport(int pages, const QByteArray &header = "\\pard\\qc\\b CABINET RADIOLOGIE\\b0\\par\\pard\\qc Docteur Lef\\'e8vre\\par")
{
    // \deff0 makes font 0 the default, and the font table defines font 0, so every run of text has
    // a font even without \f controls.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
    // An empty header argument leaves out the \header group entirely. The result is a report with
    // a body only.
    if (!header.isEmpty())
        rtf += "{\\header " + header + "}";
    // A \page break goes only between pages. PagedReport(3) therefore holds two breaks and gives
    // three pages, and PagedReport(1) holds none.
    for (int i = 1; i <= pages; ++i) {
        if (i > 1)
            rtf += "\\page ";
        // "Page" and the number are written without a space between them. Each page then has a
        // word of its own (Page1, Page2, ...) that PdfPages can find and measure.
        rtf += "Page" + QByteArray::number(i) + " texte\\par Ligne\\par";
    }
    return rtf + "}";
}

QString Data(const QString &name)
{
    // VELT_SOURCE_DIR is pasted as a string literal next to the folder name. It must therefore be
    // defined as a quoted path at build time.
    return QStringLiteral(VELT_SOURCE_DIR "/tests/rtf/data/") + name;
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array rather than stopping here. The failure
    // shows up later, in whatever check reads the array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList PdfPageTexts(const QString &pdf)
{
    // With -layout and "-" as the output, pdftotext writes the whole PDF to standard output and
    // ends each page with a form feed.
    const QString text = QString::fromUtf8(PdfPages::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    // Splitting on form feeds leaves an empty piece after the last page's form feed. That piece is
    // removed so the list size equals the page count.
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace

// Each slot is a separate Qt Test case. The ones ending in _data supply the rows for the slot of
// the same name.
class TestRtfLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageCount_data();
    void pageCount();
    void printsEveryPageWithTheHeader();
    void tallHeaderPushesTheBodyDown();
    void printsFootersAndFieldsOnEveryPage_data();
    void printsFootersAndFieldsOnEveryPage();
    void tallFooterLiftsTheBodyEnd();
    void printFailureIsReported();
    void fullWidthTableKeepsItsRightEdge();
    void printsListNumbersAsWritten();
    void formatFromExtension_data();
    void formatFromExtension();
    void insertsFilesByFormat_data();
    void insertsFilesByFormat();
    void insertsHtmlWithItsPictures();
    void insertFileErrors();
    void toolConverts();
    void toolRefusesWhatItCannotRead_data();
    void toolRefusesWhatItCannotRead();
};

// Each row pairs an RTF document with the page count that ReportLayout::PageCount must return for
// it.
void TestRtfLayout::pageCount_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("pages");
    // A document with no text still counts as one page, never zero.
    QTest::newRow("empty") << QByteArray("{\\rtf1 }") << 1;
    QTest::newRow("one") << PagedReport(1) << 1;
    QTest::newRow("three page breaks") << PagedReport(3) << 3;
    // \fs24 is in half-points, so each line is 12 pt. The loop below appends 120 paragraphs to
    // this group.
    QByteArray flowing = "{\\rtf1\\fs24 ";
    for (int i = 0; i < 120; ++i)
        flowing += "Ligne " + QByteArray::number(i) + "\\par ";
    QTest::newRow("120 lines of 12 pt flow over 3 pages") << flowing + "}" << 3;
    // The paper becomes 12240 x 15840 twips, which is 8.5 x 11 in. The top and bottom margins
    // become 2880 twips each, which is 2 in. That cuts the body height enough that the same 120
    // lines need a fourth page. replace changes flowing in place, which is fine because this is
    // its last use.
    QTest::newRow("same on letter paper with wide margins")
        << flowing.replace("{\\rtf1", "{\\rtf1\\paperw12240\\paperh15840\\margt2880\\margb2880") + "}" << 4;
}

void TestRtfLayout::pageCount()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, pages);
    ReportDocument doc;
    QVERIFY(Rtf::Read(rtf, doc).ok);
    QCOMPARE(ReportLayout::PageCount(doc), pages);
}

// The report is printed to a real PDF. Its text is then checked page by page, and word positions
// are measured in points.
void TestRtfLayout::printsEveryPageWithTheHeader()
{
    ReportDocument doc;
    QVERIFY(Rtf::Read(PagedReport(3), doc).ok);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    {
        // The writer lives in its own scope so that destroying it finishes the PDF file before
        // pdftotext and PdfPages read it.
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        QVERIFY(ReportLayout::Print(doc, &writer));
    }
    QCOMPARE(PdfPages::pageCount(pdf), 3);
    const QStringList pages = PdfPageTexts(pdf);
    QCOMPARE(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Blank layout lines are dropped and runs of spaces collapsed, so the check does not
        // depend on the column padding that pdftotext -layout adds.
        const QStringList lines = pages.at(i).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList simplified;
        for (const QString &l : lines)
            if (!l.simplified().isEmpty())
                simplified.append(l.simplified());
        // Every page must repeat both header lines, accent included, and then show only its own
        // body paragraphs in order.
        QCOMPARE(simplified, QStringList({QStringLiteral("CABINET RADIOLOGIE"), QStringLiteral("Docteur Lefèvre"),
                                          QStringLiteral("Page%1 texte").arg(i + 1), QStringLiteral("Ligne")}));
    }
    // The header sits at its distance from the top, the body at the top margin (A4, 2 cm).
    const double headerTop = PdfPages::wordTop(pdf, QStringLiteral("CABINET"));
    const double bodyTop = PdfPages::wordTop(pdf, QStringLiteral("Page1"));
    // The ranges leave a few points either side of the expected distance for font ascent and
    // rounding.
    QVERIFY2(headerTop > 30 && headerTop < 45, qPrintable(QString::number(headerTop)));   // 12.7 mm = 36 pt
    QVERIFY2(bodyTop > 56 && bodyTop < 70, qPrintable(QString::number(bodyTop)));         // 20 mm = 56.7 pt
    // The body's left edge must also sit near 2 cm, which is about 56.7 pt, from the page's left
    // edge.
    const QRectF left = PdfPages::wordBox(pdf, QStringLiteral("Page1"));
    QVERIFY2(left.left() > 54 && left.left() < 60, qPrintable(QString::number(left.left())));
}

void TestRtfLayout::tallHeaderPushesTheBodyDown()
{
    QByteArray header;
    // Eight header paragraphs take far more height than the gap between the header distance and
    // the top margin. The body must then start below the header, not overlap it.
    for (int i = 0; i < 8; ++i)
        header += "Ent\\'eate" + QByteArray::number(i) + "\\par ";
    ReportDocument doc;
    QVERIFY(Rtf::Read(PagedReport(1, header), doc).ok);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tall.pdf"));
    {
        QPdfWriter writer(pdf);
        QVERIFY(ReportLayout::Print(doc, &writer));
    }
    // Requiring a positive bottom keeps a zero result from letting the comparison pass.
    const double lastHeaderLine = PdfPages::wordBox(pdf, QStringLiteral("Entête7")).bottom();
    const double body = PdfPages::wordTop(pdf, QStringLiteral("Page1"));
    QVERIFY2(lastHeaderLine > 0 && body >= lastHeaderLine, qPrintable(QStringLiteral("%1 %2").arg(lastHeaderLine).arg(body)));
}

// Each printed page carries its own footer with its own number, whoever wrote the file; the first
// page carries the letterhead when the file gives it one of its own.
void TestRtfLayout::printsFootersAndFieldsOnEveryPage_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("firstLines"); // of each page, %1 its number and %2 the count
    QTest::addColumn<QStringList>("lastLines");
    // The \fldrslt values are stale results of 1. The printed numbers must therefore be computed
    // per page by the layout, not copied. The footer group is spliced in just before the header
    // group.
    QTest::newRow("written by hand")
        << PagedReport(3, "Cabinet\\par").replace("Ligne\\par", "Ligne {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par")
               .replace("{\\header ", "{\\footer\\pard\\qc Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} sur {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}{\\header ")
        << QStringList{QStringLiteral("Cabinet"), QStringLiteral("Page%1 texte"), QStringLiteral("Ligne %1")}
        << QStringList{QStringLiteral("Page %1 sur %2")};
    // One row per writer prefix. Each loads that writer's footer sample from the test data folder.
    for (const char *writer : {"lo", "abw"}) {
        QTest::addRow("footer written by %s", writer)
            << ReadFile(Data(QStringLiteral("%1-footer.rtf").arg(QLatin1String(writer))))
            << QStringList{QStringLiteral("Cabinet de radiologie du Parc")} << QStringList{QStringLiteral("Page %1 sur %2")};
    }
    // Here the first page has a header and footer of its own, so these expected lines use the
    // "a|b" form.
    QTest::newRow("first page of its own written by LibreOffice")
        << ReadFile(Data(QStringLiteral("lo-firstpage.rtf"))) << QStringList{QStringLiteral("Centre d'imagerie médicale|Compte-rendu (suite)")}
        << QStringList{QStringLiteral("Membre d'une association agréée|Page %1")};
    // AbiWord writes its \\titlepg before the \\sectd that ends it: every page as the next ones, as
    // LibreOffice prints it.
    QTest::newRow("first page of its own written by AbiWord")
        << ReadFile(Data(QStringLiteral("abw-firstpage.rtf"))) << QStringList{QStringLiteral("Compte-rendu (suite)")}
        << QStringList{QStringLiteral("Page %1")};
}

void TestRtfLayout::printsFootersAndFieldsOnEveryPage()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, firstLines);
    QFETCH(QStringList, lastLines);
    ReportDocument doc;
    QVERIFY(Rtf::Read(rtf, doc).ok);
    // Every row's document must lay out on exactly three pages. That is why expected() replaces %2
    // with 3 unconditionally.
    QCOMPARE(ReportLayout::PageCount(doc), 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        QVERIFY(ReportLayout::Print(doc, &writer));
    }
    const QStringList pages = PdfPageTexts(pdf);
    QCOMPARE(pages.size(), 3);
    // A line "a|b": a on the first page, b on the others.
    const auto expected = [](const QString &line, int page) {
        // section(sep, n, n) returns field n alone. Page 0 takes the part before '|' and later
        // pages the part after it. A line without '|' applies to every page.
        const QString chosen = line.contains(QLatin1Char('|')) ? line.section(QLatin1Char('|'), page == 0 ? 0 : 1, page == 0 ? 0 : 1) : line;
        // The copy is needed because QString::replace works in place. For example, on the second
        // page (page == 1), "Page %1 sur %2" becomes "Page 2 sur 3".
        return QString(chosen).replace(QStringLiteral("%1"), QString::number(page + 1)).replace(QStringLiteral("%2"), QStringLiteral("3"));
    };
    for (int i = 0; i < 3; ++i) {
        QStringList lines;
        for (const QString &l : pages.at(i).split(QLatin1Char('\n')))
            if (!l.simplified().isEmpty())
                lines.append(l.simplified());
        // A page with fewer lines than both lists together would make the index arithmetic below
        // read out of range. It fails here with the page text printed.
        QVERIFY2(lines.size() >= firstLines.size() + lastLines.size(), qPrintable(lines.join(QLatin1Char('\n'))));
        for (int k = 0; k < firstLines.size(); ++k)
            QCOMPARE(lines.at(k), expected(firstLines.at(k), i));
        for (int k = 0; k < lastLines.size(); ++k)
            QCOMPARE(lines.at(lines.size() - lastLines.size() + k), expected(lastLines.at(k), i));
    }
    // The footer sits at its distance from the bottom edge (12.7 mm unless the file says), below the body.
    const QRectF footer = PdfPages::wordBox(pdf, QStringLiteral("sur"));
    // Only the hand-written row is sure to use the default footer distance and to contain "sur".
    // 841.9 pt is the A4 height, so the footer's bottom must lie 24 to 40 pt above the bottom
    // edge, around 36 pt (12.7 mm).
    if (QByteArray(QTest::currentDataTag()) == "written by hand")
        QVERIFY2(footer.bottom() > 841.9 - 40 && footer.bottom() < 841.9 - 24, qPrintable(QString::number(footer.bottom())));
}

// A footer taller than the bottom margin leaves room for itself: the body ends above it.
void TestRtfLayout::tallFooterLiftsTheBodyEnd()
{
    // Ten footer paragraphs are taller than the bottom margin, so the layout must shorten the body
    // area to fit them.
    QByteArray footer = "{\\footer ";
    for (int i = 0; i < 10; ++i)
        footer += "Pied" + QByteArray::number(i) + "\\par ";
    // The footer group is closed here, then 60 body lines follow. That is more than fit on one
    // page above the tall footer.
    QByteArray flowing = "{\\rtf1\\fs24 " + footer + "}";
    for (int i = 0; i < 60; ++i)
        flowing += "Ligne" + QByteArray::number(i) + "\\par ";
    ReportDocument doc;
    QVERIFY(Rtf::Read(flowing + "}", doc).ok);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tall.pdf"));
    {
        QPdfWriter writer(pdf);
        QVERIFY(ReportLayout::Print(doc, &writer));
    }
    const QStringList first = PdfPageTexts(pdf).value(0).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int lastBodyLine = -1;
    // The trailing space in the pattern stops "Ligne1" from matching "Ligne10". Every body line
    // gets that space from the join, because the footer lines come after them on the page.
    for (int i = 0; i < 60; ++i)
        if (first.join(QLatin1Char(' ')).contains(QStringLiteral("Ligne%1 ").arg(i)))
            lastBodyLine = i;
    // More than ten body lines on page 1 shows the page held real body text before the break.
    QVERIFY(lastBodyLine > 10);
    const double bodyEnd = PdfPages::wordBox(pdf, QStringLiteral("Ligne%1").arg(lastBodyLine)).bottom();
    const double footerTop = PdfPages::wordTop(pdf, QStringLiteral("Pied0"));
    QVERIFY2(bodyEnd > 0 && footerTop > bodyEnd, qPrintable(QStringLiteral("%1 %2").arg(bodyEnd).arg(footerTop)));
}

// A writer aimed at a folder that does not exist cannot open its output, and a null device has
// nothing to paint on. Print must return false in both cases instead of claiming success.
void TestRtfLayout::printFailureIsReported()
{
    ReportDocument doc;
    QVERIFY(Rtf::Read(PagedReport(2), doc).ok);
    QPdfWriter writer(QStringLiteral("/nonexistent-folder/report.pdf"));
    QVERIFY(!ReportLayout::Print(doc, &writer));
    QVERIFY(!ReportLayout::Print(doc, nullptr));
}

void TestRtfLayout::fullWidthTableKeepsItsRightEdge()
{
    // A4 with 2 cm margins: the table's cells fill the 17 cm between them, borders all round.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\margl1134\\margr1134 Avant\\par";
    // Each cell gets single borders of 20 twips on all four sides.
    const QByteArray box = "\\clbrdrt\\brdrs\\brdrw20\\clbrdrl\\brdrs\\brdrw20\\clbrdrb\\brdrs\\brdrw20\\clbrdrr\\brdrs\\brdrw20";
    // The cell right edges, 4819 and 9638 twips, are measured from the left margin. 11906 - 2 x
    // 1134 = 9638 twips, which is 17 cm, so the second cell ends exactly at the right margin. The
    // second cell's text is right-aligned.
    for (int row = 0; row < 6; ++row)
        rtf += "\\trowd\\trgaph108" + box + "\\cellx4819" + box + "\\cellx9638\\pard\\intbl a\\cell\\pard\\intbl\\qr b\\cell\\row";
    rtf += "\\pard Apr\\'e8s\\par}";
    ReportDocument doc;
    QVERIFY(Rtf::Read(rtf, doc).ok);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        QVERIFY(ReportLayout::Print(doc, &writer));
    }
    // The right border is a dark column over the table's height, at the right margin or beyond.
    const int dpi = 100;
    // Page 1 is rendered at 100 dpi, so one pixel is 0.254 mm.
    const QImage page = PdfPages::pageImage(pdf, 1, dpi);
    QVERIFY(!page.isNull());
    const QRect table = PdfPages::darkArea(page);
    // The dark area must be tall enough for the column scan below to mean anything.
    QVERIFY2(table.height() > 20, qPrintable(QStringLiteral("%1").arg(table.height())));
    // The right margin lies 2 + 17 = 19 cm from the left edge. 190 / 25.4 x 100 rounds to 748 px.
    const int margin = qRound(190.0 / 25.4 * dpi);
    int rightEdge = -1;
    // The scan runs from 15 px left of the margin to 24 px right of it, within the page width. It
    // keeps the rightmost column where more than 80 % of the pixels down the table's height are
    // darker than gray 160.
    for (int x = margin - 15; x < margin + 25 && x < page.width(); ++x) {
        int dark = 0;
        for (int y = table.top(); y <= table.bottom(); ++y)
            dark += qGray(page.pixel(x, y)) < 160;
        if (dark > table.height() * 8 / 10)
            rightEdge = x;
    }
    // The border may lie beyond the margin but at most 3 px short of it. A table clipped or shrunk
    // on the right therefore fails.
    QVERIFY2(rightEdge >= margin - 3, qPrintable(QStringLiteral("right border at %1, margin at %2").arg(rightEdge).arg(margin)));
}

void TestRtfLayout::printsListNumbersAsWritten()
{
    // Roman numbers from IV, and AbiWord's labels naming the outer level's number.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc1\\levelstartat4{\\leveltext\\'02\\'00.;}}\\listid1}"
        "{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}{\\listlevel\\levelnfc0{\\leveltext\\'04\\'00.\\'01.;}}\\listid2}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
        "\\pard\\ls1\\li720 Quatre\\par\\pard\\ls1\\li720 Cinq\\par"
        "\\pard\\ls2\\li720 Un\\par\\pard\\ls2\\ilvl1\\li1440 Sous\\par\\pard Fin\\par}";
    ReportDocument doc;
    QVERIFY(Rtf::Read(rtf, doc).ok);
    // The body text is captured before printing so the test can show that printing added no list
    // labels to the report itself.
    const QString before = doc.body()->toPlainText();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("lists.pdf"));
    {
        QPdfWriter writer(pdf);
        QVERIFY(ReportLayout::Print(doc, &writer));
    }
    QStringList lines;
    for (const QString &l : PdfPageTexts(pdf).value(0).split(QLatin1Char('\n')))
        if (!l.simplified().isEmpty())
            lines.append(l.simplified());
    // The first list starts at IV and counts on to V. The nested item's label repeats the outer
    // level's number, giving 1.1.
    QCOMPARE(lines, QStringList({"IV. Quatre", "V. Cinq", "1. Un", "1.1. Sous", "Fin"}));
    QCOMPARE(doc.body()->toPlainText(), before); // the labels are the print's, not the report's
}

// Each row gives a path and the integer the extension maps to. Matching ignores case and looks at
// trailing letters, as "lettrertf" without a dot shows. Unknown names, and "docx", get the same
// value as ".txt".
void TestRtfLayout::formatFromExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::newRow("txm") << "/opt/CR/a.txm" << 3;
    QTest::newRow("rtf") << "/opt/CR/modele.rtf" << 5;
    QTest::newRow("mixed case Rtf") << "/opt/CR/Modele.Rtf" << 5;
    QTest::newRow("no dot, ends in rtf") << "lettrertf" << 5;
    QTest::newRow("html") << "page.html" << 4;
    QTest::newRow("htm") << "page.HTM" << 4;
    QTest::newRow("doc") << "lettre.doc" << 9;
    QTest::newRow("docx is plain text") << "lettre.docx" << 1;
    QTest::newRow("xml") << "a.xml" << 10;
    QTest::newRow("css") << "a.css" << 11;
    QTest::newRow("pdf") << "a.PDF" << 12;
    QTest::newRow("txt") << "a.txt" << 1;
    QTest::newRow("no extension") << "LISEZMOI" << 1;
    QTest::newRow("empty") << "" << 1;
}

void TestRtfLayout::formatFromExtension()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    // The enum is compared as an int so the expected values can be plain numbers in the table.
    QCOMPARE(int(TxText::TxFormatFromExtension(name)), format);
}

// Each row writes its bytes to a file, inserts that file between brackets, and checks the
// resulting text and whether "gras" came out bold.
void TestRtfLayout::insertsFilesByFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold"); // the inserted word "gras" is bold

    QTest::newRow("rtf") << "a.rtf" << QByteArray("{\\rtf1 Caf\\'e9 {\\b gras}}") << QStringLiteral("[Café gras]") << true;
    QTest::newRow("txt in UTF-8") << "a.txt" << QByteArray("Caf\xc3\xa9 gras") << QStringLiteral("[Café gras]") << false;
    // A UTF-8 byte order mark is dropped, not inserted as a character.
    QTest::newRow("txt with a BOM") << "a.TXT" << QByteArray("\xef\xbb\xbf" "Caf\xc3\xa9 gras") << QStringLiteral("[Café gras]") << false;
    // The row's bytes are not valid UTF-8. They must be read as Windows-1252, which is why 0x80
    // becomes the euro sign.
    QTest::newRow("txt in Windows-1252") << "a.txt" << QByteArray("Caf\xe9 \x80 gras") << QStringLiteral("[Café € gras]") << false;
    // CR LF, a lone CR and a lone LF each become one line break in the inserted text.
    QTest::newRow("txt lines CR LF") << "a.txt" << QByteArray("un\r\ndeux\rtrois\nquatre") << QStringLiteral("[un\ndeux\ntrois\nquatre]") << false;
    // A .txt file that looks like RTF is inserted literally, braces and backslash included.
    QTest::newRow("txt keeps braces") << "a.txt" << QByteArray("{\\rtf1 pas du RTF}") << QStringLiteral("[{\\rtf1 pas du RTF}]") << false;
    QTest::newRow("html") << "a.html" << QByteArray("<html><body><p>Caf&eacute; <b>gras</b></p></body></html>") << QStringLiteral("[Café gras]") << true;
    // The HTML declares Latin-1 in its meta tag, and the reader must honour it for the byte 0xE9
    // to come out as é.
    QTest::newRow("htm in Latin-1 by its meta")
        << "a.htm" << QByteArray("<html><head><meta charset=\"iso-8859-1\"></head><body>Caf\xe9 <b>gras</b></body></html>")
        << QStringLiteral("[Café gras]") << true;
}

void TestRtfLayout::insertsFilesByFormat()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QTextDocument doc;
    QTextCursor c(&doc);
    // The cursor is placed between the brackets, so the inserted text must land exactly inside
    // them. The brackets show that nothing spilled outside.
    c.insertText(QStringLiteral("[]"));
    c.setPosition(1);
    const Rtf::ReadResult r = TxText::InsertFile(path, TxText::TxFormatFromExtension(path), c);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(doc.toPlainText(), text);
    const int at = doc.toPlainText().indexOf(QStringLiteral("gras"));
    QTextCursor probe(&doc);
    // QTextCursor::charFormat gives the format of the character before the cursor. Position at + 1
    // therefore reads the format of the "g" in "gras".
    probe.setPosition(at + 1);
    QCOMPARE(probe.charFormat().fontWeight() >= QFont::Bold, bold);
}

void TestRtfLayout::insertsHtmlWithItsPictures()
{
    QTemporaryDir dir;
    // A 30 x 20 red PNG is saved twice: once under img/, and once beside the HTML page.
    QImage logo(30, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("img")));
    QVERIFY(logo.save(dir.filePath(QStringLiteral("img/logo.png"))));
    QVERIFY(logo.save(dir.filePath(QStringLiteral("outside.png"))));
    // The "img/.." path puts the HTML file in the temporary folder itself.
    QFile html(dir.filePath(QStringLiteral("img/../modele.html")));
    QVERIFY(html.open(QIODevice::WriteOnly));
    // Three pictures are referenced: one inside img/ with a size of 60 x 40, one reached by
    // climbing with "..", and one absolute path outside the folder.
    html.write("<p>Logo <img src=\"img/logo.png\" width=\"60\" height=\"40\"> et "
               "<img src=\"img/../outside.png\"> <img src=\"/etc/hostname\"></p>");
    html.close();
    ReportDocument doc;
    QTextCursor c(doc.body());
    QVERIFY(TxText::InsertFile(html.fileName(), TxText::TxFormatHtml, c).ok);
    const QByteArray rtf = Rtf::Write(doc);
    // Only the first picture may be embedded. The ".." reference and the absolute path are left
    // out, even though the ".." one names a real PNG.
    QCOMPARE(rtf.count("\\pngblip"), 1);
    // The native size stays 30 x 20 px. The width and height attributes of 60 and 40 become goals
    // of 900 and 600 twips, which is 15 twips per pixel.
    QVERIFY(rtf.contains("\\picw30\\pich20\\picwgoal900\\pichgoal600"));
    ReportDocument back;
    QVERIFY(Rtf::Read(rtf, back).ok);
    // When read back, each picture is an object replacement character. Removing those and
    // collapsing the spaces leaves only the text around them.
    QCOMPARE(back.body()->toPlainText().remove(QChar(QChar::ObjectReplacementCharacter)).simplified(), QStringLiteral("Logo et"));
}

void TestRtfLayout::insertFileErrors()
{
    QTemporaryDir dir;
    QTextDocument doc;
    QTextCursor c(&doc);
    // Each of these extensions maps to a format that InsertFile refuses. The error names the file
    // without its folder.
    for (const QString &name : {QStringLiteral("a.doc"), QStringLiteral("a.pdf"), QStringLiteral("a.xml"),
                               QStringLiteral("a.css"), QStringLiteral("a.txm")}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("contenu");
        f.close();
        const Rtf::ReadResult r = TxText::InsertFile(f.fileName(), TxText::TxFormatFromExtension(name), c);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QStringLiteral("Le format du fichier %1 n'est pas pris en charge.").arg(name));
    }
    // A missing file gives a read error naming only the file, not its folder.
    const Rtf::ReadResult missing = TxText::InsertFile(dir.filePath(QStringLiteral("absent.txt")), TxText::TxFormatText, c);
    QVERIFY(!missing.ok);
    QCOMPARE(missing.error, QStringLiteral("Impossible de lire le fichier absent.txt."));
    QFile notRtf(dir.filePath(QStringLiteral("faux.rtf")));
    QVERIFY(notRtf.open(QIODevice::WriteOnly));
    notRtf.write("texte simple");
    notRtf.close();
    // Forcing the RTF format on plain text is refused with its own message rather than inserted as
    // text.
    const Rtf::ReadResult bad = TxText::InsertFile(notRtf.fileName(), TxText::TxFormatRtf, c);
    QVERIFY(!bad.ok);
    QCOMPARE(bad.error, QStringLiteral("Ce fichier n'est pas un document RTF."));
    // None of the failed insertions may have left anything in the document.
    QVERIFY(doc.isEmpty());
}

void TestRtfLayout::toolConverts()
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.rtf"));
    QFile f(in);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(PagedReport(2));
    f.close();
    // The output format follows each output file's extension: RTF, plain text, then PDF. Each run
    // gets 60 s and must exit with code 0.
    for (const QString &out : {QStringLiteral("out.rtf"), QStringLiteral("out.txt"), QStringLiteral("out.pdf")}) {
        QProcess p;
        p.start(Tool(), {in, dir.filePath(out)});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
    }
    QFile txt(dir.filePath(QStringLiteral("out.txt")));
    QVERIFY(txt.open(QIODevice::ReadOnly));
    // The text output holds the header once, not on each page, and ends every paragraph with a
    // newline.
    QCOMPARE(QString::fromUtf8(txt.readAll()),
             QStringLiteral("CABINET RADIOLOGIE\nDocteur Lefèvre\nPage1 texte\nLigne\nPage2 texte\nLigne\n"));
    QCOMPARE(PdfPages::pageCount(dir.filePath(QStringLiteral("out.pdf"))), 2);
    ReportDocument a, b;
    QVERIFY(Rtf::Read(PagedReport(2), a).ok);
    QFile rtf(dir.filePath(QStringLiteral("out.rtf")));
    QVERIFY(rtf.open(QIODevice::ReadOnly));
    QVERIFY(Rtf::Read(rtf.readAll(), b).ok);
    // The round trip compares what Rtf::Write makes of both documents rather than the raw bytes,
    // so harmless differences in the tool's RTF do not matter.
    QCOMPARE(Rtf::Write(b), Rtf::Write(a));
}

void TestRtfLayout::toolRefusesWhatItCannotRead_data()
{
    // An empty content means no input file is written at all.
    QTest::addColumn<QByteArray>("content"); // empty: no input file at all
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("cannot read");
    QTest::newRow("not RTF") << QByteArray("Bonjour") << QStringLiteral("Ce fichier n'est pas un document RTF.");
}

void TestRtfLayout::toolRefusesWhatItCannotRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.rtf"));
    if (!content.isEmpty()) {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QProcess p;
    p.start(Tool(), {in, dir.filePath(QStringLiteral("out.pdf"))});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY(p.exitCode() != 0);
    // The expected message must appear on standard error, and the exit code must be nonzero.
    QVERIFY2(QString::fromLocal8Bit(p.readAllStandardError()).contains(message), qPrintable(message));
    // A failed run must not leave a partial output file behind.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.pdf"))));
}

QTEST_MAIN(TestRtfLayout)
#include "tst_rtflayout.moc"
