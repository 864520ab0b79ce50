// Interoperability with LibreOffice and AbiWord: files they wrote open with their text and formats,
// files we write convert with LibreOffice to the same text, page header included, and LibreOffice
// prints the same words from our round trip of their files as from the files themselves (page
// headers and footers, page numbers and counts, dates, a first page of its own).
#include "DocDump.h"
#include "LibreOffice.h"
#include "documents/core/ReportDocument.h"
#include "documents/core/ReportFields.h"
#include "documents/core/RtfLists.h"
#include "documents/core/RtfUnits.h"
#include "printing/PdfPages.h"

#include <QImage>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

namespace {

// Fixture files are read in place from the tests/rtf/data directory under the source path the
// build puts in VELT_SOURCE_DIR, joined to it as string literals at compile time.
QString Data(const QString &name)
{
    return QStringLiteral(VELT_SOURCE_DIR "/tests/rtf/data/") + name;
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array rather than an error, so the failure
    // surfaces later: either Rtf::Read does not return ok, or a test checks that the bytes are not
    // empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using LibreOffice::Convert;
using LibreOffice::NonEmptyLines;

// The first fragment holding text, and its format.
QTextCharFormat FormatOf(const QTextDocument *doc, const QString &text)
{
    // A cursor returned by find selects the match, and a null cursor means the text is absent,
    // which yields a default format that fails the callers' weight and size checks.
    const QTextCursor found = doc->find(text, 0, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return {};
    QTextCursor c(found);
    // charFormat() reports the format of the character before the cursor, so stepping one past the
    // match start reads the first matched character itself. For "Cabinet" at position 0 the cursor
    // goes to 1 and reads the format of the 'C'.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

QTextBlock BlockOf(const QTextDocument *doc, const QString &text)
{
    const QTextCursor found = doc->find(text, 0, QTextDocument::FindCaseSensitively);
    // The block is taken at the end of the match, which is the same block for the single-paragraph
    // words the tests look up. A missing match gives an invalid block, whose default alignment
    // fails the AlignHCenter checks.
    return found.isNull() ? QTextBlock() : found.block();
}

QTextTable *FirstTable(const QTextDocument *doc)
{
    // Only direct children of the root frame are visited, so a table nested inside a cell is not
    // returned here; the nested-table test digs into the cell itself.
    for (auto it = doc->rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto *t = qobject_cast<QTextTable *>(it.currentFrame()))
            return t;
    return nullptr;
}

QString CellText(QTextTable *t, int r, int c)
{
    // Everything from the first to the last position of the cell is selected, so a cell of one
    // paragraph compares equal to its plain text.
    const QTextTableCell cell = t->cellAt(r, c);
    QTextCursor cur = cell.firstCursorPosition();
    cur.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    return cur.selectedText();
}

// A report as the editor saves one: header, merged values, table, picture, text that looks like RTF.
void BuildReport(ReportDocument &doc, int pages)
{
    // The centred block format is set before any text is inserted. The bare insertBlock below
    // copies the current block format, so both header lines end up centred, and only the first
    // line is bold.
    QTextCursor h(doc.header());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    h.setBlockFormat(centred);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    h.insertText(QStringLiteral("Cabinet de radiologie — Dr Lefèvre"), bold);
    h.insertBlock();
    h.insertText(QStringLiteral("12 rue des Écoles, Besançon"), QTextCharFormat());

    QTextCursor c(doc.body());
    c.setBlockFormat(centred);
    c.insertText(QStringLiteral("Compte-rendu d'échographie abdominale"), bold);
    // Passing empty formats here keeps the title's centring and bold from running on into the
    // patient line, and the plain insertBlock after it carries those defaults forward.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText(QStringLiteral("Patiente : Md Irène DUPONT, Féminin, née le 04/03/1965"));
    c.insertBlock();
    // Braces and backslashes are RTF control characters and the other symbols are not ASCII, so
    // the writer has to escape this line. libreOfficeReadsOurFiles checks that it comes back out
    // of LibreOffice's PDF unchanged.
    c.insertText(QStringLiteral("Valeurs tapées : {accolades} \\chemin\\ #pn Œuvre 5 € Ω"));
    QTextBlockFormat tabs;
    // The tab stop is given in twips (2835, about 5 cm) and stored in pixels. The lo-report test
    // checks that this value comes back exactly after a pixel and twip conversion.
    tabs.setTabPositions({QTextOption::Tab(RtfUnits::TwipsToPx(2835), QTextOption::LeftTab)});
    c.insertBlock(tabs);
    c.insertText(QStringLiteral("Organe\tMesure"));
    QTextTableFormat tf;
    tf.setBorder(1);
    // insertTable leaves the cursor in the first cell, so each cell is filled through its own
    // cursor here.
    QTextTable *t = c.insertTable(2, 2, tf);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Foie"));
    t->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("12 cm"));
    t->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("Rate"));
    t->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("9 cm"));
    // Without this move, "Image jointe :" would be typed into cell 0,0. End is the block that
    // follows the table.
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("Image jointe :"));
    // The picture is 20×10 pixels but is shown at 1440×720 twips, so the writer must keep both the
    // pixel data and the size on the page.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    doc.body()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("rtfpict:green")), image);
    QTextImageFormat im;
    im.setName(QStringLiteral("rtfpict:green"));
    im.setWidth(RtfUnits::TwipsToPx(1440));
    im.setHeight(RtfUnits::TwipsToPx(720));
    c.insertImage(im);
    // Each extra page is a block that always breaks before it. pages = 3 adds "Suite page 2" and
    // "Suite page 3", while pages = 1 adds nothing.
    for (int p = 2; p <= pages; ++p) {
        QTextBlockFormat pageBreak;
        pageBreak.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.insertBlock(pageBreak);
        c.insertText(QStringLiteral("Suite page %1").arg(p));
    }
    // A fresh block format stops the conclusion from inheriting the page-break policy of the last
    // "Suite" block, which would push it onto a page of its own.
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("Conclusion : examen normal."));
}

} // namespace

