// The examination commands of the main window: burned marks, deletion of the examination or of one
// image, the tools and print windows, the internet updater and the help.
#include "console/core/ExamDeletion.h"
#include "console/frmDeleteImage.h"
#include "console/frmMain.h"
#include "console/frmPrint.h"
#include "console/frmUtils.h"
#include "platform/core/Database.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "platform/core/SqlFailureText.h"
#include "shared/core/API.h"
#include "shared/APIWindow.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/StartupConstants.h"
#include "shared/core/OperationFichier.h"
#include "shared/core/Settings.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

// Shows a failure as a critical message box with a single OK button, over the main window; every
// failure branch of this file ends with it.
void ReportFailure(QWidget *parent, const QString &title, const QString &text)
{
    MsgBox::Show(text, title, MsgBox::Critical, MsgBox::Ok, parent);
}

} // namespace

void frmMain::Button11_Click()
{
    MarkExaminationBurned();
}

// Sets Burned on the open examination's DICOMSeries row through its data control. When Update
// fails, the pending edit is cancelled before the SQL error is shown in French, and the
// confirmation is skipped.
void frmMain::MarkExaminationBurned()
{
    ConnExamenSerie.Edit();
    ConnExamenSerie.SetValue(QStringLiteral("Burned"), true);
    if (!ConnExamenSerie.Update()) {
        ConnExamenSerie.CancelUpdate();
        ReportFailure(this, QStringLiteral("VeltDICOM"),
                      QStringLiteral("Le dossier n'a pas pu être marqué comme gravé :\n%1")
                          .arg(SqlFailureText::InFrench(ConnExamenSerie.lastError())));
        return;
    }
    // Once Burned is set, the series no longer counts as a recent examination (page 1's not-burned
    // list).
    MsgBox::Show(QStringLiteral("Ce dossier est considéré comme gravé et ne sera plus considéré comme un dossier récent"),
                 QStringLiteral("VeltDICOM"), MsgBox::Information, MsgBox::Ok, this);
}

void frmMain::Button5_Click()
{
    MarkAllExaminationsBurned();
}

void frmMain::MarkAllExaminationsBurned()
{
    if (MsgBox::Show(QStringLiteral("Etes vous sur de vouloir considérer tous vos dossiers comme étant gravés ?"),
                     QStringLiteral("VelkDicom"), MsgBox::Question, MsgBox::YesNo, this) != MsgBox::AnswerYes)
        return;
    QString error;
    // Sets Burned to -1 on every DICOMSeries row (the statement has no WHERE clause), in the
    // Conquest database named by the settings.
    if (!Database::Execute(Settings().ConquestDbPath, QStringLiteral("UPDATE DICOMSeries SET Burned = -1"), {}, &error)) {
        ReportFailure(this, QStringLiteral("VelkDicom"),
                      QStringLiteral("Les dossiers n'ont pas pu être marqués comme gravés :\n%1").arg(SqlFailureText::InFrench(error)));
        return;
    }
    // Refreshed at once so that the not-burned list empties without waiting for the next survey
    // tick.
    RefreshListsAndArrivals();
}

void frmMain::Button23_Click()
{
    DeleteExamination();
}

void frmMain::DeleteExamination()
{
    // The examination's images as they stand before the question: images that the server adds while
    // the user answers show that it is still being received.
    const ExamDeletion::SeriesLook before = ExamDeletion::LookAtSeries(Settings().ConquestDbPath, Exam.CurrentSeriesInst);
    if (MsgBox::Show(QStringLiteral("ATTENTION : vous allez détruire ce dossier, ses images et compte-rendu, de façon  \n"
                                    "IRREMEDIABLE et DEFINITIVE.  \n\nÊtes-vous sur de vouloir poursuivre ?"),
                     QStringLiteral("Détruire un dossier..."), MsgBox::Exclamation, MsgBox::YesNo, this, false,
                     MsgBox::AnswerNo) != MsgBox::AnswerYes)
        return;
    // before is passed so the deletion can compare the series with what it held when the question
    // was asked.
    const ExamDeletion::Result result = ExamDeletion::DeleteExamination(Settings().ConquestDbPath, Settings().ConquestImageDir, Exam.CurrentSeriesInst, before);
    const QString problems = ExamDeletion::Describe(result);
    // Problems can be described even when result.ok is true; they are shown, and the examination
    // is still closed.
    if (!problems.isEmpty())
        ReportFailure(this, QStringLiteral("Détruire un dossier..."), problems);
    if (!result.ok)
        return; // nothing was deleted (refused, still arriving, or the database said no): the examination stays open
    // The open examination is forgotten and the first tab selected, whose page change replaces
    // page 2.
    Exam.ExamOpen = false;
    Exam.CurrentSeriesInst.clear();
    SelectTab(1);
}

void frmMain::Button6_Click()
{
    DeleteSelectedImage();
}

void frmMain::DeleteSelectedImage()
{
    // Nothing happens without a current image row: no position, or past either end of the list.
    if (ConnExamen.AbsolutePosition() < 0 || ConnExamen.EOF_() || ConnExamen.BOF())
        return;
    const QString objectFile = ConnExamen.Value(QStringLiteral("ObjectFile")).toString();
    const QString sopInstance = ConnExamen.Value(QStringLiteral("SOPInstanc")).toString();
    // The JPEG copy that the deletion would remove (the third of the image's files).
    const QString jpegPath = ExamDeletion::ImageFiles(Settings().ConquestImageDir, objectFile).value(2);
    // A missing confirmation seam counts as a refusal, so nothing is deleted.
    if (!m_seams.ShowDeleteImageConfirmation || !m_seams.ShowDeleteImageConfirmation(this, jpegPath))
        return;
    const ExamDeletion::Result result = ExamDeletion::DeleteImage(Settings().ConquestDbPath, Settings().ConquestImageDir, sopInstance);
    const QString problems = ExamDeletion::Describe(result);
    if (!problems.isEmpty())
        ReportFailure(this, QStringLiteral("Supprimer l'image sélectionnée..."), problems);
    if (!result.ok)
        return;
    // The image list is queried again so the deleted row leaves it, and the thumbnails are rebuilt
    // from the first image.
    ConnExamen.Refresh();
    ShowSeriesThumbnails(Exam.CurrentSeriesInst, 0);
}

