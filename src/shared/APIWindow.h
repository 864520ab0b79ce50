#pragma once
// The window and printer half of API: topmost windows and the printer choice.
#include <QString>

class QWidget;

// Put the window above all others, or back among them, without activating it.
void SetTopmost(QWidget *window);
void SetNotTopmost(QWidget *window);
// Makes the printer with exactly this device name current; no match leaves the current printer.
void SelectPrinter(const QString &deviceName);
