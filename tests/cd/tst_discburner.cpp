// The burning steps on a drive, through a stand-in for xorriso that plays a drive and a disc: the
// drives and the disc's state as the window shows them, a failed write, a disc that reads back
// different, a cancelled write, and a burn that succeeds.
#include "TestSupport.h"
#include "TestFileDialog.h"

#include "documents/core/DiscBurner.h"
#include "documents/frmNero.h"
#include "platform/core/MsgBox.h"
#include "platform/core/WindowSystem.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace {
// Answers as xorriso does for a drive /dev/sr0 holding the disc that FAKE_DISC describes; the write
// and the comparison behave as FAKE_MODE says (ok, fail, differ, slow).
const char *kFakeXorriso = R"(#!/bin/bash
args="$*"
case "$args" in
  -devices)
    echo "0  -dev '/dev/sr0' rwrwr- :  'HL-DT-ST' 'DVDRAM GH24NSD1'"
    echo "1  -dev '/dev/sr1' rwrwr- :  'ASUS' 'BW-16D1HT'" ;;
  *-tell_media_space*)
    case "$FAKE_DISC" in
      blank) printf "Media current: CD-R\nMedia status : is blank\nMedia space  : 359844s\n" ;;
      small) printf "Media current: CD-R\nMedia status : is blank\nMedia space  : 100s\n" ;;
      written) printf "Media current: DVD-R\nMedia status : is written , is closed\nMedia space  : 0s\n" ;;
      none) printf "Media current: is not present\nMedia status : is not present\n" ;;
    esac ;;
  *-commit*)
    case "$FAKE_MODE" in
      fail) echo "xorriso : FAILURE : Cannot write to the medium"; exit 5 ;;
      slow) echo "xorriso : UPDATE : Writing:          1s    1.0%   fifo 100%  buf  50%    4.0xC"; sleep 600 ;;
    esac
    echo "xorriso : UPDATE : Writing:        100s   50.0%   fifo 100%  buf  50%    4.0xC"
    echo "Writing to '/dev/sr0' completed successfully." ;;
  *-compare_r*)
    if [ "$FAKE_MODE" = differ ]; then echo "Differences detected."; else echo "Both file objects match as far as expectable."; fi ;;
esac
exit 0
)";
} // namespace

// Drives DiscBurner and the frmNero window against the script kFakeXorriso, which initTestCase
// writes and sets as the burn program. The environment variables FAKE_DISC and FAKE_MODE choose
// its answers. Values set with qputenv stay for later cases, so every case that depends on one
// sets it itself.
class TestDiscBurner : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The folder to burn, made once for all cases: a 5000-byte DICOM/00000001 and an Index.htm.
    QString m_folder;
    QString m_fake; // the stand-in for xorriso

