/*
 * Shows one DICOM image in the ezDICOMX control inside a modal, maximised dialog: a title band
 * across the top, the image below it, a panel of tool buttons and read-outs on the right, and a
 * hidden printing notice. ShowModal builds the dialog and runs Form_Load. Form_Load either loads
 * the single image named by ViewerImagePath or walks the series list in the handover, and the
 * handover is copied back after exec. Each step through a series saves the current overlay and
 * moves the DataControl cursor by ImageStep (0 first, positive next, negative previous). It then
 * records a pending print, hands the new row over and reloads. Every way of closing ends in done,
 * which runs Form_Unload once, guarded by m_loaded and m_unloaded.
 */
#include "viewer/FrmDicomViewer.h"
#include "viewer/FrmDicomViewerLayout.h"

#include "platform/core/DataControl.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "platform/core/WindowSystem.h"
#include "shared/core/API.h"
#include "shared/core/Globals.h"
#include "shared/core/Settings.h"
#include "shared/WaitBoxes.h"
#include "viewer/ImageButton.h"
#include "viewer/core/Mesures.h"
#include "viewer/core/OverlayDrawing.h"
#include "viewer/OverlayHandle.h"
#include "viewer/VelLine.h"
#include "viewer/core/ViewerIcons.h"
#include "viewer/ezDICOMX.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

using namespace ViewerLayout;

namespace {
// Height of the title band; Form_Resize places Fond and the image control below it.
constexpr int kBandHeight = px(375);
// Width of the right-hand panel; the image control takes the window's width minus Picture1's
// width.
constexpr int kPanelWidth = px(1290);

const QString kTitle = QStringLiteral("VeltDicom");

// A framed read-out of the panel: a white title over its value.
QGroupBox *addReadout(QWidget *parent, const QString &name, const QString &title, QRect twips)
{
    // The panel is black, so the title is styled white; each twips component is converted with px
    // on its own.
    auto *frame = new QGroupBox(title, parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QGroupBox { color: white; }"));
    frame->setGeometry(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height()));
    return frame;
}

// The value of a read-out, centred across its frame.
QLabel *addReadoutValue(QGroupBox *frame, const QString &name, const QString &text, const QString &style, int topTwips,
                        int heightTwips)
{
    auto *value = new QLabel(text, frame);
    value->setObjectName(name);
    value->setStyleSheet(style);
    value->setAlignment(Qt::AlignCenter);
    // The value spans the frame's whole width, so the frame must already have its geometry, which
    // addReadout sets before returning.
    value->setGeometry(0, px(topTwips), frame->width(), px(heightTwips));
    return value;
}

// Any nonzero Printed value counts as printed; a null or non-numeric value converts to 0 and reads
// "Non".
bool rowPrinted(const DataControl &images)
{
    return images.Value(QStringLiteral("Printed")).toLongLong() != 0;
}
} // namespace

// exec runs only when loading left the viewer open: an empty series, or a declined restart, closes
// it during Form_Load. Whatever HandOver() gives is still copied back in every case.
void FrmDicomViewer::ShowModal(ViewerHandOver &handOver, QWidget *owner)
{
    FrmDicomViewer viewer(handOver, owner);
    if (viewer.Form_Load())
        viewer.exec();
    handOver = viewer.HandOver();
}

