#pragma once
// The program's logging categories, one per part: warnings go to standard error (no log file);
// QT_LOGGING_RULES turns them on or off, e.g. "velt.*.debug=true".
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform) // "velt.platform"
Q_DECLARE_LOGGING_CATEGORY(lcShared)   // "velt.shared"
Q_DECLARE_LOGGING_CATEGORY(lcConsole)  // "velt.console"
Q_DECLARE_LOGGING_CATEGORY(lcViewer)   // "velt.viewer"
