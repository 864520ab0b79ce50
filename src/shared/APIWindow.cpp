/*
 * Thin wrappers that pass the topmost flag and the printer choice on to the platform layer.
 */
#include "shared/APIWindow.h"

#include "platform/Printers.h"
#include "platform/WindowStacking.h"

void SetTopmost(QWidget *window)
{
    WindowSystem::SetStaysOnTop(window, true);
}

void SetNotTopmost(QWidget *window)
{
    WindowSystem::SetStaysOnTop(window, false);
}

void SelectPrinter(const QString &deviceName)
{
    Printers::Select(deviceName);
}