// CustomizeWindowHint with only WindowTitleHint gives a title bar without the system buttons.
FrmDicomViewer::FrmDicomViewer(const ViewerHandOver &handOver, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_handOver(handOver)
{
    setObjectName(QStringLiteral("FrmDicomViewer"));
    setWindowTitle(kTitle);
    setModal(true);
    buildWindow();
    resize(px(13155), px(12660));
    setWindowState(Qt::WindowMaximized);
    // The window sees the keys before its controls.
    qApp->installEventFilter(this);
}

// Covers a viewer that was loaded but never went through done; m_unloaded keeps Form_Unload to a
// single run.
FrmDicomViewer::~FrmDicomViewer()
{
    if (m_loaded && !m_unloaded) {
        m_unloaded = true;
        Form_Unload();
    }
}

void FrmDicomViewer::buildWindow()
{
    setStyleSheet(QStringLiteral("FrmDicomViewer { background: black; }"));

    Picture4 = new QWidget(this);
    Picture4->setObjectName(QStringLiteral("Picture4"));
    Image1 = new QLabel(Picture4);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setStyleSheet(QStringLiteral(
        "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f6fb, stop:1 #b9c3d9);"));
    Label1 = new QLabel(QStringLiteral("  VeltDicom Viewer"), Picture4);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("background: transparent; color: #303030; font-weight: bold;"));
    Label2 = new QLabel(Picture4);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setStyleSheet(QStringLiteral("background: transparent; color: blue; font-weight: bold;"));

    Fond = new QWidget(this);
    Fond->setObjectName(QStringLiteral("Fond"));
    Fond->setStyleSheet(QStringLiteral("#Fond { background: black; }"));
    Fond->setAttribute(Qt::WA_StyledBackground);
    ezDICOMX1 = new ezDICOMX(Fond);
    ezDICOMX1->setObjectName(QStringLiteral("ezDICOMX1"));
    VelLine1 = new VelLine(ezDICOMX1);
    VelLine1->setObjectName(QStringLiteral("VelLine1"));
    // The handles and the panel are parented to ezDICOMX1 and Fond, so both must exist first;
    // buildPanel also reads Fond's height.
    buildHandles();
    buildPanel();
    buildToolBox();
    connect(ezDICOMX1, &ezDICOMX::MouseDown, this, &FrmDicomViewer::ezDICOMX1_MouseDown);
    connect(ezDICOMX1, &ezDICOMX::MouseUp, this, &FrmDicomViewer::ezDICOMX1_MouseUp);
    connect(ezDICOMX1, &ezDICOMX::MouseMove, this, &FrmDicomViewer::ezDICOMX1_MouseMove);
    connect(ezDICOMX1, &ezDICOMX::ZoomChange, this, &FrmDicomViewer::ezDICOMX1_ZoomChange);

    // The "please wait, printing" notice; it starts hidden and Form_Resize keeps it centred and on
    // top.
    Picture5 = new QWidget(this);
    Picture5->setObjectName(QStringLiteral("Picture5"));
    Picture5->setAttribute(Qt::WA_StyledBackground);
    Picture5->setStyleSheet(QStringLiteral("#Picture5 { background: #ffffe1; border: 1px solid black; }"));
    Picture5->resize(px(5460), px(870));
    auto *hourglass = new QLabel(Picture5);
    hourglass->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    // Vertically centred: the notice's height minus the 32-pixel icon, halved.
    hourglass->setGeometry(8, (Picture5->height() - 32) / 2, 32, 32);
    Label5 = new QLabel(QStringLiteral("Veuillez patienter :  Impression de l'image en cours..."), Picture5);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setGeometry(48, 0, Picture5->width() - 56, Picture5->height());
    Picture5->hide();
}

// A picture button of the panel, 495 × 510 twips on the normal colour: a click, and a right click
// when altClick is given.
struct FrmDicomViewer::PictureButton {
    // A pointer to the member that receives the created button, so one table both builds the
    // buttons and records them.
    ImageButton *FrmDicomViewer::*button;
    const char *name;
    QString tip;
    QPoint twips; // top left corner
    ViewerPicture picture;
    void (FrmDicomViewer::*click)();
    // When this is null, no right-click handler is connected.
    void (FrmDicomViewer::*altClick)();
};

