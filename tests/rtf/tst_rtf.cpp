// The RTF reader and writer: what each control word gives, round trips, escaping, hostile files.
#include "DocDump.h"
#include "documents/core/ReportDocument.h"
#include "documents/core/ReportFields.h"
#include "documents/core/RtfUnits.h"
#include "documents/core/TxFormat.h"

#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <QTextTable>
#include <QtTest>

namespace {

// Plain text of the body only: bands are left out and each table cell's paragraphs come out as
// separate lines. Images stay as object replacement characters, which some tests remove before
// comparing.
QString BodyText(const ReportDocument &doc)
{
    return doc.body()->toPlainText();
}

// A small picture of one colour, as PNG or JPEG bytes.
QByteArray Picture(QColor color, int w = 8, int h = 6, const char *format = "PNG")
{
    // A fixed size and a single colour make the encoded bytes the same on every run, so tests can
    // search for them in the written RTF.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray Doc(const QByteArray &content)
{
    // Every case starts from the same header. Font 0 is the default. Font 2 has charset 238, so
    // \'hh escapes in that font are read in its own code page. The colour table's empty entry 0
    // makes \cf1 red and \cf2 blue.
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}"
           "{\\f2\\fnil\\fcharset238 Arial CE;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        + content + "}";
}

// A document with every format the layer keeps, built through a cursor as the editor does.
void BuildRich(ReportDocument &doc)
{
    QTextCursor c(doc.body());
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Arial")});
    plain.setFontPointSize(12);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat fancy = plain;
    fancy.setFontFamilies({QStringLiteral("Times New Roman")});
    fancy.setFontPointSize(15.5);
    fancy.setFontItalic(true);
    fancy.setFontUnderline(true);
    fancy.setFontStrikeOut(true);
    fancy.setForeground(QColor(200, 10, 20));
    fancy.setBackground(QColor(250, 250, 0));
    QTextCharFormat sup = plain;
    sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);

    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    c.insertText(QStringLiteral("Compte-rendu d'échographie"), bold);
    QTextBlockFormat indented;
    indented.setAlignment(Qt::AlignJustify);
    // Lengths are set through TwipsToPx so the dump prints them back as exact twips, e.g. li720.
    indented.setLeftMargin(RtfUnits::TwipsToPx(720));
    indented.setRightMargin(RtfUnits::TwipsToPx(360));
    indented.setTextIndent(RtfUnits::TwipsToPx(-360));
    indented.setTopMargin(RtfUnits::TwipsToPx(120));
    indented.setBottomMargin(RtfUnits::TwipsToPx(240));
    // 150 percent, the value that \sl360\slmult1 reads as in readsControlWords.
    indented.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    c.insertBlock(indented);
    // Braces, a backslash and characters outside code page 1252 exercise the writer's escaping.
    c.insertText(QStringLiteral("Œdème {modéré} \\ 5 m²"), plain);
    c.insertText(QStringLiteral(" — Ω € “ok”"), fancy);
    c.insertText(QStringLiteral("2"), sup);
    QTextBlockFormat tabs;
    tabs.setAlignment(Qt::AlignRight);
    tabs.setTabPositions({QTextOption::Tab(RtfUnits::TwipsToPx(1440), QTextOption::LeftTab),
                          QTextOption::Tab(RtfUnits::TwipsToPx(4320), QTextOption::CenterTab),
                          QTextOption::Tab(RtfUnits::TwipsToPx(8640), QTextOption::RightTab)});
    tabs.setLineHeight(RtfUnits::TwipsToPx(300), QTextBlockFormat::MinimumHeight);
    c.insertBlock(tabs);
    // A line separator keeps "ligne 2" in the same block, giving a line break that is not a
    // paragraph break.
    c.insertText(QStringLiteral("Nom\tPrénom\tDate") + QChar(QChar::LineSeparator) + QStringLiteral("ligne 2"), plain);
    QTextBlockFormat empty;
    // An empty paragraph whose mark is bold, so the format of an empty block must survive the
    // round trip.
    c.insertBlock(empty, bold);
    QTextBlockFormat breakBefore;
    breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // A fixed line height, the third kind alongside the proportional and minimum heights above.
    breakBefore.setLineHeight(RtfUnits::TwipsToPx(400), QTextBlockFormat::FixedHeight);
    c.insertBlock(breakBefore);
    c.insertText(QStringLiteral("Deuxième page"), plain);
    QTextTableFormat tf;
    // A 10-twip border and 108-twip padding, both set through TwipsToPx so the widths come back
    // exact.
    tf.setBorder(RtfUnits::TwipsToPx(10));
    tf.setCellPadding(RtfUnits::TwipsToPx(108));
    tf.setCellSpacing(0);
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, RtfUnits::TwipsToPx(2000)),
                                  QTextLength(QTextLength::FixedLength, RtfUnits::TwipsToPx(3000))});
    QTextTable *t = c.insertTable(2, 2, tf);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Organe"), bold);
    t->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("Mesure"), bold);
    QTextCursor cell = t->cellAt(1, 0).firstCursorPosition();
    cell.insertText(QStringLiteral("Foie"), plain);
    cell.insertBlock();
    cell.insertText(QStringLiteral("normal"), fancy);
    t->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("12 cm"), plain);
    // Leaves the table so the text that follows goes into the paragraph after it.
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("Après le tableau "), plain);
    const QString png = QStringLiteral("rtfpict:test-png");
    // The picture's bytes are stored as a resource under the name the image format refers to.
    // roundTripKeepsTheDocument later finds these bytes, as hex, in the written RTF.
    doc.body()->addResource(QTextDocument::ImageResource, QUrl(png), Picture(Qt::red));
    QTextImageFormat im;
    im.setName(png);
    im.setWidth(RtfUnits::TwipsToPx(1440));
    im.setHeight(RtfUnits::TwipsToPx(1080));
    c.insertImage(im);
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("Fin."), plain);

    QTextCursor h(doc.header());
    QTextBlockFormat hb;
    hb.setAlignment(Qt::AlignHCenter);
    h.setBlockFormat(hb);
    h.insertText(QStringLiteral("Cabinet de radiologie — Dr Lefèvre"), bold);
    h.insertBlock();
    h.insertText(QStringLiteral("12 rue des Écoles"), plain);
    // Page set-up is in millimetres; QMarginsF takes left, top, right, bottom.
    doc.page.paperMm = QSizeF(215.9, 279.4);
    doc.page.marginsMm = QMarginsF(25, 15, 20, 30);
    doc.page.headerTopMm = 8;
}

} // namespace

class TestRtf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsControlWords_data();
    void readsControlWords();
    void roundTripKeepsTheDocument();
    void writtenFileIsStable();
    void textNeverChangesTheFile_data();
    void textNeverChangesTheFile();
    void writesTextIn1252ElseUnicode();
    void readsHeaderGroups_data();
    void readsHeaderGroups();
    void readsFields_data();
    void readsFields();
    void roundTripKeepsFootersAndFields();
    void readsTables();
    void readsLists_data();
    void readsLists();
    void longListsKeepTheirNumbers();
    void readsNestedTables();
    void htmlListsAndHeadingsKeepTheirLook();
    void readsPicturesAndKeepsTheirBytes();
    void readsPageSetUp();
    void hostileInput_data();
    void hostileInput();
    void insertsAtTheCursor();
};

