// The RTF layer at its bounds: a part nested too deeply is reported, pictures written as they are
// read back, every page of a long report starts where the first one does, and a print to PDF is
// never left half written.
#include "documents/core/ReportDocument.h"
#include "documents/core/RtfPictures.h"
#include "documents/core/RtfUnits.h"
#include "printing/PdfPages.h"

#include <QBuffer>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {

QString Tool()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/velt-rtf");
}

// "PageN" paragraphs separated by page breaks.
QByteArray PagedReport(int pages)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
    rtf.reserve(pages * 32);
    for (int i = 1; i <= pages; ++i) {
        if (i > 1)
            rtf += "\\page ";
        rtf += "Page" + QByteArray::number(i) + " texte\\par Ligne\\par";
    }
    return rtf + "}";
}

QByteArray Png(int width, int height, Qt::GlobalColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QStringList PictureBytesOf(const QTextDocument *doc)
{
    QStringList out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                QSize pixels;
                const QByteArray bytes = RtfPictures::Bytes(doc, it.fragment().charFormat().toImageFormat().name(), &pixels);
                out.append(QString::fromLatin1(bytes.toHex().left(64)) + QString::number(bytes.size()));
            }
    return out;
}

} // namespace

class TestRtfBounds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Groups nested past the depth bound: read without them, and said so, wherever text is lost.
    void deepNesting_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("told");
        const auto nest = [](int depth, const QByteArray &inside) { return QByteArray(depth, '{') + inside + QByteArray(depth, '}'); };
        // The file's own group counts: 255 more reach the bound exactly.
        QTest::newRow("at the bound") << "{\\rtf1 A" + nest(255, "x") + "B}" << "AxB" << false;
        QTest::newRow("one past the bound") << "{\\rtf1 A" + nest(256, "x") + "B}" << "AB" << true;
        QTest::newRow("far past, text after") << "{\\rtf1 A" + nest(5000, "x\\par y") + "B\\par C}" << "AB\nC" << true;
        QTest::newRow("inside a skipped destination") << "{\\rtf1 A{\\*\\unknown" + nest(400, "x") + "}B}" << "AB" << false;
        QTest::newRow("unbalanced, never closed") << "{\\rtf1 A" + QByteArray(300, '{') + "x" << "A" << true;
    }
    void deepNesting()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QFETCH(bool, told);
        ReportDocument doc;
        const Rtf::ReadResult read = Rtf::Read(rtf, doc);
        QVERIFY(read.ok);
        QCOMPARE(doc.body()->toPlainText(), text);
        QCOMPARE(!read.warning.isEmpty(), told);
        if (told)
            QVERIFY(read.warning.contains(QStringLiteral("Une partie du document n'a pas pu être lue")));
        // Inserted at a cursor the same.
        ReportDocument target;
        QTextCursor cursor(target.body());
        const Rtf::ReadResult inserted = Rtf::Insert(rtf, cursor);
        QVERIFY(inserted.ok);
        QCOMPARE(!inserted.warning.isEmpty(), told);
    }

    // Pictures written as they are (\binN) read back byte for byte, text around them intact, and the
    // file is about half the size of the hexadecimal one.
    void binaryPicturesReadBack()
    {
        ReportDocument doc;
        QTextCursor c(doc.body());
        c.insertText(QStringLiteral("Avant {\\bin} "));
        const QByteArray red = Png(40, 30, Qt::red);
        QByteArray braces = Png(30, 40, Qt::blue);
        braces.append("}{\\par\\bin99999 \r\n", 17); // bytes that would mean something in RTF
        for (const QByteArray &bytes : {red, braces}) {
            QTextImageFormat f;
            f.setName(RtfPictures::AddResource(doc.body(), bytes));
            f.setWidth(100);
            f.setHeight(75);
            c.insertImage(f);
            c.insertText(QStringLiteral(" après"));
        }
        qint64 largest = 0;
        const QByteArray hex = Rtf::Write(doc, false, &largest);
        QCOMPARE(largest, qint64(braces.size()));
        const QByteArray binary = Rtf::Write(doc, true, &largest);
        QVERIFY(binary.contains("\\bin"));
        QVERIFY(binary.size() < hex.size() - red.size() - braces.size() / 2);
        ReportDocument back;
        const Rtf::ReadResult read = Rtf::Read(binary, back);
        QVERIFY2(read.ok, qPrintable(read.error));
        QVERIFY(read.warning.isEmpty());
        QCOMPARE(back.body()->toPlainText(), doc.body()->toPlainText());
        QCOMPARE(PictureBytesOf(back.body()), PictureBytesOf(doc.body()));
        QCOMPARE(Rtf::Write(back), hex);
    }

    // 5,000 page breaks make 5,000 pages, each page's text at the top of its text area, in the page
    // count and in the print.
    void longReportKeepsEveryPageInPlace()
    {
        ReportDocument doc;
        QVERIFY(Rtf::Read(PagedReport(5000), doc).ok);
        QCOMPARE(ReportLayout::PageCount(doc), 5000);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
        {
            QPdfWriter writer(pdf);
            writer.setResolution(300);
            QVERIFY(ReportLayout::Print(doc, &writer));
        }
        QCOMPARE(PdfPages::pageCount(pdf), 5000);
        const QByteArray boxes = PdfPages::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        // The top of each "PageN" word and the page it is on.
        QHash<QString, QPair<int, double>> tops;
        int page = 0;
        for (const QByteArray &line : boxes.split('\n')) {
            if (line.contains("<page "))
                ++page;
            const int word = line.indexOf("<word ");
            if (word < 0)
                continue;
            const int open = line.indexOf('>', word) + 1;
            const QString text = QString::fromUtf8(line.mid(open, line.indexOf("</word>") - open));
            if (!text.startsWith(QLatin1String("Page")))
                continue;
            const int yMin = line.indexOf("yMin=\"") + 6;
            tops.insert(text, {page, line.mid(yMin, line.indexOf('"', yMin) - yMin).toDouble()});
        }
        QCOMPARE(tops.size(), 5000);
        const double first = tops.value(QStringLiteral("Page1")).second;
        QVERIFY(first > 50);
        for (int n : {2, 1000, 1800, 2500, 4999, 5000}) {
            const auto at = tops.value(QStringLiteral("Page%1").arg(n));
            QCOMPARE(at.first, n);
            QVERIFY2(qAbs(at.second - first) < 0.5, qPrintable(QStringLiteral("Page%1 at %2, Page1 at %3").arg(n).arg(at.second).arg(first)));
        }
    }

    // Past what the layout's coordinates hold, the print is refused with its reason, not misprinted.
    void tooLongToLayOutIsRefused()
    {
        ReportDocument doc;
        QVERIFY(Rtf::Read(PagedReport(40000), doc).ok);
        QTemporaryDir dir;
        QPdfWriter writer(dir.filePath(QStringLiteral("too-long.pdf")));
        QString why;
        QVERIFY(!ReportLayout::Print(doc, &writer, &why));
        QVERIFY2(why.contains(QStringLiteral("trop long")), qPrintable(why));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("too-long.pdf"))));
    }

    // A print to PDF that fails while writing (the file may not grow past 16 KiB) leaves no truncated
    // PDF: the previous file stays, and no temporary file is left behind.
    void failedPdfLeavesNoTruncatedFile()
    {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in.rtf"));
        const QString out = dir.filePath(QStringLiteral("out.pdf"));
        QFile input(in);
        QVERIFY(input.open(QIODevice::WriteOnly));
        input.write(PagedReport(60));
        input.close();
        QFile previous(out);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("%PDF-1.4 previous");
        previous.close();
        QProcess p;
        p.setChildProcessModifier([] {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit small{16384, 16384};
            ::setrlimit(RLIMIT_FSIZE, &small);
        });
        p.start(Tool(), {in, out});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY(p.exitCode() != 0);
        QFile after(out);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray("%PDF-1.4 previous"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"in.rtf", "out.pdf"}));
        // Without the bound, the same print completes and replaces it.
        p.setChildProcessModifier({});
        p.start(Tool(), {in, out});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(PdfPages::pageCount(out), 60);
    }
};

QTEST_MAIN(TestRtfBounds)
#include "tst_rtfbounds.moc"
