#pragma once
// Runs many short outside programs at once (the converters of a whole series), each with a time bound.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace Process {

// Standard error kept of a program whose job asks for it (captureErrors); beyond, it is dropped.
constexpr qsizetype kMaxCapturedErrors = 64 * 1024;

struct Outcome {
    bool started = false;  // false: the program could not be started
    bool timedOut = false; // ended by us after the time bound
    int exitCode = -1;     // the program's exit code when it ended by itself
    QByteArray errors;     // its standard error, when the job captures it (at most kMaxCapturedErrors bytes)
    bool succeeded() const { return started && !timedOut && exitCode == 0; }
};

struct Job {
    QString program;
    QStringList arguments;
    // Runs in the worker thread right after the program ended (or could not start), before the job
    // counts as finished: the work that follows each program, done on every core as well.
    std::function<void(const Outcome &)> afterwards = {};
    // Its standard error kept in the outcome rather than passed on to ours.
    bool captureErrors = false;
};

// Runs every job, at most parallel of them at a time, in job order; a job still running after
// timeoutMs is killed. The calling thread waits without processing window messages, calling
// progress(finished, total) about every 50 ms and once at the end. Outcomes come in job order.
std::vector<Outcome> RunAll(const std::vector<Job> &jobs, int parallel, int timeoutMs,
                            const std::function<void(int finished, int total)> &progress = {});

// How many programs to run at once on this machine: one per core.
int DefaultParallelism();

} // namespace Process
