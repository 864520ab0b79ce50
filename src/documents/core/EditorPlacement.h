#pragma once
// Where the report editor stands: over the main window below its tab strip, as wide as it. The
// placement counts the editor's whole frame (title bar and borders), as the window system draws it,
// and keeps that frame inside the part of the screen left to ordinary windows.
#include <QMargins>
#include <QRect>

// The editor's client rectangle (what QWidget::setGeometry takes) for a main window whose outer
// rectangle is mainWindow, with a tab strip tabHeight pixels high, an editor frame of frame around
// the client, and the screen's available area (ignored when empty).
QRect EditorGeometry(const QRect &mainWindow, int tabHeight, const QMargins &frame, const QRect &available);
