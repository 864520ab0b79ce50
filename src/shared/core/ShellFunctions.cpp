/*
 * Runs a program through Process::RunAndWait with its path made native: a timeout gives false, and
 * a program that fails to start throws VbError 53 or 5.
 */
#include "shared/core/ShellFunctions.h"

#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "shared/core/VbError.h"

bool ShellAndWait(const QString &program, const QStringList &arguments, qint16 windowStyle, int timeLimitMs)
{
    Q_UNUSED(windowStyle);
    const Process::RunResult result = Process::RunAndWait(Paths::ToNative(program), arguments, {}, timeLimitMs);
    if (result.started)
        return !result.timedOut;
    if (result.programMissing)
        throw VbError(53);
    throw VbError(5);
}