void TestRtf::readsControlWords_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected"); // body lines of the dump

    // The last paragraph needs no \par: text still open at the end of the file becomes a paragraph
    // of its own.
    QTest::newRow("paragraphs and last one without \\par")
        << Doc("\\pard\\plain Un\\par Deux\\par Trois")
        << QStringList{"[l]{Arial 12}Un", "[l]{Arial 12}Deux", "[l]{Arial 12}Trois"};
    // A \par just before the closing brace adds no empty paragraph.
    QTest::newRow("trailing \\par ends the last paragraph")
        << Doc("Un\\par Deux\\par}")
        << QStringList{"[l]{Arial 12}Un", "[l]{Arial 12}Deux"};
    QTest::newRow("toggles with 0")
        << Doc("\\b gras\\b0 \\i it\\i0 \\ul sou\\ul0 \\ul x\\ulnone \\strike b\\strike0 fin")
        << QStringList{"[l]{Arial 12 b}gras{Arial 12 i}it{Arial 12 u}soux{Arial 12 s}b{Arial 12}fin"};
    // A group's closing brace restores the character format that was in force when the group
    // opened.
    QTest::newRow("groups restore formats")
        << Doc("a{\\b b{\\i c}d}e")
        << QStringList{"[l]{Arial 12}a{Arial 12 b}b{Arial 12 b i}c{Arial 12 b}d{Arial 12}e"};
    // \fs counts half points, so \fs36 is 18 points. \plain goes back to font 0 at 12 points with
    // no colours.
    QTest::newRow("size, font, colours, plain")
        << Doc("\\f1\\fs36\\cf1\\highlight2 T\\plain P")
        << QStringList{"[l]{Times New Roman 18 fg#ff0000 bg#0000ff}T{Arial 12}P"};
    // Tables that come after some text still apply to the text after them. "a" gets no colour
    // because entry 1 doesn't exist yet. "b", read once the tables are in, gets green and the new
    // font 0.
    QTest::newRow("tables after text use their own entries")
        << QByteArray("{\\rtf1\\cf1 a{\\colortbl;\\red0\\green128\\blue0;}{\\fonttbl{\\f0 Courier New;}}b}")
        << QStringList{"[l]{Arial 12}a{Courier New 12 fg#008000}b"};
    // \nosupersub ends either position. The first space after it is the word's delimiter, so only
    // one of the two spaces reaches the text.
    QTest::newRow("super and sub")
        << Doc("m\\super 2\\nosupersub  H{\\sub 2}O")
        << QStringList{"[l]{Arial 12}m{Arial 12 sup}2{Arial 12} H{Arial 12 sub}2{Arial 12}O"};
    QTest::newRow("alignments")
        << Doc("\\qc c\\par\\pard\\qr r\\par\\pard\\qj j\\par\\pard\\ql l")
        << QStringList{"[c]{Arial 12}c", "[r]{Arial 12}r", "[j]{Arial 12}j", "[l]{Arial 12}l"};
    // Paragraph properties carry on across \par until \pard resets them.
    QTest::newRow("paragraph properties stay until \\pard")
        << Doc("\\li720\\ri360\\fi-360\\sb120\\sa240 a\\par b\\par\\pard c")
        << QStringList{"[l li720 ri360 fi-360 sb120 sa240]{Arial 12}a", "[l li720 ri360 fi-360 sb120 sa240]{Arial 12}b",
                       "[l]{Arial 12}c"};
    // With \slmult1, \sl counts 240ths of single spacing, so 360 gives 150%. With \slmult0 a
    // positive value is a minimum height and a negative one an exact height, both in twips:
    // lh3:300 and lh2:280.
    QTest::newRow("line spacing")
        << Doc("\\sl360\\slmult1 a\\par\\pard\\sl300\\slmult0 b\\par\\pard\\sl-280\\slmult0 c")
        << QStringList{"[l lh1:150]{Arial 12}a", "[l lh3:300]{Arial 12}b", "[l lh2:280]{Arial 12}c"};
    // Each \tq kind applies to the next \tx. A stop without a kind is left aligned, and \tqdec is
    // kept as a delimiter tab (3). The \tldot leader doesn't appear in the dump.
    QTest::newRow("tab stops with kinds")
        << Doc("\\tx1440\\tqc\\tx4320\\tqr\\tldot\\tx8640\\tqdec\\tx9000 a\\tab b\\tab c")
        << QStringList{"[l tab0@1440 tab2@4320 tab1@8640 tab3@9000]{Arial 12}a\tb\tc"};
    // \'hh escapes and raw 8-bit bytes are both read as code page 1252 in font 0.
    QTest::newRow("\\'hh in 1252 and raw 8-bit text")
        << Doc("F\\'e9minin \\'80 \\'9c \xe9t\xe9")
        << QStringList{QStringLiteral("[l]{Arial 12}Féminin € œ été")};
    QTest::newRow("\\'hh in the font's own code page")
        << Doc("\\f2 \\'b9\\'e6")
        << QStringList{QStringLiteral("[l]{Arial CE 12}ąć")};
    // Charset 128 selects a double-byte code page, where each pair of \'hh escapes gives one
    // character.
    QTest::newRow("double-byte code page of a Japanese font")
        << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset128 MS Mincho;}}\\f1 \\'82\\'a0\\'93\\'fa}")
        << QStringList{QStringLiteral("[l]{MS Mincho 12}あ日")};
    QTest::newRow("\\u with fallbacks and \\uc")
        << Doc("\\u937?\\u8364\\'80 x{\\uc2\\u20013\\'d6\\'d0}y\\u-3913?z")
        << QStringList{QString::fromUtf8("[l]{Arial 12}Ω€ x中y\xef\x82\xb7z")};
    QTest::newRow("surrogate pair through \\u")
        << Doc("\\u-10179?\\u-8704?")
        << QStringList{QString::fromUtf8("[l]{Arial 12}\xf0\x9f\x98\x80")};
    // \~ is a no-break space, \- an optional hyphen that adds nothing, and \_ a non-breaking
    // hyphen.
    QTest::newRow("escapes and special characters")
        << Doc("\\{a\\}\\\\b\\~c\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\-\\_d")
        << QStringList{QString::fromUtf8("[l]{Arial 12}{a}\\b\xc2\xa0" "c—–‘’“”•‑d")};
    QTest::newRow("\\line \\tab and a raw tab")
        << Doc("a\\line b\\tab c\td")
        << QStringList{QStringLiteral("[l]{Arial 12}a") + QChar(QChar::LineSeparator) + QStringLiteral("b\tc\td")};
    // Unknown words, \* destinations and known non-text groups such as \info and \stylesheet are
    // dropped with everything inside them. The field keeps its instruction and loses its shown
    // result "3".
    QTest::newRow("unknown words and destinations skipped, text around kept")
        << Doc("avant {\\*\\generator Writer;}{\\*\\bkmkstart x}\\foo123 \\bar mi{\\*\\unknown {nested} junk}lieu"
               "{\\info{\\title Titre}}{\\stylesheet{\\s0 Normal;}} apr\\'e8s{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}")
        << QStringList{QStringLiteral("[l]{Arial 12}avant milieu après{Arial 12}<field PAGE>")};
    QTest::newRow("footers and footnotes are not body text")
        << Doc("a{\\footer pied}{\\footnote note}b")
        << QStringList{"[l]{Arial 12}ab"};
    // \page puts a page break before the next paragraph, and \pagebb does the same for its own
    // paragraph.
    QTest::newRow("\\page starts the next paragraph on a new page")
        << Doc("un\\page deux\\par\\pard\\pagebb trois")
        << QStringList{"[l]{Arial 12}un", "[l pb]{Arial 12}deux", "[l pb]{Arial 12}trois"};
    // \fs40 before an empty \par gives that empty paragraph's mark 20 points, and the size carries
    // on to "b".
    QTest::newRow("empty paragraphs keep their mark's size")
        << Doc("a\\par\\fs40\\par b")
        << QStringList{"[l]{Arial 12}a", "[l]empty{Arial 20}", "[l]{Arial 20}b"};
    // A backslash just before a line ending counts as \par.
    QTest::newRow("newline after backslash is a paragraph")
        << Doc("a\\\r\nb")
        << QStringList{"[l]{Arial 12}a", "[l]{Arial 12}b"};
}

