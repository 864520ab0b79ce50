// The open examination of page 2: opening it from a list, its thumbnails, the viewer on one image
// and closing it.
#include "viewer/core/ViewerHandOver.h"
#include "console/frmMain.h"
#include "platform/DataGrid.h"
#include "platform/core/Logging.h"
#include "platform/core/MsgBox.h"
#include "platform/PictureBox.h"
#include "platform/core/SqlFailureText.h"
#include "shared/core/API.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/Settings.h"
#include "shared/WaitBoxes.h"
#include "viewer/FrmDicomViewer.h"

#include <QLabel>

namespace {
// Opens one series as the examination of page 2, browses its images and closes it again.
// ConnExamen is the state everything here shares: OpenExamination loads the series' image rows
// into it, ordered by Compteur, and the thumbnail clicks move its current row by ObjectFile.
// ViewCurrentImage and ViewWholeExamination read that row and write prints back onto it.
// Exam.ExamOpen and Exam.CurrentSeriesInst say whether an examination is open. CloseExamination
// clears them and goes back to page 1 without emptying ConnExamen or the thumbnails.
const QString kImagesOfSeries = QStringLiteral("SELECT * FROM DICOMImages WHERE SeriesInst = ? ORDER BY Compteur");
}

void frmMain::Button8_Click(int index)
{
    OpenExamination(index);
}

void frmMain::OpenExamination(int index)
{
    // The grid index from OpenListRow picks one of these three sources in this order (0, 1, 2).
    // Any other index returns before any state changes.
    DataControl *lists[3] = {&ConnSeriesData, &ConnPatientSeries, &ConnPatientNotBurned};
    if (index < 0 || index > 2)
        return;
    // Cleared first, so an empty SeriesInst leaves no series behind from the last examination.
    Exam.CurrentSeriesInst.clear();
    const QString series = lists[index]->Value(QStringLiteral("SeriesInst")).toString();
    if (!series.isEmpty()) {
        Exam.CurrentSeriesInst = series;
        ConnExamen.setDatabaseName(Settings().ConquestDbPath);
        ConnExamen.setRecordSource(kImagesOfSeries, {series});
        if (!ConnExamen.Refresh()) {
            qCWarning(lcConsole, "the images of series %ls could not be read: %ls", qUtf16Printable(series),
                      qUtf16Printable(ConnExamen.lastError()));
            MsgBox::Show(QStringLiteral("La base de données n'a pas pu être lue : l'examen ne peut pas être ouvert.\n\n")
                             + SqlFailureText::InFrench(ConnExamen.lastError()),
                         QStringLiteral("VeltDicom"), MsgBox::Exclamation, MsgBox::Ok, this);
            return;
        }
    }
    // The short-circuit matters: when the series is empty, ConnExamen was not refreshed, and its
    // RecordCount from an earlier examination is never consulted.
    if (series.isEmpty() || ConnExamen.RecordCount() == 0) {
        MsgBox::Show(QStringLiteral("Cet examen ne contient pas d'images"), QStringLiteral("VeltDicom"),
                     MsgBox::Information, MsgBox::Ok, this);
        return;
    }
    // Only the first image row carries the JpegExported mark.
    if (ExportSeriesJpeg(series)) {
        ConnExamen.MoveFirst();
        ConnExamen.Edit();
        ConnExamen.SetValue(QStringLiteral("JpegExported"), true);
        if (!ConnExamen.Update()) {
            // The export is made again at the next opening.
            qCWarning(lcConsole, "series %ls could not be marked as exported: %ls", qUtf16Printable(series),
                      qUtf16Printable(ConnExamen.lastError()));
            ConnExamen.CancelUpdate();
        }
        // The rows are reread whether the mark was saved or cancelled.
        ConnExamen.Refresh();
    }
    // Thumbnails start from the series' first image.
    ShowSeriesThumbnails(series, 0);
    ConnExamenSerie.setDatabaseName(Settings().ConquestDbPath);
    // The series row must be loaded before the study query, because its StudyInsta is that query's
    // parameter.
    ConnExamenSerie.setRecordSource(QStringLiteral("SELECT * FROM DICOMSeries WHERE SeriesInst = ?"), {series});
    ConnExamenSerie.Refresh();
    ConnExamenStudy.setDatabaseName(Settings().ConquestDbPath);
    ConnExamenStudy.setRecordSource(QStringLiteral("SELECT * FROM DICOMStudies WHERE StudyInsta = ?"),
                                    {ConnExamenSerie.Value(QStringLiteral("StudyInsta"))});
    ConnExamenStudy.Refresh();
    TimerMessage.SetInterval(0);
    Label1->setText(QStringLiteral("Il y a des nouveaux dossiers à traiter"));
    Image5->show();
    Label1->show();
    // The open flag is set before switching to page 2 (Fond[2]).
    Exam.ExamOpen = true;
    SelectTab(2);
}

void frmMain::TDBGrid1_DblClick(int grid)
{
    OpenListRow(grid);
}