void FrmDicomViewer::buildPanel()
{
    Picture1 = new QWidget(Fond);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAttribute(Qt::WA_StyledBackground);
    Picture1->setStyleSheet(QStringLiteral("#Picture1, #Picture3 { background: black; }"));
    Picture1->setCursor(Qt::ArrowCursor);
    // This takes Fond's height at build time; Form_Resize sets Fond's real geometry later.
    Picture1->resize(kPanelWidth, Fond->height());

    addPictureButtons(Picture1, {
        {&FrmDicomViewer::Button1, "Button1",
         QStringLiteral("Voir les données DICOM...") + QStringLiteral("\n(clic droit : revenir à l'image)"), {90, 45},
         ViewerPicture::DicomData, &FrmDicomViewer::Button1_Click, &FrmDicomViewer::Button1_AltClick},
        {&FrmDicomViewer::Button2, "Button2", QStringLiteral("Zoom 100 %\n(clic droit : ajuster l'image à la fenêtre)"),
         {675, 45}, ViewerPicture::Zoom100, &FrmDicomViewer::Button2_Click, &FrmDicomViewer::Button2_AltClick},
    });
    buildToolColumn();

    // Shows the Printed column of the current series row; Form_Load hides it for a single image,
    // which has no row.
    FramePrinted = addReadout(Picture1, QStringLiteral("FramePrinted"), QStringLiteral("Imprimé :"), QRect(45, 5490, 1200, 630));
    Label4 = addReadoutValue(FramePrinted, QStringLiteral("Label4"), QStringLiteral("Non"),
                             QStringLiteral("color: yellow; font-weight: bold;"), 240, 330);

    // Previous and next image, and quitting.
    struct NavigationButton {
        QToolButton *FrmDicomViewer::*button;
        const char *name;
        QString tip;
        QRect twips;
        QStyle::StandardPixmap icon;
        void (FrmDicomViewer::*click)();
    };
    // Each row becomes a QToolButton with a standard icon, wired to its click handler and stored
    // in its member.
    const NavigationButton navigation[] = {
        {&FrmDicomViewer::Button9, "Button9", QStringLiteral("Image précédente"), QRect(90, 6210, 495, 510),
         QStyle::SP_ArrowLeft, &FrmDicomViewer::Button9_Click},
        {&FrmDicomViewer::Button10, "Button10", QStringLiteral("Image suivante"), QRect(675, 6210, 495, 510),
         QStyle::SP_ArrowRight, &FrmDicomViewer::Button10_Click},
        {&FrmDicomViewer::Button4, "Button4", QStringLiteral("Quitter cette fenêtre..."), QRect(405, 6840, 480, 465),
         QStyle::SP_DialogCloseButton, &FrmDicomViewer::Button4_Click},
    };
    for (const NavigationButton &row : navigation) {
        auto *b = MakeButton<QToolButton>(Picture1, QString::fromLatin1(row.name), row.tip, row.twips);
        b->setIcon(style()->standardIcon(row.icon));
        connect(b, &QToolButton::clicked, this, row.click);
        this->*row.button = b;
    }

    FrameIntensity = addReadout(Picture1, QStringLiteral("FrameIntensity"), QStringLiteral("Intensité :"),
                                QRect(45, 7875, 1200, 630));
    lbIntesity = addReadoutValue(FrameIntensity, QStringLiteral("lbIntesity"), QStringLiteral("0"),
                                 QStringLiteral("color: yellow;"), 240, 330);

    // Starts on pointer tool 1, which the modes table gives as contrast/brightness.
    SelectPointerTool(1);
}

