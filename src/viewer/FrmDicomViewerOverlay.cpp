// The viewer window's overlay: handles and line layer, placing figures with the pointer, the live
// preview, and dragging the handles.
#include "viewer/FrmDicomViewer.h"

#include "platform/core/WindowSystem.h"
#include "viewer/core/FigurePlacement.h"
#include "viewer/core/Mesures.h"
#include "viewer/OverlayHandle.h"
#include "viewer/VelLine.h"
#include "viewer/ezDICOMX.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <cmath>

// Creates only element 0 of each of the four arrays, as a hidden template child of the image
// control. ShowHandle clones it into slots on first use, so this must run before any handle is
// shown.
void FrmDicomViewer::buildHandles()
{
    for (HandleArray array : {HandleL1_1, HandleL1_2, HandleL2_1, HandleL2_2}) {
        auto *tmpl = new OverlayHandle(ezDICOMX1, 0);
        // The names are indexed by the HandleArray value.
        static const std::array<QString, kHandleArrays> names = {QStringLiteral("L1_1"), QStringLiteral("L1_2"),
                                                                 QStringLiteral("L2_1"), QStringLiteral("L2_2")};
        // The "_0" ending lets ShowHandle chop one character and append the slot, so "L1_2_0"
        // gives "L1_2_7" for slot 7.
        tmpl->setObjectName(names[array] + QStringLiteral("_0"));
        handles(array)[0] = tmpl;
    }
}

// Any value other than the first three falls through to L2_2.
std::array<OverlayHandle *, 51> &FrmDicomViewer::handles(HandleArray array)
{
    switch (array) {
    case HandleL1_1: return L1_1;
    case HandleL1_2: return L1_2;
    case HandleL2_1: return L2_1;
    case HandleL2_2: break;
    }
    return L2_2;
}

OverlayHandle *FrmDicomViewer::Handle(HandleArray array, int index) const
{
    // at() throws for an index outside the array instead of reading past it. A slot never shown or
    // already unloaded yields nullptr, which the drag handlers check.
    return const_cast<FrmDicomViewer *>(this)->handles(array).at(index);
}

void FrmDicomViewer::connectHandle(HandleArray array, OverlayHandle *h)
{
    // The handle signals carry only the slot index, so each lambda captures the array to route the
    // event. The modifier code is dropped.
    connect(h, &OverlayHandle::MouseDown, this,
            [this, array](int index, int button, int, float x, float y) { handleDown(array, index, button, x, y); });
    connect(h, &OverlayHandle::MouseMove, this,
            [this, array](int index, int button, int, float x, float y) { handleMove(array, index, button, x, y); });
    connect(h, &OverlayHandle::MouseUp, this,
            [this, array](int index, int button, int, float x, float y) { handleUp(array, index, button, x, y); });
}

void FrmDicomViewer::ShowHandle(HandleArray array, int slot, QPointF corner, bool grey)
{
    // Slot 0 holds the template and is never shown or unloaded.
    if (slot < 1 || slot > GraphicsArray::kSlots)
        return;
    auto &elements = handles(array);
    OverlayHandle *&h = elements[slot];
    // A missing handle is cloned and connected once; later calls only move it.
    if (!h) {
        h = elements[0]->Clone(slot);
        h->setObjectName(elements[0]->objectName().chopped(1) + QString::number(slot));
        connectHandle(array, h);
    }
    // grey only sets the colour; nothing here restores it.
    if (grey)
        h->SetBackColour(kGrey);
    h->move(corner.toPoint());
    h->show();
    h->raise();
    // Raising the handle puts it above the line layer, so an open tool box is raised again to stay
    // on top.
    if (ToolBox1 && m_drawing.ToolBoxShown)
        ToolBox1->raise();
}

void FrmDicomViewer::UnloadHandle(HandleArray array, int slot)
{
    if (slot < 1 || slot > GraphicsArray::kSlots)
        return;
    OverlayHandle *&h = handles(array)[slot];
    if (h) {
        h->hide();
        // Deletion waits for the event loop, but the slot is cleared at once, so Handle returns
        // null and the next ShowHandle clones a fresh handle.
        h->deleteLater();
        h = nullptr;
    }
}

void FrmDicomViewer::HideHandle(HandleArray array, int slot)
{
    if (slot < 1 || slot > GraphicsArray::kSlots)
        return;
    // Unlike UnloadHandle, the widget is kept for reuse.
    if (OverlayHandle *h = handles(array)[slot])
        h->hide();
}

OverlayView FrmDicomViewer::view() const
{
    // The origin is only as current as the last FollowViewOrigin call.
    return OverlayView{double(ezDICOMX1->Zoom()), ezDICOMX1->ImageWidth(), m_drawing.ViewOriginX,
                       m_drawing.ViewOriginY};
}

Overlay FrmDicomViewer::overlay()
{
    // Built anew on each call, so every drawing call uses the view of that moment.
    return Overlay{*VelLine1, this, view()};
}

