/*
 * Defines the four categories that Logging.h declares, each under its "velt." name.
 */
#include "platform/core/Logging.h"

Q_LOGGING_CATEGORY(lcPlatform, "velt.platform")
Q_LOGGING_CATEGORY(lcShared, "velt.shared")
Q_LOGGING_CATEGORY(lcConsole, "velt.console")
Q_LOGGING_CATEGORY(lcViewer, "velt.viewer")
