// The CD command of page 2 (Button10 and F12): prepares the open examination's archive CD, opens the
// burning window, and marks the series burned and prints the automatic labels after a burn that succeeded.
#include "console/frmMain.h"
#include "documents/core/Gravure.h"
#include "documents/frmNero.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "platform/core/SqlFailureText.h"
#include "shared/core/StartupConstants.h"
#include "shared/core/Settings.h"

#include <QLabel>

namespace {
const QString kBurnTitle = QStringLiteral("Gravure");

// What the CD's preparation reads beside the examination's rows: the image and staging folders, the
// disc's title (the print header as the settings dialog shows it) and the page's captions.
BurnRequest CdRequest(const QString &patientCaption, const QString &dateCaption)
{
    BurnRequest request;
    request.imageDir = Settings().ConquestImageDir;
    request.structure = ReadSetting(SettingKeys::Entete);
    request.patientCaption = patientCaption;
    request.dateCaption = dateCaption;
    request.programFolder = Paths::ProgramFolder();
    request.burnFolder = Startup().BurnStagingPath;
    request.dicomFolder = Startup().DicomStagingPath;
    return request;
}
} // namespace

void frmMain::Button10_Click()
{
    BurnExaminationCd();
}

void frmMain::BurnExaminationCd()
{
    if (MsgBox::Show(QStringLiteral("Etes vous sur de vouloir graver les fichiers images ?\n\n"), kBurnTitle,
                     MsgBox::Question, MsgBox::YesNo, this, true)
        != MsgBox::AnswerYes)
        return;
    KeyPreview = false;
    const int rows = ConnExamen.RecordCount();
    const BurnResult prepared = PrepareBurnFolder(ConnExamen, CdRequest(NomPatient->text(), DateExam->text()));
    QString problem = prepared.error;
    if (problem.isEmpty() && rows == 0)
        problem = QStringLiteral("Cet examen ne contient pas d'images : il n'y a rien à graver.");
    else if (problem.isEmpty() && prepared.imagesOnDisc == 0)
        problem = QStringLiteral("Aucune image de l'examen n'a pu être préparée pour le CD : il n'y a rien à graver.")
                  + (prepared.leftOut.isEmpty() ? QString() : QStringLiteral("\n\n") + LeftOutMessage(prepared));
    if (!problem.isEmpty()) {
        MsgBox::Show(problem, kBurnTitle, MsgBox::Exclamation, MsgBox::Ok, this);
    } else {
        // A partial CD names every image it lacks, and why, before anything is burned.
        const QString leftOut = LeftOutMessage(prepared);
        if (!leftOut.isEmpty())
            MsgBox::Show(leftOut, kBurnTitle, MsgBox::Exclamation, MsgBox::Ok, this);
        Exam.BurnCompleted = frmNero::ShowModal(Startup().BurnStagingPath, this);
        if (Exam.BurnCompleted) {
            ConnExamenSerie.Edit();
            ConnExamenSerie.SetValue(QStringLiteral("Burned"), true);
            if (!ConnExamenSerie.Update()) {
                ConnExamenSerie.CancelUpdate();
                MsgBox::Show(QStringLiteral("Le CD est gravé, mais l'examen n'a pas pu être marqué comme gravé :\n%1")
                                 .arg(SqlFailureText::InFrench(ConnExamenSerie.lastError())),
                             kBurnTitle, MsgBox::Exclamation, MsgBox::Ok, this);
            } else if (Settings().LabelAutoPrint) {
                PrintEtiquette(Settings().LabelCount);
            }
        }
    }
    KeyPreview = true;
    TimerSurvey.SetInterval(Startup().SurveyInterval);
    RefreshListsAndArrivals();
}
