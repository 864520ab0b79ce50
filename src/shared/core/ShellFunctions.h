#pragma once
// Starting an outside program and waiting for it (module ShellFunctions).
#include "platform/core/Process.h"

#include <QString>
#include <QStringList>

// Window styles of VB's Shell; 6 (minimised, not activated) is the only one the callers pass.
namespace WindowStyle {
constexpr qint16 Hide = 0;
constexpr qint16 NormalFocus = 1;
constexpr qint16 MinimizedNoFocus = 6;
} // namespace WindowStyle

// Starts program with its arguments and waits for its end, blocking the user-interface thread
// meanwhile; the exit code is not read. A program still running after timeLimitMs (60 s unless the
// caller gives another bound) is ended and counts as failed: the result is false. True when it ended
// by itself.
//
// The console's command line ("program" -option "path" ...) is given here as the program and one list
// element per argument, so a blank inside a path needs no quotation marks and nothing goes through a
// shell. The program's path may use "\" or "/" (it is made native); the arguments are passed as they
// are, so callers pass path arguments in native form (Paths::ToNative).
//
// windowStyle has no effect on Linux: the converters the console starts are command-line programs
// without windows, and the program cannot ask a Linux window manager to start another program's
// window minimised.
//
// A program that cannot be started raises VbError to the caller, as VB's Shell does: number 53
// ("Fichier introuvable") when the program file does not exist, number 5 when it exists but cannot
// be run (not executable, for example).
bool ShellAndWait(const QString &program, const QStringList &arguments, qint16 windowStyle = WindowStyle::MinimizedNoFocus,
                  int timeLimitMs = Process::kDefaultTimeLimitMs);
