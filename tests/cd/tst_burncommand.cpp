// The CD command of the main window (button "Graver l'examen sur CD-ROM" and F12 on page 2): the
// question, the preparation, the burning window writing a disc image, the burned mark and the labels.
#include "TestStartup.h"
#include "TestSupport.h"
#include "TestMainWindow.h"
#include "TestCd.h"
#include "printing/PrintCapture.h"

#include "console/frmMain.h"
#include "documents/frmNero.h"
#include "platform/core/MsgBox.h"
#include "shared/core/Settings.h"
#include "shared/WaitBoxes.h"
#include "shared/frmOptions.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <optional>

// Each test starts the console with MsgBox::AnswerYes, stores a three-image series of one patient,
// opens it on page 2 and sends disc images to a folder of its own; m_window, m_server, m_dir,
// m_boxes and the helpers used below come from MainWindowFixture.
class TestBurnCommand : public QObject, MainWindowFixture
{
    Q_OBJECT
    QString m_series;
    // The folder the frmNero seam hands back as the user's choice; a new one per test, so the
    // *.iso count at the end sees only that test's image.
    QString m_isoFolder;

    // Reads Burned straight from the server database rather than from the window, so the tests
    // check what was saved; any nonzero value counts as burned.
    bool seriesBurned()
    {
        RawDb db(m_server->dbPath());
        return db.value(QStringLiteral("SELECT Burned FROM DICOMSeries WHERE SeriesInst = ?"), {m_series}).toInt() != 0;
    }

private Q_SLOTS:
    void init()
    {
        // The millisecond stamp keeps each test's folder apart from earlier ones inside the same
        // m_dir.
        m_isoFolder = m_dir.filePath(QStringLiteral("iso-%1").arg(QDateTime::currentMSecsSinceEpoch()));
        QDir().mkpath(m_isoFolder);
        // Stands in for the folder dialog so the window writes its image into m_isoFolder with no
        // user input; cleared again in cleanup.
        frmNero::TestSeams().ChooseImageFolder = [this](QWidget *) { return m_isoFolder; };
        QVERIFY(startConsole(MsgBox::AnswerYes));
        PacsSim::ImageSpec spec;
        spec.patientName = "DURAND^PAUL";
        spec.rows = spec.columns = 32;
        m_series = storeImages(spec, 3, SeriesFiles::EverySecondV2);
        QVERIFY(!m_series.isEmpty());
        QVERIFY(openSeries(m_series));
        QCOMPARE(m_window->ShownPage(), 2);
        // With the examination open the survey timer is idle; answering No leaves it so, while a
        // finished, cancelled or failed command leaves it at Startup().SurveyInterval.
        QCOMPARE(ui().TimerSurvey.Interval(), 0);
        Settings().PrintLabels = true;
        Settings().LabelPrinterName = QStringLiteral("Etiquettes");
        Settings().ImagePrinterName = QStringLiteral("Images");
        // Drops the boxes of start-up and opening, so every test finds the burn question at
        // m_boxes[0].
        m_boxes.clear();
    }
    void cleanup()
    {
        stopConsole();
        // Cleared after stopConsole, so no later frmNero calls a lambda holding this fixture's
        // pointer.
        frmNero::TestSeams().ChooseImageFolder = {};
    }

