#include "platform/core/ServerActivity.h"

#include "platform/core/Paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace {

// How many of the server's last gaps are kept: the shortest of them is taken as its usual gap.
constexpr size_t kGapsKept = 8;

bool StatOf(const QByteArray &path, struct stat *info)
{
    return ::stat(path.constData(), info) == 0;
}

qint64 Nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

ServerActivity::ServerActivity(const QString &databasePath)
    : m_path(Paths::ToNative(databasePath)),
      m_journal(m_path + QStringLiteral("-journal")),
      m_wal(m_path + QStringLiteral("-wal"))
{
    m_clock.start();
    m_state = Read();
    m_lastLook = 0;
    // The file's last change dates the server's last write (never later than now).
    const qint64 age = m_state.size < 0 ? 0 : QDateTime::currentMSecsSinceEpoch() - m_state.mtime / 1'000'000;
    m_lastWrite = -std::max<qint64>(0, age);
}

ServerActivity &ServerActivity::Of(const QString &databasePath)
{
    static QHash<QString, std::shared_ptr<ServerActivity>> watches;
    const QString key = QFileInfo(Paths::ToNative(databasePath)).absoluteFilePath();
    std::shared_ptr<ServerActivity> &watch = watches[key];
    if (!watch)
        watch = std::make_shared<ServerActivity>(databasePath);
    return *watch;
}

ServerActivity::FileState ServerActivity::Read() const
{
    FileState state;
    struct stat info {};
    if (StatOf(QFile::encodeName(m_path), &info)) {
        state.mtime = Nanoseconds(info.st_mtim);
        state.ctime = Nanoseconds(info.st_ctim);
        state.size = info.st_size;
        state.inode = qint64(info.st_ino);
    }
    state.journal = StatOf(QFile::encodeName(m_journal), &info);
    if (StatOf(QFile::encodeName(m_wal), &info)) {
        state.walMtime = Nanoseconds(info.st_mtim);
        state.walSize = info.st_size;
    }
    return state;
}

void ServerActivity::Look()
{
    const qint64 now = m_clock.elapsed();
    const FileState state = Read();
    if (!(state == m_state) || state.journal) {
        // A new store after a gap, seen at once (the file looked at a moment before): its gap is known
        // to the millisecond. A write found after a longer absence tells no gap, and is dated now, which
        // only makes the console wait longer.
        if (now - m_lastWrite > kQuietMs && m_lastLook >= 0 && now - m_lastLook <= 2 && m_writeSeen) {
            m_gaps.push_back(now - m_lastWrite);
            if (m_gaps.size() > kGapsKept)
                m_gaps.pop_front();
        }
        m_lastWrite = now;
        m_writeSeen = true;
    }
    m_state = state;
    m_lastLook = now;
}

int ServerActivity::UsualGapMs() const
{
    return m_gaps.empty() ? 0 : int(*std::min_element(m_gaps.begin(), m_gaps.end()));
}

int ServerActivity::IdleAfterMs() const
{
    const qint64 longest = m_gaps.empty() ? 0 : *std::max_element(m_gaps.begin(), m_gaps.end());
    return int(std::max<qint64>(kIdleMs, 3 * longest));
}

bool ServerActivity::Idle()
{
    Look();
    return m_clock.elapsed() - m_lastWrite >= IdleAfterMs();
}

ServerActivity::Piece ServerActivity::WaitForGap(int maxWaitMs, int minHoldMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        Look();
        const qint64 now = m_clock.elapsed();
        const qint64 quiet = now - m_lastWrite;
        if (quiet >= IdleAfterMs()) {
            m_gaps.clear(); // its next stores may come at another pace
            return {kIdleHoldMs, 1};
        }
        const int usual = UsualGapMs();
        if (usual == 0 && quiet >= kLoneWriteQuietMs)
            return {kLoneWriteHoldMs, kLoneWriteRestFactor};
        if (quiet >= kQuietMs && usual > 0) {
            // The server's next store is due one usual gap after its last write; a margin for its rhythm.
            const qint64 margin = std::max<qint64>(kMinHoldMs, usual / 5);
            const qint64 left = m_lastWrite + usual - margin - now;
            if (left >= std::max(minHoldMs, int(kMinHoldMs)))
                return {int(std::min<qint64>(left, kIdleHoldMs)), 0};
        }
        if (waited.elapsed() >= maxWaitMs)
            return {};
        QThread::usleep(500);
    }
}

bool ServerActivity::WaitForIdle(int maxWaitMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (Idle())
            return true;
        if (waited.elapsed() >= maxWaitMs)
            return false;
        QThread::msleep(1);
    }
}

void ServerActivity::AfterOwnWrite()
{
    m_state = Read();
    m_lastLook = m_clock.elapsed();
}
