// The examination commands: burned marks, deleting an examination or an image with their files, the
// updater and the help; the tools window's day list, viewer and printed mark; the print window.
#include "TestStartup.h"
#include "OrdinaryUser.h"
#include "TestMainWindow.h"
#include "TestSupport.h"

#include "console/core/ExamDeletion.h"
#include "console/SystemTray.h"
#include "console/frmDeleteImage.h"
#include "console/frmMain.h"
#include "console/frmPrint.h"
#include "console/frmAbout.h"
#include "console/frmUtils.h"
#include "platform/DataGrid.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "shared/core/Globals.h"
#include "shared/core/Settings.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDirIterator>
#include <QFontDatabase>
#include <QPushButton>
#include <QStyle>
#include "platform/PictureBox.h"
#include <QLabel>
#include <QToolButton>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {

QStringList FilesUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Sets a file's (or folder's) modification time back by seconds, the entry itself when it is a link.
void Backdate(const QString &path, int seconds)
{
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    QVERIFY2(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0, qPrintable(path));
}

} // namespace

class TestCommands;
// An examination about to be deleted, as a case of deleteExamination finds it; the case's setup changes it
// before the command and notes what it changes in what follows.
struct ExamToDelete {
    QString series;        // three images, each with its sidecar and JPEG copy, and a report
    QString patientFolder; // where its files are
    QString outside;       // a file outside the image folder, which stays whatever happens
    QString imageDir;      // the image folder as the settings give it
    QStringList kept;      // files elsewhere, reached through the examination, that must stay
    QString refusedFile;   // the file a refusal names: the last image's unless the case says
    bool confirmed = true; // the user answers Yes
    int namedImages = 3;   // images whose files the deletion finds by name
    int imagesAdded = 0;   // image rows the server added while the user answered
    bool filesStay = false; // nothing goes from the disk
    std::function<void()> afterCommand; // puts back, once the command is over, what the case changed
};
using ExamSetup = std::function<void(TestCommands &, ExamToDelete &)>;

Q_DECLARE_METATYPE(ExamSetup)

class TestCommands : public QObject, MainWindowFixture
{
    Q_OBJECT

    QString storeSeries(const QString &patientId, const QByteArray &name, int count, const QString &acqDate = {})
    {
        PacsSim::ImageSpec spec;
        spec.patientId = patientId;
        spec.patientName = name;
        spec.rows = spec.columns = 32;
        const QString series = storeImages(spec, count, SeriesFiles::EverySecondV2);
        // Stored a while ago: the server has finished with the series.
        for (qsizetype i = m_images.size() - count; i >= 0 && i < m_images.size(); ++i)
            Backdate(m_images[i].filePath, 2 * ExamDeletion::kReceivingSeconds);
        if (!series.isEmpty() && !acqDate.isEmpty())
            RawDb(m_server->dbPath()).exec(QStringLiteral("UPDATE DICOMImages SET AcqDate = ? WHERE SeriesInst = ?"),
                                           {acqDate, series});
        return series;
    }

    void open(const QString &series)
    {
        m_window->SelectTab(1);
        QVERIFY(openSeries(series));
        QVERIFY(m_window->Exam.ExamOpen);
    }

