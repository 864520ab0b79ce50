#pragma once
// The pictures of the main window's image buttons and of the About window: SVG files in the library's
// resources (pictures/), drawn at whatever size is asked.
#include <QIcon>

enum class ButtonPicture {
    Logo,          // Image2: the menu logo
    Arrival,       // Image5: new examinations
    Band,          // Image4: band picture
    Minimise,      // Button4
    Quit,          // Button2
    Open,          // Button8: open an examination
    Worklist,      // Button18
    ViewSeries,    // Button15
    PrintAll,      // Button14
    Report,        // Button12
    CloseExam,     // Button3
    BurnCd,        // Button10
    MarkBurned,    // Button11
    Label,         // Button13
    DeleteExam,    // Button23
    DeleteImage,   // Button6
    Update,        // Button21
    Help,          // Button22
    ReportHeader,  // Button19
    ReportTemplate,// Button20
    MarkAllBurned, // Button5
    Dvd,           // Button16
    Save,          // Button17
    Tools,         // Button1
    Print,         // Button7, Button9
    AboutProgram,  // frmAbout picIcon
    CloseWindow,   // frmAbout Button2
};

// Side of the main window's image buttons, in pixels.
constexpr int kImageButtonSide = 48;
// The picture drawn on a square of side pixels.
QPixmap DrawButtonPicture(ButtonPicture picture, int side = kImageButtonSide);
// The picture as an icon drawn at the size each button asks; side is the size it is drawn at should
// Qt's SVG icon engine be missing.
QIcon ButtonIcon(ButtonPicture picture, int side = kImageButtonSide);
// Side of the image buttons of the tools and print windows, in pixels.
constexpr int kToolWindowIconSide = 40;
