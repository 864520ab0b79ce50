#pragma once
// The drawing state of one viewer: owned by its window and handed by reference to the placement and
// overlay code, so that every viewer (and every test fixture) starts from a fresh one.
#include <QtGlobal>

struct DrawingState {
    // Placement of a figure: the armed tool (0 none, else the figure's Kind), the points placed so far,
    // the slot reserved for the figure (-1 none free, 0 none reserved) and the rubber band of the preview.
    int DrawTool = 0;
    qint16 DrawStep = 0;
    qint16 CurrentGraphic = 0;
    bool RubberBandOn = false;
    // The point of the click being placed, in image pixels.
    float AnchorX = 0;
    float AnchorY = 0;

    // The pointer over the image as last reported by the image control, in image pixels.
    float CursorImageX = 0;
    float CursorImageY = 0;
    // The image column and row shown at the left and top edge of the image control.
    int ViewOriginX = 0;
    int ViewOriginY = 0;
    // Where the last button press over the image happened.
    float MouseDownImageX = 0;
    float MouseDownImageY = 0;

    // Where the pointer grabbed the handle being dragged, in twips inside the handle.
    float DragStartX = 0;
    float DragStartY = 0;

    // The measurement tool box is slid out over the image.
    bool ToolBoxShown = false;

    // Abandons a figure being placed.
    void ResetPlacement()
    {
        RubberBandOn = false;
        DrawStep = 0;
        DrawTool = 0;
    }
};