    QString companion(const QString &image, const QString &suffix) const
    {
        QString path = image + suffix;
        path.remove(QStringLiteral(".v2"));
        return path;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startConsole(MsgBox::AnswerYes));
        m_boxes.clear();
    }
    void cleanup()
    {
        stopConsole();
    }

    // Deleting the examination: its image and series rows in one go, then its report, images, sidecars
    // and JPEG copies; the study and patient rows and the other examinations stay. All or nothing: a
    // file that cannot go (its real place outside the image folder, links followed, or a folder that
    // keeps it) or a series still arriving refuses the whole deletion with a message, nothing changed.
    // Each case changes the examination before the command, and says what it changes in what follows.
    void deleteExamination_data()
    {
        QTest::addColumn<ExamSetup>("setup");
        QTest::addColumn<QString>("refusal"); // empty: the deletion goes through
        QTest::addColumn<bool>("permissions"); // the case checks file permissions, which root passes through
        const auto row = [](const char *name, const QString &refusal, const ExamSetup &setup, bool permissions = false) {
            QTest::newRow(name) << setup << refusal << permissions;
        };
        const QString outside = QStringLiteral("hors du dossier des images");
        const QString receiving = QStringLiteral("en cours de réception");
        row("every file present", {}, [](TestCommands &, ExamToDelete &) {});
        row("sidecars and a copy missing", {}, [](TestCommands &t, ExamToDelete &) {
            for (int i : {1, 2})
                QVERIFY(QFile::remove(t.m_images[i].filePath + QStringLiteral(".dgr")));
            QVERIFY(QFile::remove(t.companion(t.m_images[1].filePath, QStringLiteral(".jpg"))));
        });
        row("no image row", {}, [](TestCommands &t, ExamToDelete &exam) {
            QCOMPARE(RawDb(t.m_server->dbPath()).exec(QStringLiteral("DELETE FROM DICOMImages WHERE SeriesInst = ?"), {exam.series}),
                     SQLITE_OK);
            exam.filesStay = true; // no row names the folder: nothing is deleted from disk
        });
        row("answer No", {}, [](TestCommands &t, ExamToDelete &exam) {
            t.m_boxes.answer = MsgBox::AnswerNo;
            exam.confirmed = false;
        });
        row("image folder reached through a link", {}, [](TestCommands &t, ExamToDelete &exam) {
            exam.imageDir = t.m_dir.filePath(QStringLiteral("images-link/"));
            QVERIFY(QFile::link(QDir::cleanPath(t.m_server->imageDir()), QDir::cleanPath(exam.imageDir)));
            Settings().ConquestImageDir = exam.imageDir;
        });
        row("image folder whose path holds .v2", {}, [](TestCommands &t, ExamToDelete &exam) {
            exam.imageDir = QFileInfo(QDir::cleanPath(t.m_server->imageDir())).absolutePath() + QStringLiteral("/pacs.v2/");
            QVERIFY(QDir().rename(QDir::cleanPath(t.m_server->imageDir()), QDir::cleanPath(exam.imageDir)));
            Settings().ConquestImageDir = exam.imageDir;
        });
        row("an image row with an empty ObjectFile", {}, [](TestCommands &t, ExamToDelete &exam) {
            QCOMPARE(RawDb(t.m_server->dbPath())
                         .exec(QStringLiteral("UPDATE DICOMImages SET ObjectFile = NULL WHERE SOPInstanc = ?"), {t.m_images[2].sopUid}),
                     SQLITE_OK);
            exam.namedImages = 2;
        });
        row("a row naming a file outside the image folder", outside, [](TestCommands &t, ExamToDelete &exam) {
            QCOMPARE(RawDb(t.m_server->dbPath())
                         .exec(QStringLiteral("UPDATE DICOMImages SET ObjectFile = ? WHERE SOPInstanc = ?"),
                               {QDir(exam.imageDir).relativeFilePath(exam.outside), t.m_images[2].sopUid}),
                     SQLITE_OK);
            exam.kept << exam.outside;
            exam.refusedFile = QStringLiteral("keep.dcm");
        });
        row("a folder link in the patient folder leading elsewhere", outside, [](TestCommands &t, ExamToDelete &exam) {
            // P1/link -> elsewhere/, and the last image's row reaches its file through it.
            const QString lastFile = QFileInfo(t.m_images[2].filePath).fileName();
            const QString elsewhere = t.m_dir.filePath(QStringLiteral("elsewhere"));
            QVERIFY(QDir().mkpath(elsewhere));
            QVERIFY(QFile::rename(t.m_images[2].filePath, elsewhere + QLatin1Char('/') + lastFile));
            QVERIFY(QFile::link(elsewhere, exam.patientFolder + QStringLiteral("/link")));
            QCOMPARE(RawDb(t.m_server->dbPath())
                         .exec(QStringLiteral("UPDATE DICOMImages SET ObjectFile = ? WHERE SOPInstanc = ?"),
                               {QFileInfo(exam.patientFolder).fileName() + QStringLiteral("/link/") + lastFile,
                                t.m_images[2].sopUid}),
                     SQLITE_OK);
            exam.kept << elsewhere + QLatin1Char('/') + lastFile;
        });
        row("an image file that is a link to a file elsewhere", outside, [](TestCommands &t, ExamToDelete &exam) {
            QVERIFY(QFile::remove(t.m_images[2].filePath));
            QVERIFY(QFile::link(exam.outside, t.m_images[2].filePath));
            exam.kept << exam.outside;
        });
        row("a patient folder the user may not write", QStringLiteral("protégé en écriture"),
            [](TestCommands &, ExamToDelete &exam) {
                const QString folder = exam.patientFolder;
                QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
                exam.afterCommand = [folder] {
                    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                };
            },
            true);
        row("an image received less than a minute ago", receiving, [](TestCommands &t, ExamToDelete &) {
            Backdate(t.m_images[2].filePath, 0); // the server stored the last image a moment ago
        });
        row("an image row whose file is still being written", receiving, [](TestCommands &t, ExamToDelete &exam) {
            // A fourth image whose rows are in and whose file the server is writing.
            PacsSim::ImageSpec spec;
            spec.patientId = QStringLiteral("P1");
            spec.seriesUid = exam.series;
            spec.imageNumber = 4;
            spec.writeFile = false;
            QVERIFY(t.m_server->Store(spec));
        });
        row("an image stored while the user answers", receiving, [](TestCommands &t, ExamToDelete &exam) {
            // The server stores a fourth image (its file at once, dated as if older) during the question.
            const QString series = exam.series;
            MsgBox::SetHandler([&t, series](const MsgBox::Request &request) {
                t.m_boxes.append(request);
                if (request.buttons == MsgBox::Ok)
                    return MsgBox::AnswerOk;
                PacsSim::ImageSpec spec;
                spec.patientId = QStringLiteral("P1");
                spec.seriesUid = series;
                spec.imageNumber = 4;
                spec.rows = spec.columns = 32;
                PacsSim::StoredImage stored;
                if (t.m_server->Store(spec, &stored))
                    Backdate(stored.filePath, 2 * ExamDeletion::kReceivingSeconds);
                return MsgBox::AnswerYes;
            });
            exam.imagesAdded = 1;
        });
    }
    void deleteExamination()
    {
        QFETCH(ExamSetup, setup);
        QFETCH(QString, refusal);
        QFETCH(bool, permissions);
        if (permissions)
            VELT_RUN_AS_ORDINARY_USER_WHEN_ROOT(); // root deletes whatever the folder's rights say
        ExamToDelete exam;
        exam.series = storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 3);
        const QString other = storeSeries(QStringLiteral("P2"), "MARTIN^LEA", 1);
        open(exam.series);
        exam.patientFolder = QFileInfo(m_images[0].filePath).absolutePath();
        const QString report = exam.patientFolder + QLatin1Char('/') + exam.series + QStringLiteral(".rtf");
        writeBytes(report, "{\\rtf1 compte rendu}");
        for (int i = 0; i < 3; ++i)
            writeBytes(m_images[i].filePath + QStringLiteral(".dgr"), QByteArray(164 * 50, '\0'));
        exam.outside = m_dir.filePath(QStringLiteral("outside/keep.dcm"));
        writeBytes(exam.outside, "keep me");
        exam.imageDir = m_server->imageDir();
        exam.refusedFile = QFileInfo(m_images[2].filePath).fileName();
        setup(*this, exam);
        if (QTest::currentTestFailed())
            return;

        RawDb db(m_server->dbPath());
        const auto inFolder = [&](const QString &path) {
            return QDir(exam.imageDir).filePath(QDir(m_server->imageDir()).relativeFilePath(path));
        };
        const QString otherFolder = QFileInfo(inFolder(m_images[3].filePath)).absolutePath();
        const QStringList otherFiles = FilesUnder(otherFolder);
        const int studies = db.value(QStringLiteral("SELECT count(*) FROM DICOMStudies")).toInt();
        const int imageRows = db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE SeriesInst = ?"), {exam.series}).toInt();
        QStringList present; // the examination's files on disk before the deletion
        for (int i = 0; i < 3; ++i) {
            for (const QString &file : ExamDeletion::ImageFiles(exam.imageDir, m_images[i].objectFile))
                if (QFileInfo(file).exists() || QFileInfo(file).isSymLink())
                    present << file;
        }
        present << inFolder(report);

        m_window->Button23_Click();
        if (exam.afterCommand)
            exam.afterCommand();

        QCOMPARE(m_boxes.first().title, QStringLiteral("Détruire un dossier..."));
        QCOMPARE(m_boxes.first().defaultButton, MsgBox::AnswerNo);
        QVERIFY(m_boxes.first().text.contains(QStringLiteral("IRREMEDIABLE et DEFINITIVE.")));
        for (const QString &file : std::as_const(exam.kept))
            QVERIFY2(QFile::exists(file), qPrintable(file));
        QVERIFY(QFile::exists(exam.outside));
        QCOMPARE(FilesUnder(otherFolder), otherFiles);
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMSeries WHERE SeriesInst = ?"), {other}).toInt(), 1);
        if (!exam.confirmed || !refusal.isEmpty()) {
            // Nothing changed: the examination is still open, with every row and file.
            QVERIFY(m_window->Exam.ExamOpen);
            QCOMPARE(m_window->ShownPage(), 2);
            QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMSeries WHERE SeriesInst = ?"), {exam.series}).toInt(), 1);
            QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE SeriesInst = ?"), {exam.series}).toInt(),
                     imageRows + exam.imagesAdded);
            for (const QString &file : std::as_const(present))
                QVERIFY2(QFileInfo(file).exists() || QFileInfo(file).isSymLink(), qPrintable(file));
            if (!exam.confirmed) {
                QCOMPARE(m_boxes.size(), 1);
                return;
            }
            QCOMPARE(m_boxes.size(), 2);
            QVERIFY2(m_boxes.last().text.contains(QStringLiteral("Rien n'a été supprimé")), qPrintable(m_boxes.last().text));
            QVERIFY2(m_boxes.last().text.contains(refusal), qPrintable(m_boxes.last().text));
            if (!refusal.contains(QStringLiteral("réception")))
                QVERIFY2(m_boxes.last().text.contains(exam.refusedFile), qPrintable(m_boxes.last().text));
            return;
        }
        QVERIFY(!m_window->Exam.ExamOpen);
        QVERIFY(m_window->Exam.CurrentSeriesInst.isEmpty());
        QCOMPARE(m_window->ShownPage(), 1);
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE SeriesInst = ?"), {exam.series}).toInt(), 0);
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMSeries WHERE SeriesInst = ?"), {exam.series}).toInt(), 0);
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMStudies")).toInt(), studies);
        QCOMPARE(m_boxes.size(), 1); // missing companions, an empty name, a folder's ".v2" pass without a word
        if (exam.filesStay) {
            QVERIFY(QFile::exists(report));
            return;
        }
        QVERIFY(!QFile::exists(inFolder(report)));
        for (int i = 0; i < exam.namedImages; ++i) {
            for (const QString &file : ExamDeletion::ImageFiles(exam.imageDir, m_images[i].objectFile))
                QVERIFY2(!QFile::exists(file), qPrintable(file));
        }
    }

    // A database that stays locked: a message, nothing deleted, the examination still open.
    void deleteExaminationOnLockedDatabase()
    {
        const QString series = storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 2);
        open(series);
        RawDb lock(m_server->dbPath());
        QCOMPARE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
        m_window->Button23_Click();
        QCOMPARE(lock.exec(QStringLiteral("ROLLBACK")), SQLITE_OK);
        QVERIFY(m_window->Exam.ExamOpen);
        QCOMPARE(m_boxes.size(), 2);
        // The database's reason in French, as everywhere the console tells it.
        QCOMPARE(m_boxes.last().text, QStringLiteral("La base de données n'a pas pu être modifiée, rien n'a été supprimé :\n"
                                                     "La base de données est verrouillée par un autre programme."));
        for (const PacsSim::StoredImage &image : m_images)
            QVERIFY(QFile::exists(image.filePath));
        QCOMPARE(RawDb(m_server->dbPath()).value(QStringLiteral("SELECT count(*) FROM DICOMImages")).toInt(), 2);
    }

    // The question's answer as its caller reads it: only Yes confirms; Enter takes No, the default, and
    // Esc and closing the window say No too.
    void deleteQuestionAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("Yes") << "Yes" << true;
        QTest::newRow("No") << "No" << false;
        QTest::newRow("Enter") << "Enter" << false;
        QTest::newRow("Esc") << "Esc" << false;
        QTest::newRow("window closed") << "close" << false;
    }
    void deleteQuestionAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, confirmed);
        const QString missing = m_dir.filePath(QStringLiteral("no such copy.jpeg"));
        frmDeleteImage question(missing);
        QCOMPARE(question.DeleteImageJpegPath(), missing);
        QVERIFY(question.Picture->pixmap().isNull()); // no copy: the question is asked all the same
        question.open();
        QVERIFY(QTest::qWaitForWindowExposed(&question));
        if (answer == QLatin1String("Yes"))
            question.Yes->click();
        else if (answer == QLatin1String("No"))
            question.No->click();
        else if (answer == QLatin1String("Enter"))
            QTest::keyClick(&question, Qt::Key_Return);
        else if (answer == QLatin1String("Esc"))
            QTest::keyClick(&question, Qt::Key_Escape);
        else
            question.close();
        QVERIFY(!question.isVisible());
        QCOMPARE(question.DeleteImageConfirmed(), confirmed);
    }

    // The question's window holds its title whole, beside the icon and buttons of a title bar (its
    // letters bold, as many window managers draw them), and its question, on a 1366x768 screen.
    void deleteQuestionShowsItsTitleWhole()
    {
        frmDeleteImage question(m_dir.filePath(QStringLiteral("no such copy.jpeg")));
        question.show();
        QVERIFY(QTest::qWaitForWindowExposed(&question));
        QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        titleFont.setBold(true);
        const int titleBar = QFontMetrics(titleFont).horizontalAdvance(QStringLiteral("Supprimer l'image sélectionnée..."))
                             + 4 * question.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &question);
        QCOMPARE(question.windowTitle(), QStringLiteral("Supprimer l'image sélectionnée..."));
        QVERIFY2(question.width() >= titleBar, qPrintable(QStringLiteral("%1 < %2").arg(question.width()).arg(titleBar)));
        QVERIFY(question.frameGeometry().width() <= 1366 && question.frameGeometry().height() <= 728);
        QVERIFY(question.Question->height() >= question.Question->heightForWidth(question.Question->width()));
    }

    // Deleting the selected image: the question shows its JPEG copy; Yes deletes the row and its files
    // and reloads the list and thumbnails, No leaves everything.
    void deleteImage_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("linkedElsewhere"); // the image's sidecar is a link to a file outside
        QTest::newRow("Yes") << true << false;
        QTest::newRow("No") << false << false;
        QTest::newRow("Yes, its sidecar a link to a file outside the image folder") << true << true;
    }
    void deleteImage()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, linkedElsewhere);
        const QString series = storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 3);
        open(series);
        ui().ConnExamen.setAbsolutePosition(1); // the .v2 image
        QString handedPicture, shownPicture;
        bool confirmed = !confirm, noIsDefault = false;
        ui().seams.ShowDeleteImageConfirmation = [&](QWidget *owner, const QString &jpegPath) {
            frmDeleteImage question(jpegPath, owner);
            handedPicture = question.DeleteImageJpegPath();
            shownPicture = question.Picture->pixmap().isNull() ? QString() : handedPicture;
            noIsDefault = question.No->isDefault();
            (confirm ? question.Yes : question.No)->click();
            confirmed = question.DeleteImageConfirmed();
            return confirmed;
        };
        const QString sidecar = m_images[1].filePath + QStringLiteral(".dgr");
        const QString outside = m_dir.filePath(QStringLiteral("outside/measures.dgr"));
        writeBytes(linkedElsewhere ? outside : sidecar, QByteArray(164 * 50, '\0'));
        if (linkedElsewhere)
            QVERIFY(QFile::link(outside, sidecar));
        m_window->Button6_Click();
        QCOMPARE(handedPicture, Paths::ToNative(companion(m_images[1].filePath, QStringLiteral(".jpeg"))));
        QCOMPARE(shownPicture, handedPicture);
        QCOMPARE(confirmed, confirm);
        QVERIFY(noIsDefault);
        const bool deleted = confirm && !linkedElsewhere;
        if (linkedElsewhere) {
            // Refused whole: the link and the file it leads to, the row and the image stay.
            QCOMPARE(m_boxes.size(), 1);
            QVERIFY2(m_boxes[0].text.contains(QStringLiteral("Rien n'a été supprimé")) && m_boxes[0].text.contains(sidecar)
                         && m_boxes[0].text.contains(QStringLiteral("hors du dossier des images")),
                     qPrintable(m_boxes[0].text));
            QVERIFY(QFileInfo(sidecar).isSymLink() && QFile::exists(outside));
        } else {
            QVERIFY(m_boxes.isEmpty());
        }
        for (const QString &file : ExamDeletion::ImageFiles(m_server->imageDir(), m_images[1].objectFile))
            QCOMPARE(QFile::exists(file), !deleted);
        QCOMPARE(ui().ConnExamen.RecordCount(), deleted ? 2 : 3);
        QCOMPARE(ui().Thumbnail[1]->Tag, deleted ? m_images[2].objectFile : m_images[1].objectFile);
        QVERIFY(!ui().Thumbnail[2]->HasPicture() == deleted);
        QVERIFY(QFile::exists(m_images[0].filePath) && QFile::exists(m_images[2].filePath));
    }

    // Marking the open examination burned, or every examination: the not-burned list loses them at the
    // next tick that runs.
    void markBurned()
    {
        const QString first = storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 1);
        storeSeries(QStringLiteral("P2"), "MARTIN^LEA", 1);
        storeSeries(QStringLiteral("P3"), "PETIT^JEAN", 1);
        open(first);
        m_window->Button11_Click();
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QStringLiteral("Ce dossier est considéré comme gravé et ne sera plus considéré comme un dossier récent"));
        QCOMPARE(m_boxes[0].title, QStringLiteral("VeltDICOM"));
        m_window->Button3_Click(); // page 1: the timer runs
        m_window->TimerSurvey_Timer();
        QCOMPARE(ui().ConnPatientNotBurned.RecordCount(), 2);
        QVERIFY(!ui().ConnPatientNotBurned.FindFirst(QStringLiteral("SeriesInst"), first));

        // Every examination, from page 3: No changes nothing; Yes marks them all; the list follows on page 1.
        m_window->SelectTab(3);
        m_boxes.answer = MsgBox::AnswerNo;
        m_window->Button5_Click();
        QCOMPARE(m_boxes.last().title, QStringLiteral("VelkDicom"));
        RawDb db(m_server->dbPath());
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMSeries WHERE Burned = 0")).toInt(), 2);
        m_boxes.answer = MsgBox::AnswerYes;
        m_window->Button5_Click();
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMSeries WHERE Burned = 0")).toInt(), 0);
        QCOMPARE(ui().ConnPatientNotBurned.RecordCount(), 2); // the timer is stopped on page 3
        m_window->SelectTab(1);
        m_window->TimerSurvey_Timer();
        QCOMPARE(ui().ConnPatientNotBurned.RecordCount(), 0);
    }

    // The open examination's row gone from the database (the server rebuilt it meanwhile): marking it
    // burned says so in French.
    void markingAnExaminationWhoseRowIsGone()
    {
        const QString series = storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 1);
        open(series);
        RawDb db(m_server->dbPath());
        QCOMPARE(db.exec(QStringLiteral("DELETE FROM DICOMSeries WHERE SeriesInst = ?"), {series}), SQLITE_OK);
        m_window->Button11_Click();
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].icon, MsgBox::Critical);
        QCOMPARE(m_boxes[0].text, QStringLiteral("Le dossier n'a pas pu être marqué comme gravé :\n"
                                                 "L'enregistrement n'existe plus dans la base de données : un autre programme l'a supprimé."));
    }

    // Browsing the examination: the image on screen when the viewer closes after a print is recorded.
    void browseRecordsTheImageOnScreen()
    {
        const QString series = storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 3);
        open(series);
        ui().seams.OpenViewer = [this](QWidget *, ViewerHandOver &handOver) {
            QCOMPARE(handOver.ImageStep, 0);
            QVERIFY(handOver.ViewerImagePath.isEmpty());
            ui().ConnExamen.setAbsolutePosition(2);
            handOver.ImagePrinted = true;
        };
        m_window->Button15_Click();
        RawDb db(m_server->dbPath());
        QCOMPARE(db.column(QStringLiteral("SELECT Printed FROM DICOMImages WHERE SeriesInst = ? ORDER BY Compteur"), {series}),
                 (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("-1")}));
        QCOMPARE(db.value(QStringLiteral("SELECT PrintDate FROM DICOMImages WHERE SOPInstanc = ?"), {m_images[2].sopUid}).toString(),
                 TestSupport::TestDay().toString(Qt::ISODate));
        QCOMPARE(ui().ConnExamen.AbsolutePosition(), 0);
    }

    // The updater: missing, refused, or started with its argument before the program ends.
    void updater_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("missing") << "missing";
        QTest::newRow("No") << "no";
        QTest::newRow("Yes") << "yes";
    }
    void updater()
    {
        QFETCH(QString, outcome);
        const QString folder = Paths::MapWindowsPath(QStringLiteral("C:\\update.vel\\"));
        const QString program = QDir(folder).filePath(QStringLiteral("VeltUpdt"));
        const QString log = m_dir.filePath(QStringLiteral("updater.log"));
        QFile::remove(log);
        QFile::remove(program);
        if (outcome != QStringLiteral("missing")) {
            writeBytes(program, QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(log).toUtf8());
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QCOMPARE(frmMain::UpdaterPath(), program); // no "veltreg.reg": the default folder
        m_boxes.answer = outcome == QStringLiteral("yes") ? MsgBox::AnswerYes : MsgBox::AnswerNo;
        bool ended = false;
        ui().seams.EndProgramNow = [&ended] { ended = true; };
        m_window->Button21_Click();
        QCOMPARE(m_boxes.size(), 1);
        if (outcome == QStringLiteral("missing")) {
            QCOMPARE(m_boxes[0].text, QStringLiteral("Le logiciel de mise à jour par Internet n'a pas été trouvé."));
            QCOMPARE(m_boxes[0].title, QStringLiteral("VeltUpdate...."));
        } else {
            QCOMPARE(m_boxes[0].title, QStringLiteral("Mise à jour Internet"));
        }
        QCOMPARE(ended, outcome == QStringLiteral("yes"));
        if (outcome == QStringLiteral("yes"))
            QTRY_COMPARE_WITH_TIMEOUT(readBytes(log), QByteArray("VeltDICOM#VeltDICOM\n"), TestSupport::kGenerousWaitMs);
        else
            QVERIFY(!QFile::exists(log));
    }

    // The help opens in the program's help window; a missing help says so.
    void help()
    {
        QStringList opened;
        TestSupport::ScopedValue shown(ui().seams.ShowHelpPage, std::function<void(QWidget *, const QString &)>(
                                                                 [&opened](QWidget *, const QString &path) { opened << path; }));
        const QString help = frmMain::HelpFilePath();
        const bool shipped = QFile::exists(help);
        const QString moved = help + QStringLiteral(".away");
        if (shipped)
            QVERIFY(QFile::rename(help, moved));
        m_window->Button22_Click();
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(opened.isEmpty());
        writeBytes(help, "<html></html>");
        QTest::keyClick(m_window.get(), Qt::Key_F1);
        QCOMPARE(opened, QStringList{help});
        QFile::remove(help);
        if (shipped)
            QVERIFY(QFile::rename(moved, help));
    }

    // The tools window: today's images sorted by name then arrival, the date handed to the viewer, the
    // print record, the printed mark turned over, the print button with nothing to print, Esc.
    void toolsWindow()
    {
        storeSeries(QStringLiteral("P2"), "ZOLA^EMILE", 1, QStringLiteral("20070520"));
        storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 2);
        RawDb db(m_server->dbPath());
        m_window->SetName();
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMImages SET AcqDate = NULL, ImageDate = '20061231' WHERE ImagePat = 'P1' AND ImageNumbe = '2'")), SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMImages SET Printed = -1")), SQLITE_OK);

        bool checked = false;
        whenModal<frmUtils>([&](frmUtils *tools) {
            QVERIFY(ModalWindowOpen());
            QCOMPARE(tools->Label1->text(), QStringLiteral("Journée du ") + TestSupport::TestDay().toString(QStringLiteral("dd/MM/yyyy")));
            QCOMPARE(tools->Conn.RecordCount(), 3);
            QCOMPARE(tools->Conn.ValueAt(0, QStringLiteral("PatientName")).toString(), QStringLiteral("DURAND PAUL"));
            QCOMPARE(tools->Conn.ValueAt(1, QStringLiteral("PatientName")).toString(), QStringLiteral("DURAND PAUL"));
            QCOMPARE(tools->Conn.ValueAt(0, QStringLiteral("ImageNumbe")).toString(), QStringLiteral("1"));
            QCOMPARE(tools->Conn.ValueAt(2, QStringLiteral("PatientName")).toString(), QStringLiteral("ZOLA EMILE"));
            QVERIFY(tools->Button3->isVisibleTo(tools));

            // The viewer on one image: its date, one image, the print recorded.
            QStringList dates;
            ui().seams.OpenViewer = [&dates](QWidget *, ViewerHandOver &handOver) {
                dates << handOver.ViewerExamDate;
                QCOMPARE(handOver.ImageStep, kSingleImageStep);
                handOver.ImagePrinted = dates.size() == 1;
            };
            tools->Conn.setAbsolutePosition(1);
            tools->Button3_Click();
            tools->Conn.setAbsolutePosition(2);
            tools->Button3_Click();
            QCOMPARE(dates.size(), 2);
            QCOMPARE(dates.at(0), QStringLiteral("31/12/2006"));
            QCOMPARE(dates.at(1), QStringLiteral("20/05/2007"));
            QVERIFY(tools->Picture1->isHidden());

            // The About box over the tools window: closing it leaves the tools window counted as loaded,
            // so the tray menu stays closed until the tools window goes too.
            bool aboutSeen = false;
            whenModal<frmAbout>([&](frmAbout *about) {
                aboutSeen = ModalWindowOpen();
                about->Button2->click();
            });
            tools->Button4_Click();
            QVERIFY(aboutSeen);
            QVERIFY(ModalWindowOpen());

            // The printed mark turned over twice.
            tools->Conn.setAbsolutePosition(0);
            tools->TDBGrid1_ButtonClick(2);
            QCOMPARE(RawDb(m_server->dbPath()).value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE Printed = 0")).toInt(), 1);
            tools->TDBGrid1_ButtonClick(2);
            QCOMPARE(RawDb(m_server->dbPath()).value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE Printed = 0")).toInt(), 0);

            // Nothing to print: the message, the main window's status line, the window stays.
            tools->Button7_Click();
            QCOMPARE(m_boxes.last().text, QStringLiteral("Il n'y a pas d'image à imprimer"));
            QCOMPARE(ui().Label1->text(), QStringLiteral("Il n'y a pas d'images à imprimer"));
            QVERIFY(tools->isVisible());

            // A day without images hides the view button.
            tools->CalendarVB1->setSelectedDate(QDate(2001, 1, 1));
            QCOMPARE(tools->Conn.RecordCount(), 0);
            QVERIFY(!tools->Button3->isVisibleTo(tools));
            QTest::keyClick(tools, Qt::Key_Escape);
            checked = true;
        });
        m_window->Button1_Click();
        QVERIFY(checked);
        QVERIFY(!ModalWindowOpen());
        QCOMPARE(ui().TimerSurvey.Interval(), Startup().SurveyInterval);
        QCOMPARE(db.value(QStringLiteral("SELECT PrintDate FROM DICOMImages WHERE SOPInstanc = ?"), {m_images[2].sopUid}).toString(),
                 TestSupport::TestDay().toString(Qt::ISODate));
    }

    // The tools window's print record refused by the database: the user is told, nothing is recorded.
    void toolsWindowPrintRecordRefused()
    {
        storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 1);
        m_window->SetName();
        RawDb db(m_server->dbPath());
        QCOMPARE(db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF Printed ON DICOMImages "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")), SQLITE_OK);
        ui().seams.OpenViewer = [](QWidget *, ViewerHandOver &handOver) { handOver.ImagePrinted = true; };
        bool checked = false;
        whenModal<frmUtils>([&](frmUtils *tools) {
            QCOMPARE(tools->Conn.RecordCount(), 1);
            tools->Conn.setAbsolutePosition(0);
            tools->Button3_Click();
            QCOMPARE(m_boxes.size(), 1);
            QVERIFY2(m_boxes[0].text.contains(QStringLiteral("n'a pas pu être enregistrée")), qPrintable(m_boxes[0].text));
            QVERIFY(tools->Picture1->isHidden());
            QTest::keyClick(tools, Qt::Key_Escape);
            checked = true;
        });
        m_window->Button1_Click();
        QVERIFY(checked);
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE Printed = 0")).toInt(), 1);
    }

    // The print window: nothing new to print gives the message; images waiting open the window, which
    // lists them and closes on Esc; the survey timer runs again afterwards.
    void printWindow()
    {
        storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 2);
        RawDb db(m_server->dbPath());
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMImages SET Printed = -1")), SQLITE_OK);
        m_window->Button7_Click();
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, QStringLiteral("Il n'y a pas d'image nouvelle à imprimer"));
        QCOMPARE(ui().TimerSurvey.Interval(), Startup().SurveyInterval);

        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMImages SET Printed = 0 WHERE ImageNumbe = '1'")), SQLITE_OK);
        int listed = -1;
        whenModal<frmPrint>([&listed](frmPrint *window) {
            listed = window->Conn.RecordCount();
            QVERIFY(window->Label2[4]->isHidden());
            QCOMPARE(window->Label2[1]->text(), QStringLiteral("Fichiers Images exportés par Kavrel"));
            QTest::keyClick(window, Qt::Key_Escape);
        });
        m_window->Button7_Click();
        QCOMPARE(listed, 1);
        QCOMPARE(ui().TimerSurvey.Interval(), Startup().SurveyInterval);
    }

    // The tray menu's "Outils..." opens the tools window; its print button, with an image waiting,
    // closes it and opens the main window's print window.
    void toolsWindowFromTheTrayOpensThePrintWindow()
    {
        storeSeries(QStringLiteral("P1"), "DURAND^PAUL", 1);
        m_window->SetName();
        bool toolsShown = false;
        int listed = -1;
        whenModal<frmUtils>([&](frmUtils *tools) {
            toolsShown = true;
            whenModal<frmPrint>([&listed](frmPrint *window) {
                listed = window->Conn.RecordCount();
                QTest::keyClick(window, Qt::Key_Escape);
            });
            tools->Button7->click();
        });
        ui().Tray()->mnuOutils->trigger();
        QVERIFY(toolsShown);
        QCOMPARE(listed, 1);
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(!ModalWindowOpen());
        QCOMPARE(ui().TimerSurvey.Interval(), Startup().SurveyInterval);
    }
};

VELT_TEST_MAIN(TestCommands)
#include "tst_commands.moc"