// QtTest runs the private slots in declaration order, and each _data slot supplies the rows for
// the test of the same name. No test depends on another, since each one reads its fixtures or
// builds its documents itself.
class TestRtfInterop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensLibreOfficeReport();
    void opensLibreOfficeTemplate();
    void libreOfficeReadsOurFiles();
    void opensFootersAndFields();
    void libreOfficePrintsTheSameAfterOurRoundTrip();
    void opensListsOfOtherWordProcessors_data();
    void opensListsOfOtherWordProcessors();
    void opensTablesOfOtherWordProcessors_data();
    void opensTablesOfOtherWordProcessors();
    void libreOfficePrintsTheSameWordsAfterOurRoundTrip();
};

void TestRtfInterop::opensLibreOfficeReport()
{
    ReportDocument doc;
    // The reader fills the given ReportDocument and reports success in ok, with a message in error
    // that is printed when the check fails.
    const Rtf::ReadResult r = Rtf::Read(ReadFile(Data(QStringLiteral("lo-report.rtf"))), doc);
    QVERIFY2(r.ok, qPrintable(r.error));
    const QTextDocument *body = doc.body();
    QCOMPARE(NonEmptyLines(body->toPlainText()),
             QStringList({QStringLiteral("Compte-rendu d'échographie"), QStringLiteral("Patient : DUPONT Irène, née le 04/03/1965"),
                          QStringLiteral("Organe\tMesure\tRésultat"),
                          QStringLiteral("Accents : à â ç è é ê ë î ï ô ù û œ € Ω"), QStringLiteral("souligné rouge grand"),
                          QStringLiteral("Foie"), QStringLiteral("12 cm"), QStringLiteral("Rate"), QStringLiteral("9 cm"),
                          QStringLiteral("Image :"), QStringLiteral("Conclusion normale.")}));
    // page header
    QCOMPARE(doc.header()->toPlainText().trimmed(), QStringLiteral("Cabinet de radiologie du Parc"));
    // The header's bold, 10-point size and centring are looked up through the first letter of
    // "Cabinet".
    QVERIFY(FormatOf(doc.header(), QStringLiteral("Cabinet")).fontWeight() >= QFont::Bold);
    QCOMPARE(FormatOf(doc.header(), QStringLiteral("Cabinet")).fontPointSize(), 10.0);
    QVERIFY(BlockOf(doc.header(), QStringLiteral("Cabinet")).blockFormat().alignment() & Qt::AlignHCenter);
    // character formats
    const QTextCharFormat title = FormatOf(body, QStringLiteral("Compte-rendu"));
    QVERIFY(title.fontWeight() >= QFont::Bold);
    QCOMPARE(title.fontPointSize(), 16.0);
    QCOMPARE(title.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    QVERIFY(BlockOf(body, QStringLiteral("Compte-rendu")).blockFormat().alignment() & Qt::AlignHCenter);
    QVERIFY(FormatOf(body, QStringLiteral("DUPONT")).fontWeight() >= QFont::Bold);
    // "Patient" and "DUPONT" share a line, so this proves the bold starts at the name rather than
    // at the beginning of the line.
    QVERIFY(FormatOf(body, QStringLiteral("Patient")).fontWeight() < QFont::DemiBold);
    QVERIFY(FormatOf(body, QStringLiteral("Irène")).fontItalic());
    QVERIFY(FormatOf(body, QStringLiteral("souligné")).fontUnderline());
    QCOMPARE(FormatOf(body, QStringLiteral("rouge")).foreground().color(), QColor(255, 0, 0));
    QCOMPARE(FormatOf(body, QStringLiteral("grand")).fontPointSize(), 18.0);
    // "souligné" and "grand" sit on one line, so this checks that the underline stops where its
    // run ends.
    QVERIFY(!FormatOf(body, QStringLiteral("grand")).fontUnderline());
    // tab stops
    const QList<QTextOption::Tab> tabs = BlockOf(body, QStringLiteral("Organe")).blockFormat().tabPositions();
    // Two stops are expected, a left one at 2835 twips and a right one at 9000 twips. The
    // comparison is made in twips, so the pixel value the reader stores must convert back to the
    // exact RTF numbers.
    QCOMPARE(tabs.size(), 2);
    QCOMPARE(RtfUnits::PxToTwips(tabs.at(0).position), 2835);
    QCOMPARE(tabs.at(0).type, QTextOption::LeftTab);
    QCOMPARE(RtfUnits::PxToTwips(tabs.at(1).position), 9000);
    QCOMPARE(tabs.at(1).type, QTextOption::RightTab);
    // table
    QTextTable *t = FirstTable(body);
    QVERIFY(t);
    QCOMPARE(t->rows(), 2);
    QCOMPARE(t->columns(), 2);
    QCOMPARE(CellText(t, 0, 0), QStringLiteral("Foie"));
    QCOMPARE(CellText(t, 1, 1), QStringLiteral("9 cm"));
    // A top-level table is expected, 2 by 2, with a visible border.
    QVERIFY(t->format().border() > 0);
    // picture: the PNG itself, at its size on the page
    const QString lines = DocDump::Lines(doc).join(QLatin1Char('\n'));
    // The regular expression captures the resource name and the width and height, in twips, from
    // the first image line of the dump. 1440×720 is the size on the page, not the 20×10 of the
    // pixels.
    const QRegularExpression img(QStringLiteral("<img (rtfpict:\\w+) (\\d+)x(\\d+)>"));
    const auto m = img.match(lines);
    QVERIFY2(m.hasMatch(), qPrintable(lines));
    QCOMPARE(m.captured(2).toInt(), 1440);
    QCOMPARE(m.captured(3).toInt(), 720);
    // The resource holds the picture's encoded bytes, which fromData decodes, so this checks the
    // stored image and not just the way it is shown.
    const QImage picture = QImage::fromData(body->resource(QTextDocument::ImageResource, QUrl(m.captured(1))).toByteArray());
    QCOMPARE(picture.size(), QSize(20, 10));
    QCOMPARE(picture.pixelColor(5, 5), QColor(0, 0, 255));
    // page set-up: A4, 2 cm margins, header 1 cm from the top
    QCOMPARE(RtfUnits::MmToTwips(doc.page.paperMm.width()), 11906);
    QCOMPARE(RtfUnits::MmToTwips(doc.page.paperMm.height()), 16838);
    QCOMPARE(RtfUnits::MmToTwips(doc.page.marginsMm.top()), 1134);
    QCOMPARE(RtfUnits::MmToTwips(doc.page.marginsMm.left()), 1134);
    QCOMPARE(RtfUnits::MmToTwips(doc.page.headerTopMm), 567);
}

void TestRtfInterop::opensLibreOfficeTemplate()
{
    ReportDocument doc;
    const Rtf::ReadResult r = Rtf::Read(ReadFile(Data(QStringLiteral("lo-template.rtf"))), doc);
    QVERIFY2(r.ok, qPrintable(r.error));
    const QTextDocument *body = doc.body();
    QCOMPARE(NonEmptyLines(body->toPlainText()),
             QStringList({QStringLiteral("Échographie abdominale"),
                          QStringLiteral("Le foie est de taille normale, sans lésion focale. Vésicule alitiasique ; voies biliaires non dilatées."),
                          QStringLiteral("Organe"), QStringLiteral("Taille"), QStringLiteral("Rein droit"), QStringLiteral("11 cm"),
                          QStringLiteral("Conclusion : examen normal — à revoir dans 1 an.")}));
    QVERIFY(FormatOf(body, QStringLiteral("Échographie")).fontWeight() >= QFont::Bold);
    QVERIFY(BlockOf(body, QStringLiteral("Échographie")).blockFormat().alignment() & Qt::AlignHCenter);
    QVERIFY(FormatOf(body, QStringLiteral("normale")).fontItalic());
    // The comparison is case-sensitive, so "foie" is the lower-case word in the sentence, which
    // must stay upright while "normale" in the same paragraph is italic.
    QVERIFY(!FormatOf(body, QStringLiteral("foie")).fontItalic());
    QTextTable *t = FirstTable(body);
    QVERIFY(t);
    QCOMPARE(t->rows(), 2);
    QCOMPARE(t->columns(), 2);
    QCOMPARE(CellText(t, 1, 0), QStringLiteral("Rein droit"));
    // Inserted as a template, at the cursor of a report.
    ReportDocument report;
    QTextCursor c(report.body());
    c.insertText(QStringLiteral("Avant. "));
    // Insert adds the file's content at an existing cursor rather than filling an empty document.
    // Its first paragraph joins the block holding "Avant. ", and the table comes along with it.
    QVERIFY(Rtf::Insert(ReadFile(Data(QStringLiteral("lo-template.rtf"))), c).ok);
    QVERIFY(report.body()->toPlainText().startsWith(QStringLiteral("Avant. Échographie abdominale")));
    QVERIFY(FirstTable(report.body()));
}

void TestRtfInterop::libreOfficeReadsOurFiles()
{
    QTemporaryDir dir;
    // Setting VELT_KEEP_INTEROP keeps the temporary directory, so the RTF, text and PDF files can
    // be opened after the run.
    if (qEnvironmentVariableIsSet("VELT_KEEP_INTEROP"))
        dir.setAutoRemove(false);
    QStringList files;
    QList<int> pageCounts;
    // Two reports are built, of one and three pages, and the page count of each comes from our own
    // layout. LibreOffice's PDF must then match that count.
    for (int pages : {1, 3}) {
        ReportDocument doc;
        BuildReport(doc, pages);
        const QString path = dir.filePath(QStringLiteral("report%1.rtf").arg(pages));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Rtf::Write(doc));
        f.close();
        files.append(path);
        pageCounts.append(ReportLayout::PageCount(doc));
    }
    const QString profile = dir.filePath(QStringLiteral("profile"));
    // All files are converted in one call per format, into the same directory. The output names
    // follow the input names, which is why chopped(4) below strips ".rtf" to find them.
    QVERIFY(Convert(files, QStringLiteral("txt:Text (encoded):UTF8"), dir.path(), profile));
    QVERIFY(Convert(files, QStringLiteral("pdf"), dir.path(), profile));
    for (int i = 0; i < files.size(); ++i) {
        const QString base = files.at(i).chopped(4);
        ReportDocument doc;
        // Our own file is read back, so LibreOffice's text is compared with what our reader makes
        // of it, not with the document as built.
        QVERIFY(Rtf::Read(ReadFile(files.at(i)), doc).ok);
        // The body, as LibreOffice reads it, is our text line for line.
        const QStringList ours = NonEmptyLines(doc.body()->toPlainText());
        const QStringList theirs = NonEmptyLines(QString::fromUtf8(ReadFile(base + QStringLiteral(".txt"))));
        QCOMPARE(theirs, ours);
        // Printed by LibreOffice: the same pages, the page header on top of each.
        const QString pdf = base + QStringLiteral(".pdf");
        QCOMPARE(PdfPages::pageCount(pdf), pageCounts.at(i));
        // pdftotext writes to standard output ("-") and ends each page with a form feed.
        // SkipEmptyParts drops the empty piece after the last one, so the piece count equals the
        // page count.
        const QString text = QString::fromUtf8(PdfPages::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), pageCounts.at(i));
        for (const QString &page : pages) {
            const QStringList lines = NonEmptyLines(page);
            // Each page must hold the two header lines plus at least one line of body.
            // simplified() removes the spacing that -layout adds to the centred lines.
            QVERIFY(lines.size() >= 3);
            QCOMPARE(lines.at(0).simplified(), QStringLiteral("Cabinet de radiologie — Dr Lefèvre"));
            QCOMPARE(lines.at(1).simplified(), QStringLiteral("12 rue des Écoles, Besançon"));
        }
        // The whole text is simplified so that layout spacing cannot split the escaped line.
        QVERIFY(text.simplified().contains(QStringLiteral("Valeurs tapées : {accolades} \\chemin\\ #pn Œuvre 5 € Ω")));
    }
}