private Q_SLOTS:
    void initTestCase()
    {
        m_fake = m_dir.filePath(QStringLiteral("xorriso"));
        writeBytes(m_fake, kFakeXorriso);
        // The script is made executable for its owner; without ExeOwner it could not be started as
        // a program.
        QFile(m_fake).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Every frmNero created after this runs the script, whereas the DiscBurner objects in this
        // test are given its path directly.
        frmNero::TestSeams().BurnProgram = m_fake;
        m_folder = m_dir.filePath(QStringLiteral("ToBurn.tmp"));
        writeBytes(m_folder + QStringLiteral("/DICOM/00000001"), QByteArray(5000, 'x'));
        writeBytes(m_folder + QStringLiteral("/Index.htm"), "page");
        // Message boxes are answered without being shown: Yes to a yes/no question and Ok to any
        // other, so no case waits on a modal question.
        MsgBox::SetHandler([](const MsgBox::Request &r) { return r.buttons == MsgBox::YesNo ? MsgBox::AnswerYes : MsgBox::AnswerOk; });
    }

    void parsesWhatXorrisoTells()
    {
        // Only the lines holding -dev give drives; the scan header and the dashed line are
        // skipped. The description joins the two quoted fields with one space, after trimming the
        // padding inside the quotes.
        const auto drives = DiscBurner::ParseDevices(QStringLiteral(
            "Beginning to scan for devices ...\n0  -dev '/dev/sr0' rwrwr- :  'HL-DT-ST' 'DVDRAM GH24NSD1'\n"
            "1  -dev '/dev/sr1' rwrwr- :  'ASUS    ' 'BW-16D1HT'\n-----------------------------\n"));
        QCOMPARE(drives.size(), 2);
        QCOMPARE(drives[0].device, QStringLiteral("/dev/sr0"));
        QCOMPARE(drives[0].description, QStringLiteral("HL-DT-ST DVDRAM GH24NSD1"));
        QCOMPARE(drives[1].description, QStringLiteral("ASUS BW-16D1HT"));
        QVERIFY(DiscBurner::ParseDevices(QStringLiteral("xorriso : SORRY : No drives found\n")).isEmpty());

        const auto blank = DiscBurner::ParseMedia(QStringLiteral(
            "Drive current: -outdev '/dev/sr0'\nMedia current: CD-R\nMedia status : is blank\n"
            "Media summary: 0 sessions, 0 data blocks, 0 data,  703m free\nMedia space  : 359844s\nAfter commit : 359844s\n"));
        QVERIFY(blank.present && blank.blank);
        QCOMPARE(blank.kind, QStringLiteral("CD-R"));
        // Free space is the Media space count of 2048-byte blocks: 359844s gives 359844 * 2048 =
        // 736,960,512 bytes.
        QCOMPARE(blank.freeBytes, qint64(359844) * 2048);
        const auto closed = DiscBurner::ParseMedia(QStringLiteral("Media current: DVD-R\nMedia status : is written , is closed\n"));
        QVERIFY(closed.present && !closed.blank);
        // A Media current line reading is not present means there is no disc.
        const auto none = DiscBurner::ParseMedia(QStringLiteral("Media current: is not present\nMedia status : is not present\n"));
        QVERIFY(!none.present);
        // The percentage is read from a Writing update line, and any other line gives -1.
        QCOMPARE(DiscBurner::ParseProgress(QStringLiteral("xorriso : UPDATE : Writing:     1664s   42.3%   fifo 100%")), 42.3);
        QCOMPARE(DiscBurner::ParseProgress(QStringLiteral("xorriso : UPDATE : 5 files added")), -1.0);
    }

    void writeOutcomes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        // For each FAKE_MODE, the arguments Finished must carry: success with an empty message,
        // failure with xorriso's FAILURE text on a second line, and failure for a disc whose
        // read-back differs.
        QTest::newRow("written and identical") << "ok" << true << "";
        QTest::newRow("write fails") << "fail" << false << "L'écriture du disque a échoué.\nCannot write to the medium";
        QTest::newRow("reads back different") << "differ" << false
                                              << "La relecture du disque ne donne pas les fichiers préparés : le disque n'est pas fiable.";
    }
    void writeOutcomes()
    {
        QFETCH(QString, mode);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        // Set before Start, because each xorriso run started by the burner reads it from the
        // environment it inherits.
        qputenv("FAKE_MODE", mode.toUtf8());
        DiscBurner burner(m_fake);
        QSignalSpy progress(&burner, &DiscBurner::Progress);
        QSignalSpy finished(&burner, &DiscBurner::Finished);
        burner.Start(QStringLiteral("/dev/sr0"), m_folder);
        QVERIFY(finished.wait(TestSupport::kGenerousWaitMs));
        // Finished carries the success flag and the message as its first two arguments.
        QCOMPARE(finished.at(0).at(0).toBool(), ok);
        QCOMPARE(finished.at(0).at(1).toString(), message);
        // Progress carries the step and a whole percentage. The script prints 50.0% while writing
        // in every mode except fail, where it exits before that line.
        bool half = false;
        for (const auto &p : progress)
            half = half || (p.at(0).value<DiscBurner::Step>() == DiscBurner::Step::Writing && p.at(1).toInt() == 50);
        QCOMPARE(half, mode != QLatin1String("fail"));
    }

    void cancelledWriteEndsAtOnce()
    {
        // In slow mode the script prints a 1.0% update and then sleeps 600 seconds, so only the
        // cancel can end the run within the wait.
        qputenv("FAKE_MODE", "slow");
        const QString iso = m_dir.filePath(QStringLiteral("cancelled.iso"));
        DiscBurner burner(m_fake);
        QSignalSpy progress(&burner, &DiscBurner::Progress);
        QSignalSpy finished(&burner, &DiscBurner::Finished);
        // StartImage writes an image file at iso instead of burning a drive.
        burner.StartImage(iso, m_folder);
        // Cancelled once the write is under way: xorriso has told its first progress.
        QVERIFY(QTest::qWaitFor([&] { return !progress.isEmpty() && progress.last().at(1).toInt() == 1; },
                                TestSupport::kGenerousWaitMs));
        QVERIFY(burner.Running());
        QElapsedTimer timer;
        timer.start();
        burner.Cancel();
        QVERIFY(finished.wait(TestSupport::kGenerousWaitMs));
        QVERIFY(timer.elapsed() < TestSupport::kGenerousWaitMs); // ended, not waited for (it sleeps ten minutes)
        QVERIFY(!finished.at(0).at(0).toBool());
        // A cancelled write leaves neither the image nor its partly written .part file.
        QVERIFY(!QFile::exists(iso));
        QVERIFY(!QFile::exists(iso + QStringLiteral(".part")));
    }

    // "Créer une image disque (.iso)..." asks for the folder in a dialog whose columns (name, date ...)
    // show whole on a 1366x768 screen.
    void imageFolderDialogShowsItsColumnsWhole()
    {
        qputenv("FAKE_DISC", "blank");
        QVERIFY(QDir::home().mkpath(QStringLiteral("Archives du cabinet de radiologie, images disque de l'année")));
        // The usable area is the 1366x768 screen minus 40 rows at the bottom, and WindowSystem's
        // Areas seam reports it for every screen while areas lives.
        const QRect available(0, 0, 1366, 728);
        TestSupport::ScopedValue areas(WindowSystem::TestSeams().Areas, std::function<WindowSystem::ScreenAreas(const QScreen *)>(
                                                                         [available](const QScreen *) {
                                                                             return WindowSystem::ScreenAreas{QRect(0, 0, 1366, 768), available};
                                                                         }));
        frmNero window(m_folder);
        window.Refresh();
        window.show();
        QString title, cut = QStringLiteral("not shown");
        // whenModal runs the lambda once a QFileDialog is shown modally, which happens inside the
        // click below. reject closes the dialog so that click can return.
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            title = dialog->windowTitle();
            (void)QTest::qWaitFor([&] { return (cut = FileDialogCutColumns(dialog, available)).isEmpty(); }, 20000); // told below
            dialog->reject();
        });
        window.ImageButton->click();
        QCOMPARE(title, QStringLiteral("Dossier de l'image disque"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        QVERIFY(window.ImageButton->isEnabled()); // cancelled: nothing written
    }

    void windowShowsTheDisc_data()
    {
        QTest::addColumn<QString>("disc");
        QTest::addColumn<bool>("burnable");
        QTest::addColumn<QString>("says");
        // Each FAKE_DISC value, with whether BurnButton must be enabled and a piece of DiscState's
        // text. small reports 100 free blocks, which is 204,800 bytes.
        QTest::newRow("blank CD-R") << "blank" << true << "CD-R vierge";
        QTest::newRow("disc too small") << "small" << false << "trop petit";
        QTest::newRow("written disc") << "written" << false << "pas vierge";
        QTest::newRow("no disc") << "none" << false << "Aucun disque";
    }
    void windowShowsTheDisc()
    {
        QFETCH(QString, disc);
        QFETCH(bool, burnable);
        QFETCH(QString, says);
        qputenv("FAKE_DISC", disc.toUtf8());
        frmNero window(m_folder);
        window.Refresh();
        // Both drives from -devices are listed and /dev/sr0, the first, is selected. ImageButton
        // is enabled in every row, whatever the disc.
        QCOMPARE(window.Drives->count(), 2);
        QCOMPARE(window.Drives->currentData().toString(), QStringLiteral("/dev/sr0"));
        QCOMPARE(window.BurnButton->isEnabled(), burnable);
        QVERIFY(window.ImageButton->isEnabled());
        QVERIFY2(window.DiscState->text().contains(says), qPrintable(window.DiscState->text()));
    }

    // xorriso is asked for the drives before the window appears, which may take seconds: no window
    // waits undrawn (black) on the screen meanwhile.
    void windowAppearsOnceTheDrivesAreListed()
    {
        qputenv("FAKE_DISC", "blank");
        const QString marker = m_dir.filePath(QStringLiteral("drives-listed"));
        QFile::remove(marker);
        const QString marking = m_dir.filePath(QStringLiteral("xorriso-marking"));
        // A wrapper script touches marker and then runs the xorriso script with the same
        // arguments, so marker exists as soon as any xorriso call has started.
        writeBytes(marking, QStringLiteral("#!/bin/sh\ntouch '%1'\nexec '%2' \"$@\"\n").arg(marker, m_fake).toUtf8());
        QFile(marking).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TestSupport::ScopedValue program(frmNero::TestSeams().BurnProgram, marking);

        // At the first Show event of any frmNero, records whether marker already exists. It
        // returns false so the event still reaches the window.
        struct FirstShow : QObject {
            QString marker;
            int shows = 0;
            bool afterListing = false;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                // shows++ == 0 is true only for the first show, so later shows do not change
                // afterListing.
                if (event->type() == QEvent::Show && qobject_cast<frmNero *>(watched) && shows++ == 0)
                    afterListing = QFile::exists(marker);
                return false;
            }
        } watch;
        watch.marker = marker;
        qApp->installEventFilter(&watch);
        bool listed = false;
        // Once the window runs modally, the drive count is read and CloseButton is clicked, which
        // lets ShowModal return.
        whenModal<frmNero>([&](frmNero *window) {
            listed = window->Drives->count() == 2;
            window->CloseButton->click();
        });
        frmNero::ShowModal(m_folder);
        qApp->removeEventFilter(&watch);
        QVERIFY(listed);
        QVERIFY(watch.shows > 0);
        // The window's first show came after an xorriso call had started.
        QVERIFY(watch.afterListing);
    }

    void burnOnADriveCompletes()
    {
        qputenv("FAKE_DISC", "blank");
        qputenv("FAKE_MODE", "ok");
        bool burnClicked = false;
        whenModal<frmNero>([&](frmNero *window) {
            // With a blank disc and ok mode, BurnButton must be enabled when the window appears,
            // and ShowModal must return true after the burn.
            burnClicked = window->BurnButton->isEnabled();
            window->BurnButton->click();
        });
        const bool burned = frmNero::ShowModal(m_folder);
        QVERIFY(burnClicked);
        QVERIFY(burned);
    }
};

VELT_TEST_MAIN(TestDiscBurner)
#include "tst_discburner.moc"
