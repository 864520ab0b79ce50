/*
 * A widget that loads a DICOM frame, shows it through m_view at the current zoom, scroll, window
 * and polarity, and draws the pointer tools' marks over it: a region box with its statistics, a
 * measured line, and a magnifier. Setters that can move the zoom go through ChangeView, which
 * repaints and emits ZoomChange only when the zoom really changed. A left press with a frame
 * starts a drag and records press positions in both screen and image coordinates along with the
 * scroll and window. The moves then change contrast, pan or length relative to that press, and the
 * release ends the drag and computes region statistics. Every press, move and release is also
 * emitted with image coordinates and button and key codes; the move adds the pixel value under the
 * pointer.
 */
#include "viewer/ezDICOMX.h"

#include "viewer/core/MeasureArithmetic.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kMagnifierSize = 200;  // screen pixels
// The magnifier shows its patch at twice the current zoom: at 150 per cent it draws at 300.
constexpr int kMagnifierFactor = 2;  // times the current zoom
const QColor kMarkColour(255, 255, 0);

int ButtonCode(Qt::MouseButtons buttons)
{
    // A press or release passes the single button that changed; a move passes every button held,
    // so several bits can be set.
    return (buttons & Qt::LeftButton ? ezDICOMX::ButtonLeft : 0) | (buttons & Qt::RightButton ? ezDICOMX::ButtonRight : 0)
           | (buttons & Qt::MiddleButton ? ezDICOMX::ButtonMiddle : 0);
}

int KeyCode(Qt::KeyboardModifiers keys)
{
    return (keys & Qt::ShiftModifier ? ezDICOMX::KeyShift : 0) | (keys & Qt::ControlModifier ? ezDICOMX::KeyCtrl : 0)
           | (keys & Qt::AltModifier ? ezDICOMX::KeyAlt : 0);
}

