#pragma once
// Starting outside programs: directly, with an argument list, never through a shell.
#include <QString>
#include <QStringList>

namespace Process {

struct RunResult {
    bool started = false;        // false: the program could not be started, and nothing ran
    bool programMissing = false; // the reason was that no such program file exists
    bool timedOut = false;       // it ran past the time limit and was ended: counts as failed
    QString error;               // the reason, for logs
};

// How long an outside program may run for one piece of work (a converter on one image) before it is
// ended and counted as failed: 60 seconds.
constexpr int kDefaultTimeLimitMs = 60000;
// The same bound, for the callers that ask for it by a call.
constexpr int TimeLimitMs()
{
    return kDefaultTimeLimitMs;
}

// Starts program with these arguments and waits for its end, at most timeLimitMs: a program still
// running then is killed and the result says so (the calling thread, the user-interface thread
// included, is blocked meanwhile). The exit code is not read. The program reads nothing (its
// standard input is empty); what it writes goes to this process's standard output and error. A
// program named without a folder is looked for on PATH. Failures are reported in the result, never
// thrown.
RunResult RunAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder = {},
                     int timeLimitMs = kDefaultTimeLimitMs);

// Starts program without waiting for it; it outlives this process. pid, when given, receives its
// process id. False when it could not be started.
bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingFolder = {},
                   qint64 *pid = nullptr);

} // namespace Process