void FrmDicomViewer::buildToolColumn()
{
    Picture3 = new QWidget(Picture1);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setAttribute(Qt::WA_StyledBackground);
    Picture3->setGeometry(px(45), px(675), px(1275), px(4920));

    // Mode n (1 to 5) is pointer tool n; the measuring button keeps picture 0.
    struct Mode {
        ViewerPicture picture;
        QString tip;
    };
    const std::array<Mode, 6> modes = {{{ViewerPicture::Measures, QString()},
                                         {ViewerPicture::Contrast, QStringLiteral("Contraste/Luminosité")},
                                         {ViewerPicture::Region, QStringLiteral("Etude d'une zone")},
                                         {ViewerPicture::Magnifier, QStringLiteral("Loupe")},
                                         {ViewerPicture::Pan, QStringLiteral("Déplacer l'image")},
                                         {ViewerPicture::QuickMeasure, QStringLiteral("Mesure instantanée")}}};
    for (int i = 0; i <= 5; ++i) {
        // The store of normal pictures lies beyond the panel's visible width.
        Picture2[i] = new QLabel(Picture1);
        Picture2[i]->setObjectName(QStringLiteral("Picture2_%1").arg(i));
        Picture2[i]->setPixmap(ViewerIcon(modes[i].picture));
        // Each stored picture sits 40 pixels further right; for example, i = 2 lands at px(1400) +
        // 80.
        Picture2[i]->setGeometry(px(1400) + 40 * i, 0, 32, 32);
    }
    for (int i = 1; i <= 5; ++i) {
        // The tool buttons stack 630 twips apart from the top; for example, i = 3 sits at y 1260.
        Button3[i] = MakeButton<QToolButton>(Picture3, QStringLiteral("Button3_%1").arg(i), modes[i].tip,
                                             QRect(45, 630 * (i - 1), 495, 510));
        Button3[i]->setIconSize(QSize(28, 28));
        // Capturing i lets the single handler Button3_Click tell the five buttons apart.
        connect(Button3[i], &QToolButton::clicked, this, [this, i] { Button3_Click(i); });
    }
    Slider1 = new ZoomSlider(Qt::Vertical, Picture3);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    // The zoom slider's range is 10 to 200.
    Slider1->setRange(10, 200);
    Slider1->setGeometry(px(630), 0, px(495), px(3030));
    Slider1->setFocusPolicy(Qt::NoFocus);
    Slider1->setInvertedAppearance(false);
    connect(Slider1, &QSlider::valueChanged, this, &FrmDicomViewer::Slider1_Change);

    FrameZoom = addReadout(Picture3, QStringLiteral("FrameZoom"), QStringLiteral("Zoom"), QRect(585, 3105, 660, 510));
    lbZoom = addReadoutValue(FrameZoom, QStringLiteral("lbZoom"), QStringLiteral("100%"), QStringLiteral("color: yellow;"),
                             210, 270);

    Command3 = MakeButton<QToolButton>(Picture3, QStringLiteral("Command3"), QStringLiteral("Mesurer..."),
                                       QRect(45, 3105, 495, 510));
    Command3->setText(QStringLiteral("Mesurer..."));
    // Uses Picture2[0]'s pixmap, so the loop above must run before this line.
    Command3->setIcon(Picture2[0]->pixmap());
    Command3->setIconSize(QSize(28, 28));
    // The measuring button starts in the selected colour; the picture buttons below start in the
    // normal one.
    Command3->setStyleSheet(ColourStyle(kSelectedColour));
    connect(Command3, &QToolButton::clicked, this, &FrmDicomViewer::Command3_Click);

    addPictureButtons(Picture3, {
        {&FrmDicomViewer::Button6, "Button6", QStringLiteral("Rétablir l'image initiale"), {45, 3690},
         ViewerPicture::Reset, &FrmDicomViewer::Button6_Click, nullptr},
        {&FrmDicomViewer::Button5, "Button5", QStringLiteral("Inverser les niveaux de gris"), {630, 3690},
         ViewerPicture::Invert, &FrmDicomViewer::Button5_Click, &FrmDicomViewer::Button5_AltClick},
        {&FrmDicomViewer::Button7, "Button7", QStringLiteral("Imprimer l'image DICOM..."), {45, 4275},
         ViewerPicture::PrintImage, &FrmDicomViewer::Button7_Click, nullptr},
        {&FrmDicomViewer::Button8, "Button8", QStringLiteral("Imprimer l'image à l'écran..."), {630, 4275},
         ViewerPicture::PrintScreen, &FrmDicomViewer::Button8_Click, nullptr},
    });
}

// Every button is 495 × 510 twips, placed at its table corner and styled in the normal colour.
void FrmDicomViewer::addPictureButtons(QWidget *parent, std::initializer_list<PictureButton> buttons)
{
    for (const PictureButton &row : buttons) {
        auto *b = MakeButton<ImageButton>(parent, QString::fromLatin1(row.name), row.tip, QRect(row.twips, QSize(495, 510)));
        b->setIcon(ViewerIcon(row.picture));
        b->setIconSize(QSize(28, 28));
        b->setStyleSheet(ColourStyle(kNormalColour));
        connect(b, &QToolButton::clicked, this, row.click);
        if (row.altClick)
            connect(b, &ImageButton::AltClick, this, row.altClick);
        this->*row.button = b;
    }
}

