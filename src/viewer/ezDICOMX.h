#pragma once
// The DICOM image control: shows one DICOM file with zoom, scroll, contrast and pointer tools, and reports the pointer.
#include "viewer/core/DicomFrame.h"
#include "viewer/core/DicomView.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <memory>

class QPainter;
class QPlainTextEdit;

class ezDICOMX : public QWidget
{
    Q_OBJECT

public:
    // Pointer tools (MouseMode).
    enum Tool { ToolContrast = 1, ToolRegion = 2, ToolMagnifier = 3, ToolPan = 4, ToolMeasure = 5 };
    // Buttons and keys as the events report them.
    enum { ButtonLeft = 1, ButtonRight = 2, ButtonMiddle = 4 };
    enum { KeyShift = 1, KeyCtrl = 2, KeyAlt = 4 };

    explicit ezDICOMX(QWidget *parent = nullptr);
    ~ezDICOMX() override;

    // Setting it loads and shows the file; a file that cannot be read shows "Image illisible" and the reason.
    QString ImageFileName() const { return m_fileName; }
    void SetImageFileName(const QString &path);

    // Kept for the callers; they change nothing in the display.
    bool BeforeLoadFlag() const { return m_beforeLoadFlag; }
    void SetBeforeLoadFlag(bool value) { m_beforeLoadFlag = value; }
    bool AfterLoadFlag() const { return m_afterLoadFlag; }
    void SetAfterLoadFlag(bool value) { m_afterLoadFlag = value; }
    bool CopyFlag() const { return m_copyFlag; }
    void SetCopyFlag(bool value) { m_copyFlag = value; }

    // -1: grey levels as the file defines them; 1: inverted.
    int GreyPolarity() const { return m_greyPolarity; }
    void SetGreyPolarity(int polarity);

    bool FitToWindow() const { return m_view.FitToWindow(); }
    void SetFitToWindow(bool fit);
    // Kept for the callers: the 100 % command sets it, the zoom itself comes from Zoom.
    bool ZoomCommandFlag() const { return m_zoomCommandFlag; }
    void SetZoomCommandFlag(bool value);
    // Per cent: screen pixel = Zoom / 100 x image pixel - scroll. Setting it leaves fit mode.
    int Zoom() const { return m_view.Zoom(); }
    void SetZoom(int zoom);

    int ImageWidth() const { return m_frame ? m_frame->Width() : 0; }
    int ImageHeight() const { return m_frame ? m_frame->Height() : 0; }
    // mm between rows (multiplies Y differences) and between columns (X); 0 when the file does not say.
    float PixelSpacingRow() const { return m_frame ? static_cast<float>(m_frame->PixelSpacingRow()) : 0.0f; }
    float PixelSpacingColumn() const { return m_frame ? static_cast<float>(m_frame->PixelSpacingColumn()) : 0.0f; }
    // Scroll offset in screen pixels.
    int ScrollX() const { return m_view.Scroll().x(); }
    int ScrollY() const { return m_view.Scroll().y(); }

    int MouseMode() const { return m_mouseMode; }
    void SetMouseMode(int mode);
    // The press under way does not act with the pointer tool (a measuring figure is being placed).
    void CancelPointerTool();

    // Setting it True shows the image as after loading: its own window and polarity, fitted, tool marks cleared.
    bool ResetView() const { return false; }
    void SetResetView(bool value);

    // True shows the file's attributes as text in place of the image.
    bool ShowDicomData() const { return m_showDicomData; }
    void SetShowDicomData(bool show);

    // Reading it puts the rendered image (window and polarity, full resolution) on the clipboard; false when no
    // image is loaded.
    bool CopyToClipboard();

    // The rendered image at full resolution, window and polarity applied (null when no image is loaded).
    QImage RenderedImage() const { return m_view.FullImage(); }
    bool IsImageLoaded() const { return m_frame != nullptr; }
    // Why the last file could not be shown; empty when it was.
    QString LoadError() const { return m_loadError; }
    // The file's attributes as shown by ShowDicomData.
    QString DicomDataText() const;
    // Current window, in modality units.
    double WindowCentre() const { return m_view.WindowCentre(); }
    double WindowWidth() const { return m_view.WindowWidth(); }
    void SetWindow(double centre, double width);
    // Result of the last region study, and the last instant measure in mm (in pixels when the spacing is unknown).
    const RegionStatistics &RegionStudy() const { return m_region; }
    double MeasuredLength() const { return m_measureLength; }
    // What is on screen: the drawing model of the control.
    const DicomView &View() const { return m_view; }

    static QString UnreadableText() { return QStringLiteral("Image illisible"); }

Q_SIGNALS:
    void ZoomChange();
    // Image pixel under the pointer, button (1 left, 2 right, 4 middle) and keys (1 Shift, 2 Ctrl, 4 Alt).
    void MouseDown(int x, int y, int button, int shift);
    void MouseUp(int x, int y, int button, int shift);
    // value: modality value of the pixel (rescale applied; luminance for colour); inside: 1 over the image, else 0.
    void MouseMove(int x, int y, int button, int shift, int value, int inside);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class Mark { None, Region, Measure, Magnifier };

    // Runs a change of the view and emits ZoomChange when the zoom moved.
    template <typename F>
    void ChangeView(F &&change);
    void ClearMarks();
    void UpdateDataView();
    void PaintMarks(QPainter &painter);
    QString MeasureText() const;

    std::unique_ptr<DicomFrame> m_frame;
    DicomView m_view;
    QString m_fileName;
    QString m_loadError;
    QPlainTextEdit *m_dataView = nullptr;

    bool m_beforeLoadFlag = false;
    bool m_afterLoadFlag = false;
    bool m_copyFlag = false;
    bool m_zoomCommandFlag = false;
    bool m_showDicomData = false;
    int m_greyPolarity = -1;
    int m_mouseMode = ToolContrast;

    // The drag under way (left button) and the mark left by the last one.
    bool m_dragging = false;
    QPoint m_pressScreen;
    QPoint m_pressImage;
    QPoint m_currentImage;
    QPoint m_currentScreen;
    QPoint m_pressScroll;
    double m_pressCentre = 0;
    double m_pressWidth = 1;
    Mark m_mark = Mark::None;
    RegionStatistics m_region;
    double m_measureLength = 0;
};