// A pixel value as the pointer event carries it (32-bit; unsigned 32-bit values above its range are capped).
int ReportedValue(int64_t value)
{
    // For example, an unsigned pixel of 3,000,000,000 is reported as 2,147,483,647.
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

ezDICOMX::ezDICOMX(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_view.SetViewport(size()); // the data view is made when it is first shown: it is rarely opened
}

ezDICOMX::~ezDICOMX()
{
    // The view drops its pointer to the frame before the members, m_frame among them, are
    // destroyed.
    m_view.SetFrame(nullptr);
}

template <typename F>
void ezDICOMX::ChangeView(F &&change)
{
    // The zoom is compared before and after, because a change of fit, viewport or scroll can alter
    // it too.
    const int before = m_view.Zoom();
    change();
    update();
    if (m_view.Zoom() != before)
        Q_EMIT ZoomChange();
}

void ezDICOMX::SetImageFileName(const QString &path)
{
    m_fileName = path;
    m_dragging = false;
    ClearMarks();
    QString error;
    // On failure, frame is null and error holds the reason; the view then gets no frame and the
    // paint shows the reason.
    std::unique_ptr<DicomFrame> frame = DicomFrame::Load(path, &error);
    m_loadError = frame ? QString() : error;
    ChangeView([&] {
        // The view receives the raw pointer while the local still owns the frame; moving the
        // unique_ptr into m_frame afterwards leaves the pointed-to frame where it is.
        m_view.SetFrame(frame.get());
        // Polarity 1 means an inverted display, and it is applied again to each new image.
        m_view.SetInverted(m_greyPolarity == 1);
    });
    m_frame = std::move(frame);
    UpdateDataView();
}

void ezDICOMX::SetGreyPolarity(int polarity)
{
    // Any positive value gives 1 (inverted); zero or a negative value gives -1.
    m_greyPolarity = polarity > 0 ? 1 : -1;
    m_view.SetInverted(m_greyPolarity == 1);
    update();
}

void ezDICOMX::SetFitToWindow(bool fit)
{
    ChangeView([&] { m_view.SetFitToWindow(fit); });
}

void ezDICOMX::SetZoomCommandFlag(bool value)
{
    m_zoomCommandFlag = value;
}

void ezDICOMX::SetZoom(int zoom)
{
    ChangeView([&] { m_view.SetZoom(zoom); });
}

void ezDICOMX::SetMouseMode(int mode)
{
    m_mouseMode = mode;
    m_dragging = false;
    ClearMarks();
}

void ezDICOMX::CancelPointerTool()
{
    m_dragging = false;
    ClearMarks();
    update();
}

void ezDICOMX::SetResetView(bool value)
{
    // Only true triggers the reset; false is ignored.
    if (!value)
        return;
    m_dragging = false;
    ClearMarks();
    // -1 is kept in step with SetInverted(false) below.
    m_greyPolarity = -1;
    ChangeView([&] {
        m_view.ResetWindow();
        m_view.SetInverted(false);
        m_view.SetFitToWindow(true);
    });
}

void ezDICOMX::SetShowDicomData(bool show)
{
    m_showDicomData = show;
    UpdateDataView();
    update();
}

void ezDICOMX::SetWindow(double centre, double width)
{
    m_view.SetWindow(centre, width);
    update();
}

bool ezDICOMX::CopyToClipboard()
{
    const QImage image = RenderedImage();
    if (image.isNull())
        return false;
    QGuiApplication::clipboard()->setImage(image);
    return true;
}

QString ezDICOMX::DicomDataText() const
{
    // Without a frame, the text is the unreadable notice followed by the load error.
    if (!m_frame)
        return UnreadableText() + QStringLiteral("\n") + m_loadError;
    return m_frame->DumpText();
}

void ezDICOMX::UpdateDataView()
{
    // A hidden data view is also cleared, to drop the dump text; the widget is kept for reuse.
    if (!m_showDicomData) {
        if (m_dataView) {
            m_dataView->hide();
            m_dataView->clear();
        }
        return;
    }
    if (!m_dataView) {
        // Parented to this widget, so it is deleted with it.
        m_dataView = new QPlainTextEdit(this);
        m_dataView->setReadOnly(true);
        m_dataView->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_dataView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    }
    m_dataView->setPlainText(DicomDataText());
    // It covers the whole widget, and resizeEvent keeps it that size.
    m_dataView->setGeometry(rect());
    m_dataView->show();
    m_dataView->raise();
}

void ezDICOMX::ClearMarks()
{
    m_mark = Mark::None;
    m_region = RegionStatistics();
    m_measureLength = 0;
    update();
}

void ezDICOMX::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // With no frame and no error, or with the data view up, only black is painted.
    if (!m_frame || m_showDicomData) {
        painter.fillRect(rect(), Qt::black);
        if (m_loadError.isEmpty())
            return;
        painter.setPen(Qt::white);
        QFont title = font();
        title.setBold(true);
        title.setPointSizeF(title.pointSizeF() * 1.5);
        painter.setFont(title);
        const QRect area = rect().adjusted(10, 10, -10, -10);
        // The title sits just above the vertical centre, and the error text starts 4 pixels below
        // it, wrapped to the area.
        const int titleHeight = painter.fontMetrics().height();
        painter.drawText(QRect(area.left(), area.center().y() - titleHeight, area.width(), titleHeight),
                         Qt::AlignCenter, UnreadableText());
        painter.setFont(font());
        painter.drawText(QRect(area.left(), area.center().y() + 4, area.width(), area.bottom() - area.center().y() - 4),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_loadError);
        return;
    }
    // The image at the top-left corner, black around it.
    const QImage &image = m_view.Rendered();
    painter.drawImage(QPoint(0, 0), image);
    // With WA_OpaquePaintEvent the background is not cleared, so the strips right of and below the
    // image must be painted here.
    painter.fillRect(QRect(image.width(), 0, width() - image.width(), height()), Qt::black);
    painter.fillRect(QRect(0, image.height(), image.width(), height() - image.height()), Qt::black);
    PaintMarks(painter);
}