// Files LibreOffice and AbiWord wrote: footers, first-page bands and fields as they hold them.
void TestRtfInterop::opensFootersAndFields()
{
    for (const char *writer : {"lo", "abw"}) {
        const QString name = QLatin1String(writer);
        ReportDocument doc;
        QVERIFY(Rtf::Read(ReadFile(Data(name + QStringLiteral("-footer.rtf"))), doc).ok);
        QCOMPARE(DocDump::Text(doc.header()).trimmed(), QStringLiteral("Cabinet de radiologie du Parc"));
        // Page fields come out of DocDump as {PAGE} and {NUMPAGES} rather than as numbers, for
        // both writers.
        QCOMPARE(DocDump::Text(doc.footer()).trimmed(), QStringLiteral("Page {PAGE} sur {NUMPAGES}"));
        QVERIFY(!doc.page.titlePage);
        QCOMPARE(RtfUnits::MmToTwips(doc.page.footerBottomMm), 567);
        const QString body = DocDump::Text(doc.body());
        // The date field is matched only up to its opening brace, so its name and format may
        // differ between the two writers.
        QVERIFY2(body.contains(QStringLiteral("sur la page {PAGE}, imprimé le {")), qPrintable(body));
        QVERIFY(!body.contains(QStringLiteral("2020")));
        const QTextCharFormat look = FormatOf(doc.footer(), QStringLiteral("Page"));
        QCOMPARE(look.fontPointSize(), 9.0);

        ReportDocument first;
        QVERIFY(Rtf::Read(ReadFile(Data(name + QStringLiteral("-firstpage.rtf"))), first).ok);
        // AbiWord's \\titlepg stands before the \\sectd that starts the section without it.
        QCOMPARE(first.page.titlePage, name == QLatin1String("lo"));
        if (first.page.titlePage) {
            QCOMPARE(DocDump::Text(first.firstHeader()).trimmed(), QStringLiteral("Centre d'imagerie médicale\n12 rue des Écoles, Besançon"));
            QCOMPARE(DocDump::Text(first.firstFooter()).trimmed(), QStringLiteral("Membre d'une association agréée"));
        }
        QCOMPARE(DocDump::Text(first.header()).trimmed(), QStringLiteral("Compte-rendu (suite)"));
        QCOMPARE(DocDump::Text(first.footer()).trimmed(), QStringLiteral("Page {PAGE}"));
        QCOMPARE(ReportLayout::PageCount(first), 3);
    }
}