    // F12 on page 2 only asks the question; answered No, no second box follows, key preview stays
    // on, the timer stays idle and the series stays unmarked.
    void answeredNoChangesNothing()
    {
        m_boxes.answer = MsgBox::AnswerNo;
        QTest::keyClick(m_window.get(), Qt::Key_F12);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QStringLiteral("Etes vous sur de vouloir graver les fichiers images ?\n\n"));
        QCOMPARE(m_boxes[0].title, QStringLiteral("Gravure"));
        QVERIFY(m_boxes[0].systemModal);
        QCOMPARE(m_boxes[0].icon, MsgBox::Question);
        QVERIFY(ui().KeyPreview);
        QCOMPARE(ui().TimerSurvey.Interval(), 0);
        QVERIFY(!seriesBurned());
    }

    // Labels are printed only when the examination is counted as burned and LabelAutoPrint is on;
    // cancelling the window asks nothing after it.
    void burningTheDiscImage_data()
    {
        QTest::addColumn<bool>("write");     // the user writes the disc image (else cancels the window)
        QTest::addColumn<int>("countIt");    // the answer to "count the examination as burned?"
        QTest::addColumn<bool>("autoPrint"); // LabelAutoPrint
        QTest::addColumn<bool>("burned");
        QTest::addColumn<int>("labels");
        // Writing a disc image burns no CD: the examination stays among those to burn unless the user
        // says otherwise, and the labels follow that answer.
        QTest::newRow("written, not counted as burned") << true << int(MsgBox::AnswerNo) << true << false << 0;
        // LabelCount is set to 3 in the test, so three documents reach the "Etiquettes" printer.
        QTest::newRow("written, counted as burned, three labels") << true << int(MsgBox::AnswerYes) << true << true << 3;
        QTest::newRow("written, counted as burned, no automatic labels") << true << int(MsgBox::AnswerYes) << false << true << 0;
        // Cancelled, the question after the image is never asked, so the countIt value of this row
        // goes unused.
        QTest::newRow("cancelled") << false << int(MsgBox::AnswerYes) << true << false << 0;
    }
    void burningTheDiscImage()
    {
        QFETCH(bool, write);
        QFETCH(int, countIt);
        QFETCH(bool, autoPrint);
        QFETCH(bool, burned);
        QFETCH(int, labels);
        Settings().LabelAutoPrint = autoPrint;
        Settings().LabelCount = 3;
        // Captures both printers named in init, so documents can be counted and their printer
        // checked in the loop below.
        PrintCapture capture({QStringLiteral("Etiquettes"), QStringLiteral("Images")});
        bool keysOffMeanwhile = false;
        QString notice;
        // Runs while frmNero is shown modally: it notes the key preview and the notice while the
        // window is up, and sets the answer before clicking, so the question that follows the
        // image gets countIt.
        whenModal<frmNero>([&](frmNero *window) {
            keysOffMeanwhile = !ui().KeyPreview;
            notice = window->Notice->text();
            m_boxes.answer = MsgBox::Answer(countIt);
            if (write)
                window->ImageButton->click();
            else
                window->CloseButton->click();
        });

        // The whole command runs inside this click, the modal window and the boxes after it
        // included.
        ui().Button10->click();

        // Key preview is off while the window is open and back on once the command is over.
        QVERIFY(keysOffMeanwhile);
        QVERIFY(notice.contains(QStringLiteral("ne sera marqué comme gravé qu'après")));
        QVERIFY(notice.contains(QStringLiteral("Une image disque (.iso) n'est pas un CD")));
        // m_boxes[0] is the burn question; m_boxes[1] is asked only once an image has been
        // written.
        if (write) {
            // The question after the image: asked with No as the default button.
            QCOMPARE(m_boxes.size(), 2);
            QCOMPARE(m_boxes[1].icon, MsgBox::Question);
            QCOMPARE(m_boxes[1].buttons, MsgBox::YesNo);
            QCOMPARE(m_boxes[1].defaultButton, MsgBox::AnswerNo);
            QVERIFY2(m_boxes[1].text.contains(QStringLiteral("compter l'examen comme gravé")), qPrintable(m_boxes[1].text));
        }
        // The window's state and the database row both follow the answer to the question.
        QCOMPARE(m_window->Exam.BurnCompleted, burned);
        QCOMPARE(seriesBurned(), burned);
        QCOMPARE(capture.documents.size(), labels);
        for (const PrintCapture::Document &d : capture.documents)
            QCOMPARE(d.printer, QStringLiteral("Etiquettes"));
        QVERIFY(ui().KeyPreview);
        QVERIFY(!frmWaitLoad::IsLoaded());
        QCOMPARE(ui().TimerSurvey.Interval(), Startup().SurveyInterval);
        QCOMPARE(m_window->ShownPage(), 2);
        QVERIFY(m_window->Exam.ExamOpen);
        // The tick at the end refreshed the not-burned list.
        QCOMPARE(ui().ConnPatientNotBurned.FindFirst(QStringLiteral("SeriesInst"), m_series), !burned);

        // Checked in every row, cancelled included: the staging folder is filled before the window
        // opens.
        for (const QString &entry : {QStringLiteral("Index.htm"), QStringLiteral("DICOMDIR"), QStringLiteral("DICOM/00000001"),
                                     QStringLiteral("DICOM/00000003"), QStringLiteral("JPG/00000003.jpeg"), QStringLiteral("00000003.jpg")})
            QVERIFY2(QFile::exists(Startup().BurnStagingPath + QLatin1Char('/') + entry), qPrintable(entry));
        // An image file appears only when the user writes one.
        const QStringList isos = QDir(m_isoFolder).entryList({QStringLiteral("*.iso")}, QDir::Files);
        QCOMPARE(isos.size(), write ? 1 : 0);
    }

    // The disc's page ("Index.htm") is titled with the print header as the settings dialog shows it, or
    // "Examen radiologique" without one, and names the patient and the date page 2 shows.
    void discPageNamesTheHeaderAndTheExamination_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("title");
        QTest::newRow("print header") << "Cabinet du Parc" << "Cabinet du Parc";
        QTest::newRow("no print header") << "" << "Examen radiologique";
        // A header of spaces alone counts as no header.
        QTest::newRow("a header of spaces") << "   " << "Examen radiologique";
    }
    void discPageNamesTheHeaderAndTheExamination()
    {
        QFETCH(QString, header);
        QFETCH(QString, title);
        WriteSetting(SettingKeys::Entete, header);
        // The window is closed without writing: the page is already in the staging folder from the
        // preparation.
        whenModal<frmNero>([](frmNero *window) { window->CloseButton->click(); });

        ui().Button10->click();

        const QString page = QString::fromLatin1(readBytes(Startup().BurnStagingPath + QStringLiteral("/Index.htm")));
        QVERIFY2(page.contains(title), qPrintable(page));
        // Without this guard, an empty name or date would reduce the two checks below to their
        // prefixes.
        QVERIFY(!ui().NomPatient->text().isEmpty() && !ui().DateExam->text().isEmpty());
        QVERIFY(page.contains(QStringLiteral("Patient: ") + ui().NomPatient->text()));
        QVERIFY(page.contains(QStringLiteral("Date de l'examen: ") + ui().DateExam->text()));
    }

    // Image 1 becomes a symbolic link to another patient's file outside the image folder and image
    // 3 is overwritten with bytes that are no DICOM file, so only image 2 can go on the disc.
    void partialDiscNamesEveryImageLeftOutAndWhy()
    {
        // Image 1 is a link to another patient's image outside the image folder, image 3 is damaged.
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
        QDir().mkpath(elsewhere);
        PacsSim::ImageSpec other;
        other.rows = other.columns = 16;
        other.patientName = "OTHER^PATIENT";
        const QString otherSop = PacsSim::NewUid();
        // Fresh UIDs, so the kept file's SOP UID below cannot be mistaken for this one.
        QVERIFY(PacsSim::WriteDicomFile(elsewhere + QStringLiteral("/other.dcm"), other, PacsSim::NewUid(), PacsSim::NewUid(), otherSop));
        QFile::remove(m_images[0].filePath);
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/other.dcm"), m_images[0].filePath));
        writeBytes(m_images[2].filePath, "DICM? not an image");
        bool windowOpened = false;
        whenModal<frmNero>([&](frmNero *window) {
            windowOpened = true;
            window->CloseButton->click();
        });

        ui().Button10->click();

        QVERIFY(windowOpened);
        // m_boxes[1] is the notice of images left out; the window still opens after it.
        QCOMPARE(m_boxes.size(), 2);
        const QString text = m_boxes[1].text;
        QVERIFY2(text.startsWith(QStringLiteral("Le CD contiendra 1 image(s) sur les 3 de l'examen à graver.")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("- image n° 1 (%1) : son fichier se trouve hors du dossier des images du serveur")
                                   .arg(m_images[0].objectFile)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("- image n° 3 (%1) : le fichier est illisible ou endommagé").arg(m_images[2].objectFile)),
                 qPrintable(text));
        // The one image kept is staged as DICOM/00000001 and there is no 00000002: staged files
        // are numbered in order, not by image number.
        QCOMPARE(DicomValue(Startup().BurnStagingPath + QStringLiteral("/DICOM/00000001"), DCM_SOPInstanceUID), m_images[1].sopUid);
        QVERIFY(!QFile::exists(Startup().BurnStagingPath + QStringLiteral("/DICOM/00000002")));
        // Closing the window without writing leaves the series unmarked.
        QVERIFY(!seriesBurned());
    }

    // A station whose settings never held the automatic-labels key: the settings dialog shows them
    // off, and a burn prints none (the copy follows what the dialog shows).
    void automaticLabelsAsTheDialogShowsThem()
    {
        // The key must be absent for the default the dialog shows to be what is tested.
        QCOMPARE(ReadSetting(SettingKeys::EtiquetteAutoPrint, QStringLiteral("<absent>")), QStringLiteral("<absent>"));
        {
            // The dialog is scoped so it is gone before the command runs.
            frmOptions dialog(m_window.get());
            QCOMPARE(dialog.Check4->checkState(), Qt::Unchecked);
        }
        Settings().LabelCount = 3;
        PrintCapture capture({QStringLiteral("Etiquettes"), QStringLiteral("Images")});
        whenModal<frmNero>([](frmNero *window) { window->ImageButton->click(); });
        ui().Button10->click();
        // The series is marked burned, yet no label is printed, since the absent key reads as off.
        QVERIFY(seriesBurned());
        QCOMPARE(capture.documents.size(), 0);
    }

    // The examination's row gone from the database while the disc was written: the burned mark cannot
    // be saved, and the reason is told in French.
    void burnedMarkOnARowGoneMeanwhile()
    {
        // The row is deleted while the window is up and before the image is written, so saving the
        // burned mark finds nothing to update.
        whenModal<frmNero>([this](frmNero *window) {
            RawDb db(m_server->dbPath());
            QCOMPARE(db.exec(QStringLiteral("DELETE FROM DICOMSeries WHERE SeriesInst = ?"), {m_series}), SQLITE_OK);
            window->ImageButton->click();
        });
        ui().Button10->click();
        // The burn still counts as completed for the window; only the database mark fails, and the
        // last box says why.
        QVERIFY(m_window->Exam.BurnCompleted);
        QCOMPARE(m_boxes.last().text, QStringLiteral("Le CD est gravé, mais l'examen n'a pas pu être marqué comme gravé :\n"
                                                     "L'enregistrement n'existe plus dans la base de données : un autre programme l'a supprimé."));
    }

    void failedPreparationTellsAndKeepsTheExaminationOpen()
    {
        // A plain file where the staging folder's parent should be makes the staging path
        // impossible to create or empty.
        writeBytes(m_dir.filePath(QStringLiteral("a-file")), "not a folder");
        // Held in an optional so the changed BurnStagingPath can be ended right after the command,
        // before the checks read Startup() again.
        std::optional<TestSupport::ScopedStartup> staging;
        staging.emplace([&](StartupConstants &s) { s.BurnStagingPath = m_dir.filePath(QStringLiteral("a-file/ToBurn.tmp")); });
        Settings().LabelAutoPrint = true;
        bool windowOpened = false;
        whenModal<frmNero>([&](frmNero *window) {
            windowOpened = true;
            window->CloseButton->click();
        });
        m_window->Button10_Click();
        staging.reset();
        // Box 0 is the question, box 1 the failure; the window never opens and the examination
        // stays as it was.
        QCOMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes[1].title, QStringLiteral("Gravure"));
        QVERIFY2(m_boxes[1].text.contains(QStringLiteral("ne peut pas être vidé ou écrit")), qPrintable(m_boxes[1].text));
        QVERIFY(!windowOpened);
        QVERIFY(!seriesBurned());
        QVERIFY(m_window->Exam.ExamOpen);
        QCOMPARE(m_window->ShownPage(), 2);
        QVERIFY(ui().KeyPreview);
        QVERIFY(!frmWaitLoad::IsLoaded());
        QCOMPARE(ui().TimerSurvey.Interval(), Startup().SurveyInterval);
    }
};

VELT_TEST_MAIN(TestBurnCommand)
#include "tst_burncommand.moc"
