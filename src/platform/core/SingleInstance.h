#pragma once
// "Is this program already running?" (VB's App.PrevInstance): one lock file per executable name in
// the user's application data folder, so the same program of the same user counts, another user or
// another program (the other edition) does not.
#include <QString>

namespace SingleInstance {

// True when another running process holds this program's lock. Otherwise this process takes the
// lock (the first call does) and holds it until it ends. A lock left behind by a run that crashed
// or was killed does not count: its process is gone (QLockFile's process check; the lock's age
// plays no part, so a long-running instance is never mistaken for a crashed one). When the lock
// file cannot be made at all (folder not writable), the answer is false: the start is not refused.
bool AnotherInstanceRunning();

// The same for a named lock (the program's lock is named after the executable's file name).
bool AnotherInstanceRunning(const QString &lockName);

// Where the lock of that name lives.
QString LockFilePath(const QString &lockName);

} // namespace SingleInstance