QString ezDICOMX::MeasureText() const
{
    const QLocale locale;
    // Millimetres only when both pixel spacings are positive, matching how mouseMoveEvent computed
    // the length.
    const bool known = m_frame && m_frame->PixelSpacingRow() > 0 && m_frame->PixelSpacingColumn() > 0;
    return known ? QStringLiteral("%1 mm").arg(locale.toString(m_measureLength, 'f', 2))
                 : PixelLengthLabel(m_measureLength);
}

void ezDICOMX::PaintMarks(QPainter &painter)
{
    painter.setPen(kMarkColour);
    switch (m_mark) {
    case Mark::None:
        break;
    case Mark::Region: {
        // The +1 makes the box enclose both corner pixels; press (10,20) and pointer (4,25) give a
        // (4,20) and b (11,26), covering columns 4 to 10 and rows 20 to 25.
        const QPoint a(std::min(m_pressImage.x(), m_currentImage.x()), std::min(m_pressImage.y(), m_currentImage.y()));
        const QPoint b(std::max(m_pressImage.x(), m_currentImage.x()) + 1,
                       std::max(m_pressImage.y(), m_currentImage.y()) + 1);
        const QRectF box(m_view.ImageToScreen(a), m_view.ImageToScreen(b));
        painter.drawRect(box);
        // The statistics appear only after release, and only when the region held pixels.
        if (m_dragging || m_region.Count == 0)
            break;
        const QLocale locale;
        const QString text = QStringLiteral("Moyenne : %1\nEcart type : %2\nMin : %3   Max : %4\nPixels : %5")
                                 .arg(locale.toString(m_region.Mean, 'f', 1), locale.toString(m_region.StdDev, 'f', 1),
                                      locale.toString(m_region.Min, 'f', 0), locale.toString(m_region.Max, 'f', 0),
                                      locale.toString(m_region.Count));
        const QRectF bounds = painter.boundingRect(QRectF(box.bottomLeft() + QPointF(0, 4), QSizeF(1000, 1000)),
                                                   Qt::AlignLeft | Qt::AlignTop, text);
        painter.fillRect(bounds.adjusted(-3, -2, 3, 2), QColor(0, 0, 0, 160));
        painter.drawText(bounds, Qt::AlignLeft | Qt::AlignTop, text);
        break;
    }
    case Mark::Measure: {
        if (m_currentImage == m_pressImage)
            break; // a click measures nothing: no "0,00 mm" left on the image
        // Adding 0.5 puts each end at the centre of its pixel rather than at its top-left corner.
        const QPointF a = m_view.ImageToScreen(QPointF(m_pressImage) + QPointF(0.5, 0.5));
        const QPointF b = m_view.ImageToScreen(QPointF(m_currentImage) + QPointF(0.5, 0.5));
        painter.drawLine(a, b);
        painter.drawText(b + QPointF(6, -6), MeasureText());
        break;
    }
    case Mark::Magnifier: {
        const QSize size(kMagnifierSize, kMagnifierSize);
        // The patch is centred on the middle of the pixel under the pointer; at zoom 100 it is
        // rendered at 200.
        const QImage patch = m_view.RenderPatch(m_view.Zoom() * kMagnifierFactor,
                                                QPointF(m_view.ScreenToImage(m_currentScreen)) + QPointF(0.5, 0.5), size);
        // The patch is centred on the pointer: its corner is 100 pixels left of and above it.
        const QRect place(m_currentScreen - QPoint(size.width() / 2, size.height() / 2), size);
        painter.drawImage(place.topLeft(), patch);
        painter.drawRect(place.adjusted(0, 0, -1, -1));
        break;
    }
    }
}

void ezDICOMX::resizeEvent(QResizeEvent *)
{
    // A resize under fit to window can change the zoom, and ChangeView then emits ZoomChange.
    ChangeView([&] { m_view.SetViewport(size()); });
    if (m_dataView)
        m_dataView->setGeometry(rect());
}