// LibreOffice prints, page by page and in order, the same words from our round trip of a file with
// page headers, footers and fields as from the file itself.
void TestRtfInterop::libreOfficePrintsTheSameAfterOurRoundTrip()
{
    QTemporaryDir dir;
    if (qEnvironmentVariableIsSet("VELT_KEEP_INTEROP"))
        dir.setAutoRemove(false);
    const QStringList fixtures{QStringLiteral("lo-footer"), QStringLiteral("abw-footer"), QStringLiteral("lo-firstpage"),
                               QStringLiteral("abw-firstpage")};
    QStringList files;
    for (const QString &name : fixtures) {
        const QByteArray original = ReadFile(Data(name + QStringLiteral(".rtf")));
        QVERIFY(!original.isEmpty());
        ReportDocument doc;
        QVERIFY(Rtf::Read(original, doc).ok);
        // The original bytes and our rewrite are saved side by side, under the prefixes "theirs-"
        // and "ours-". Each QFile closes when it goes out of scope at the end of this loop, so all
        // the files are on disk before Convert runs.
        for (const auto &[file, bytes] : {std::pair{QStringLiteral("theirs-"), original}, std::pair{QStringLiteral("ours-"), Rtf::Write(doc)}}) {
            QFile f(dir.filePath(file + name + QStringLiteral(".rtf")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            files.append(f.fileName());
        }
    }
    QVERIFY(Convert(files, QStringLiteral("pdf"), dir.path(), dir.filePath(QStringLiteral("profile"))));
    // Each page is reduced to its words, so line breaks and spacing do not count, but word order
    // within a page does. Pages with no words are dropped, so page counts compare only pages with
    // text.
    const auto pagesOf = [&](const QString &file) {
        const QString pdf = dir.filePath(file + QStringLiteral(".pdf"));
        QList<QStringList> pages;
        const QString text = QString::fromUtf8(PdfPages::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
        for (const QString &page : text.split(QLatin1Char('\f'), Qt::SkipEmptyParts)) {
            const QStringList words = page.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (!words.isEmpty())
                pages.append(words);
        }
        return pages;
    };
    for (const QString &name : fixtures) {
        const QList<QStringList> theirs = pagesOf(QStringLiteral("theirs-") + name);
        const QList<QStringList> ours = pagesOf(QStringLiteral("ours-") + name);
        QVERIFY2(!theirs.isEmpty(), qPrintable(name));
        QCOMPARE(ours.size(), theirs.size());
        for (int page = 0; page < theirs.size(); ++page) {
            // On a mismatch, both pages are printed in full before QCOMPARE stops the test.
            if (ours.at(page) != theirs.at(page))
                qWarning().noquote() << name << "page" << page + 1 << "\ntheirs:" << theirs.at(page).join(QLatin1Char(' '))
                                     << "\nours:  " << ours.at(page).join(QLatin1Char(' '));
            QCOMPARE(ours.at(page), theirs.at(page));
        }
    }
    // The page footers counted, on every page.
    const QList<QStringList> footer = pagesOf(QStringLiteral("ours-lo-footer"));
    QCOMPARE(footer.size(), 3);
    for (int page = 0; page < 3; ++page)
        QVERIFY(footer.at(page).join(QLatin1Char(' ')).endsWith(QStringLiteral("Page %1 sur 3").arg(page + 1)));
}

namespace {

// Every list item as "indent label text".
QStringList ListItems(const QTextDocument *doc)
{
    QStringList out;
    // The walk covers every block of the document in order, including blocks inside table cells.
    // Only blocks that belong to a list are kept, with the indent from the list's format and the
    // label from RtfLists::Label, for example "2 a) Pas de nodule".
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (const QTextList *list = b.textList())
            out.append(QStringLiteral("%1 %2 %3").arg(list->format().indent()).arg(RtfLists::Label(list, b), b.text().trimmed()));
    return out;
}

// The words of a PDF in reading order, sorted (tables laid out a little differently may change the
// order in which pdftotext takes their columns, not the words).
QStringList PdfWords(const QString &pdf)
{
    // Splitting on any whitespace also swallows the form feeds, so page boundaries do not count
    // here, unlike in the page-by-page comparison above.
    QStringList words = QString::fromUtf8(PdfPages::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}))
                            .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    words.sort();
    return words;
}

} // namespace

void TestRtfInterop::opensListsOfOtherWordProcessors_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("items");
    const QString bullet = QString(QChar(0xB7)); // the Symbol font's bullet, as LibreOffice writes it
    // The LibreOffice file's second-level bullets are the letter "o", and its numbered lists use
    // decimals, letters, roman numerals and parentheses.
    QTest::newRow("LibreOffice") << QStringLiteral("lo-lists.rtf")
        << QStringList{"1 " + bullet + " Acquisition hélicoïdale", "1 " + bullet + " Injection de produit de contraste",
                       "2 o Iomeron 350", "2 o 80 ml", "1 " + bullet + " Reconstructions multiplanaires",
                       "1 1. Parenchyme pulmonaire", "2 a) Pas de nodule", "2 b) Pas d'épanchement", "1 2. Médiastin normal",
                       "2 a) Pas d'adénopathie", "1 3. Plèvre normale", "1 IV. Quatrième point", "1 V. Cinquième point",
                       "1 (A) Alpha", "1 (B) Bêta", "1 i. premier", "1 ii. second"};
    const QString disc = QString(QChar(0x2022));
    // The AbiWord file uses U+2022 at every level and gives decimal labels, including "1.1." at
    // the second level, where the LibreOffice file has letters or roman numerals. Its last two
    // lists also come in the opposite order.
    QTest::newRow("AbiWord") << QStringLiteral("abw-lists.rtf")
        << QStringList{"1 " + disc + " Acquisition hélicoïdale", "1 " + disc + " Injection de produit de contraste",
                       "2 " + disc + " Iomeron 350", "2 " + disc + " 80 ml", "1 " + disc + " Reconstructions multiplanaires",
                       "1 1. Parenchyme pulmonaire", "2 1.1. Pas de nodule", "2 1.2. Pas d'épanchement", "1 2. Médiastin normal",
                       "1 1. Quatrième point", "1 2. Cinquième point", "1 1. premier", "1 2. second", "1 1. Alpha", "1 2. Bêta"};
}