// m_loaded is set first, so a close that happens during loading still runs Form_Unload. A given
// ViewerImagePath means a single image; otherwise ImageStep 0 opens the series at its first row.
// Returns false when loading has already closed the viewer.
bool FrmDicomViewer::Form_Load()
{
    m_loaded = true;
    m_modalMark.Set(true);
    m_handOver.ImagePrinted = false;
    if (!m_handOver.ViewerImagePath.isEmpty()) {
        FramePrinted->hide();
        ChargerImage();
    } else {
        m_handOver.ImageStep = 0;
        LoadImageFromSeries();
    }
    // The previous and next buttons are hidden only when the handed-over ImageStep equals
    // kSingleImageStep.
    if (m_handOver.ImageStep == kSingleImageStep) {
        Button9->hide();
        Button10->hide();
    }
    return !m_unloaded;
}

// Runs queued from event(). It is skipped after unloading, because a window activation can still
// arrive while the dialog is closing.
void FrmDicomViewer::Form_Activate()
{
    if (m_unloaded)
        return;
    if (!isMaximized())
        showMaximized();
    WindowSystem::SetPointer(Qt::ArrowCursor);
    RedrawAllGraphics();
    frmWLOK::Unload();
    DoEventsLoop(2);
}

// Clears the previous image's graphics, then loads the file at fit-to-window. The overlays are
// read from their sidecar only after the control has the new file, and are then redrawn over it.
// The slider follows the control's zoom but stays disabled.
void FrmDicomViewer::ChargerImage()
{
    WindowSystem::SetPointer(Qt::WaitCursor);
    DeleteAllGraphics();
    m_abandoned.clear();
    Slider1->Tag = QStringLiteral("Fit");
    ezDICOMX1->setFocus();
    ezDICOMX1->SetBeforeLoadFlag(false);
    ezDICOMX1->SetImageFileName(Paths::ToNative(m_handOver.ViewerImagePath));
    ezDICOMX1->SetAfterLoadFlag(false);
    ezDICOMX1->SetGreyPolarity(-1);
    ezDICOMX1->SetFitToWindow(true);
    m_handOver.ImagePrinted = false;
    Label2->setText(ViewerTitleLine(m_handOver.ViewerPatientName, m_handOver.ViewerExamDate));
    Tell(m_sidecar.Load(m_drawing.Graphics, m_handOver.ViewerImagePath, Settings().ConquestImageDir));
    RedrawAllGraphics();
    Slider1->setValue(ezDICOMX1->Zoom());
    Slider1->setEnabled(false);
    SelectPointerTool(1);
    WindowSystem::SetPointer(Qt::ArrowCursor);
}

