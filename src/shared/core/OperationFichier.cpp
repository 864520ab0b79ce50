/*
 * Carries out the file work of the console: copy, move and delete handed to ShellFileOps, reading
 * a whole file that throws VbError to the caller, writing a whole file that reports failures in
 * message boxes, a timed pause that keeps events flowing, and splitting paths. ReadTextFile leans
 * on FileExists and Pause to wait for a file that is late. WriteTextFile loops on
 * IsInvalidFileName until the name is usable or the user cancels. Every Qt file call gets the path
 * in native form, and text is Windows-1252 both ways.
 */
#include "shared/core/OperationFichier.h"

#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"
#include "platform/core/ShellFileOps.h"
#include "platform/core/TextCodec.h"
#include "platform/core/WindowSystem.h"
#include "shared/core/VbError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <cmath>

namespace {

qsizetype lastSeparator(const QString &path)
{
    // lastIndexOf gives -1 when a separator is absent, so the result is -1 only when there is
    // neither; in "a/b\c" the positions are 1 and 3, and 3 wins.
    return qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

void showError(int number)
{
    // Number 76, for example, gives "Erreur : 76", a line break and "Chemin d'accès introuvable".
    MsgBox::Show(QStringLiteral("Erreur : ") + QString::number(number) + QLatin1Char('\n') + VbError::DescriptionOf(number),
                 QStringLiteral("Erreur"), MsgBox::Exclamation);
}

} // namespace

bool CopyFiles(const QString &source, const QString &destination, bool silent)
{
    Q_UNUSED(silent);
    // Pending events are processed once on each side of the copy; MoveFiles and DeleteFiles
    // process none.
    WindowSystem::ProcessPendingEventsOnce();
    const bool ok = ShellFileOps::Copy(source, destination);
    WindowSystem::ProcessPendingEventsOnce();
    return ok;
}

bool MoveFiles(const QString &source, const QString &destination, bool silent)
{
    Q_UNUSED(silent);
    return ShellFileOps::Move(source, destination);
}

bool DeleteFiles(const QString &source, bool silent)
{
    Q_UNUSED(silent);
    return ShellFileOps::Delete(source);
}

QString ReadTextFile(const QString &path)
{
    const QString native = Paths::ToNative(path);
    if (!FileExists(path)) {
        // A missing file gets one wait of 3 seconds; after it, both a regular-file check and
        // FileExists must pass, or 53 is thrown.
        Pause(3);
        if (!QFileInfo(native).isFile() || !FileExists(path))
            throw VbError(53);
    }
    QFile file(native);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that has vanished since the check still counts as not found (53); any other open
        // failure is an access error (75).
        if (!QFileInfo::exists(native))
            throw VbError(53);
        throw VbError(75);
    }
    const QByteArray bytes = file.readAll();
    // readAll reports no failure through its result, so the device error is checked instead.
    if (file.error() != QFileDevice::NoError)
        throw VbError(57);
    file.close();
    return TextCodec::FromWindows1252(bytes);
}

bool IsInvalidFileName(const QString &path)
{
    if (path.trimmed().isEmpty() || path.contains(QChar(0)))
        return true;
    const QString native = Paths::ToNative(path);
    if (native.endsWith(QLatin1Char('/')))
        return true;
    const QString name = native.mid(native.lastIndexOf(QLatin1Char('/')) + 1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return true;
    const QStringList parts = native.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        // The limit is on UTF-8 bytes, not characters: a part of 128 two-byte letters is 256 bytes
        // and makes the name invalid.
        if (part.toUtf8().size() > 255)
            return true;
    }
    return false;
}

void WriteTextFile(const QString &text, QString &path)
{
    for (;;) {
        if (IsInvalidFileName(path)) {
            const QString answer = MsgBox::Input(QStringLiteral("Le nom '") + path + QStringLiteral("' ") + QLatin1Char('\n')
                                                     + QStringLiteral("parait invalide : Merci de le corriger :"),
                                                 QStringLiteral("Nom Invalide..."), path);
            // The answer goes back to the caller through the reference, so after Cancel the
            // caller's path is empty.
            path = answer;
            if (answer.isEmpty())
                return;
            continue;
        }
        const QString native = Paths::ToNative(path);
        const QFileInfo info(native);
        if (!QFileInfo(info.absolutePath()).isDir()) {
            showError(76);
            return;
        }
        QFile file(native);
        // ReadWrite with Truncate creates a missing file and empties an existing one before the
        // write.
        if (info.isDir() || !file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            showError(75);
            return;
        }
        const QByteArray bytes = TextCodec::ToWindows1252(text);
        const bool written = file.write(bytes) == bytes.size();
        if (!written)
            showError(57);
        const bool flushed = file.flush();
        file.close();
        // written && keeps a failed write from showing 57 a second time; flush and close still run
        // after it.
        if (written && (!flushed || file.error() != QFileDevice::NoError))
            showError(57);
        return;
    }
}

void Pause(double seconds)
{
    WindowSystem::SetPointer(Qt::WaitCursor);
    // A NaN, infinite, zero or negative value waits 0 ms; 1.2345 s gives llround(1234.5) = 1235
    // ms, since ties round away from zero.
    const qint64 total = std::isfinite(seconds) && seconds > 0 ? qint64(std::llround(seconds * 1000.0)) : 0;
    QElapsedTimer clock; // monotonic
    clock.start();
    if (QCoreApplication::instance()) {
        // A short precise tick wakes the wait below when nothing else happens.
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.start(10);
        while (clock.elapsed() < total)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } else {
        // With no application object there is no event loop, so the wait sleeps in 10 ms steps and
        // can run up to one step past the end.
        while (clock.elapsed() < total)
            QThread::msleep(10);
    }
    WindowSystem::SetPointer(Qt::ArrowCursor);
}

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(Paths::ToNative(path));
    return info.exists() && !info.isDir();
}

QString GetFileName(const QString &path)
{
    const qsizetype sep = lastSeparator(path);
    // "C:\dir/file.txt" gives "file.txt", "file.txt" gives itself, and "dir/" gives "".
    return sep < 0 ? path : path.mid(sep + 1);
}

QString GetParentFolder(const QString &path)
{
    const qsizetype sep = lastSeparator(path);
    // "C:\dir/file.txt" gives "C:\dir"; "file.txt" gives "".
    return sep < 0 ? QString() : path.left(sep);
}