void TestRtf::readsControlWords()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    ReportDocument doc;
    const Rtf::ReadResult r = Rtf::Read(content, doc);
    QVERIFY2(r.ok, qPrintable(r.error));
    QStringList lines = DocDump::Lines(doc);
    // Keeps only the body lines. If "body:" were missing, indexOf would give -1 and every line
    // would be kept.
    lines = lines.mid(lines.indexOf(QStringLiteral("body:")) + 1);
    // Prints the whole dump when it differs, since the comparison reports only the first differing
    // line.
    if (lines != expected)
        qDebug().noquote() << lines.join(QLatin1Char('\n'));
    QCOMPARE(lines, expected);
}

void TestRtf::roundTripKeepsTheDocument()
{
    ReportDocument doc;
    BuildRich(doc);
    const QByteArray rtf = Rtf::Write(doc);
    ReportDocument back;
    const Rtf::ReadResult r = Rtf::Read(rtf, back);
    QVERIFY2(r.ok, qPrintable(r.error));
    // Picture names follow their bytes: compare the rest, then the picture itself.
    QStringList before = DocDump::Lines(doc);
    QStringList after = DocDump::Lines(back);
    // Removes each image's resource name, up to the next space, leaving its size for comparison.
    const QRegularExpression name(QStringLiteral("<img [^ ]+ "));
    before.replaceInStrings(name, QStringLiteral("<img "));
    after.replaceInStrings(name, QStringLiteral("<img "));
    if (after != before)
        qDebug().noquote() << before.join(QLatin1Char('\n')) << "\n----\n" << after.join(QLatin1Char('\n'));
    QCOMPARE(after, before);
    QCOMPARE(back.body()->toPlainText(), doc.body()->toPlainText());
    QVERIFY(rtf.contains("\\pngblip"));
    // The written hex may be split across lines, so CRLF pairs are removed before searching for
    // the picture's bytes.
    QVERIFY(QByteArray(rtf).replace("\r\n", "").contains(Picture(Qt::red).toHex()));
}

void TestRtf::writtenFileIsStable()
{
    ReportDocument doc;
    BuildRich(doc);
    const QByteArray first = Rtf::Write(doc);
    ReportDocument back;
    QVERIFY(Rtf::Read(first, back).ok);
    const QByteArray second = Rtf::Write(back);
    // Writing what was read gives identical bytes: the reader keeps everything the writer emits,
    // and the writer gives the same output for the same document.
    QCOMPARE(second, first);
    for (const char c : first)
        QVERIFY2(uchar(c) < 0x80, "the writer writes 7-bit text only");
}

void TestRtf::textNeverChangesTheFile_data()
{
    QTest::addColumn<QString>("text");
    // Each row is text that looks like RTF syntax or needs escaping; once written, it must read
    // back as the same text.
    QTest::newRow("braces") << QStringLiteral("}{\\rtf1 {\\b evil}");
    QTest::newRow("backslashes") << QStringLiteral("C:\\CR\\modele.rtf \\par \\");
    QTest::newRow("control characters") << QStringLiteral("a") + QChar(1) + QStringLiteral("b") + QChar(0x1b) + QStringLiteral("c") + QChar(0x7f);
    QTest::newRow("merge code in a value") << QStringLiteral("#pn DUPONT #pn");
    QTest::newRow("space after a control word") << QStringLiteral(" leading  spaces   ");
    QTest::newRow("unicode fallbacks") << QStringLiteral("? \\u937? Ω ?");
    // U+0081, U+008D and U+0090 have no byte in code page 1252, so they can't be written as \'hh
    // escapes.
    QTest::newRow("C1 and unassigned 1252 bytes") << QStringLiteral("\u0081\u008d\u0090 \u00a0");
}

void TestRtf::textNeverChangesTheFile()
{
    QFETCH(QString, text);
    ReportDocument doc;
    QTextCursor c(doc.body());
    c.insertText(QStringLiteral("avant "));
    c.insertText(text);
    c.insertText(QStringLiteral(" après"));
    ReportDocument back;
    QVERIFY(Rtf::Read(Rtf::Write(doc), back).ok);
    QCOMPARE(BodyText(back), BodyText(doc));
    // A single block shows that nothing in the text was written as \par or another paragraph
    // break.
    QCOMPARE(back.body()->blockCount(), 1);
}

void TestRtf::writesTextIn1252ElseUnicode()
{
    ReportDocument doc;
    QTextCursor(doc.body()).insertText(QStringLiteral("é€Ω中") + QChar(0xD83D) + QChar(0xDE00));
    const QByteArray rtf = Rtf::Write(doc);
    QVERIFY(rtf.contains("\\'e9\\'80\\u937?\\u20013?\\u-10179?\\u-8704?"));
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
}

// Page headers and footers: "first" holds the first page's own header and footer ("header|footer")
// when the file asks for them (\\titlepg), else it is null.
void TestRtf::readsHeaderGroups_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("body");
    // A null "first" means the file has no \titlepg. "|" means \titlepg with both first-page bands
    // empty.
    const QString none;
    QTest::newRow("\\header") << Doc("{\\header \\pard\\qc En-t\\'eate\\par}Corps") << QStringLiteral("En-tête") << none << none << QStringLiteral("Corps");
    QTest::newRow("\\headerr") << Doc("{\\headerr \\pard Droite\\par}Corps") << QStringLiteral("Droite") << none << none << QStringLiteral("Corps");
    // When both \headerl and \headerr are present, the first one met is kept.
    QTest::newRow("first of \\headerl and \\headerr")
        << Doc("{\\headerl Gauche\\par}{\\headerr Droite\\par}Corps") << QStringLiteral("Gauche") << none << none << QStringLiteral("Corps");
    QTest::newRow("\\headerf with \\titlepg: the first page's own")
        << Doc("\\titlepg{\\headerf Premi\\'e8re}Corps") << none << none << QStringLiteral("Première|") << QStringLiteral("Corps");
    // \footerf on its own is dropped, because without \titlepg there is no first-page band to hold
    // it.
    QTest::newRow("\\footerf without \\titlepg is not used")
        << Doc("{\\footerf Premi\\'e8re}{\\footer Bas}Corps") << none << QStringLiteral("Bas") << none << QStringLiteral("Corps");
    QTest::newRow("\\footer") << Doc("{\\footer\\pard\\qc Pied de page\\par}Corps") << none << QStringLiteral("Pied de page") << none
                              << QStringLiteral("Corps");
    QTest::newRow("first of \\footerl and \\footerr")
        << Doc("{\\footerl Gauche\\par}{\\footerr Droite\\par}Corps") << none << QStringLiteral("Gauche") << none << QStringLiteral("Corps");
    QTest::newRow("letterhead on the first page only")
        << Doc("\\titlepg{\\header Suite}{\\footer Page suivante}{\\headerf Cabinet\\par Adresse}{\\footerf Agr\\'e9\\'e9}Corps")
        << QStringLiteral("Suite") << QStringLiteral("Page suivante") << QStringLiteral("Cabinet\nAdresse|Agréé") << QStringLiteral("Corps");
    QTest::newRow("\\titlepg alone: a bare first page")
        << Doc("\\titlepg{\\header Haut}{\\footer Bas}Corps") << QStringLiteral("Haut") << QStringLiteral("Bas") << QStringLiteral("|")
        << QStringLiteral("Corps");
    // The header's text starts with an empty line: the paragraph Qt keeps in front of a table.
    QTest::newRow("table in the header")
        << Doc("{\\header\\trowd\\cellx3000\\cellx6000\\pard\\intbl A\\cell B\\cell\\row\\pard Ligne\\par}C")
        << QStringLiteral("\nA\nB\nLigne") << none << none << QStringLiteral("C");
    // A \* destination is skipped whole, footer included, so only the later footer counts.
    QTest::newRow("footer inside a skipped destination")
        << Doc("{\\*\\pgdsctbl{\\pgdsc0{\\footer Ancien}}}{\\footer Nouveau}Corps") << none << QStringLiteral("Nouveau") << none
        << QStringLiteral("Corps");
    QTest::newRow("no header") << Doc("Corps") << none << none << none << QStringLiteral("Corps");
}

