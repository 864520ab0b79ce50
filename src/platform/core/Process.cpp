/*
 * Runs outside programs by path or PATH name with an argument list, either waiting under a time
 * limit or detached. Both entry points first check that the program exists, so a missing program
 * is reported without starting any process. Each then sets up a QProcess the same way: the
 * arguments, the working folder when one is given, and standard input read from the null device.
 */
#include "platform/core/Process.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace Process {
namespace {
bool programExists(const QString &program)
{
    if (program.isEmpty())
        return false;
    // A name with a slash is taken as a path and must be an existing file. A bare name must be
    // found on PATH.
    if (program.contains(QLatin1Char('/')))
        return QFileInfo(program).isFile();
    return !QStandardPaths::findExecutable(program).isEmpty();
}
} // namespace

RunResult RunAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder, int timeLimitMs)
{
    RunResult result;
    if (!programExists(program)) {
        result.programMissing = true;
        result.error = QStringLiteral("program not found: %1").arg(program);
        return result;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(QProcess::ForwardedChannels); // nothing piles up in a pipe
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // -1 waits for the start without limit. On failure, started stays false and error holds Qt's
    // reason.
    if (!process.waitForStarted(-1)) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    // A false return while the process is already not running is not a timeout, so only a program
    // that is still running is killed.
    if (!process.waitForFinished(timeLimitMs) && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1); // a killed process ends at once; this reaps it
        result.timedOut = true;
        // The limit is shown in seconds: 60000 ms gives "60".
        result.error = QStringLiteral("%1 ran longer than %2 s and was ended").arg(program).arg(timeLimitMs / 1000.0);
    }
    return result;
}

bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingFolder, qint64 *pid)
{
    if (!programExists(program))
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached(pid);
}

} // namespace Process