void ezDICOMX::mousePressEvent(QMouseEvent *event)
{
    const QPoint screen = event->position().toPoint();
    const QPoint image = m_view.ScreenToImage(event->position());
    // Only a left press on a loaded image with the data view hidden starts a drag; any other press
    // is only signalled.
    if (event->button() == Qt::LeftButton && m_frame && !m_showDicomData) {
        m_dragging = true;
        m_pressScreen = m_currentScreen = screen;
        m_pressImage = m_currentImage = image;
        // Scroll and window are saved so that each move applies the total offset from the press,
        // not a sum of steps.
        m_pressScroll = m_view.Scroll();
        m_pressCentre = m_view.WindowCentre();
        m_pressWidth = m_view.WindowWidth();
        m_region = RegionStatistics();
        m_measureLength = 0;
        switch (m_mouseMode) {
        case ToolRegion: m_mark = Mark::Region; break;
        case ToolMagnifier: m_mark = Mark::Magnifier; break;
        case ToolMeasure: m_mark = Mark::Measure; break;
        default: m_mark = Mark::None; break;
        }
        update();
    }
    Q_EMIT MouseDown(image.x(), image.y(), ButtonCode(event->button()), KeyCode(event->modifiers()));
}

void ezDICOMX::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint screen = event->position().toPoint();
    const QPoint image = m_view.ScreenToImage(event->position());
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        m_currentScreen = screen;
        m_currentImage = image;
        const QPoint moved = screen - m_pressScreen;
        switch (m_mouseMode) {
        case ToolContrast: {
            // Across changes the width, down raises the centre; a full drag spans about the value range.
            const double step = std::max(1.0, (m_frame->MaxValue() - m_frame->MinValue()) / 1024.0);
            m_view.SetWindow(m_pressCentre + moved.y() * step, m_pressWidth + moved.x() * step);
            break;
        }
        case ToolPan:
            // The scroll moves opposite to the pointer, so the image follows it: a drag 30 pixels
            // right takes 30 off the scroll.
            ChangeView([&] { m_view.SetScroll(m_pressScroll - moved); });
            break;
        case ToolMeasure: {
            const double dx = m_currentImage.x() - m_pressImage.x(), dy = m_currentImage.y() - m_pressImage.y();
            const bool known = m_frame->PixelSpacingRow() > 0 && m_frame->PixelSpacingColumn() > 0;
            // Column spacing scales the horizontal step and row spacing the vertical one; without
            // spacing, dx 30 and dy 40 give 50 pixels.
            m_measureLength = known ? std::hypot(dx * m_frame->PixelSpacingColumn(), dy * m_frame->PixelSpacingRow())
                                    : std::hypot(dx, dy);
            break;
        }
        default:
            break;
        }
        update();
    }
    // Outside the image, or with no frame, both the value and the inside flag are 0.
    const bool inside = m_frame && m_frame->Contains(image.x(), image.y());
    Q_EMIT MouseMove(image.x(), image.y(), ButtonCode(event->buttons()), KeyCode(event->modifiers()),
                     inside ? ReportedValue(m_frame->Value(image.x(), image.y())) : 0, inside ? 1 : 0);
}

void ezDICOMX::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint image = m_view.ScreenToImage(event->position());
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        if (m_mouseMode == ToolRegion && m_frame) {
            m_currentImage = image;
            // Both corners are included: QRect built from two points spans them inclusively, the
            // same block the box shows.
            m_region = m_frame->Statistics(
                QRect(QPoint(std::min(m_pressImage.x(), image.x()), std::min(m_pressImage.y(), image.y())),
                      QPoint(std::max(m_pressImage.x(), image.x()), std::max(m_pressImage.y(), image.y()))));
        } else if (m_mouseMode == ToolMagnifier) {
            // The magnifier disappears on release; region and measure marks stay until ClearMarks.
            m_mark = Mark::None;
        }
        update();
    }
    // The release is signalled even when no drag was running.
    Q_EMIT MouseUp(image.x(), image.y(), ButtonCode(event->button()), KeyCode(event->modifiers()));
}