void TestRtf::readsHeaderGroups()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, header);
    QFETCH(QString, footer);
    QFETCH(QString, first);
    QFETCH(QString, body);
    ReportDocument doc;
    QVERIFY(Rtf::Read(content, doc).ok);
    QCOMPARE(doc.header()->toPlainText(), header);
    QCOMPARE(doc.footer()->toPlainText(), footer);
    QCOMPARE(doc.page.titlePage, !first.isNull());
    // Header and footer are joined with "|" so one comparison covers both. Without \titlepg, both
    // must be empty.
    QCOMPARE(doc.firstHeader()->toPlainText() + QLatin1Char('|') + doc.firstFooter()->toPlainText(), first.isNull() ? QStringLiteral("|") : first);
    QCOMPARE(BodyText(doc), body);
    ReportDocument back;
    QVERIFY(Rtf::Read(Rtf::Write(doc), back).ok);
    // Writing and reading again must give the same dump, bands included.
    QCOMPARE(DocDump::Lines(back), DocDump::Lines(doc));
}

// Page number, page count and date stay fields wherever they are, never the number the file showed.
void TestRtf::readsFields_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<QString>("body");
    // Spaces around the instruction are trimmed, and the shown result is ignored.
    QTest::newRow("LibreOffice: instruction and result")
        << Doc("{\\footer Page {\\field{\\*\\fldinst  PAGE }{\\fldrslt 3}} sur {\\field{\\*\\fldinst  NUMPAGES }{\\fldrslt 3}}\\par}Corps")
        << QStringLiteral("Page {PAGE} sur {NUMPAGES}") << QStringLiteral("Corps");
    // A field with no result, whose instruction holds formatting groups, still gives PAGE; the \*
    // group inside the instruction is skipped.
    QTest::newRow("AbiWord: no result, the look inside the instruction")
        << Doc("{\\footer {Page }{\\field{\\*\\fldinst {\\f0\\fs18{\\*\\listtag0} PAGE }}}}Corps") << QStringLiteral("Page {PAGE}")
        << QStringLiteral("Corps");
    // "\\\\*" in the C string is "\\*" in the file, an escaped backslash, so the instruction keeps
    // one backslash before its switch.
    QTest::newRow("in the body, with a date picture")
        << Doc("Page {\\field{\\*\\fldinst PAGE \\\\* MERGEFORMAT}{\\fldrslt 1}} le {\\field{\\*\\fldinst DATE \\\\@ \"dd/MM/yyyy\"}{\\fldrslt 01/01/2020}}.")
        << QString() << QStringLiteral("Page {PAGE \\* MERGEFORMAT} le {DATE \\@ \"dd/MM/yyyy\"}.");
    // Instructions keep their case.
    QTest::newRow("lower case and a time")
        << Doc("{\\field{\\*\\fldinst page}{\\fldrslt 7}}-{\\field{\\*\\fldinst TIME \\\\@ \"HH:mm\"}{\\fldrslt 10:00}}")
        << QString() << QStringLiteral("{page}-{TIME \\@ \"HH:mm\"}");
    // \chpgn, \chdate and \chtime become PAGE, DATE and TIME fields.
    QTest::newRow("\\chpgn") << Doc("{\\footer Page \\chpgn\\par}Corps") << QStringLiteral("Page {PAGE}") << QStringLiteral("Corps");
    QTest::newRow("\\chdate, \\chtime") << Doc("{\\footer \\chdate  \\chtime\\par}Corps") << QStringLiteral("{DATE} {TIME}") << QStringLiteral("Corps");
    // Fields other than page number, page count, date and time are replaced by their shown result.
    QTest::newRow("other fields keep their result")
        << Doc("Voir {\\field{\\*\\fldinst HYPERLINK \"http://exemple.fr\"}{\\fldrslt le site}}.") << QString() << QStringLiteral("Voir le site.");
    // An instruction group outside a \field gives no text, starred or not.
    QTest::newRow("an instruction outside a field is no text")
        << Doc("{\\*\\fldinst PAGE}{\\fldinst NUMPAGES}Corps") << QString() << QStringLiteral("Corps");
    // A field cut off by the end of the file still becomes a field.
    QTest::newRow("a field never closed") << Doc("a{\\field{\\*\\fldinst PAGE}") << QString() << QStringLiteral("a{PAGE}");
    // The text starts with a line break: the empty paragraph in front of the table, then one line
    // per cell paragraph.
    QTest::newRow("field in a table cell")
        << Doc("\\trowd\\cellx3000\\pard\\intbl Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\cell\\row\\pard Fin") << QString()
        << QStringLiteral("\nPage {PAGE}\nFin");
}

void TestRtf::readsFields()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, footer);
    QFETCH(QString, body);
    ReportDocument doc;
    QVERIFY(Rtf::Read(content, doc).ok);
    QCOMPARE(DocDump::Text(doc.footer()), footer);
    QCOMPARE(DocDump::Text(doc.body()), body);
    // Written back as fields, with their look.
    ReportDocument back;
    QVERIFY(Rtf::Read(Rtf::Write(doc), back).ok);
    QCOMPARE(DocDump::Lines(back), DocDump::Lines(doc));
}

