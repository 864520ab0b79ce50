// Printing from the open examination: every image, one page each, with its print recorded, and the
// patient labels.
#include "console/frmMain.h"
#include "platform/core/MsgBox.h"
#include "shared/core/API.h"
#include "shared/APIWindow.h"
#include "shared/LabelPrint.h"
#include "shared/PrintStep.h"
#include "shared/core/Settings.h"
#include "viewer/core/ViewerHandOver.h"
#include "viewer/ezDICOMX.h"

#include <QDir>
#include <QLabel>

namespace {
// Prints from the open examination. PrintAllImages walks ConnExamen from its first row. For each
// row it renders the image file through ezDICOMX1, prints it as one page with a header, and
// records the print on the row. It stops at the first refused reprint, unreadable image, failed
// print or failed record, then goes back to the first row. PrintEtiquette prints Nb patient labels
// from page 2's value labels, moving to the label printer and back to the image printer around
// each label.
const QString kPrintTitle = QStringLiteral("Impression d'un dossier");
}

void frmMain::Button14_Click()
{
    PrintAllImages();
}

void frmMain::PrintAllImages()
{
    if (ConnExamen.RecordCount() == 0)
        return;
    Label1->setText(QStringLiteral("Impression en cours"));
    Label1->show();
    DoEventsLoop(kEventBurst);
    VelPrintPicture1.PrintBackColor = Qt::white;
    ConnExamen.MoveFirst();
    // The question is asked only at the first already-printed row. With rows marked no, yes, yes,
    // the first row is printed, the question comes at the second, and after a yes the third goes
    // without asking.
    bool reprint = false; // the user agreed to print an examination that was printed before
    // No window messages from here on: nothing may run between a row's edit and its save.
    for (; !ConnExamen.EOF_(); ConnExamen.MoveNext()) {
        const bool printed = ConnExamen.Value(QStringLiteral("Printed")).toBool();
        if (!reprint && printed) {
            const auto answer = MsgBox::Show(QStringLiteral("Tout ou partie de ce dossier semble voir été imprimé.  \n"
                                                            "Voulez vous poursuivre ?"),
                                             kPrintTitle, MsgBox::Question, MsgBox::YesNo, this);
            // This break comes before Edit, so there is no open edit to cancel.
            if (answer != MsgBox::AnswerYes)
                break;
            reprint = true;
        }
        // The edit is opened before rendering. Every failure before RecordPrint cancels it, so a
        // failed row is left as it was.
        ConnExamen.Edit();
        HandOverImageRow(ConnExamen, Settings().ConquestImageDir, Viewer);
        ezDICOMX1->SetImageFileName(Viewer.ViewerImagePath);
        // -1 shows the grey levels as the file defines them, 1 inverts them.
        ezDICOMX1->SetGreyPolarity(Settings().PrintInverse ? 1 : -1);
        ezDICOMX1->SetAfterLoadFlag(false);
        ezDICOMX1->SetCopyFlag(true);
        // A null image means the file could not be rendered. LoadError supplies the reason shown
        // to the user.
        const QImage picture = ezDICOMX1->RenderedImage();
        if (picture.isNull()) {
            ConnExamen.CancelUpdate();
            MsgBox::Show(QStringLiteral("L'image %1 ne peut pas être imprimée : %2")
                             .arg(QDir::toNativeSeparators(Viewer.ViewerImagePath), ezDICOMX1->LoadError()),
                         kPrintTitle, MsgBox::Exclamation, MsgBox::Ok, this);
            break;
        }
        const QString header = PrintHeaderTextOf(Settings().PrintHeader, Viewer.ViewerPatientName, Viewer.ViewerExamDate);
        if (!PrintPictureStep(VelPrintPicture1, picture, header, Settings().ImagePrinterName, this)) {
            ConnExamen.CancelUpdate(); // not printed: nothing is recorded
            break;
        }
        if (!RecordPrint(ConnExamen)) {
            MsgBox::Show(PrintNotRecordedText(Viewer.ViewerImagePath), kPrintTitle, MsgBox::Exclamation, MsgBox::Ok, this);
            break;
        }
    }
    // Rows already printed keep their record even when the loop stopped early.
    ConnExamen.MoveFirst();
}

// The leading :: calls the global function of the same name, which this member would otherwise
// hide.
QString frmMain::PrintNotRecordedText(const QString &imagePath)
{
    return ::PrintNotRecordedText(imagePath);
}

void frmMain::Button13_Click()
{
    PrintEtiquette(1);
}

void frmMain::PrintEtiquette(qint16 Nb)
{
    if (!Settings().PrintLabels) {
        MsgBox::Show(QStringLiteral("Il n'y a pas d'imprimante-étiquette sur votre station."), QStringLiteral("VeltDicom"),
                     MsgBox::Exclamation, MsgBox::Ok, this);
        return;
    }
    const QList<LabelLine> lines = LabelLines(Settings().LabelFormat, Settings().PrintHeader, DateExam->text(), NomPatient->text(), Label6->text());
    // Nb labels are printed; zero or a negative Nb prints none.
    for (int label = 1; label <= Nb; ++label) {
        SelectPrinter(Settings().LabelPrinterName); // no match leaves the current printer
        const QString error = PrintLabelDocument(lines);
        // The image printer is selected again before the error is checked, so a failed label still
        // leaves it selected.
        SelectPrinter(Settings().ImagePrinterName);
        if (!error.isEmpty()) {
            MsgBox::Show(error, QStringLiteral("VeltDicom"), MsgBox::Exclamation, MsgBox::Ok, this);
            return;
        }
    }
}
