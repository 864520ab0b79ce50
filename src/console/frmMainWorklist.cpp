// The worklist command of page 1: sends the patient of the by-name list's current series.
#include "console/frmMain.h"

#include "documents/frmWorkList.h"
#include "platform/core/Database.h"
#include "platform/core/MsgBox.h"
#include "shared/core/StartupConstants.h"
#include "shared/core/Settings.h"

void frmMain::Button18_Click()
{
    SendPatientToWorklist();
}

void frmMain::SendPatientToWorklist()
{
    if (Settings().NetPixExportPath.isEmpty()) {
        MsgBox::Show(QStringLiteral("La configuration de la WorkList n'est pas correcte. Veuillez vérifier"),
                     QStringLiteral("Erreur"), MsgBox::Critical, MsgBox::Ok, this);
        return;
    }
    TimerSurvey.SetInterval(0);

    // The patient record: the by-name list's current patient, or no row at all when the list is empty,
    // so that the form opens empty. A failed query opens the form all the same.
    DataIdentities.setDatabaseName(Settings().ConquestDbPath);
    if (ConnPatientSeries.RecordCount() == 0)
        DataIdentities.setRecordSource(QStringLiteral("SELECT * FROM DICOMPatients WHERE PatientID LIKE 'Quenvale';"));
    else
        DataIdentities.setRecordSource(QStringLiteral("SELECT * FROM DICOMPatients WHERE PatientID LIKE ? ESCAPE '\\';"),
                                       {Database::EscapeLike(ConnPatientSeries.Value(QStringLiteral("SeriesPat")).toString())});
    DataIdentities.Refresh();

    {
        frmWorkList form(&DataIdentities, this, m_lastWorklistPractitioner);
        form.exec();
        m_lastWorklistPractitioner = form.LastWorklistPractitioner();
    }

    TimerSurvey.SetInterval(Startup().SurveyInterval);
    RefreshListsAndArrivals();
}