// A report with every band and fields in each: written and read back the same, fields as \\field.
void TestRtf::roundTripKeepsFootersAndFields()
{
    ReportDocument doc;
    doc.page.titlePage = true;
    doc.page.footerBottomMm = 8;
    QTextCharFormat small;
    small.setFontPointSize(9);
    small.setForeground(QColor(0, 0, 255));
    QTextCursor(doc.header()).insertText(QStringLiteral("Suite du compte-rendu"));
    QTextCursor f(doc.footer());
    f.insertText(QStringLiteral("Page "), small);
    // A field is an object replacement character carrying the format built by
    // ReportFields::Format, here with a small blue look that must survive the round trip.
    f.insertText(QString(QChar::ObjectReplacementCharacter), ReportFields::Format(QStringLiteral("PAGE"), small));
    f.insertText(QStringLiteral(" sur "), small);
    f.insertText(QString(QChar::ObjectReplacementCharacter), ReportFields::Format(QStringLiteral("NUMPAGES"), small));
    QTextCursor(doc.firstHeader()).insertText(QStringLiteral("Centre d'imagerie {médicale}"));
    QTextCursor(doc.firstFooter()).insertText(QString(QChar::ObjectReplacementCharacter),
                                              ReportFields::Format(QStringLiteral("DATE \\@ \"dddd d MMMM yyyy\""), QTextCharFormat()));
    QTextCursor b(doc.body());
    b.insertText(QStringLiteral("Texte "));
    // Two field characters in one fragment must be written as two fields and read back as
    // "{PAGE}{PAGE}".
    b.insertText(QString(QChar::ObjectReplacementCharacter) + QChar(QChar::ObjectReplacementCharacter),
                 ReportFields::Format(QStringLiteral("PAGE"), QTextCharFormat()));
    const QByteArray rtf = Rtf::Write(doc);
    QVERIFY(rtf.contains("\\titlepg"));
    QVERIFY(rtf.contains("{\\footer "));
    QVERIFY(rtf.contains("{\\headerf "));
    QVERIFY(rtf.contains("{\\footerf "));
    // 8 mm is 453.5 twips, rounded to 454.
    QVERIFY(rtf.contains("\\footery454"));
    QVERIFY(rtf.contains("{\\field{\\*\\fldinst {"));
    QVERIFY(rtf.contains(" DATE \\\\@ \"dddd d MMMM yyyy\"}}"));
    ReportDocument back;
    QVERIFY(Rtf::Read(rtf, back).ok);
    QCOMPARE(DocDump::Lines(back), DocDump::Lines(doc));
    QCOMPARE(DocDump::Text(back.footer()), QStringLiteral("Page {PAGE} sur {NUMPAGES}"));
    QCOMPARE(DocDump::Text(back.body()), QStringLiteral("Texte {PAGE}{PAGE}"));
    // Writing what was read gives the same bytes again.
    QCOMPARE(Rtf::Write(back), rtf);
    // Values as drawn.
    QCOMPARE(ReportFields::Value(QStringLiteral("PAGE"), 2, 5), QStringLiteral("2"));
    QCOMPARE(ReportFields::Value(QStringLiteral(" NUMPAGES "), 2, 5), QStringLiteral("5"));
    const QDateTime when(QDate(2026, 3, 4), QTime(9, 5));
    // Date and time come from the moment passed in. DATE with no picture gives two-digit day/month
    // and a four-digit year. A \@ picture uses its own pattern with French day and month names,
    // and \/ stands for a plain slash. TIME defaults to hours:minutes.
    QCOMPARE(ReportFields::Value(QStringLiteral("DATE"), 1, 1, when), QStringLiteral("04/03/2026"));
    QCOMPARE(ReportFields::Value(QStringLiteral("DATE \\@ \"dddd d MMMM yyyy\""), 1, 1, when), QStringLiteral("mercredi 4 mars 2026"));
    QCOMPARE(ReportFields::Value(QStringLiteral("DATE \\@\"dd\\/MM\\/yy\""), 1, 1, when), QStringLiteral("04/03/26"));
    QCOMPARE(ReportFields::Value(QStringLiteral("TIME"), 1, 1, when), QStringLiteral("09:05"));
}

void TestRtf::readsTables()
{
    // Column widths come from the \cellx right edges: 2000, 5000 − 2000 = 3000 and 7000 − 5000 =
    // 2000. The third row's extra cell widens the whole table to three columns, so the earlier
    // rows get an empty third cell.
    const QByteArray content = Doc(
        "Avant\\par"
        "\\trowd\\trgaph70\\clbrdrt\\brdrs\\brdrw10\\cellx2000\\cellx5000"
        "\\pard\\intbl\\b Organe\\b0\\cell\\pard\\intbl Mesure\\cell\\row"
        "\\trowd\\trgaph70\\cellx2000\\cellx5000"
        "\\pard\\intbl Foie\\par normal\\cell\\pard\\intbl\\qr 12 cm\\cell\\row"
        "\\trowd\\cellx2000\\cellx5000\\cellx7000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
        "\\pard Apr\\'e8s\\par");
    ReportDocument doc;
    QVERIFY(Rtf::Read(content, doc).ok);
    // Skips the page line and "body:"; this document has no bands.
    const QStringList lines = DocDump::Lines(doc).mid(2);
    // Only the first cell has \clbrdrt, so it alone gets a top border of 10 twips, while the table
    // border stays 0.
    const QStringList expected = {
        "[l]{Arial 12}Avant",
        "table 3x3 border0 widths 2000,3000,2000",
        " cell 0,0 borders 10,0,0,0", "  [l]{Arial 12 b}Organe",
        " cell 0,1", "  [l]{Arial 12}Mesure",
        " cell 0,2", "  [l]empty{Arial 12}",
        " cell 1,0", "  [l]{Arial 12}Foie", "  [l]{Arial 12}normal",
        " cell 1,1", "  [r]{Arial 12}12 cm",
        " cell 1,2", "  [l]empty{Arial 12}",
        " cell 2,0", "  [l]{Arial 12}a",
        " cell 2,1", "  [l]{Arial 12}b",
        " cell 2,2", "  [l]{Arial 12}c",
        QStringLiteral("[l]{Arial 12}Après"),
    };
    QCOMPARE(lines, expected);
    ReportDocument back;
    QVERIFY(Rtf::Read(Rtf::Write(doc), back).ok);
    QCOMPARE(DocDump::Lines(back), DocDump::Lines(doc));
}

// Word's list table: bullets, numbers with letters below them, upper roman from IV, the AbiWord
// kind of label that names the outer level's number.
const QByteArray kListTable =
    "{\\*\\listtable"
    "{\\list{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}"
    "{\\listlevel\\levelnfc23{\\leveltext\\'01o;}{\\levelnumbers;}\\fi-360\\li1440}\\listid10}"
    "{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
    "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid20}"
    "{\\list{\\listlevel\\levelnfc1\\levelstartat4{\\leveltext\\'03(\\'00);}{\\levelnumbers\\'02;}\\fi-360\\li720}\\listid30}"
    "{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}{\\listlevel\\levelnfc0{\\leveltext\\'04\\'00.\\'01.;}}\\listid40}"
    "{\\list{\\listlevel\\levelnfc255{\\leveltext\\'00;}}\\listid50}}"
    "{\\*\\listoverridetable{\\listoverride\\listid10\\ls1}{\\listoverride\\listid20\\ls2}{\\listoverride\\listid30\\ls3}"
    "{\\listoverride\\listid40\\ls4}{\\listoverride\\listid50\\ls5}}";

