#include "console/DatabaseWait.h"

#include "console/ArrivalWatch.h"
#include "platform/Database.h"
#include "shared/Settings.h"
#include "shared/WaitBoxes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QTimer>

namespace {

// Shows the wait box while a statement waits for the database; it goes when the event loop runs again,
// that is once the command that waited is over. A box the command shows itself is left alone.
void ShowWhileLocked()
{
    if (frmWaitLoad::IsLoaded())
        return;
    frmWaitLoad *box = frmWaitLoad::Load();
    box->Message->setText(QStringLiteral("Veuillez patienter :  la base de données est occupée..."));
    box->show();
    // No message processing here: a timer tick must not run inside a waiting statement.
    QCoreApplication::sendPostedEvents(box);
    box->repaint();
    QTimer::singleShot(0, [] { frmWaitLoad::Unload(); });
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
    const qint64 pending = PendingImageRows(ConquestDbPath);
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
