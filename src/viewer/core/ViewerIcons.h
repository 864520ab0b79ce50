#pragma once
// The pictures of the viewer's buttons: SVG files in the library's resources (pictures/), drawn at the size asked.
#include <QPixmap>

enum class ViewerPicture {
    DicomData,   // Button1
    Zoom100,     // Button2
    Contrast,    // Button3(1)
    Region,      // Button3(2)
    Magnifier,   // Button3(3)
    Pan,         // Button3(4)
    QuickMeasure,// Button3(5)
    Invert,      // Button5
    Reset,       // Button6
    PrintImage,  // Button7
    PrintScreen, // Button8
    Measures,    // Command3
    ToolText,    // Command2(0)
    ToolDistance,// Command2(1)
    ToolAngleLines, // Command2(2)
    ToolHeight,  // Command2(3)
    ToolUndo,    // Command2(4)
    ToolDeleteAll, // Command2(5)
    ToolAngleVertex, // Command2(6)
};

// The picture at side x side pixels; highlighted: the picture shown by a selected button.
QPixmap ViewerIcon(ViewerPicture picture, bool highlighted = false, int side = 28);
