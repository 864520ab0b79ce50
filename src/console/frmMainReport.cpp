// The report commands: the open examination's report, the report header and the report templates.
#include "console/frmMain.h"
#include "documents/core/TemplateFolder.h"
#include "documents/frmTTSelect.h"
#include "documents/frmWord.h"
#include "platform/core/Database.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "shared/core/API.h"
#include "shared/APIWindow.h"
#include "shared/core/MergeFields.h"
#include "shared/core/OperationFichier.h"
#include "shared/core/Settings.h"

#include <QLabel>

namespace {
// Opens documents in frmWord through the shared Report. ReportFile, TemplateMode and MergeValues
// are set before each ShowModal. The examination's report is an .rtf named after the series,
// placed in the folder of the current image's file under the image directory. It is refused if any
// piece of the path could lead out of that directory. The report header is entete.rtf in the
// report program folder. Templates are chosen with frmTTSelect and must lie inside that folder.
const QString kTitle = QStringLiteral("VeltDICOM");

// A value of a row that becomes part of a path: refused when it could lead out of its folder.
bool leavesItsFolder(const QString &piece)
{
    const QString p = Paths::ToNative(piece);
    return p.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}
} // namespace

QString frmMain::ReportFileOfCurrentImage(QString *error) const
{
    const QString objectFile = ConnExamen.Value(QStringLiteral("ObjectFile")).toString();
    const QString series = ConnExamen.Value(QStringLiteral("SeriesInst")).toString();
    // A negative position means there is no current image row. The error text goes back to the
    // caller through error.
    if (ConnExamen.AbsolutePosition() < 0 || series.isEmpty()) {
        *error = QStringLiteral("Aucune image de l'examen n'est sélectionnée.");
        return {};
    }
    QString imageDir = Settings().ConquestImageDir;
    // The folder part comes from GetParentFolder of the image's ObjectFile; the file name is the
    // series plus .rtf.
    const QString report = AddBackslash(imageDir) + GetParentFolder(objectFile) + QLatin1Char('\\') + series + QStringLiteral(".rtf");
    // Both row values are checked on their own, and then the assembled path must still be inside
    // the image directory.
    if (leavesItsFolder(objectFile) || series.contains(QLatin1Char('/')) || series.contains(QLatin1Char('\\'))
        || series.contains(QStringLiteral("..")) || !Paths::IsInside(Settings().ConquestImageDir, report)) {
        *error = QStringLiteral("Le compte-rendu de cet examen ne peut pas être ouvert : son chemin sort du dossier des images.");
        return {};
    }
    return Paths::ToNative(report);
}

void frmMain::Button12_Click()
{
    OpenExaminationReport();
}

void frmMain::OpenExaminationReport()
{
    QString error;
    const QString report = ReportFileOfCurrentImage(&error);
    if (report.isEmpty()) {
        MsgBox::Show(error, kTitle, MsgBox::Exclamation, MsgBox::Ok, this);
        return;
    }
    Report.ReportFile = report;
    DataIdentities.setDatabaseName(Settings().ConquestDbPath);
    // The patient of the series; LIKE with its pattern characters taken literally.
    DataIdentities.setRecordSource(QStringLiteral("SELECT * FROM DICOMPatients WHERE PatientID LIKE ? ESCAPE '\\'"),
                                   {Database::EscapeLike(ConnExamenSerie.Value(QStringLiteral("SeriesPat")).toString())});
    DataIdentities.Refresh(); // a failed query leaves the patient's slots empty
    FillMergeFields(Report.MergeValues, false, &DataIdentities, DateExam->text(), Label6->text());
    // A patient's report: the merge fields hold the patient's values, not template placeholders.
    Report.TemplateMode = false;
    frmWord::ShowModal(Report, this);
    SetNotTopmost(this);
}

void frmMain::Button19_Click()
{
    EditReportHeader();
}

void frmMain::EditReportHeader()
{
    // Report.TemplateMode and MergeValues keep whatever the last command set.
    QString folder = ReportProgramFolder();
    Report.ReportFile = Paths::ToNative(AddBackslash(folder) + QStringLiteral("entete.rtf"));
    frmWord::ShowModal(Report, this);
}

void frmMain::Button20_Click()
{
    EditReportTemplate();
}

void frmMain::EditReportTemplate()
{
    {
        frmTTSelect chooser(this);
        chooser.exec();
        Report.ReportFile = chooser.ReportFile;
    }
    // An empty ReportFile means no template was picked.
    if (Report.ReportFile.isEmpty())
        return;
    if (!TemplateFolder(ReportProgramFolder()).Holds(Report.ReportFile)) {
        MsgBox::Show(QStringLiteral("Ce nom de texte-type n'est pas valide."), kTitle, MsgBox::Exclamation, MsgBox::Ok, this);
        return;
    }
    Report.TemplateMode = true;
    // Template mode: merge fields are filled without a patient row, date or practitioner.
    FillMergeFields(Report.MergeValues, true, nullptr, QString(), QString());
    frmWord::ShowModal(Report, this);
}