void TestRtf::readsLists_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected"); // body lines of the dump

    const QString bullet = QString(QChar(0x2022));
    const QString circle = QStringLiteral("o");
    // Level 1 numbers carry on across the plain paragraph between items, and level 2 starts again
    // at a) under each new level 1 item. The {\listtext} labels in the file are dropped; labels
    // are worked out from the list table. li120 and li240 are li720 and li1440 less 600 twips per
    // list level.
    QTest::newRow("\\ls and \\ilvl: two levels, the inner one starting again")
        << Doc(kListTable
               + "{\\listtext 1.\\tab}\\pard\\ls2\\ilvl0\\li720\\fi-360 Un\\par"
                 "{\\listtext a)\\tab}\\pard\\ls2\\ilvl1\\li1440\\fi-360 Sous un\\par"
                 "{\\listtext b)\\tab}\\pard\\ls2\\ilvl1\\li1440\\fi-360 Sous deux\\par"
                 "\\pard Texte entre\\par"
                 "{\\listtext 2.\\tab}\\pard\\ls2\\ilvl0\\li720\\fi-360 Deux\\par"
                 "{\\listtext a)\\tab}\\pard\\ls2\\ilvl1\\li1440\\fi-360 Encore\\par")
        << QStringList{"[l li120]<1 1.>{Arial 12}Un", "[l li240]<2 a)>{Arial 12}Sous un", "[l li240]<2 b)>{Arial 12}Sous deux",
                       "[l]{Arial 12}Texte entre", "[l li120]<1 2.>{Arial 12}Deux", "[l li240]<2 a)>{Arial 12}Encore"};
    // \ls1 has bullet levels and \ls3 upper roman starting at 4. \ls5's level has no number, so
    // its paragraph stays plain and keeps its whole li720.
    QTest::newRow("bullets, roman from IV, a level without number")
        << Doc(kListTable
               + "\\pard\\ls1\\ilvl0\\li720 Puce\\par\\pard\\ls1\\ilvl1\\li1440 Rond\\par"
                 "\\pard\\ls3 Quatre\\par\\pard\\ls3 Cinq\\par\\pard\\ls5\\li720 Sans num\\'e9ro\\par")
        << QStringList{"[l li120]<1 " + bullet + ">{Arial 12}Puce", "[l li240]<2 " + circle + ">{Arial 12}Rond",
                       "[l li120]<1 (IV)>{Arial 12}Quatre", "[l li120]<1 (V)>{Arial 12}Cinq", QStringLiteral("[l li720]{Arial 12}Sans numéro")};
    // \ls4's second-level labels include the first level's number, and the second level counts
    // from 1 again under each first-level item.
    QTest::newRow("label naming the outer level's number")
        << Doc(kListTable + "\\pard\\ls4\\ilvl0 A\\par\\pard\\ls4\\ilvl1 B\\par\\pard\\ls4\\ilvl1 C\\par\\pard\\ls4\\ilvl0 D\\par")
        << QStringList{"[l]<1 1.>{Arial 12}A", "[l]<2 1.1.>{Arial 12}B", "[l]<2 1.2.>{Arial 12}C", "[l]<1 2.>{Arial 12}D"};
    // Older \pn numbering: \pnlvlbody numbers, \pnucltr counts in letters from \pnstart3, \pnlvl2
    // is a second level in lower roman, and \pnlvlblt is a bullet with \pntxtb as its text.
    // \pntxtb and \pntxta go before and after the number, and \pnlvlcont is a plain continuation
    // paragraph.
    QTest::newRow("\\pn: Word 95 numbering, bullets, letters from C, outline level")
        << Doc("{\\pntext 1.\\tab}{\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360{\\pntxta .}}\\li720 Un\\par"
               "{\\pntext 2.\\tab}{\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}\\li720 Deux\\par"
               "\\pard Texte\\par"
               "{\\*\\pn\\pnlvlbody\\pnucltr\\pnstart3{\\pntxta )}}\\li720 C\\par"
               "{\\*\\pn\\pnlvl2\\pnlcrm\\pnstart1{\\pntxtb (}{\\pntxta )}}\\li1440 petit\\par"
               "\\pard{\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}\\li720 Puce\\par"
               "\\pard{\\pn\\pnlvlcont}\\li720 Suite\\par")
        << QStringList{"[l li120]<1 1.>{Arial 12}Un", "[l li120]<1 2.>{Arial 12}Deux", "[l]{Arial 12}Texte",
                       "[l li120]<1 C)>{Arial 12}C", "[l li240]<2 (i)>{Arial 12}petit",
                       "[l li120]<1 " + QString(QChar(0xB7)) + ">{Arial 12}Puce", "[l li720]{Arial 12}Suite"};
    // A \ls that names no list override is ignored, and the paragraph keeps its own margin.
    QTest::newRow("\\ls without a list table is plain text, \\listtext left out")
        << Doc("{\\listtext 1.\\tab}\\pard\\ls7\\li720 Seul\\par")
        << QStringList{"[l li720]{Arial 12}Seul"};
    // A list inside a cell. The empty paragraphs before and after the table are those Qt keeps
    // around it.
    QTest::newRow("list in a table cell")
        << Doc(kListTable + "\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\ls2 a\\par\\pard\\intbl\\ls2 b\\cell\\pard\\intbl c\\cell\\row")
        << QStringList{"[l]empty{Arial 12}", "table 1x2 border0 widths 3000,3000", " cell 0,0", "  [l li120]<1 1.>{Arial 12}a",
                       "  [l li120]<1 2.>{Arial 12}b", " cell 0,1", "  [l]{Arial 12}c", "[l]empty{Arial 12}"};
}

void TestRtf::readsLists()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    ReportDocument doc;
    QVERIFY(Rtf::Read(content, doc).ok);
    QStringList lines = DocDump::Lines(doc);
    lines = lines.mid(lines.indexOf(QStringLiteral("body:")) + 1);
    if (lines != expected)
        qDebug().noquote() << lines.join(QLatin1Char('\n'));
    QCOMPARE(lines, expected);
    // Written back as a list table with a label for readers without lists; read again the same.
    const QByteArray written = Rtf::Write(doc);
    // Only cases whose dump shows a label must write a list table.
    if (expected.join(QString()).contains(QLatin1Char('<')))
        QVERIFY(written.contains("{\\*\\listtable") && written.contains("\\ls1\\ilvl") && written.contains("{\\listtext"));
    ReportDocument back;
    QVERIFY(Rtf::Read(written, back).ok);
    QCOMPARE(DocDump::Lines(back), DocDump::Lines(doc));
    // Writing what was read must again give the same bytes.
    QCOMPARE(Rtf::Write(back), written);
}

void TestRtf::longListsKeepTheirNumbers()
{
    // Long lists are read in runs (Qt's lists cost the square of their length to build); the numbers
    // run on through them, and through a second writing.
    QByteArray rtf = kListTable;
    for (int i = 1; i <= 700; ++i)
        rtf += "\\pard\\ls3 Item " + QByteArray::number(i) + "\\par";
    ReportDocument doc;
    QVERIFY(Rtf::Read(Doc(rtf), doc).ok);
    const auto lastLabel = [](const QTextDocument *d) {
        QTextBlock b = d->lastBlock();
        while (b.isValid() && !b.textList())
            b = b.previous();
        return b.isValid() ? RtfLists::Label(b.textList(), b) + QLatin1Char(' ') + b.text() : QString();
    };
    // 700 items counted from 4 end at 703, which is DCC plus III.
    QCOMPARE(lastLabel(doc.body()), QStringLiteral("(DCCIII) Item 700")); // from IV
    const QByteArray written = Rtf::Write(doc);
    // The label is also written in \listtext with \f0\fs24, 12 points, for readers that don't use
    // the list table.
    QVERIFY(written.contains("{\\listtext\\pard\\plain\\f0\\fs24 (DCCIII)\\tab}"));
    ReportDocument back;
    QVERIFY(Rtf::Read(written, back).ok);
    QCOMPARE(lastLabel(back.body()), QStringLiteral("(DCCIII) Item 700"));
}