// A print of the image just shown is recorded against the current row before the cursor moves, so
// it lands on the right image. A failure names that row's ObjectFile.
void FrmDicomViewer::LoadImageFromSeries()
{
    WindowSystem::SetPointer(Qt::WaitCursor);
    VelLine1->show();
    DataControl *images = m_handOver.SeriesList;
    if (m_handOver.ImagePrinted && images) {
        if (!RecordPrint(*images))
            MsgBox::Show(PrintNotRecordedText(images->Value(QStringLiteral("ObjectFile")).toString()),
                         QStringLiteral("VeltDicom"), MsgBox::Exclamation, MsgBox::Ok, this);
        m_handOver.ImagePrinted = false;
    }
    // A missing or empty list closes the viewer with ImageStep reset to 0.
    if (!images || images->RecordCount() == 0) {
        // Nothing to walk: the viewer closes at once.
        m_handOver.ImageStep = 0;
        WindowSystem::SetPointer(Qt::ArrowCursor);
        Unload();
        return;
    }
    if (m_handOver.ImageStep == 0)
        images->MoveFirst();
    else if (m_handOver.ImageStep > 0)
        images->MoveNext();
    else
        images->MovePrevious();

    // Past the last row, "No" closes the viewer and "Yes" wraps around to the first row.
    if (images->EOF_()) {
        const auto answer = MsgBox::Show(QStringLiteral("   Vous-êtes à la dernière image de la série.  ") +
                                             QStringLiteral("\r\nVoules vous revisionner les clichés ?"),
                                         kTitle, MsgBox::Question, MsgBox::YesNo, this, false, MsgBox::AnswerNo);
        if (answer != MsgBox::AnswerYes) {
            m_handOver.ImageStep = 0;
            WindowSystem::SetPointer(Qt::ArrowCursor);
            Unload();
            return;
        }
        images->MoveFirst();
    }
    // Stepping back from the first row lands on BOF; the user is told, and the cursor returns to
    // the first row.
    if (images->BOF() && m_handOver.ImageStep != 0) {
        MsgBox::Show(QStringLiteral("   Vous-êtes à la première image de la série.     "), kTitle, MsgBox::Information,
                     MsgBox::Ok, this);
        images->MoveFirst();
    }

    WindowSystem::SetPointer(Qt::WaitCursor);
    DoEventsLoop(kEventBurst);
    // ChargerImage loads from m_handOver, so the row must be handed over before the call below.
    HandOverImageRow(*images, Settings().ConquestImageDir, m_handOver);
    Label4->setText(rowPrinted(*images) ? QStringLiteral("Oui") : QStringLiteral("Non"));
    ChargerImage();
    WindowSystem::SetPointer(Qt::ArrowCursor);
    DoEventsLoop(kEventBurst);
}

// The overlay is saved under the current ViewerImagePath, before LoadImageFromSeries replaces that
// path.
void FrmDicomViewer::Step(int step)
{
    // A half-placed figure has no meaning: it is not kept with the image.
    freeUnfinishedFigures();
    SaveOverlay();
    m_drawing.ResetPlacement();
    VelLine1->hide();
    HideAllGraphics();
    m_handOver.ImageStep = step;
    LoadImageFromSeries();
}

void FrmDicomViewer::Button9_Click()
{
    Step(-1);
}

void FrmDicomViewer::Button10_Click()
{
    Step(1);
}

void FrmDicomViewer::Button4_Click()
{
    QuitViewer();
}

// ImageStep 0 leaves no pending step in the handover that is returned.
void FrmDicomViewer::QuitViewer()
{
    m_handOver.ImageStep = 0;
    Unload();
}


bool FrmDicomViewer::Form_KeyUp(int key)
{
    return RunShortcutKey(key);
}

// Returns true when the key was used. Escape counts as used even when the user answers No. Left
// and Right act only while their buttons are visible, and otherwise return false so the key goes
// on.
bool FrmDicomViewer::RunShortcutKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        if (MsgBox::Show(QStringLiteral("Voulez-vous quitter le visualisateur ?"), kTitle, MsgBox::Question,
                         MsgBox::YesNo, this) == MsgBox::AnswerYes)
            QuitViewer();
        return true;
    case Qt::Key_Left:
        if (Button9->isHidden())
            return false;
        Button9_Click();
        return true;
    case Qt::Key_Right:
        if (Button10->isHidden())
            return false;
        Button10_Click();
        return true;
    default:
        return false;
    }
}

