/*
 * Runs a program and waits; false only on timeout, VbError 53 when the program is missing, VbError
 * 5 for any other start failure.
 */
#include "shared/ShellFunctions.h"

#include "platform/Paths.h"
#include "platform/Process.h"
#include "shared/VbError.h"

bool ShellAndWait(const QString &program, const QStringList &arguments, qint16 windowStyle)
{
    Q_UNUSED(windowStyle);
    const Process::RunResult result = Process::RunAndWait(Paths::ToNative(program), arguments);
    if (result.started)
        return !result.timedOut;
    if (result.programMissing)
        throw VbError(53);
    throw VbError(5);
}
