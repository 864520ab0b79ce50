// The ".dgr" sidecar file byte for byte, and the slot rule of the overlay.
#include "TestSupport.h"

#include "viewer/core/Mesures.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// Slots are counted from 1. Slot n starts at (n - 1) x kRecordSize, so with 164-byte records slot
// 3 starts at byte 328.
QByteArray record(const QByteArray &file, int slot)
{
    return file.mid((slot - 1) * GraphicRecord::kRecordSize, GraphicRecord::kRecordSize);
}

// 34 bytes of kind and points from a hex text, then the label bytes, then the reserved word.
QByteArray recordBytes(const char *kindAndPointsHex, const QByteArray &label, const char *reservedHex)
{
    // The hex covers 34 bytes, the label 128 and the reserved word 2, which makes one 164-byte
    // record.
    QByteArray r = QByteArray::fromHex(kindAndPointsHex);
    r.append(label);
    r.append(QByteArray::fromHex(reservedHex));
    return r;
}

// Gives the first bytes asked for, then fails, as a disk does when a sector cannot be read.
class FailingDevice : public QIODevice
{
public:
    // The device opens itself read-only in the constructor so that reads can start at once.
    explicit FailingDevice(QByteArray before) : m_before(std::move(before)) { open(QIODevice::ReadOnly); }

protected:
    // The stored bytes are served in chunks of up to maxSize until they run out. Then -1 is
    // returned, which is how a QIODevice read reports an error rather than an end of data.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_before.isEmpty())
            return -1;
        const qint64 n = std::min<qint64>(maxSize, m_before.size());
        std::copy_n(m_before.constData(), n, data);
        m_before.remove(0, n);
        return n;
    }
    // Writes are refused. The device is only ever read.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_before;
};

// This single distance record, with P1X = 3 and a label, serves as known-good content in several
// tests.
QByteArray distanceRecord()
{
    GraphicRecord r;
    r.Kind = GraphicDistance;
    r.P1X = 3;
    r.SetLabel(QStringLiteral("4,00 mm"));
    return EncodeGraphicRecord(r);
}
} // namespace

class TestSidecar : public QObject
{
    Q_OBJECT
    GraphicsArray Graphics; // the overlay of the image under test

private Q_SLOTS:
    // init runs before every test function, so each starts from a freshly allocated overlay.
    void init() { Graphics.Allocate(); }