void FrmDicomViewer::RedrawGraphic(qint16 &Index)
{
    Overlay o = overlay();
    ::RedrawGraphic(o, Index);
}

void FrmDicomViewer::RedrawAllGraphics()
{
    // Zoom and scroll commands move the view without a pointer move: the origin is taken here as well.
    FollowViewOrigin(m_drawing, ezDICOMX1->Zoom(), ezDICOMX1->ScrollX(), ezDICOMX1->ScrollY());
    Overlay o = overlay();
    ::RedrawAllGraphics(o, m_drawing);
}

void FrmDicomViewer::followView()
{
    // Redraws only when FollowViewOrigin reports a change and the image control is not showing
    // DICOM data.
    if (FollowViewOrigin(m_drawing, ezDICOMX1->Zoom(), ezDICOMX1->ScrollX(), ezDICOMX1->ScrollY()) &&
        !ezDICOMX1->ShowDicomData())
        RedrawAllGraphics();
}

void FrmDicomViewer::noteAbandonedFigure()
{
    const qint16 slot = m_drawing.CurrentGraphic;
    // Only a figure in the middle of drawing (DrawStep > 0) in a valid slot is recorded.
    if (m_drawing.DrawStep > 0 && slot >= 1 && slot <= GraphicsArray::kSlots)
        m_abandoned.insert(slot);
}

void FrmDicomViewer::freeUnfinishedFigures()
{
    if (CancelDeletesFigure(m_drawing))
        DeleteGraphics(m_drawing.CurrentGraphic);
    // A figure given up for another tool is still unfinished while its label was never set (a
    // completion, a handle drop and a deletion all set it).
    const QString neverSet(GraphicRecord::kLabelLength, QChar(0));
    // std::exchange empties the set before the loop, so each recorded slot is checked once. The
    // IsUsed test skips slots already freed.
    for (const qint16 slot : std::exchange(m_abandoned, {})) {
        if (Graphics(slot).IsUsed() && Graphics(slot).LabelText == neverSet)
            DeleteGraphics(slot);
    }
}

void FrmDicomViewer::DeleteGraphics(qint16 Index)
{
    Overlay o = overlay();
    ::DeleteGraphics(o, Index);
}

void FrmDicomViewer::DeleteAllGraphics()
{
    Overlay o = overlay();
    ::DeleteAllGraphics(o, m_drawing);
}

void FrmDicomViewer::DeleteLastGraphics()
{
    Overlay o = overlay();
    ::DeleteLastGraphics(o, m_drawing);
}

void FrmDicomViewer::HideGraphics(qint16 Index)
{
    Overlay o = overlay();
    ::HideGraphics(o, Index);
}

void FrmDicomViewer::HideAllGraphics()
{
    Overlay o = overlay();
    ::HideAllGraphics(o, m_drawing);
}

void FrmDicomViewer::ezDICOMX1_MouseDown(int X, int Y, int, int)
{
    NotePressOnImage(X, Y);
}

void FrmDicomViewer::NotePressOnImage(int X, int Y)
{
    setCursor(Qt::CrossCursor);
    m_drawing.MouseDownImageX = float(X);
    m_drawing.MouseDownImageY = float(Y);
    // A click that places a figure is not also a click of the pointer tool (no instant measure of
    // "0,00 mm", no contrast or pan change under the figure).
    if (m_drawing.DrawTool != 0)
        ezDICOMX1->CancelPointerTool();
    // Any press on the image closes an open tool box.
    if (m_drawing.ToolBoxShown)
        CloseToolBox();
}

void FrmDicomViewer::ezDICOMX1_MouseUp(int, int, int Button, int)
{
    PlaceOrCancelFigure(Button);
}

void FrmDicomViewer::PlaceOrCancelFigure(int Button)
{
    // A right click cancels. The partly drawn figure is deleted only when CancelDeletesFigure says
    // so. The state is then reset and the pointer restored.
    if (Button == ezDICOMX::ButtonRight) {
        if (CancelDeletesFigure(m_drawing))
            DeleteGraphics(m_drawing.CurrentGraphic);
        ResetAfterCancel(m_drawing);
        WindowSystem::SetPointer(Qt::ArrowCursor);
        restoreMeasuresPicture();
        return;
    }
    PlacementInput input;
    input.View = view();
    input.SpacingRow = ezDICOMX1->PixelSpacingRow();
    input.SpacingColumn = ezDICOMX1->PixelSpacingColumn();
    input.Text = Text1->text();
    input.SizeText = Combo1->currentText();
    // PlaceClick advances m_drawing. Only a positive slot has something to draw, and Disarmed
    // means the tool is finished.
    const ClickResult result = PlaceClick(m_drawing, input);
    if (result.Slot > 0) {
        Overlay o = overlay();
        ApplyDrawing(o, result.Slot, result.Drawing);
    }
    if (result.Disarmed) {
        WindowSystem::SetPointer(Qt::ArrowCursor);
        restoreMeasuresPicture();
    }
}

