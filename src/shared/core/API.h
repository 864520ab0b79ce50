#pragma once
// Taskbar, INI files, paths and message processing (topmost windows and the printer choice: APIWindow.h).
#include <QString>

// The taskbar's height in pixels: positive at the bottom, negative at the top, minus the screen
// height when it stands at the left or right.
qint16 GetTaskbarHeight();
// One value of an INI file (at most 254 characters); the default when file, section or key is missing.
QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &iniFilePath);
// Trims trailing blanks and appends "\" unless the text ends with "\" or "/"; changes the caller's text.
QString AddBackslash(QString &path);
// Processes pending window messages count + 1 times (none for a negative count).
// Passes over the pending messages in the usual burst before and after a long step.
constexpr int kEventBurst = 20;
void DoEventsLoop(int count);