void TestRtfInterop::opensListsOfOtherWordProcessors()
{
    QFETCH(QString, file);
    QFETCH(QStringList, items);
    ReportDocument doc;
    const Rtf::ReadResult r = Rtf::Read(ReadFile(Data(file)), doc);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(ListItems(doc.body()), items);
    // The labels written for readers without lists are not text of ours.
    QVERIFY(!doc.body()->toPlainText().contains(QStringLiteral("1.\t")));
    // Writing the list and reading it back must give the same indents and labels, so our writer
    // keeps each list's level and numbering style.
    ReportDocument back;
    QVERIFY(Rtf::Read(Rtf::Write(doc), back).ok);
    QCOMPARE(ListItems(back.body()), items);
}

void TestRtfInterop::opensTablesOfOtherWordProcessors_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected"); // dump lines of the first table
    // Cells with no special borders show only their coordinates. The nested rows look only for a
    // table line indented deeper than a cell line.
    QTest::newRow("LibreOffice: widths and borders on some sides") << QStringLiteral("lo-tables.rtf")
        << QStringList{"table 3x3 border0 widths 2018,4862,2720", " cell 0,0 borders 0,0,10,0", " cell 0,1 borders 0,0,10,0",
                       " cell 0,2 borders 0,0,10,0", " cell 1,0", " cell 1,1", " cell 1,2 borders 0,10,0,0",
                       "table 1x4 border1 widths 1337,1798,3407,3663"}; // the full-width table brought to the text's width
    QTest::newRow("AbiWord: widths, borders all round") << QStringLiteral("abw-tables.rtf")
        << QStringList{"table 3x3 border1 widths 3032,2997,2996", "table 2x2 border1 widths 4530,4495"};
    QTest::newRow("LibreOffice: table in a cell") << QStringLiteral("lo-nested.rtf")
        << QStringList{"  table 2x2 border1 widths 2500,1499"};
    QTest::newRow("AbiWord: table in a cell") << QStringLiteral("abw-nested.rtf")
        << QStringList{"  table 2x2 border1 widths 2485,1471"};
}

