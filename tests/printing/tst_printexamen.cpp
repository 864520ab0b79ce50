// Printing from the open examination: every image, one page each, with the prints recorded in the
// server's database, and the patient labels; pages read back from the PDF files they print into.
#include "TestSupport.h"
#include "TestMainWindow.h"

#include "PdfPages.h"
#include "PrintCapture.h"
#include "console/frmMain.h"
#include "platform/core/MsgBox.h"
#include "platform/PicturePrinter.h"
#include "platform/PrintTarget.h"
#include "platform/Printers.h"
#include "platform/core/SettingsStore.h"
#include "shared/core/Settings.h"
#include "tools/pacssim/PacsSim.h"
#include "viewer/ezDICOMX.h"

#include <QLabel>
#include <optional>

// Drives the console's print commands on an examination held by the simulated PACS server, and
// reads back what each command printed from the PDF files PrintCapture collects. init and cleanup
// run around every test row, so each row starts with a new console, new settings and an empty
// message list.
class TestPrintExamen : public QObject, MainWindowFixture
{
    Q_OBJECT

    const QString kHeader = QStringLiteral("Cabinet du Parc");
    // Written in ISO form because the PrintDate column is compared with it as text.
    const QString kToday = TestSupport::TestDay().toString(Qt::ISODate);

    // Stores one examination whose images have the given sizes (columns x rows), names filled by the
    // survey, and opens it on page 2.
    void openExamination(const QList<QSize> &sizes, const QString &physician = QStringLiteral("DR^HOUSE"))
    {
        // All images share this spec, so they form one series of one patient. Only the image
        // number and the size change in the loop.
        PacsSim::ImageSpec spec;
        spec.patientId = QStringLiteral("P1");
        spec.patientName = "DURAND^PAUL";
        spec.studyDate = QStringLiteral("20240315");
        spec.seriesUid = PacsSim::NewUid();
        spec.referringPhysician = physician;
        for (int i = 0; i < sizes.size(); ++i) {
            spec.imageNumber = i + 1;
            spec.columns = sizes[i].width();
            spec.rows = sizes[i].height();
            PacsSim::StoredImage stored;
            QVERIFY(m_server->Store(spec, &stored));
            // m_images keeps the images in image-number order, so index i is image i + 1 in the
            // checks that follow.
            m_images.append(stored);
        }
        QVERIFY(openSeries(spec.seriesUid));
        // The examination's cursor must hold one record per stored image.
        QCOMPARE(ui().ConnExamen.RecordCount(), sizes.size());
        // Messages shown while the series was opened are dropped, so the tests count only those
        // the print commands show.
        m_boxes.clear();
    }

    // The picture as the image control renders the file, grey levels as the file defines them (-1) or
    // inverted (1).
    static QImage rendered(const QString &file, int polarity)
    {
        // A control of its own renders the file, leaving the window's viewer as it is.
        ezDICOMX control;
        control.SetImageFileName(file);
        control.SetGreyPolarity(polarity);
        return control.RenderedImage();
    }

private Q_SLOTS:
    void init()
    {
        // Each row starts from a freshly started console.
        QVERIFY(startConsole(MsgBox::AnswerYes));
        // Every test starts from these settings and changes only the ones it varies.
        Settings().PrintHeader = kHeader;
        Settings().PrintInverse = false;
        Settings().ImagePrinterName = QStringLiteral("Images");
        Settings().LabelPrinterName = QStringLiteral("Etiquettes");
        Settings().PrintLabels = true;
        Settings().LabelFormat = 0;
    }
    void cleanup()
    {
        stopConsole();
        // Runs after stopConsole and resets the printer seams a second time, in case a test left
        // one set.
        Printers::TestSeams() = {};
    }

    // ---- Every image of the examination ------------------------------------------------------------