void FrmDicomViewer::ezDICOMX1_MouseMove(int X, int Y, int, int, int Intensity, int)
{
    TrackPointerOnImage(X, Y, Intensity);
}

void FrmDicomViewer::TrackPointerOnImage(int X, int Y, int Intensity)
{
    m_drawing.CursorImageX = float(X);
    m_drawing.CursorImageY = float(Y);
    lbIntesity->setText(QString::number(Intensity));
    // The view is followed before the preview is drawn, so the preview uses the current origin.
    if (FollowViewOrigin(m_drawing, ezDICOMX1->Zoom(), ezDICOMX1->ScrollX(), ezDICOMX1->ScrollY()))
        RedrawAllGraphics();
    if (const auto preview = PreviewSegment(m_drawing, view())) {
        FigureDrawing d;
        d.Segments.push_back(*preview);
        Overlay o = overlay();
        // The preview is drawn as a single segment into the current figure's slot.
        ApplyDrawing(o, m_drawing.CurrentGraphic, d);
    }
}

void FrmDicomViewer::handleDown(HandleArray array, int, int button, float x, float y)
{
    // Stored in twips relative to the handle, as the fixed reference for every handleMove.
    m_drawing.DragStartX = x;
    m_drawing.DragStartY = y;
    if ((array == HandleL1_2 || array == HandleL2_1) && button == OverlayHandle::ButtonLeft) {
        setCursor(Qt::CrossCursor);
        // Processes pending events once so the cross cursor appears.
        WindowSystem::ProcessPendingEventsOnce();
    }
}

void FrmDicomViewer::handleMove(HandleArray array, int index, int button, float x, float y)
{
    if (array == HandleL1_2 || array == HandleL2_1)
        setCursor(Qt::CrossCursor);
    if (button != OverlayHandle::ButtonLeft)
        return;
    OverlayHandle *h = Handle(array, index);
    if (!h)
        return;
    setCursor(Qt::CrossCursor);
    // The press point stays fixed: each move shifts the handle by the pointer's offset from it, so
    // the handle follows the pointer.
    MoveWithMouse(h, m_drawing.DragStartX, m_drawing.DragStartY, x, y);
    // PlanDragMove works from the handle's new position and says what to remove and which segments
    // to redraw.
    const DragDrawing d = PlanDragMove(view(), array, Graphics(index), QPointF(h->pos()));
    if (d.RemoveLabel)
        VelLine1->RemoveLabel(index);
    if (d.RemoveSegment3)
        VelLine1->RemoveSegment3(index);
    for (const SegmentSpot &s : d.Segments) {
        const QLineF &l = s.Line;
        if (s.Number == 1)
            VelLine1->DrawSegment1(index, 1, float(l.x1()), float(l.y1()), float(l.x2()), float(l.y2()), VelLine::kYellow);
        else
            VelLine1->DrawSegment2(index, 1, float(l.x1()), float(l.y1()), float(l.x2()), float(l.y2()), VelLine::kYellow);
    }
    // One refresh after all segments avoids a repaint for each segment.
    VelLine1->RefreshOverlay();
}

void FrmDicomViewer::handleUp(HandleArray array, int index, int button, float x, float y)
{
    OverlayHandle *h = Handle(array, index);
    if (!h)
        return;
    // With the handle and the layer out of the way, the image control under the pointer reports where
    // the pointer is (outside the control it reports nothing and the last position stands).
    h->hide();
    VelLine1->hide();
    // Handles are children of the image control, so the handle position plus the pointer offset is
    // in the control's coordinates. A handle at (100, 80) px with a pointer at (45, 30) twips
    // gives (103, 82).
    const QPointF local = h->pos() + QPointF(x, y) / WindowSystem::kTwipsPerPixel;
    if (ezDICOMX1->rect().contains(local.toPoint())) {
        const QPointF global = ezDICOMX1->mapToGlobal(local);
        QCoreApplication::postEvent(ezDICOMX1, new QMouseEvent(QEvent::MouseMove, local, global, Qt::NoButton,
                                                               Qt::NoButton, Qt::NoModifier));
    }
    WindowSystem::ProcessPendingEventsOnce();
    VelLine1->show();
    h->show();
    // Any other button restores the handle and layer but drops nothing.
    if (button != OverlayHandle::ButtonLeft)
        return;
    setCursor(Qt::ArrowCursor);
    GraphicRecord &g = Graphics(index);
    // The drop uses CursorImageX/Y, the last image position that TrackPointerOnImage stored.
    if (DropHandle(array, g, ToPixel(m_drawing.CursorImageX), ToPixel(m_drawing.CursorImageY),
                   ezDICOMX1->PixelSpacingRow(), ezDICOMX1->PixelSpacingColumn())) {
        // RedrawGraphic takes a non-const reference, so a local copy is passed.
        qint16 slot = qint16(index);
        RedrawGraphic(slot);
    }
}
