#pragma once
// The program's file choosers: Qt's own file dialog, the same on every desktop, whose columns (name,
// size, type, date) are as wide as what they show and whose window is wide enough for all of them,
// inside the screen's free area.
class QFileDialog;

namespace FileDialogs {

// Prepares a dialog before it is shown: Qt's own dialog in its detail view; each time it has listed a
// folder, every column takes the width of its texts (the name column at most half the screen's free
// width) and the window widens, as far as the screen's free area allows, until they all show.
void FitToContent(QFileDialog &dialog);

} // namespace FileDialogs