void TestRtf::readsNestedTables()
{
    // Word's form: the nested row's definition comes after its cells; \nonesttables is for old readers.
    const QByteArray content = Doc(
        "\\trowd\\trgaph100\\cellx3000\\clbrdrl\\brdrs\\brdrw20\\clbrdrb\\brdrs\\cellx8000"
        "\\pard\\intbl Foie\\cell Avant\\par"
        "\\pard\\intbl\\itap2 A\\nestcell B\\nestcell{\\*\\nesttableprops\\trowd\\itap2\\trgaph50"
        "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx2000"
        "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx4500\\nestrow}{\\nonesttables\\par}"
        "\\pard\\intbl\\itap2 C\\nestcell\\nestcell{\\*\\nesttableprops\\trowd\\itap2\\cellx2000\\cellx4500\\nestrow}{\\nonesttables\\par}"
        "\\pard\\intbl Apr\\'e8s\\cell\\row"
        "\\pard Fin\\par");
    ReportDocument doc;
    QVERIFY(Rtf::Read(content, doc).ok);
    // \clbrdrl with \brdrw20 gives 20. \clbrdrb without a width is read as 10, giving "0,20,10,0"
    // (top, left, bottom, right). The inner table's widths are 2000 and 4500 − 2000 = 2500.
    const QStringList expected = {
        "[l]empty{Arial 12}",
        "table 1x2 border0 widths 3000,5000",
        " cell 0,0", "  [l]{Arial 12}Foie",
        " cell 0,1 borders 0,20,10,0", "  [l]{Arial 12}Avant",
        "  table 2x2 border1 widths 2000,2500",
        "   cell 0,0", "    [l]{Arial 12}A",
        "   cell 0,1", "    [l]{Arial 12}B",
        "   cell 1,0", "    [l]{Arial 12}C",
        "   cell 1,1", "    [l]empty{Arial 12}",
        QStringLiteral("  [l]{Arial 12}Après"),
        "[l]{Arial 12}Fin",
    };
    QStringList lines = DocDump::Lines(doc).mid(2);
    if (lines != expected)
        qDebug().noquote() << lines.join(QLatin1Char('\n'));
    QCOMPARE(lines, expected);
    const QByteArray written = Rtf::Write(doc);
    QVERIFY(written.contains("\\itap2") && written.contains("\\nestcell") && written.contains("\\nesttableprops")
            && written.contains("\\nestrow}{\\nonesttables\\par}"));
    // The bottom border is written back with its width of 10 made explicit.
    QVERIFY(written.contains("\\clbrdrl\\brdrs\\brdrw20\\clbrdrb\\brdrs\\brdrw10\\cellx8000"));
    ReportDocument back;
    QVERIFY(Rtf::Read(written, back).ok);
    QCOMPARE(DocDump::Lines(back), DocDump::Lines(doc));
    // Deeper than the reader goes: the content stays, in the deepest table kept.
    QByteArray deep = "{\\rtf1 ";
    // Twelve \itap levels in a row. Every line of text must still be kept, whatever depth the
    // tables stop at.
    for (int level = 1; level <= 12; ++level)
        deep += "\\pard\\intbl\\itap" + QByteArray::number(level) + " L" + QByteArray::number(level) + "\\par";
    ReportDocument deepDoc;
    QVERIFY(Rtf::Read(deep + "}", deepDoc).ok);
    // SkipEmptyParts ignores the empty paragraphs that come with the tables.
    QCOMPARE(BodyText(deepDoc).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 12);
}

void TestRtf::htmlListsAndHeadingsKeepTheirLook()
{
    const QByteArray html = "<h1>Titre</h1><h3>Sous-titre</h3><ol type=\"a\"><li>un<ul><li>puce</li></ul></li><li>deux</li></ol>"
                            "<ol><li>premier</li></ol><OL type=\"I\" start=\"4\"><li>quatre</li></OL><p>Fin</p>";
    ReportDocument doc;
    QTextCursor c(doc.body());
    QVERIFY(TxText::InsertContent(html, TxText::TxFormatHtml, c).ok);
    ReportDocument back;
    QVERIFY(Rtf::Read(Rtf::Write(doc), back).ok);
    const auto labels = [](const QTextDocument *d) {
        QStringList out;
        for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
            if (b.textList())
                out.append(QStringLiteral("%1 %2 %3").arg(b.textList()->format().indent()).arg(RtfLists::Label(b.textList(), b), b.text()));
        return out;
    };
    QCOMPARE(labels(back.body()), labels(doc.body()));
    // type="a" gives letters at the first indent level.
    QCOMPARE(labels(back.body()).value(0), QStringLiteral("1 a. un"));
    QCOMPARE(labels(back.body()).size(), 5);
    QCOMPARE(labels(back.body()).value(4), QStringLiteral("1 IV. quatre")); // Qt's HTML reader drops start="4"
    // The bullet list nested inside the first item is one level deeper.
    QVERIFY(labels(back.body()).value(1).startsWith(QLatin1String("2 ")));
    // Headings keep the size Qt's HTML reader gives them (2 and 1.2 times the text's).
    const double base = doc.body()->defaultFont().pointSizeF();
    QTextCursor title(back.body()->find(QStringLiteral("Titre")));
    QCOMPARE(title.charFormat().fontPointSize(), base * 2);
    QTextCursor sub(back.body()->find(QStringLiteral("Sous-titre")));
    // RTF sizes are in half points, so 1.2 times the base is rounded to the nearest half: a base
    // of 12 gives 14.4, written and read as 14.5.
    QCOMPARE(sub.charFormat().fontPointSize(), qRound(base * 1.2 * 2) / 2.0); // RTF counts half points
}

void TestRtf::readsPicturesAndKeepsTheirBytes()
{
    const QByteArray png = Picture(Qt::blue, 40, 30);
    const QByteArray jpeg = Picture(Qt::green, 16, 16, "JPEG");
    // The \shppict picture is used and its \nonshppict alternative skipped. Goals of 1200×900
    // twips scaled 50% and 100% give 600×900. The \bin picture has no goals: 16×16 pixels at 15
    // twips each give 240×240. "0011zz" isn't valid hex and \emfblip isn't read, so neither adds a
    // picture. The last, the same PNG, is 40×30 pixels, giving 600×450.
    const QByteArray content = Doc("a{\\*\\shppict{\\pict\\pngblip\\picw40\\pich30\\picwgoal1200\\pichgoal900\\picscalex50\\picscaley100 "
                                   + png.toHex() + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}b"
                                   "{\\pict\\jpegblip\\bin" + QByteArray::number(jpeg.size()) + " " + jpeg + "}c"
                                   "{\\pict\\pngblip 0011zz}{\\pict\\emfblip 0102}d{\\pict\\pngblip " + png.toHex() + "}");
    ReportDocument doc;
    QVERIFY(Rtf::Read(content, doc).ok);
    const QStringList lines = DocDump::Lines(doc).mid(2);
    // All the pictures sit in the one body paragraph.
    QCOMPARE(lines.size(), 1);
    const QRegularExpression img(QStringLiteral("<img (rtfpict:\\w+) (\\d+)x(\\d+)>"));
    auto it = img.globalMatch(lines.first());
    QStringList found;
    QStringList names;
    while (it.hasNext()) {
        const auto m = it.next();
        names.append(m.captured(1));
        found.append(m.captured(2) + QLatin1Char('x') + m.captured(3));
    }
    QCOMPARE(found, QStringList({"600x900", "240x240", "600x450"})); // goal × scale; pixels at 96 dpi
    QCOMPARE(BodyText(doc).remove(QChar(QChar::ObjectReplacementCharacter)), QStringLiteral("abcd"));
    QCOMPARE(doc.body()->resource(QTextDocument::ImageResource, QUrl(names.at(0))).toByteArray(), png);
    QCOMPARE(doc.body()->resource(QTextDocument::ImageResource, QUrl(names.at(1))).toByteArray(), jpeg);
    // The same bytes get the same resource name.
    QCOMPARE(names.at(2), names.at(0));
    const QByteArray written = Rtf::Write(doc);
    QVERIFY(written.contains("\\jpegblip"));
    // CRLF pairs are removed because the written hex is split across lines.
    QVERIFY(QByteArray(written).replace("\r\n", "").contains(jpeg.toHex()));
    ReportDocument back;
    QVERIFY(Rtf::Read(written, back).ok);
    QCOMPARE(DocDump::Lines(back), DocDump::Lines(doc));
}