void frmMain::Button1_Click()
{
    OpenToolsWindow();
}

void frmMain::OpenToolsWindow()
{
    // The survey is stopped (interval 0) while the modal tools window runs. Afterwards it is
    // restarted at the survey period and the lists are refreshed at once, without waiting for a
    // tick.
    TimerSurvey.SetInterval(0);
    {
        // The tools window reaches the viewer, the settings dialog, the status line and the print
        // window through these callbacks into this window. The braces destroy it before the window
        // is put back on top.
        frmUtils tools(this, {.OpenViewer = [this](QWidget *owner, ViewerHandOver &handOver) { OpenViewerOver(owner, handOver); },
                              .OpenSettings = [this](QWidget *owner) { OpenSettingsOver(owner); },
                              .SetStatusText = [this](const QString &text) { SetStatusText(text); },
                              .OpenPrintWindow = [this] { OpenPrintWindow(); }});
        tools.exec();
    }
    SetTopmost(this); // back on top once the tools window has gone
    SetName();
    // Lets pending events run before the survey timer is restarted.
    DoEventsLoop(kEventBurst);
    TimerSurvey.SetInterval(Startup().SurveyInterval);
    RefreshListsAndArrivals();
}

void frmMain::Button7_Click()
{
    OpenPrintWindow();
}

void frmMain::OpenPrintWindow()
{
    TimerSurvey.SetInterval(0);
    SetName();
    // Something waits to be printed: an image not printed yet, or a picture in the watched folder.
    File1.Path = Settings().WatchedImageDir;
    // The folder counts as holding files only when its listing succeeds and finds at least one
    // *.jpg, *.bmp or *.jpeg.
    const bool folderHasFiles = File1.Refresh() && File1.ListCount() > 0;
    Conn.setDatabaseName(Settings().ConquestDbPath);
    // LIMIT 1: only whether one unprinted image exists matters. The data control is closed again
    // before the print window opens.
    Conn.setRecordSource(QStringLiteral("SELECT * FROM DICOMImages WHERE Printed = 0 LIMIT 1"));
    const bool imagesWait = Conn.Refresh() && Conn.RecordCount() > 0;
    Conn.Close();
    if (!imagesWait && !folderHasFiles) {
        MsgBox::Show(QStringLiteral("Il n'y a pas d'image nouvelle à imprimer"), QStringLiteral("Impression"),
                     MsgBox::Information, MsgBox::Ok, this);
    } else {
        frmPrint window(this);
        window.exec();
    }
    TimerSurvey.SetInterval(Startup().SurveyInterval);
    RefreshListsAndArrivals();
}

QString frmMain::UpdaterPath()
{
    const QString ini = QDir(Paths::WindowsFolder()).filePath(QStringLiteral("veltreg.reg"));
    QString folder = Paths::MapWindowsPath(
        ReadIniString(QStringLiteral("VeltUpdate"), QStringLiteral("ShortPath"), QStringLiteral("C:\\update.vel\\"), ini));
    return Paths::ToNative(AddBackslash(folder) + QStringLiteral("VeltUpdt"));
}

void frmMain::Button21_Click()
{
    RunInternetUpdater();
}

void frmMain::RunInternetUpdater()
{
    const QString updater = UpdaterPath();
    // No updater, no question: the program keeps running.
    if (!FileExists(updater)) {
        MsgBox::Show(QStringLiteral("Le logiciel de mise à jour par Internet n'a pas été trouvé."),
                     QStringLiteral("VeltUpdate...."), MsgBox::Critical, MsgBox::Ok, this);
        return;
    }
    if (MsgBox::Show(QStringLiteral("Vous allez quitter VeltDICOM, pour rechercher une mise à jour. Êtes-vous sur de vouloir poursuivre ?"),
                     QStringLiteral("Mise à jour Internet"), MsgBox::Question, MsgBox::YesNo, this) != MsgBox::AnswerYes)
        return;
    // The updater is started detached, in its own folder. The program then ends at once through
    // the seam, nothing saved.
    Process::StartDetached(updater, {QStringLiteral("VeltDICOM#VeltDICOM")}, QFileInfo(updater).absolutePath());
    if (m_seams.EndProgramNow)
        m_seams.EndProgramNow();
}

QString frmMain::HelpFilePath()
{
    return QDir(Paths::ProgramFolder()).filePath(QStringLiteral("Aide/index.html"));
}

void frmMain::Button22_Click()
{
    OpenHelp();
}

void frmMain::OpenHelp()
{
    const QString help = HelpFilePath();
    // isFile: a folder named index.html counts as not found too.
    if (!QFileInfo(help).isFile()) {
        MsgBox::Show(QStringLiteral("L'aide n'a pas été trouvée :\n%1").arg(help), QStringLiteral("Aide"),
                     MsgBox::Exclamation, MsgBox::Ok, this);
        return;
    }
    // Without a help seam, nothing is shown.
    if (m_seams.ShowHelpPage)
        m_seams.ShowHelpPage(this, help);
}