void TestRtfInterop::opensTablesOfOtherWordProcessors()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    ReportDocument doc;
    const Rtf::ReadResult r = Rtf::Read(ReadFile(Data(file)), doc);
    QVERIFY2(r.ok, qPrintable(r.error));
    QStringList lines = DocDump::Lines(doc);
    lines.removeIf([](const QString &l) { return l.contains(QLatin1Char('[')); }); // tables and cells only
    const QString dump = lines.join(QLatin1Char('\n'));
    // Each expected line must appear somewhere in the filtered dump, in any order, and the whole
    // dump is printed when one is missing.
    for (const QString &line : expected)
        QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral(" not in\n") + dump));
    ReportDocument back;
    QVERIFY(Rtf::Read(Rtf::Write(doc), back).ok);
    // After our round trip, the full dump must be identical, text lines included, not just the
    // table and cell lines.
    QCOMPARE(DocDump::Lines(back), DocDump::Lines(doc));
    if (file.contains(QLatin1String("nested"))) {
        QTextTable *outer = FirstTable(doc.body());
        QVERIFY(outer);
        QTextTable *inner = nullptr;
        const QTextTableCell cell = outer->cellAt(1, 1);
        // The child frames of cell 1,1 are scanned until the first table is found, since
        // FirstTable sees only top-level tables.
        for (auto it = cell.begin(); !it.atEnd() && !inner; ++it)
            inner = qobject_cast<QTextTable *>(it.currentFrame());
        QVERIFY(inner);
        QCOMPARE(CellText(inner, 0, 1), QStringLiteral("14 cm"));
        QCOMPARE(CellText(inner, 1, 0), QStringLiteral("Lobe gauche"));
    }
}