void TestRtf::readsPageSetUp()
{
    ReportDocument doc;
    QVERIFY(Rtf::Read(Doc("\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440\\margb1440\\headery500 x"), doc).ok);
    // Compared after converting back to twips, since millimetres don't hold twips exactly.
    QCOMPARE(RtfUnits::MmToTwips(doc.page.paperMm.width()), 12240);
    QCOMPARE(RtfUnits::MmToTwips(doc.page.paperMm.height()), 15840);
    QCOMPARE(RtfUnits::MmToTwips(doc.page.marginsMm.left()), 1800);
    QCOMPARE(RtfUnits::MmToTwips(doc.page.marginsMm.bottom()), 1440);
    QCOMPARE(RtfUnits::MmToTwips(doc.page.headerTopMm), 500);
    // Without page set-up: A4 with 2 cm margins; impossible margins fall back to them.
    QVERIFY(Rtf::Read(Doc("x"), doc).ok);
    QCOMPARE(doc.page.paperMm, QSizeF(210, 297));
    QCOMPARE(doc.page.marginsMm, QMarginsF(20, 20, 20, 20));
    // 99999 twips on each side is wider than the page, so the 20 mm defaults are used.
    QVERIFY(Rtf::Read(Doc("\\margl99999\\margr99999 x"), doc).ok);
    QCOMPARE(doc.page.marginsMm, QMarginsF(20, 20, 20, 20));
}

void TestRtf::hostileInput_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text"); // body text expected, or the start of the error

    // Input that doesn't open as RTF fails with exactly this message and leaves the body empty.
    QTest::newRow("not RTF") << QByteArray("Bonjour") << false << QStringLiteral("Ce fichier n'est pas un document RTF.");
    QTest::newRow("empty") << QByteArray() << false << QStringLiteral("Ce fichier n'est pas un document RTF.");
    // A file cut short keeps everything read up to the cut, including text inside unclosed groups.
    QTest::newRow("truncated") << QByteArray("{\\rtf1 D\\'e9but {\\b gras") << true << QStringLiteral("Début gras");
    QTest::newRow("truncated in a control word") << QByteArray("{\\rtf1 abc\\") << true << QStringLiteral("abc");
    // A lone hex digit at the end adds nothing; left(3) leaves just "abc".
    QTest::newRow("truncated in \\'h") << QByteArray("{\\rtf1 abc\\'e") << true << QStringLiteral("abc\u000e").left(3);
    // Text after the brace that closes the document is ignored.
    QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 a}}}} b") << true << QStringLiteral("a");
    // Numbers too large for their type must neither stop reading nor lose the text that follows
    // them.
    QTest::newRow("huge numbers") << QByteArray("{\\rtf1\\fs99999999999999999999\\li-99999999999999\\u99999999999 ?x\\cellx999999999999}")
                                  << true << QStringLiteral("x");
    // \bin asking for more bytes than remain takes the rest of the file, so only "a" is text.
    QTest::newRow("\\bin longer than the file") << QByteArray("{\\rtf1 a\\bin999999 xyz") << true << QStringLiteral("a");
    QTest::newRow("\\uc larger than what follows") << QByteArray("{\\rtf1\\uc999999\\u65 bcd}") << true << QStringLiteral("A");
    // With 100000 nested groups reading must still finish and keep the outer text; the "b" at the
    // deepest level is not kept.
    QTest::newRow("deep nesting") << QByteArray("{\\rtf1 a") + QByteArray(100000, '{') + "b" + QByteArray(100000, '}') + "c}"
                                  << true << QStringLiteral("ac");
    QTest::newRow("cells without a row") << QByteArray("{\\rtf1 a\\cell b\\row\\cell c\\intbl d\\row e}") << true
                                         << QStringLiteral("a\nb\nc\nd\ne\n"); // the row's \\intbl stays: "e" is a second row
    // A row of 500 cells: only reading and the round trip are checked.
    QTest::newRow("many cells") << QByteArray("{\\rtf1\\intbl ") + QByteArray(500, 'x').replace("x", "x\\cell ") + "\\row}"
                                << true << QString();
    QByteArray garbage(20000, 0);
    // Bytes from a fixed formula, the same on every run, so a failure can be repeated.
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 251);
    QTest::newRow("binary garbage") << QByteArray("{\\rtf1 ") + garbage << true << QString();
    QTest::newRow("font table garbage") << QByteArray("{\\rtf1{\\fonttbl\\f\\f-5{\\f99999999999;}\\fcharset;}\\f99999 x}") << true << QStringLiteral("x");
    QByteArray runs = "{\\rtf1 ";
    for (int i = 0; i < 20000; ++i)
        runs += "{\\b a}{\\i b}";
    // 20000 iterations of two groups each give 40000 runs of alternating format in one paragraph.
    QTest::newRow("one paragraph of 40000 runs") << runs + "}" << true << QString();
    {
        // A list whose items all left it (Qt then deletes it), met again by a later paragraph.
        QFile f(QStringLiteral(VELT_SOURCE_DIR "/tests/rtf/data/list-emptied-then-reused.rtf"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTest::newRow("list emptied, then reused") << f.readAll() << true << QString();
    }
    // 70000 hex digits are 35000 bytes, more than the 16 KiB limit set in hostileInput, so the
    // picture is dropped and the text around it is kept.
    QTest::newRow("picture data too large") << QByteArray("{\\rtf1 a{\\pict\\pngblip ") + QByteArray(70000, 'f') + "}b}" << true << QStringLiteral("ab");
}

void TestRtf::hostileInput()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    ReportDocument doc;
    Rtf::Limits limits;
    // A lower picture limit lets the "picture data too large" row stay small.
    limits.maxPictureBytes = 16 * 1024;
    const Rtf::ReadResult r = Rtf::Read(content, doc, limits);
    QCOMPARE(r.ok, ok);
    if (!ok) {
        QCOMPARE(r.error, text);
        QVERIFY(doc.body()->isEmpty());
        return;
    }
    // Rows with empty expected text check only that reading succeeds and that the result round
    // trips.
    if (!text.isEmpty())
        QCOMPARE(BodyText(doc).remove(QChar(QChar::ObjectReplacementCharacter)), text);
    // Whatever was read writes and reads again.
    ReportDocument back;
    QVERIFY(Rtf::Read(Rtf::Write(doc), back).ok);
    QCOMPARE(BodyText(back), BodyText(doc));
}

void TestRtf::insertsAtTheCursor()
{
    ReportDocument doc;
    QTextCursor c(doc.body());
    c.insertText(QStringLiteral("Début  fin"));
    c.setPosition(6);
    // Selects one of the two spaces after "Début", which the insertion replaces.
    c.setPosition(7, QTextCursor::KeepAnchor);
    // Insert takes only body content: the header group is ignored, and the trailing \par adds no
    // paragraph.
    QVERIFY(Rtf::Insert(Doc("{\\header Ignoré}\\b milieu\\b0\\par"), c).ok);
    QCOMPARE(BodyText(doc), QStringLiteral("Début milieufin"));
    QVERIFY(doc.header()->isEmpty());
    // The cursor ends after the inserted text: 6 plus the 6 letters of "milieu" gives 12.
    QCOMPARE(c.position(), 12);
    // RTF that fails to read leaves the document unchanged.
    QVERIFY(!Rtf::Insert("pas du RTF", c).ok);
    QCOMPARE(BodyText(doc), QStringLiteral("Début milieufin"));
    // One step of undo takes the whole insertion back.
    doc.body()->undo();
    QCOMPARE(BodyText(doc), QStringLiteral("Début  fin"));
}

QTEST_MAIN(TestRtf)
#include "tst_rtf.moc"