// Grids 0 to 2 are the series lists of page 1. Grid 3 is the image list of page 2. A negative grid
// reaches OpenExamination, which ignores it, and a grid above 3 does nothing.
void frmMain::OpenListRow(int grid)
{
    if (grid <= 2)
        OpenExamination(grid);
    else if (grid == 3)
        ViewCurrentImage();
}

void frmMain::ViewCurrentImage()
{
    // A negative position means ConnExamen has no current row.
    if (ConnExamen.AbsolutePosition() < 0)
        return; // an empty image list: nothing to show
    frmWLOK::Load()->show();
    DoEventsLoop(5);
    HandOverImageRow(ConnExamen, Settings().ConquestImageDir, Viewer);
    Viewer.ImageStep = kSingleImageStep;
    Viewer.ImagePrinted = false;
    const int row = ConnExamen.AbsolutePosition();
    OpenViewerOver(this, Viewer);
    // Called again after the viewer returns, so frmWLOK is gone however the viewer ended.
    frmWLOK::Unload(); // normally closed by the viewer already
    activateWindow();
    if (!Viewer.ImagePrinted)
        return;
    // The viewer printed the image on screen: record it on its row.
    ConnExamen.setAbsolutePosition(row);
    recordViewerPrint();
}

// Records a print on ConnExamen's current row. On failure it only logs and warns; the printed page
// stands.
void frmMain::recordViewerPrint()
{
    if (RecordPrint(ConnExamen))
        return;
    qCWarning(lcConsole, "the print of %ls could not be recorded: %ls", qUtf16Printable(Viewer.ViewerImagePath),
              qUtf16Printable(ConnExamen.lastError()));
    MsgBox::Show(PrintNotRecordedText(Viewer.ViewerImagePath), QStringLiteral("VeltDicom"), MsgBox::Exclamation, MsgBox::Ok, this);
}

void frmMain::Button15_Click()
{
    ViewWholeExamination();
}

// With ImageStep 0, an empty path and SeriesList pointing at ConnExamen, the viewer is given the
// whole image list rather than one row.
void frmMain::ViewWholeExamination()
{
    if (ConnExamen.RecordCount() == 0)
        return; // no image to walk
    Viewer.ImageStep = 0;
    Viewer.ViewerImagePath.clear();
    Viewer.SeriesList = &ConnExamen;
    OpenViewerOver(this, Viewer);
    // Reset at once, so a later single-image view is not handed the list.
    Viewer.SeriesList = nullptr;
    // The viewer recorded the prints of the images it left; the one on screen at closing is recorded here.
    if (Viewer.ImagePrinted && !ConnExamen.EOF_() && !ConnExamen.BOF())
        recordViewerPrint();
    // Back to the first row, whatever row the viewer stopped on.
    ConnExamen.MoveFirst();
    activateWindow();
}

// Every box is emptied first, so a shorter series shows no pictures from the previous one. Each
// loaded box gets the image's ObjectFile as its Tag. The loop is bounded by both counts: 20
// thumbnails into 14 boxes fill 14 boxes.
void frmMain::ShowSeriesThumbnails(const QString &seriesInst, int firstIndex)
{
    for (PictureBox *box : Thumbnail) {
        box->ClearPicture();
        box->Tag.clear();
    }
    const QList<SeriesThumbnail> thumbnails = LoadSeriesThumbnails(seriesInst, firstIndex);
    for (int i = 0; i < thumbnails.size() && i < int(Thumbnail.size()); ++i) {
        // A picture that cannot be read ends the loading: later boxes stay empty.
        if (!Thumbnail[i]->LoadPicture(thumbnails[i].path))
            return;
        Thumbnail[i]->Tag = thumbnails[i].objectFile;
    }
}

void frmMain::Thumbnail_Click(int index)
{
    SelectThumbnailImage(index);
}

// An index outside the boxes or an empty Tag is ignored. Otherwise the current row moves to the
// image whose ObjectFile matches the Tag.
void frmMain::SelectThumbnailImage(int index)
{
    if (index < 0 || index >= int(Thumbnail.size()) || Thumbnail[index]->Tag.isEmpty())
        return; // an empty box leaves the current row where it is
    ConnExamen.FindFirst(QStringLiteral("ObjectFile"), Thumbnail[index]->Tag);
}

void frmMain::Thumbnail_DblClick(int index)
{
    ViewThumbnailImage(index);
}

// If the box is empty, the selection stays put, and the viewer opens on whatever row is already
// current.
void frmMain::ViewThumbnailImage(int index)
{
    SelectThumbnailImage(index);
    ViewCurrentImage();
}

void frmMain::Button3_Click()
{
    CloseExamination();
}

// Only the flags and the page change; ConnExamen keeps its rows.
void frmMain::CloseExamination()
{
    Exam.ExamOpen = false;
    Exam.CurrentSeriesInst.clear();
    SelectTab(1);
}
