#include "console/DatabaseWait.h"

#include "console/core/ArrivalWatch.h"
#include "platform/core/Database.h"
#include "shared/core/Settings.h"
#include "shared/WaitBoxes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QTimer>

namespace {

// The box shown during a wait for the lock: a box of its own, so that a command that loads frmWaitLoad
// for its own work meanwhile gets its own.
QPointer<frmWaitLoad> g_lockBox;

// Shows the wait box while a statement waits for the database; it goes when the event loop runs again,
// that is once the command that waited is over. When the command shows its own box, that one is enough.
void ShowWhileLocked()
{
    if (g_lockBox || frmWaitLoad::IsLoaded())
        return;
    g_lockBox = new frmWaitLoad;
    g_lockBox->Message->setText(QStringLiteral("Veuillez patienter :  la base de données est occupée..."));
    g_lockBox->show();
    // No message processing here: a timer tick must not run inside a waiting statement.
    QCoreApplication::sendPostedEvents(g_lockBox);
    g_lockBox->repaint();
    QTimer::singleShot(0, g_lockBox, [] { delete g_lockBox.data(); });
}

} // namespace

QString BacklogText(long long done, long long total)
{
    const QLocale french(QLocale::French, QLocale::France);
    return QStringLiteral("Veuillez patienter :  Mise à jour des images reçues...\n%1 sur %2")
        .arg(french.toString(qMin(done, total)), french.toString(total));
}

void ProcessBacklogAtStartUp(DataControl &Conn, DataControl &DataIdentities)
{
    const qint64 pending = PendingImageRows(Settings().ConquestDbPath);
    SetNameOptions options;
    QPointer<frmWaitLoad> box;
    if (pending > kSetNameBatchRows) {
        box = frmWaitLoad::Load();
        box->Message->setText(BacklogText(0, pending));
        box->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        options.progress = [box](qint64 done, qint64 total) {
            if (!box)
                return;
            box->Message->setText(BacklogText(done, total));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    }
    SetName(Conn, DataIdentities, nullptr, options);
    if (box)
        frmWaitLoad::Unload();
}

void ShowWaitBoxOnLongDatabaseWaits()
{
    Database::OnLongWait = &ShowWhileLocked;
}

QString DatabaseWaitBoxText()
{
    return g_lockBox && g_lockBox->isVisible() ? g_lockBox->Message->text() : QString();
}
