#pragma once
// Senses the server's writes to its database file without taking any lock, so that a long job of the
// console works in the gaps between the server's stores rather than across them. The server sets no
// busy timeout: every write of it that meets a lock of ours fails and sends it into a retry sleep of
// 0.1 to 2.1 s, however short our lock was. Few collisions matter, not only short locks.
//
// What is looked at: the database file's modification time, change time, size and inode, the rollback
// journal beside it (present while a write transaction is open) and the WAL file. Only stat() is used:
// opening and closing the database file in this process would drop the POSIX locks of its SQLite
// connections.
#include <QElapsedTimer>
#include <QString>
#include <deque>

class ServerActivity
{
public:
    // A write that follows another within this many ms belongs to the same store (the server commits
    // the image, series, study and patient rows one after the other).
    static constexpr int kQuietMs = 5;
    // Nothing written for this long (or three of its usual gaps, whichever is longer): the server is
    // not storing, and the console may work in longer pieces. Longer than the server's longest retry
    // sleep: a server asleep after meeting a lock is not idle, and wakes to try again.
    static constexpr int kIdleMs = 2200;
    // The longest piece of work the console does at once while the server is idle; as long a rest follows.
    static constexpr int kIdleHoldMs = 40;
    // A lone write, its rhythm unknown, followed by this much quiet: short pieces with long rests.
    static constexpr int kLoneWriteQuietMs = 100;
    static constexpr int kLoneWriteHoldMs = 10;
    static constexpr int kLoneWriteRestFactor = 4;
    // A gap with less than this left is not worth starting in.
    static constexpr int kMinHoldMs = 3;

    // A piece of work the console may do now: how long it may hold the database (0: no moment came),
    // and how many times its length to rest afterwards.
    struct Piece {
        int holdMs = 0;
        int restFactor = 0;
    };

    explicit ServerActivity(const QString &databasePath);

    // The next piece of work. Waits first, looking at the file every half millisecond, for a moment when
    // a write of the server is unlikely: at once while the server is idle (kIdleHoldMs, then as long a
    // rest); while it stores, right after one of its stores has ended, for the part of its usual gap
    // still ahead (less a margin), without rest; after a lone write, short pieces with long rests.
    // A gap with less than minHoldMs left (the shortest piece the caller can do: one commit) is let go.
    // holdMs is 0 when maxWaitMs passed first.
    Piece WaitForGap(int maxWaitMs, int minHoldMs = kMinHoldMs);

    // Waits, up to maxWaitMs, until the server has been idle (see kIdleMs); true when it is.
    bool WaitForIdle(int maxWaitMs);

    // True when nothing has been written for the idle time, as of the last look.
    bool Idle();

    // Takes the file's state after the console's own write as the reference, so that it is not taken
    // for the server's. Called right after each commit of the console.
    void AfterOwnWrite();

    // The server's usual gap between two stores, as last seen (0 while unknown).
    int UsualGapMs() const;

    // The watch of the database file at path, shared by the jobs of the user-interface thread, so that
    // what it learnt of the server's rhythm lasts from one job to the next.
    static ServerActivity &Of(const QString &databasePath);

private:
    struct FileState {
        qint64 mtime = 0, ctime = 0, size = -1, inode = 0;
        bool journal = false;
        qint64 walMtime = 0, walSize = -1;
        bool operator==(const FileState &o) const
        {
            return mtime == o.mtime && ctime == o.ctime && size == o.size && inode == o.inode && journal == o.journal
                   && walMtime == o.walMtime && walSize == o.walSize;
        }
    };
    FileState Read() const;
    // Looks once: notes a write of the server seen since the last look.
    void Look();
    int IdleAfterMs() const;

    QString m_path, m_journal, m_wal;
    QElapsedTimer m_clock;
    FileState m_state;
    qint64 m_lastLook = -1;
    qint64 m_lastWrite = 0;          // clock time of the server's last write (negative: before the watch began)
    bool m_writeSeen = false;        // a write was seen by a look (m_lastWrite then known to the millisecond)
    std::deque<qint64> m_gaps;       // the last gaps between two stores, in ms
};
