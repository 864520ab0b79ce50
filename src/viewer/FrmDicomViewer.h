#pragma once
// The modal image viewer: one DICOM image at a time with its overlay, alone or walking the open examination.
#include "shared/core/Globals.h"
#include "platform/PicturePrinter.h"
#include "viewer/core/DrawingState.h"
#include "viewer/core/OverlayDrawing.h"
#include "viewer/core/ViewerHandOver.h"

#include <QDialog>
#include <QEvent>
#include <QSlider>
#include <array>
#include <initializer_list>
#include <set>

class DataControl;
class ImageButton;
class OverlayHandle;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class VelLine;
class ezDICOMX;

// The zoom slider; its Tag is "Fit" while the image is fitted to the control, "" in manual zoom.
class ZoomSlider : public QSlider
{
    Q_OBJECT
public:
    using QSlider::QSlider;
    QString Tag;
};

class FrmDicomViewer : public QDialog, private OverlayHandles
{
    Q_OBJECT
public:
    // Opens a viewer on handOver and returns when it has closed, handOver then holding what the
    // viewer left in it (its step, whether the image on screen was printed).
    static void ShowModal(ViewerHandOver &handOver, QWidget *owner);

    // The viewer works on its own copy of handOver (HandOver()).
    explicit FrmDicomViewer(const ViewerHandOver &handOver, QWidget *owner = nullptr);
    ~FrmDicomViewer() override;
    const ViewerHandOver &HandOver() const { return m_handOver; }
    ViewerHandOver &HandOver() { return m_handOver; }

    // Opening: loads the first image. False when the viewer has already closed again (an
    // examination without images), in which case it must not be shown.
    bool Form_Load();
    void Form_Activate();
    void Form_Resize();
    // Closing, once, whatever closes the window.
    void Form_Unload();
    // The window's keys, seen before its controls; true when the key is consumed.
    bool Form_KeyUp(int key);

    void ChargerImage();
    void LoadImageFromSeries();

    void Button9_Click();  // previous image
    void Button10_Click(); // next image
    void Button4_Click();  // quit

    // View controls of the right-hand panel.
    void Button1_Click();    // DICOM data view
    void Button1_AltClick(); // back to the image
    void Button2_Click();    // 100 %
    void Button2_AltClick(); // fit to the window
    // Selects pointer tool n (1 to 5) and shows it as the selected mode button.
    void Button3_Click(int Index);
    void Button5_Click(); // grey inversion
    void Button5_AltClick() {}
    void Button6_Click(); // initial display
    void Button7_Click(); // print the image
    void Button8_Click(); // print the screen
    void Slider1_Change();
    void ezDICOMX1_ZoomChange();
    // Docks the right-hand panel to the image area.
    void Fond_Resize();

    // The measurement tool box.
    void Command3_Click(); // opens its measuring part
    void Command1_Click(); // opens its preset labels
    void ToolBox1_Click(); // closes it
    void Label3_Click() { CloseToolBox(); }
    void Command2_Click(int Index); // figure tools, undo, delete all
    void Command4_Click(int Index); // preset labels

    // Pointer over the image: placement of figures and live preview.
    void ezDICOMX1_MouseDown(int X, int Y, int Button, int Shift);
    void ezDICOMX1_MouseUp(int X, int Y, int Button, int Shift);
    void ezDICOMX1_MouseMove(int X, int Y, int Button, int Shift, int Intensity, int Inside);
    void ezDICOMX1_IgnoredMouseEvent(int, int, int, int) {}
    void ezDICOMX1_IgnoredNotice() {}

    // The overlay: handles and line layer, at the image control's current mapping.
    void RedrawGraphic(qint16 &Index);
    void RedrawAllGraphics();
    void DeleteGraphics(qint16 Index);
    void DeleteAllGraphics();
    void DeleteLastGraphics();
    void HideGraphics(qint16 Index);
    void HideAllGraphics();
    // The handle element of an array (0 is the hidden template); null when not created.
    OverlayHandle *Handle(HandleArray array, int index) const;

    bool IsUnloaded() const { return m_unloaded; }
    // This viewer's drawing state: the figure being placed, the pointer, the view origin, the tool box.
    DrawingState &Drawing() { return m_drawing; }

    // Top band.
    QWidget *Picture4 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;

    // Image area: the image control with its overlay, and the right-hand panel.
    QWidget *Fond = nullptr;
    ezDICOMX *ezDICOMX1 = nullptr;
    VelLine *VelLine1 = nullptr;
    // The handles of the figures' points; element n belongs to slot n, element 0 is the template.
    std::array<OverlayHandle *, 51> L1_1{};
    std::array<OverlayHandle *, 51> L1_2{};
    std::array<OverlayHandle *, 51> L2_1{};
    std::array<OverlayHandle *, 51> L2_2{};
    QWidget *Picture1 = nullptr;
    ImageButton *Button1 = nullptr;
    ImageButton *Button2 = nullptr;
    QWidget *Picture3 = nullptr;
    std::array<QToolButton *, 6> Button3{}; // mode buttons 1 to 5 (0 unused)
    ZoomSlider *Slider1 = nullptr;
    QGroupBox *FrameZoom = nullptr; // "Zoom"
    QLabel *lbZoom = nullptr;
    QToolButton *Command3 = nullptr; // "Mesurer..."
    ImageButton *Button6 = nullptr;
    ImageButton *Button5 = nullptr;
    ImageButton *Button7 = nullptr;
    ImageButton *Button8 = nullptr;
    QGroupBox *FrameIntensity = nullptr; // "Intensité :"
    QLabel *lbIntesity = nullptr;
    // Normal pictures: 0 for Command3, 1 to 5 for the mode buttons.
    std::array<QLabel *, 6> Picture2{};

