#include "platform/core/SingleInstance.h"

#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <memory>

namespace SingleInstance {
namespace {
// The locks this process holds, kept to its end (their files are removed when it exits normally).
QMap<QString, std::shared_ptr<QLockFile>> &heldLocks()
{
    static QMap<QString, std::shared_ptr<QLockFile>> locks;
    return locks;
}
} // namespace

QString LockFilePath(const QString &lockName)
{
    return Paths::AppDataFolder() + QLatin1Char('/') + lockName + QStringLiteral(".lock");
}

bool AnotherInstanceRunning(const QString &lockName)
{
    if (heldLocks().contains(lockName))
        return false; // this process is the instance
    auto lock = std::make_shared<QLockFile>(LockFilePath(lockName));
    lock->setStaleLockTime(0); // only a lock whose process is gone is stale
    if (lock->tryLock(0)) {
        heldLocks().insert(lockName, lock);
        return false;
    }
    if (lock->error() == QLockFile::LockFailedError)
        return true;
    qWarning("SingleInstance: lock file '%ls' cannot be made; the start goes on",
             qUtf16Printable(LockFilePath(lockName)));
    return false;
}

bool AnotherInstanceRunning()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    return AnotherInstanceRunning(name);
}

} // namespace SingleInstance
