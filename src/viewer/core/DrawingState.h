#pragma once
// The viewer's drawing state, shared by the viewer window and its overlay code (one viewer at a time).
#include <QtGlobal>

// Placement of a figure: the armed tool (0 none, else the figure's Kind), the points placed so far,
// the slot reserved for the figure (-1 none free, 0 none reserved) and the rubber band of the preview.
inline int DrawTool = 0;
inline qint16 DrawStep = 0;
inline qint16 CurrentGraphic = 0;
inline bool RubberBandOn = false;
// The point of the click being placed, in image pixels.
inline float AnchorX = 0;
inline float AnchorY = 0;

// The pointer over the image as last reported by the image control, in image pixels.
inline float CursorImageX = 0;
inline float CursorImageY = 0;
// The image column and row shown at the left and top edge of the image control.
inline int ViewOriginX = 0;
inline int ViewOriginY = 0;
// Where the last button press over the image happened.
inline float MouseDownImageX = 0;
inline float MouseDownImageY = 0;

// Where the pointer grabbed the handle being dragged, in twips inside the handle.
inline float DragStartX = 0;
inline float DragStartY = 0;

// The measurement tool box is slid out over the image.
inline bool ToolBoxShown = false;

// Abandons a figure being placed.
inline void ResetPlacement()
{
    RubberBandOn = false;
    DrawStep = 0;
    DrawTool = 0;
}