void TestRtfInterop::libreOfficePrintsTheSameWordsAfterOurRoundTrip()
{
    // Files LibreOffice and AbiWord wrote, read and written again by us, then printed by LibreOffice
    // next to the originals. (LibreOffice's own file with a table in a cell is left out: LibreOffice
    // itself loses the inner table's second column when it prints it.)
    const QStringList names = {QStringLiteral("lo-lists"), QStringLiteral("abw-lists"), QStringLiteral("lo-tables"),
                               QStringLiteral("abw-tables"), QStringLiteral("abw-nested"), QStringLiteral("source-nested"),
                               QStringLiteral("lo-report"), QStringLiteral("lo-template")};
    QTemporaryDir dir;
    if (qEnvironmentVariableIsSet("VELT_KEEP_INTEROP"))
        dir.setAutoRemove(false);
    QStringList files;
    for (const QString &name : names) {
        const QByteArray original = ReadFile(Data(name + QStringLiteral(".rtf")));
        QVERIFY(!original.isEmpty());
        QFile copy(dir.filePath(name + QStringLiteral(".rtf")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(original);
        copy.close();
        ReportDocument doc;
        QVERIFY(Rtf::Read(original, doc).ok);
        QFile ours(dir.filePath(name + QStringLiteral("-ours.rtf")));
        QVERIFY(ours.open(QIODevice::WriteOnly));
        ours.write(Rtf::Write(doc));
        ours.close();
        files << copy.fileName() << ours.fileName();
    }
    // All the originals and rewrites go through one LibreOffice run, in pairs named name.pdf and
    // name-ours.pdf.
    QVERIFY(Convert(files, QStringLiteral("pdf"), dir.path(), dir.filePath(QStringLiteral("profile"))));
    for (const QString &name : names) {
        const QStringList theirs = PdfWords(dir.filePath(name + QStringLiteral(".pdf")));
        const QStringList ours = PdfWords(dir.filePath(name + QStringLiteral("-ours.pdf")));
        // More than ten words are required, so that two empty PDFs cannot pass as equal.
        QVERIFY2(theirs.size() > 10, qPrintable(name));
        // The sorted word lists are printed in full before the comparison fails, to show which
        // words were lost or added.
        if (ours != theirs)
            qWarning().noquote() << name << "\n" << theirs.join(QLatin1Char(' ')) << "\n" << ours.join(QLatin1Char(' '));
        QCOMPARE(ours, theirs);
    }
}

// QTEST_MAIN supplies main(). The class is declared in this .cpp file with Q_OBJECT, so the
// generated moc file has to be included here.
QTEST_MAIN(TestRtfInterop)
#include "tst_rtfinterop.moc"