    // The measurement tool box, parked behind the panel while closed.
    QWidget *ToolBox1 = nullptr;
    std::array<QToolButton *, 7> Command2{};
    QLineEdit *Text1 = nullptr;
    QLabel *Label3 = nullptr; // "Taille"
    QComboBox *Combo1 = nullptr;
    QPushButton *Command1 = nullptr; // "Préselection"
    std::array<QPushButton *, 23> Command4{}; // preset labels; their Tag property holds the text size
    QGroupBox *FramePrinted = nullptr; // "Imprimé :"
    QLabel *Label4 = nullptr;
    QToolButton *Button9 = nullptr;
    QToolButton *Button10 = nullptr;
    QToolButton *Button4 = nullptr;
    // The view commands, the print buttons and the measurement tool box join the panel here.

    // Wait panel shown while an image prints.
    QWidget *Picture5 = nullptr;
    QLabel *Label5 = nullptr;

    // Printing aids: the picture to print (its size decides the page's layout) and the printer.
    QImage PicturePrint;
    PicturePrinter VelPrintPicture1;

    // Light grey (0xBBGGRR, as the overlay takes colours): the handle of a text label, the buttons not selected.
    static constexpr int kGrey = 12632256;
    // Back colours of the mode buttons: selected (light blue) and the others (grey).
    static constexpr int kSelectedColour = 16756880;
    static constexpr int kNormalColour = kGrey;
    // Widths of the tool box in pixels: measuring part, with the preset labels.
    static constexpr int kToolBoxWidth = 145;
    static constexpr int kToolBoxWideWidth = 340;

    static QString OverloadMessage() { return QStringLiteral("Votre image est surchargée ! Veuillez supprimer des mesures."); }
    static QString DeleteAllQuestion() { return QStringLiteral("Etes-vous sur de vouloir effacer toutes les mesures ? "); }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void done(int result) override;

private:
    // What the window's buttons, slider, keys and pointer do.
    void QuitViewer();
    bool RunShortcutKey(int key);
    void ShowDicomData();        // the file's DICOM data in place of the image
    void HideDicomData();        // back to the image and its overlay
    void ZoomToActualSize();     // 100 %, manual zoom
    void FitImageToWindow();
    void SelectPointerTool(int Index);
    void InvertGreyLevels();
    void RestoreInitialDisplay(); // window, zoom and position as the image opened
    void ZoomFromSlider();
    void ShowZoomOnSlider();     // the image control's zoom on the slider and its label
    void OpenMeasuringTools();
    void OpenPresetLabels();
    void CloseToolBox();
    void ChooseFigureTool(int Index);
    void ChoosePresetLabel(int Index);
    void NotePressOnImage(int X, int Y);
    void PlaceOrCancelFigure(int Button); // a point of the figure on a left click, the figure cancelled on a right click
    void TrackPointerOnImage(int X, int Y, int Intensity); // intensity under the pointer, live preview
    void PrintImage();           // the image as shown, one page with its header; the print recorded
    void PrintScreen();          // the image area with its overlay, through the capture canvas

    void buildWindow();
    void buildPanel();
    void buildToolColumn(); // under the view buttons: modes, zoom, measuring, display and print buttons
    struct PictureButton;
    void addPictureButtons(QWidget *parent, std::initializer_list<PictureButton> buttons);
    void buildToolBox();
    void buildHandles();
    Overlay overlay();
    OverlayView view() const;
    std::array<OverlayHandle *, 51> &handles(HandleArray array);
    void ShowHandle(HandleArray array, int slot, QPointF corner, bool grey) override;
    void UnloadHandle(HandleArray array, int slot) override;
    void HideHandle(HandleArray array, int slot) override;
    void connectHandle(HandleArray array, OverlayHandle *handle);
    void handleDown(HandleArray array, int index, int button, float x, float y);
    void handleMove(HandleArray array, int index, int button, float x, float y);
    void handleUp(HandleArray array, int index, int button, float x, float y);
    void updateZoomLabel();
    // Fit mode on the slider: tagged "Fit", showing the zoom, disabled; the pan tool gives way to contrast.
    void showFitOnSlider();
    // Takes the view origin from the image control and redraws the overlay when it moved (unless the
    // DICOM data shows in place of the image).
    void followView();
    // A tool button pressed in the middle of a figure leaves that figure unfinished in its slot.
    void noteAbandonedFigure();
    // The figures left half placed (and the height tool's first line) are removed with their slots.
    void freeUnfinishedFigures();
    void restoreMeasuresPicture();
    // Leaves the image on screen for the next (1) or previous (-1) one.
    void Step(int step);
    void SaveOverlay();
    void Tell(const QString &message);
    void Unload();

    ViewerHandOver m_handOver;
    SidecarKeeper m_sidecar;
    DrawingState m_drawing;
    std::set<qint16> m_abandoned; // slots of figures given up half placed on the image on screen
    bool m_loaded = false;
    bool m_unloaded = false;
    ModalWindowMark m_modalMark; // loaded: the tray menu stays closed
    const QEvent *m_seenKey = nullptr;
    QEvent::Type m_seenType = QEvent::None;
};