// Releases on ToolBox1 or Label3 become tool-box clicks. The only keys handled are those of
// widgets in this window, and only before unloading.
bool FrmDicomViewer::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease && (watched == ToolBox1 || watched == Label3)) {
        ToolBox1_Click();
        return true;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType() ||
        static_cast<QWidget *>(watched)->window() != this || m_unloaded)
        return QDialog::eventFilter(watched, event);
    // A key the focused control leaves goes on to its parents: the window acts on it once.
    // (A press and its release may share an address: the type tells them apart.)
    if (event == m_seenKey && type == m_seenType)
        return false;
    // The same event reaches the filter once for each parent it propagates to; remembering it
    // makes the window act on it only once.
    m_seenKey = event;
    m_seenType = type;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::KeyPress) {
        // The keys the window answers on release do not reach the controls (nor close the dialog).
        switch (key->key()) {
        case Qt::Key_Escape: return true;
        case Qt::Key_Left: return !Button9->isHidden();
        case Qt::Key_Right: return !Button10->isHidden();
        default: return false;
        }
    }
    // Auto-repeated releases of the three keys are swallowed without acting, so holding an arrow
    // down steps only once.
    if (key->isAutoRepeat())
        return key->key() == Qt::Key_Escape || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
    return Form_KeyUp(key->key());
}

// Lays out the title band at the top, Fond below it, and the image control filling Fond to the
// left of the panel. Re-applying fit-to-window refits the image to the new size.
void FrmDicomViewer::Form_Resize()
{
    if (isMinimized())
        return;
    const int w = width();
    const int h = height();
    Picture4->setGeometry(0, 0, w, kBandHeight);
    Image1->setGeometry(0, 0, w, kBandHeight);
    Label1->setGeometry(0, 0, px(2400), kBandHeight);
    Label2->setGeometry(0, 0, w, kBandHeight);
    Label2->raise();
    // std::max keeps the heights at zero or above when the window is shorter than the band.
    Fond->setGeometry(0, kBandHeight, w, std::max(0, h - kBandHeight));
    ezDICOMX1->setGeometry(0, 0, std::max(0, w - Picture1->width()), std::max(0, h - kBandHeight));
    VelLine1->setGeometry(0, 0, ezDICOMX1->width(), ezDICOMX1->height());
    if (ezDICOMX1->FitToWindow())
        ezDICOMX1->SetFitToWindow(true);
    // A larger control may scroll a zoomed image back.
    if (m_loaded)
        followView();
    const QSize outer = frameGeometry().size();
    // Centred on the outer frame size; for example, a notice 500 wide in a 1920-wide frame sits at
    // x 710.
    Picture5->move((outer.width() - Picture5->width()) / 2, (outer.height() - Picture5->height()) / 2);
    Picture5->raise();
}


void FrmDicomViewer::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
    // Form_Resize sets Fond's geometry before Fond_Resize runs.
    Fond_Resize();
}

bool FrmDicomViewer::event(QEvent *event)
{
    // Run once the activation itself is over: the handler processes events and closes a window.
    if (event->type() == QEvent::WindowActivate)
        QMetaObject::invokeMethod(this, &FrmDicomViewer::Form_Activate, Qt::QueuedConnection);
    return QDialog::event(event);
}

// Does the same clean-up as Step, then clears ViewerImagePath so the handover that is returned
// carries no image path.
void FrmDicomViewer::Form_Unload()
{
    freeUnfinishedFigures();
    SaveOverlay();
    m_drawing.ResetPlacement();
    WindowSystem::SetPointer(Qt::ArrowCursor);
    m_handOver.ViewerImagePath.clear();
    m_modalMark.Set(false);
}

void FrmDicomViewer::Unload()
{
    done(QDialog::Rejected);
}

void FrmDicomViewer::done(int result)
{
    if (!m_unloaded) {
        // Setting the flag before Form_Unload keeps a nested done, for example from a message box,
        // from running it a second time.
        m_unloaded = true;
        if (m_loaded)
            Form_Unload();
    }
    QDialog::done(result);
}

void FrmDicomViewer::SaveOverlay()
{
    // Saves the current graphics next to the current image path, relative to the configured image
    // folder.
    Tell(m_sidecar.Save(m_drawing.Graphics, m_handOver.ViewerImagePath, Settings().ConquestImageDir));
}

void FrmDicomViewer::Tell(const QString &message)
{
    // An empty message means nothing is shown.
    if (!message.isEmpty())
        MsgBox::Show(message, SidecarKeeper::Title(), MsgBox::Exclamation, MsgBox::Ok, this);
}
