// The viewer window's two prints: the DICOM image, which counts as a print of the image, and the
// screen as shown, with the overlay, which records nothing.
#include "viewer/FrmDicomViewer.h"

#include "shared/core/API.h"
#include "shared/APIWindow.h"
#include "shared/core/OperationFichier.h"
#include "shared/PrintStep.h"
#include "shared/core/Settings.h"
#include "viewer/core/ScreenCapture.h"
#include "viewer/ezDICOMX.h"
#include "viewer/frmGrab.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>

namespace {
QString headerText(const ViewerHandOver &handOver)
{
    return PrintHeaderTextOf(Settings().PrintHeader, handOver.ViewerPatientName, handOver.ViewerExamDate);
}
} // namespace

void FrmDicomViewer::Button7_Click()
{
    PrintImage();
}

void FrmDicomViewer::PrintImage()
{
    Picture5->raise();
    Picture5->show();
    DoEventsLoop(kEventBurst);
    ezDICOMX1->SetCopyFlag(false);
    // The rendered image goes through the clipboard; without an image the clipboard's old content
    // must not be printed in its place.
    PicturePrint = QImage();
    if (ezDICOMX1->CopyToClipboard()) {
        PicturePrint = QGuiApplication::clipboard()->image();
        if (PicturePrint.isNull())
            PicturePrint = ezDICOMX1->RenderedImage();
    }
    // Only a page actually printed counts as a print of the image.
    if (PrintPictureStep(VelPrintPicture1, PicturePrint, headerText(m_handOver), Settings().ImagePrinterName, this)) {
        m_handOver.ImagePrinted = true;
        Label4->setText(QStringLiteral("Oui"));
        FramePrinted->show();
    }
    Picture5->hide();
    Pause(1);
    DoEventsLoop(kEventBurst);
}

void FrmDicomViewer::Button8_Click()
{
    PrintScreen();
}

void FrmDicomViewer::PrintScreen()
{
    if (m_drawing.ToolBoxShown)
        CloseToolBox();
    followView();
    const QSize size = ScreenCaptureSize(ezDICOMX1->FitToWindow(), ezDICOMX1->Zoom(),
                                         QSize(ezDICOMX1->ImageWidth(), ezDICOMX1->ImageHeight()),
                                         m_drawing.ViewOriginX, m_drawing.ViewOriginY, ezDICOMX1->size());
    SetTopmost(this);
    DoEventsLoop(kEventBurst);

    frmGrab *canvas = frmGrab::Load(this);
    canvas->SizeTo(size.width(), size.height());
    // The image area as shown: the image control with the overlay and handles drawn over it.
    if (!size.isEmpty())
        canvas->CopyToCanvas(ezDICOMX1->grab(QRect(QPoint(0, 0), size)).toImage());

    const QString file = SaveScreenCapture(canvas->Image);
    PicturePrint = file.isEmpty() ? QImage() : QImageReader(file).read();
    // Neither folder could take the file: the capture still prints.
    if (PicturePrint.isNull())
        PicturePrint = canvas->Image;
    PrintPictureStep(VelPrintPicture1, PicturePrint, headerText(m_handOver), Settings().ImagePrinterName, this);

    frmGrab::Unload();
    SetNotTopmost(this);
    DoEventsLoop(kEventBurst);
}