    void printAll_data()
    {
        QTest::addColumn<QString>("before");  // P: printed before, on 2020-01-02
        QTest::addColumn<int>("answer");      // to the question, when it comes
        QTest::addColumn<QString>("printed"); // the images printed now, in order
        QTest::addColumn<int>("questions");
        // With nothing printed before, no question is asked and all four images are printed.
        QTest::newRow("none printed before") << "...." << int(MsgBox::AnswerNo) << "1234" << 0;
        // Answering No prints the images up to the first one already printed and stops there:
        // images 1 and 2.
        QTest::newRow("third printed, No") << "..P." << int(MsgBox::AnswerNo) << "12" << 1;
        // Answering Yes prints every image, including those printed before.
        QTest::newRow("third printed, Yes") << "..P." << int(MsgBox::AnswerYes) << "1234" << 1;
        QTest::newRow("all printed, No") << "PPPP" << int(MsgBox::AnswerNo) << "" << 1;
        QTest::newRow("all printed, Yes") << "PPPP" << int(MsgBox::AnswerYes) << "1234" << 1;
    }
    void printAll()
    {
        QFETCH(QString, before);
        QFETCH(int, answer);
        QFETCH(QString, printed);
        QFETCH(int, questions);
        // Each image has its own width, so that a page tells its image; the fourth is wider than high.
        const QList<QSize> sizes{{48, 64}, {56, 64}, {64, 64}, {80, 48}};
        openExamination(sizes);
        {
            // Marks the images as printed directly in the server's database, behind the console.
            // The block ends before the console refreshes.
            RawDb db(m_server->dbPath());
            for (int i = 0; i < before.size(); ++i)
                if (before[i] == QLatin1Char('P'))
                    QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMImages SET Printed = -1, PrintDate = '2020-01-02' "
                                                    "WHERE SOPInstanc = ?"),
                                     {m_images[i].sopUid}),
                             SQLITE_OK);
        }
        // Refresh makes the cursor see the changed rows. Leaving the cursor on the last record
        // shows the command going back to the first one, which is checked after the click.
        ui().ConnExamen.Refresh();
        ui().ConnExamen.MoveLast();
        m_boxes.answer = MsgBox::Answer(answer);
        // Only these two printers are installed, and every document goes to its own PDF file.
        PrintCapture capture({QStringLiteral("Etiquettes"), QStringLiteral("Images")});

        m_window->Button14_Click();

        // The question comes at most once, however many images were printed before.
        QCOMPARE(m_boxes.size(), questions);
        if (questions) {
            QCOMPARE(m_boxes[0].text, QStringLiteral("Tout ou partie de ce dossier semble voir été imprimé.  \nVoulez vous poursuivre ?"));
            QCOMPARE(m_boxes[0].title, QStringLiteral("Impression d'un dossier"));
            QCOMPARE(m_boxes[0].icon, MsgBox::Question);
            QCOMPARE(m_boxes[0].buttons, MsgBox::YesNo);
        }
        QCOMPARE(ui().Label1->text(), QStringLiteral("Impression en cours"));
        QVERIFY(!ui().Label1->isHidden());
        // After printing, the cursor stands on the first record.
        QCOMPARE(ui().ConnExamen.AbsolutePosition(), 0);
        QCOMPARE(ui().VelPrintPicture1.PrintBackColor, QColor(255, 255, 255));

        // One page per printed image, in the examination's order, on the image printer.
        QCOMPARE(capture.documents.size(), printed.size());
        for (int page = 0; page < printed.size(); ++page) {
            // digitValue turns the 1-based image number into an index into sizes and m_images.
            const int image = printed[page].digitValue() - 1;
            const QString pdf = capture.documents[page].pdf;
            QCOMPARE(capture.documents[page].printer, QStringLiteral("Images"));
            QCOMPARE(PdfPages::pageCount(pdf), 1);
            // The patient name loses its '^', and the study date 20240315 is shown as 15/03/2024.
            QCOMPARE(PdfPages::textLines(pdf), (QStringList{kHeader, QStringLiteral("Patient: DURAND PAUL"),
                                                            QStringLiteral("Date de l'examen: 15/03/2024")}));
            const auto pictures = PdfPages::embedded(pdf);
            QCOMPARE(pictures.size(), 1);
            // The embedded picture keeps the image's own pixel size, which tells the pages apart.
            QCOMPARE(QSize(pictures[0].width, pictures[0].height), sizes[image]);
            const QImage shown = PdfPages::pageImage(pdf);
            // The page follows the image's orientation: the 80×48 image gives a landscape page.
            QCOMPARE(shown.width() > shown.height(), sizes[image].width() > sizes[image].height());
        }
        // The viewer is left on the file of the last printed image.
        if (!printed.isEmpty())
            QVERIFY(m_window->Viewer.ViewerImagePath.endsWith(m_images[printed.back().digitValue() - 1].objectFile));

        // Printed rows carry today's date; the others keep what they had.
        for (int i = 0; i < sizes.size(); ++i) {
            // Value 0 is the Printed flag (−1 when printed) and value 1 is the PrintDate.
            const QVariantList record = printRecord(i);
            if (printed.contains(QString::number(i + 1))) {
                QCOMPARE(record.value(0).toInt(), -1);
                QCOMPARE(record.value(1).toString(), kToday);
            } else if (before[i] == QLatin1Char('P')) {
                QCOMPARE(record.value(0).toInt(), -1);
                QCOMPARE(record.value(1).toString(), QStringLiteral("2020-01-02"));
            } else {
                QCOMPARE(record.value(0).toInt(), 0);
                // An image never printed keeps a null date.
                QVERIFY(record.value(1).isNull());
            }
        }
    }

    void printAllHeaderFollowsEachRow()
    {
        openExamination({{32, 32}, {32, 32}, {32, 32}});
        {
            RawDb db(m_server->dbPath());
            // Gives each image its own acquisition date, image date and patient name, to see which
            // row each page's header is taken from.
            const QString set = QStringLiteral("UPDATE DICOMImages SET AcqDate = ?, ImageDate = ?, PatientName = ? WHERE SOPInstanc = ?");
            // Without an acquisition date the image date is used: 20241103 is shown as 03/11/2024.
            QCOMPARE(db.exec(set, {QVariant(), QStringLiteral("20241103"), QStringLiteral("DURAND PAUL"), m_images[0].sopUid}), SQLITE_OK);
            // An acquisition date, when present, wins over the image date.
            QCOMPARE(db.exec(set, {QStringLiteral("20240101"), QStringLiteral("20241103"), QStringLiteral("DURAND PAUL"), m_images[1].sopUid}), SQLITE_OK);
            // With every field null the page carries no text lines, but it still carries its
            // picture.
            QCOMPARE(db.exec(set, {QVariant(), QVariant(), QVariant(), m_images[2].sopUid}), SQLITE_OK);
        }
        ui().ConnExamen.Refresh();
        // An empty practice header gives no header line, so the first line is the patient.
        Settings().PrintHeader.clear();
        PrintCapture capture({QStringLiteral("Images")});
        m_window->Button14_Click();
        // No image was printed before, so no question is asked.
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(capture.documents.size(), 3);
        QCOMPARE(PdfPages::textLines(capture.documents[0].pdf),
                 (QStringList{QStringLiteral("Patient: DURAND PAUL"), QStringLiteral("Date de l'examen: 03/11/2024")}));
        QCOMPARE(PdfPages::textLines(capture.documents[1].pdf),
                 (QStringList{QStringLiteral("Patient: DURAND PAUL"), QStringLiteral("Date de l'examen: 01/01/2024")}));
        QCOMPARE(PdfPages::textLines(capture.documents[2].pdf), QStringList{});
        QCOMPARE(PdfPages::embedded(capture.documents[2].pdf).size(), 1);
        // The viewer's name and date follow the last row, which had neither.
        QCOMPARE(m_window->Viewer.ViewerPatientName, QString());
        QCOMPARE(m_window->Viewer.ViewerExamDate, QString());
    }

    // The page carries the image exactly as the image control renders it: grey levels as the file
    // defines them, inverted only when the settings ask for it.
    void printAllFollowsPrintInverse_data()
    {
        QTest::addColumn<bool>("inverse");
        QTest::newRow("as the file defines it") << false;
        QTest::newRow("inverted") << true;
    }
    void printAllFollowsPrintInverse()
    {
        QFETCH(bool, inverse);
        openExamination({{64, 40}});
        Settings().PrintInverse = inverse;
        PrintCapture capture({QStringLiteral("Images")});
        m_window->Button14_Click();
        QCOMPARE(capture.documents.size(), 1);
        const QImage asFile = rendered(m_images[0].filePath, -1);
        const QImage inverted = rendered(m_images[0].filePath, 1);
        QVERIFY(!asFile.isNull());
        // The two polarities must differ, otherwise the comparison below would prove nothing.
        QVERIFY(asFile != inverted);
        // The extracted picture is converted to 8-bit grey before the pixel-by-pixel comparison.
        const QImage printed = PdfPages::firstEmbeddedImage(capture.documents[0].pdf).convertToFormat(QImage::Format_Grayscale8);
        QCOMPARE(printed, inverse ? inverted : asFile);
    }

    void printAllWithoutAPrinterRecordsNothing()
    {
        openExamination({{32, 32}, {32, 32}});
        // No printer is installed while this value lives, and no PDF capture is set up.
        TestSupport::ScopedValue printers(Printers::TestSeams().InstalledNames, std::function<QStringList()>([] { return QStringList{}; }));
        m_window->Button14_Click();
        QCOMPARE(m_boxes.size(), 1); // told once, then the command stops
        QCOMPARE(m_boxes[0].text, QStringLiteral("Il n'y a pas d'imprimante sur votre station."));
        QCOMPARE(m_boxes[0].icon, MsgBox::Exclamation);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(printRecord(i).value(0).toInt(), 0);
            QVERIFY(printRecord(i).value(1).isNull());
        }
        // The command leaves the cursor on the first record and out of edit mode.
        QCOMPARE(ui().ConnExamen.AbsolutePosition(), 0);
        QVERIFY(!ui().ConnExamen.EditMode());
    }

    void printAllStopsAtAnImageItCannotRead()
    {
        openExamination({{32, 32}, {32, 32}, {32, 32}});
        // The record stays in the database while its file is removed from disk.
        QVERIFY(QFile::remove(m_images[1].filePath));
        PrintCapture capture({QStringLiteral("Images")});
        m_window->Button14_Click();
        // Printing stops at the unreadable second image, after only the first page.
        QCOMPARE(capture.documents.size(), 1);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].text.contains(QFileInfo(m_images[1].filePath).fileName()), qPrintable(m_boxes[0].text));
        // Only the page that was printed gets today's date; the later images stay unprinted.
        QCOMPARE(printRecord(0).value(1).toString(), kToday);
        QCOMPARE(printRecord(1).value(0).toInt(), 0);
        QCOMPARE(printRecord(2).value(0).toInt(), 0);
    }

    void printAllOnAnEmptyExaminationDoesNothing()
    {
        openExamination({{32, 32}});
        RawDb db(m_server->dbPath());
        // Removes every image row behind the console; after Refresh the examination is empty.
        QCOMPARE(db.exec(QStringLiteral("DELETE FROM DICOMImages")), SQLITE_OK);
        ui().ConnExamen.Refresh();
        // Kept so the check after the click shows that the status text, "Impression en cours"
        // included, never changed.
        const QString status = ui().Label1->text();
        PrintCapture capture({QStringLiteral("Images")});
        m_window->Button14_Click();
        QVERIFY(capture.documents.isEmpty());
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(ui().Label1->text(), status);
    }

    // ---- Labels ------------------------------------------------------------------------------------

    void labels_data()
    {
        // format sets LabelFormat; physician sets whether a referring physician is stored; count
        // is the number of labels asked for; printers lists the expected printer of each label;
        // headerLine tells whether the practice header opens the label.
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("physician");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("labelPrinter");
        QTest::addColumn<QStringList>("printers"); // where each label went
        QTest::addColumn<bool>("headerLine");

        const QString labels = QStringLiteral("Etiquettes");
        // Only format 0 puts the practice header on the label. Formats 1 and 2 leave it out.
        QTest::newRow("format 0, one label (button)") << 0 << true << 1 << labels << QStringList{labels} << true;
        QTest::newRow("format 0 without physician") << 0 << false << 1 << labels << QStringList{labels} << true;
        QTest::newRow("format 1, three labels") << 1 << true << 3 << labels << QStringList{labels, labels, labels} << false;
        QTest::newRow("format 1 without physician") << 1 << false << 2 << labels << QStringList{labels, labels} << false;
        QTest::newRow("no type chosen (2)") << 2 << true << 1 << labels << QStringList{labels} << false;
        // A label printer that is not installed leaves the current printer: the one current before the
        // first label, the image printer for the next ones.
        QTest::newRow("label printer not installed")
            << 1 << true << 2 << QStringLiteral("Etiquettes du cabinet") << QStringList{QStringLiteral("Autre"), QStringLiteral("Images")}
            << false;
    }
    void labels()
    {
        QFETCH(int, format);
        QFETCH(bool, physician);
        QFETCH(int, count);
        QFETCH(QString, labelPrinter);
        QFETCH(QStringList, printers);
        QFETCH(bool, headerLine);
        // An empty physician gives an empty Label6, and "DR^HOUSE" is shown with a space.
        openExamination({{32, 32}}, physician ? QStringLiteral("DR^HOUSE") : QString());
        QCOMPARE(ui().Label6->text(), physician ? QStringLiteral("DR HOUSE") : QString());
        QCOMPARE(ui().DateExam->text(), QStringLiteral("15/03/2024"));
        Settings().LabelFormat = qint16(format);
        Settings().LabelPrinterName = labelPrinter;
        PrintCapture capture({QStringLiteral("Autre"), QStringLiteral("Etiquettes"), QStringLiteral("Images")});
        // "Autre" is made current before the labels, so a label printer that is not installed
        // shows up as printing to it.
        QVERIFY(Printers::Select(QStringLiteral("Autre")));

        // A single label goes through the button; larger counts call PrintEtiquette directly.
        if (count == 1)
            m_window->Button13_Click();
        else
            m_window->PrintEtiquette(qint16(count));

        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(capture.printers(), printers); // one document per label
        // After the labels, the image printer is the current one in every row.
        QCOMPARE(Printers::CurrentName(), QStringLiteral("Images"));
        QStringList lines;
        if (headerLine)
            lines << kHeader;
        lines << QStringLiteral("Examen du : 15/03/2024") << QStringLiteral("Patient : DURAND PAUL");
        if (physician)
            lines << QStringLiteral("Praticien : DR HOUSE");
        for (const auto &document : capture.documents) {
            QCOMPARE(PdfPages::pageCount(document.pdf), 1);
            QCOMPARE(PdfPages::textLines(document.pdf), lines);
        }
        // Arial or its metric twin; the name in bold; 7, 8 and 9 points.
        const QString pdf = capture.documents.at(0).pdf;
        const QStringList fonts = PdfPages::fonts(pdf);
        QVERIFY2(fonts.contains(QStringLiteral("LiberationSans")) || fonts.contains(QStringLiteral("ArialMT")), qPrintable(fonts.join(' ')));
        QVERIFY2(fonts.contains(QStringLiteral("LiberationSans-Bold")) || fonts.contains(QStringLiteral("Arial-BoldMT")),
                 qPrintable(fonts.join(' ')));
        // Word box heights follow the point size: the date is set larger than "Examen",
        // "Praticien" smaller, and "Patient" at the same size.
        const double examen = PdfPages::wordBox(pdf, QStringLiteral("Examen")).height();
        const double date = PdfPages::wordBox(pdf, QStringLiteral("15/03/2024")).height();
        QVERIFY(date > examen);
        if (physician)
            QVERIFY(PdfPages::wordBox(pdf, QStringLiteral("Praticien")).height() < examen);
        QCOMPARE(PdfPages::wordBox(pdf, QStringLiteral("Patient")).height(), examen);
    }

    // With type 0 and no header, the label starts with an empty line.
    void emptyHeaderLeavesAnEmptyFirstLine()
    {
        openExamination({{32, 32}});
        Settings().PrintHeader.clear();
        PrintCapture capture({QStringLiteral("Etiquettes"), QStringLiteral("Images")});
        // A label of format 1, printed first, serves as the reference, followed by one of format
        // 0.
        Settings().LabelFormat = 1;
        m_window->PrintEtiquette(1);
        Settings().LabelFormat = 0;
        m_window->PrintEtiquette(1);
        QCOMPARE(capture.documents.size(), 2);
        // textLines leaves blank lines out, so both texts match, and only the shift of "Examen"
        // reveals the empty first line.
        QCOMPARE(PdfPages::textLines(capture.documents[1].pdf), PdfPages::textLines(capture.documents[0].pdf));
        const double shift = PdfPages::wordTop(capture.documents[1].pdf, QStringLiteral("Examen"))
                             - PdfPages::wordTop(capture.documents[0].pdf, QStringLiteral("Examen"));
        QVERIFY2(shift > 7 && shift < 13, qPrintable(QString::number(shift))); // one line of 8 points
    }

    void labelsThatDoNotPrint_data()
    {
        QTest::addColumn<bool>("declared");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        const QString none = QStringLiteral("Il n'y a pas d'imprimante-étiquette sur votre station.");
        QTest::newRow("no label printer declared") << false << true << 1 << none;
        // With no label printer declared, the message is shown even when no label is asked for.
        QTest::newRow("no label printer declared, no label asked") << false << true << 0 << none;
        // With a label printer declared and zero labels asked for, nothing is printed and nothing
        // is said.
        QTest::newRow("no label asked") << true << true << 0 << QString();
        // With no printer installed, the general message is shown instead of the label-printer
        // one.
        QTest::newRow("no printer installed") << true << false << 3 << QStringLiteral("Il n'y a pas d'imprimante sur votre station.");
    }
    void labelsThatDoNotPrint()
    {
        QFETCH(bool, declared);
        QFETCH(bool, installed);
        QFETCH(int, count);
        QFETCH(QString, message);
        openExamination({{32, 32}});
        Settings().PrintLabels = declared;
        // Either the capture or the empty printer list is set up, never both, and each resets its
        // seam when the test ends.
        std::optional<PrintCapture> capture;
        std::optional<TestSupport::ScopedValue<std::function<QStringList()>>> none;
        if (installed)
            capture.emplace(QStringList{QStringLiteral("Etiquettes"), QStringLiteral("Images")});
        else
            none.emplace(Printers::TestSeams().InstalledNames, [] { return QStringList{}; });
        m_window->PrintEtiquette(qint16(count));
        // When printers are installed, no label document may have been produced.
        if (capture)
            QVERIFY(capture->documents.isEmpty());
        QCOMPARE(m_boxes.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(m_boxes[0].text, message);
            QCOMPARE(m_boxes[0].title, QStringLiteral("VeltDicom"));
            QCOMPARE(m_boxes[0].icon, MsgBox::Exclamation);
        }
    }
};

VELT_TEST_MAIN(TestPrintExamen)
#include "tst_printexamen.moc"