    void untouchedImageGetsZeros()
    {
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("P1/img.v2"));
        QDir().mkpath(dir.filePath(QStringLiteral("P1")));
        // A missing sidecar counts as success with nothing read.
        QVERIFY(LoadGraphicsFile(Graphics, image)); // no sidecar yet: nothing read, no failure
        QVERIFY(SaveGraphicsFile(Graphics, image));
        // An empty overlay is still written in full: 50 records of 164 bytes, 8200 zero bytes in
        // all.
        QCOMPARE(readBytes(image + QStringLiteral(".dgr")), QByteArray(8200, '\0'));
    }

    void threeFiguresAndADeletedSlot()
    {
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("img.dcm"));
        // Graphics(n) returns a reference, so these assignments change the overlay itself.
        GraphicRecord &d = Graphics(1);
        d.Kind = GraphicDistance;
        // P2Y is negative, to check that signed coordinates keep their sign in the file.
        d.P1X = 10; d.P1Y = 20; d.P2X = 300; d.P2Y = -2;
        d.SetLabel(QStringLiteral("12,50 mm"));
        GraphicRecord &a = Graphics(2);
        a.Kind = GraphicAngle3Points;
        a.P1X = 1; a.P1Y = 2; a.P2X = 3; a.P2Y = 4; a.P3X = 3; a.P3Y = 4; a.P4X = 7; a.P4Y = 8;
        a.SetLabel(QStringLiteral(" 45,00 ° "));
        GraphicRecord &t = Graphics(3);
        t.Kind = GraphicText;
        t.P1X = 100; t.P1Y = 200; t.P2X = 24;
        t.SetLabel(QStringLiteral("Genou"));
        Graphics(4).Kind = GraphicHeight;
        Graphics(4).SetLabel(QStringLiteral("x"));
        // The slot is cleared after being filled. The expected record 4 below has zero points but
        // a label of 128 spaces, unlike slot 5, which was never touched and is all zeros.
        Graphics(4).Clear(); // deleted before leaving the image
        QVERIFY(SaveGraphicsFile(Graphics, image));

        const QByteArray file = readBytes(image + QStringLiteral(".dgr"));
        QCOMPARE(file.size(), 8200);
        // The expected bytes follow the values set above in field order. The label is padded with
        // spaces to 128 bytes and the reserved word is zero.
        QCOMPARE(record(file, 1),
                 recordBytes("0100" "0a00" "1400" "2c01" "feff" "0000000000000000" "0000000000000000" "0000000000000000",
                             QByteArray("12,50 mm").leftJustified(128, ' '), "0000"));
        QCOMPARE(record(file, 2),
                 recordBytes("0200" "01000200" "03000400" "03000400" "07000800" "0000000000000000" "0000000000000000",
                             QByteArray(" 45,00 \xB0 ").leftJustified(128, ' '), "0000"));
        QCOMPARE(record(file, 3),
                 recordBytes("0500" "6400c800" "18000000" "0000000000000000" "0000000000000000" "0000000000000000",
                             QByteArray("Genou").append(QByteArray(123, ' ')), "0000"));
        QCOMPARE(record(file, 4), QByteArray(34, '\0') + QByteArray(128, ' ') + QByteArray(2, '\0'));
        QCOMPARE(record(file, 5), QByteArray(164, '\0'));

        // Read back on another workstation: the same figures, degree sign included.
        Graphics.Allocate();
        QVERIFY(LoadGraphicsFile(Graphics, image));
        QCOMPARE(Graphics(2).LabelText.trimmed(), QStringLiteral("45,00 °"));
        QCOMPARE(Graphics(2).P3X, Graphics(2).P2X);
        QCOMPARE(Graphics(3).P2X, qint16(24));
        // Slot 4 was cleared, so it is the first free slot even though slots 1 to 3 are used.
        QCOMPARE(Graphics.FreeGraphicIndex(), qint16(4));
    }

    void labelIsFixedWidth_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("200 characters cut to 128") << QString(200, QLatin1Char('a')) << QByteArray(128, 'a');
        QTest::newRow("5 characters padded") << QStringLiteral("Hanche") << QByteArray("Hanche").leftJustified(128, ' ');
        // A character the code page lacks is written as '?'.
        QTest::newRow("outside the code page") << QStringLiteral("\u4E2D") << QByteArray("?").leftJustified(128, ' ');
    }
    void labelIsFixedWidth()
    {
        QFETCH(QString, label);
        QFETCH(QByteArray, bytes);
        GraphicRecord r;
        r.Kind = GraphicText;
        r.SetLabel(label);
        // The label is kept at exactly 128 characters in memory as well as on disk.
        QCOMPARE(r.LabelText.size(), 128);
        QCOMPARE(EncodeGraphicRecord(r).mid(34, 128), bytes);
    }

    void unknownContentIsWrittenBackUnchanged()
    {
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("img.dcm"));
        // Slot 1: an unknown kind with P5 to P8 and the reserved word set; slot 2: a label with bytes
        // the code page leaves unassigned; the other slots are free with NUL labels.
        QByteArray file(8200, '\0');
        // Slot 1 has a kind of 9, which no name in the test covers, with all sixteen coordinate
        // words and the reserved word set.
        const QByteArray r1 = recordBytes("0900" "0100020003000400050006000700080009000a000b000c000d000e000f001000",
                                          QByteArray(128, '\x7F'), "efbe");
        // The label bytes include some that the code page leaves unassigned, and the label is
        // padded with NULs instead of spaces.
        const QByteArray r2 = recordBytes("0100" "0000000000000000000000000000000000000000000000000000000000000000",
                                          QByteArray("\x81\x8D\x8F\x90\x9D\xB0\xE9\x80").leftJustified(128, '\0'), "0100");
        file.replace(0, 164, r1);
        file.replace(164, 164, r2);
        writeBytes(image + QStringLiteral(".dgr"), file);
        QVERIFY(LoadGraphicsFile(Graphics, image));
        QCOMPARE(Graphics(1).Kind, qint16(9));
        QVERIFY(Graphics(1).IsUsed());
        // A kind the reader does not know still counts as used, so slot 3 is the first free one.
        QCOMPARE(Graphics.FreeGraphicIndex(), qint16(3));
        QVERIFY(SaveGraphicsFile(Graphics, image));
        // Unknown kinds, unassigned label bytes, NUL padding and the reserved word must all
        // survive a read and a write byte for byte.
        QCOMPARE(readBytes(image + QStringLiteral(".dgr")), file);
    }

    void shortAndLongFiles()
    {
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("img.dcm"));
        GraphicRecord used;
        used.Kind = GraphicDistance;
        used.SetLabel(QStringLiteral("1,00 mm"));
        // Two complete records and half of a third: the third and the rest stay free.
        QByteArray shortFile = EncodeGraphicRecord(used) + EncodeGraphicRecord(used) + EncodeGraphicRecord(used).left(80);
        writeBytes(image + QStringLiteral(".dgr"), shortFile);
        QVERIFY(LoadGraphicsFile(Graphics, image));
        QVERIFY(Graphics(1).IsUsed());
        QVERIFY(Graphics(2).IsUsed());
        QVERIFY(!Graphics(3).IsUsed());
        QCOMPARE(Graphics.FreeGraphicIndex(), qint16(3));
        QVERIFY(SaveGraphicsFile(Graphics, image));
        // Saving writes all 50 records, so the short file is brought up to its full length.
        QCOMPARE(readBytes(image + QStringLiteral(".dgr")).size(), 8200);

        // A longer file keeps its tail: the records are written in place.
        writeBytes(image + QStringLiteral(".dgr"), QByteArray(9000, 'z'));
        Graphics.Allocate();
        QVERIFY(SaveGraphicsFile(Graphics, image));
        const QByteArray after = readBytes(image + QStringLiteral(".dgr"));
        QCOMPARE(after.size(), 9000);
        QCOMPARE(after.left(8200), QByteArray(8200, '\0'));
    }

    void slotRule()
    {
        // The free index is the lowest slot whose kind is unset.
        for (int slot = 1; slot <= 3; ++slot)
            Graphics(slot).Kind = GraphicDistance;
        QCOMPARE(Graphics.FreeGraphicIndex(), qint16(4));
        Graphics(2).Clear();
        QCOMPARE(Graphics.FreeGraphicIndex(), qint16(2));
        // When all 50 slots are used, there is no free slot and the index is -1.
        for (int slot = 1; slot <= 50; ++slot)
            Graphics(slot).Kind = GraphicText;
        QCOMPARE(Graphics.FreeGraphicIndex(), qint16(-1));
        Graphics(37).Clear();
        QCOMPARE(Graphics.FreeGraphicIndex(), qint16(37));
    }

    void unwritableFolderFailsWithoutHarm()
    {
        QTemporaryDir dir;
        // A plain file stands where the image's folder should be, so the sidecar cannot be
        // created.
        const QString blocker = dir.filePath(QStringLiteral("file"));
        writeBytes(blocker, "x");
        const QString image = blocker + QStringLiteral("/img.dcm"); // its folder is a file
        Graphics(1).Kind = GraphicDistance;
        QVERIFY(!SaveGraphicsFile(Graphics, image));
        // With nothing to read, loading succeeds and leaves the overlay as it was, so the figure
        // drawn on screen survives.
        QVERIFY(LoadGraphicsFile(Graphics, image)); // nothing there to read: the overlay stays as it is
        QVERIFY(Graphics(1).IsUsed());
    }

    // A read that fails is no short file: nothing of it reaches the overlay.
    void readErrorIsNoShortFile()
    {
        const QByteArray good = distanceRecord();
        // The device gives one whole record and 20 bytes of a second, then fails.
        FailingDevice failing(good + good.left(20));
        // The read fails, and even the complete first record must not reach the overlay.
        QVERIFY(!ReadGraphics(Graphics, failing));
        QVERIFY(!Graphics(1).IsUsed());
        QCOMPARE(Graphics.FreeGraphicIndex(), qint16(1));

        // The same bytes from a buffer that simply ends are read normally, record by record.
        QBuffer whole;
        whole.setData(good + good);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QVERIFY(ReadGraphics(Graphics, whole));
        QVERIFY(Graphics(2).IsUsed());
        QVERIFY(!Graphics(3).IsUsed());
    }

    // Only a regular file inside the folder, links resolved, is read or written; a pipe never blocks.
    void onlyRegularFilesInsideTheFolder_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("writable");
        QTest::newRow("a pipe") << "fifo" << false << false;
        QTest::newRow("a folder") << "folder" << false << false;
        QTest::newRow("a link to a file outside") << "link out" << false << false;
        QTest::newRow("a link to nothing outside") << "dangling out" << false << false;
        QTest::newRow("a link to a pipe inside") << "link to fifo" << false << false;
        QTest::newRow("in a linked folder that leads outside") << "linked folder" << false << false;
        QTest::newRow("a link to a file inside") << "link in" << true << true;
        QTest::newRow("a link to nothing yet inside") << "dangling in" << true << true;
    }
    void onlyRegularFilesInsideTheFolder()
    {
        QFETCH(QString, place);
        QFETCH(bool, readable);
        QFETCH(bool, writable);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("images"));
        const QString outside = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/P1")) && QDir().mkpath(outside));
        QString image = root + QStringLiteral("/P1/img.dcm");
        // SidecarPath gives the path the sidecar must have for this image, which is where each row
        // plants its trap.
        const QString sidecar = SidecarPath(image);
        // The stored content is one distance record followed by 49 empty ones, a full 8200 bytes.
        const QByteArray stored = distanceRecord() + QByteArray(49 * GraphicRecord::kRecordSize, '\0');
        const QString target = outside + QStringLiteral("/target");
        const QString inside = root + QStringLiteral("/P1/other.dgr");
        // Rows that follow a link to a file inside the folder record that target here, so the test
        // can check what was written there.
        QString written; // the file a write may reach, "" when none
        if (place == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(sidecar).constData(), 0600), 0);
        } else if (place == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(sidecar));
        } else if (place == QLatin1String("link out")) {
            writeBytes(target, stored);
            QVERIFY(QFile::link(target, sidecar));
        } else if (place == QLatin1String("dangling out")) {
            QVERIFY(QFile::link(target, sidecar));
        } else if (place == QLatin1String("link to fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(inside).constData(), 0600), 0);
            QVERIFY(QFile::link(inside, sidecar));
        } else if (place == QLatin1String("linked folder")) {
            // P2 is a link to a folder outside root, so an image path under it only looks as if it
            // were inside.
            QVERIFY(QFile::link(outside, root + QStringLiteral("/P2")));
            image = root + QStringLiteral("/P2/img.dcm");
            writeBytes(outside + QStringLiteral("/img.dcm.dgr"), stored);
        } else if (place == QLatin1String("link in")) {
            writeBytes(inside, stored);
            // The link is relative and resolves against the link's own folder, P1.
            QVERIFY(QFile::link(QStringLiteral("other.dgr"), sidecar)); // relative, as ln -s makes it
            written = inside;
        } else if (place == QLatin1String("dangling in")) {
            QVERIFY(QFile::link(inside, sidecar));
            written = inside;
        }

        QElapsedTimer clock;
        clock.start();
        // The third argument is the image folder that bounds every read and write.
        QCOMPARE(LoadGraphicsFile(Graphics, image, root), readable);
        QCOMPARE(Graphics(1).IsUsed(), place == QLatin1String("link in"));
        // Slot 2 is changed so that a successful save leaves a visible mark in the second record.
        Graphics(2).Kind = GraphicText; // changed on screen
        QCOMPARE(SaveGraphicsFile(Graphics, image, root), writable);
        // Opening a FIFO for reading would block until a writer appeared. Finishing within the
        // wait shows it was never opened.
        QVERIFY(clock.elapsed() < TestSupport::kGenerousWaitMs); // a fifo is never waited on

        if (!written.isEmpty()) {
            // The bytes at offset 164 are record 2's kind, which must now be GraphicText's.
            QCOMPARE(readBytes(written).mid(GraphicRecord::kRecordSize, 2), QByteArray("\x05\x00", 2));
            // The sidecar is written through the link, and the link itself stays in place.
            QVERIFY(QFileInfo(sidecar).isSymLink());
        }
        // What lies outside is left as it was; nothing new appears there.
        if (place == QLatin1String("link out"))
            QCOMPARE(readBytes(target), stored);
        if (place == QLatin1String("linked folder"))
            QCOMPARE(readBytes(outside + QStringLiteral("/img.dcm.dgr")), stored);
        if (place == QLatin1String("dangling out"))
            QVERIFY(!QFileInfo::exists(target));
        // The FIFO is still there and still not a regular file, so nothing replaced it.
        if (place == QLatin1String("fifo"))
            QVERIFY(QFileInfo(sidecar).isFile() == false && QFileInfo(sidecar).exists());
    }

    // An image folder left empty in the settings comes as a lone separator: the image's own folder
    // bounds its sidecar, not the whole disk.
    void unsetImageFolderIsNoWholeDisk()
    {
        QTemporaryDir dir;
        const QString images = dir.filePath(QStringLiteral("P1"));
        const QString outside = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(images) && QDir().mkpath(outside));
        const QString linked = images + QStringLiteral("/linked.dcm"), plain = images + QStringLiteral("/plain.dcm");
        const QString target = outside + QStringLiteral("/target");
        QVERIFY(QFile::link(target, SidecarPath(linked)));
        // A backslash, a slash and an empty string all stand for an unset image folder.
        for (const QString &unset : {QStringLiteral("\\"), QStringLiteral("/"), QString()}) {
            // A sidecar that links outside the image's own folder is refused every time, and no
            // target appears.
            QVERIFY2(!SaveGraphicsFile(Graphics, linked, unset), qPrintable(unset));
            QVERIFY(!QFileInfo::exists(target));
            // A plain sidecar in the same folder is still written in full.
            QVERIFY2(SaveGraphicsFile(Graphics, plain, unset), qPrintable(unset));
            QCOMPARE(QFileInfo(SidecarPath(plain)).size(), qint64(8200));
        }
    }

    // A write that the disk stops half-way is a failure (a file size limit stands in for a full disk,
    // which stops root as well).
    void diskFullIsAFailure()
    {
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("img.dcm"));
        Graphics(1).Kind = GraphicDistance;
        struct rlimit before {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        struct rlimit limited = before;
        // The 1000-byte limit is well under the 8200 bytes of a sidecar, so the write stops
        // partway.
        limited.rlim_cur = 1000;
        // SIGXFSZ is ignored so that crossing the limit makes the write fail with an error instead
        // of ending the test process.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool saved = SaveGraphicsFile(Graphics, image);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!saved);
        // Once the limit is lifted, the same save succeeds and the file is complete.
        QVERIFY(SaveGraphicsFile(Graphics, image));
        QCOMPARE(readBytes(SidecarPath(image)).size(), 8200);
    }

    void backslashPathsWork()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("P1")));
        // Backslash separators must be treated as folder separators, giving the sidecar in P1.
        const QString image = dir.path() + QStringLiteral("\\P1\\img.dcm");
        QVERIFY(SaveGraphicsFile(Graphics, image));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("P1/img.dcm.dgr"))));
    }
};

VELT_TEST_MAIN(TestSidecar)
#include "tst_sidecar.moc"
