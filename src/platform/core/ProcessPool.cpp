/*
 * Runs a list of jobs on a set of worker threads. Each worker claims the next job index from a
 * shared atomic counter and runs that program to its end in its own QProcess. It fills the outcome
 * slot of that index and then counts the job as finished under a mutex. The calling thread waits
 * on a condition variable for that count to reach the total, reporting progress as it waits.
 */
#include "platform/core/ProcessPool.h"

#include <QProcess>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Process {
namespace {

// timeoutMs bounds the start and the run separately, so one job may take up to about twice
// timeoutMs plus 5 s for the kill.
Outcome RunOne(const Job &job, int timeoutMs)
{
    Outcome outcome;
    QProcess process; // created, run and destroyed in this worker thread: blocking calls need no event loop
    process.setProgram(job.program);
    process.setArguments(job.arguments);
    // With captureErrors, only standard output is forwarded and standard error stays readable in
    // the process.
    process.setProcessChannelMode(job.captureErrors ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // A job that does not start keeps started false and exitCode -1.
    if (!process.waitForStarted(timeoutMs))
        return outcome;
    outcome.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        outcome.timedOut = true;
        process.kill();
        process.waitForFinished(5000);
    } else {
        // A crash counts as exit code -1, so succeeded() is false for it.
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    if (job.captureErrors)
        outcome.errors = process.readAllStandardError().left(kMaxCapturedErrors);
    return outcome;
}

} // namespace

int DefaultParallelism()
{
    return std::max(1, QThread::idealThreadCount());
}

std::vector<Outcome> RunAll(const std::vector<Job> &jobs, int parallel, int timeoutMs,
                            const std::function<void(int, int)> &progress)
{
    std::vector<Outcome> outcomes(jobs.size());
    const int total = static_cast<int>(jobs.size());
    std::atomic<int> next{0};
    std::mutex lock;
    std::condition_variable changed;
    int finished = 0;

    auto work = [&] {
        // Each index is handed out once by next++, so no two workers run the same job. A worker
        // stops at the first index at or past total.
        for (int index = next++; index < total; index = next++) {
            const Job &job = jobs[static_cast<size_t>(index)];
            outcomes[static_cast<size_t>(index)] = RunOne(job, timeoutMs);
            if (job.afterwards)
                job.afterwards(outcomes[static_cast<size_t>(index)]);
            const std::lock_guard<std::mutex> guard(lock);
            ++finished;
            changed.notify_one();
        }
    };
    {
        std::vector<std::jthread> workers;
        // Never more threads than jobs and at least one: 3 jobs with parallel 8 start 3 threads.
        // With no jobs, one thread starts and finds nothing to do.
        const int count = std::clamp(parallel, 1, std::max(1, total));
        workers.reserve(static_cast<size_t>(count));
        try {
            for (int i = 0; i < count; ++i)
                workers.emplace_back(work);
        } catch (const std::system_error &) {
            // Fewer threads than asked for: the ones started take every job; none started runs them here.
            if (workers.empty())
                work();
        }
        // The 50 ms timeout makes progress tick even when no job finishes. The lock is released
        // during the callback, so workers are not held up by it.
        std::unique_lock<std::mutex> guard(lock);
        while (finished < total) {
            changed.wait_for(guard, std::chrono::milliseconds(50));
            if (progress) {
                const int now = finished;
                guard.unlock();
                progress(now, total);
                guard.lock();
            }
        }
    } // the workers are joined here
    // With no jobs, this still calls progress(0, 0).
    if (progress)
        progress(total, total);
    return outcomes;
}

} // namespace Process
