// The ".dgr" sidecar file byte for byte, and the slot rule of the overlay.
#include "TestSupport.h"

#include "viewer/Mesures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
QByteArray record(const QByteArray &file, int slot)
{
    return file.mid((slot - 1) * GraphicRecord::kRecordSize, GraphicRecord::kRecordSize);
}

// 34 bytes of kind and points from a hex text, then the label bytes, then the reserved word.
QByteArray recordBytes(const char *kindAndPointsHex, const QByteArray &label, const char *reservedHex)
{
    QByteArray r = QByteArray::fromHex(kindAndPointsHex);
    r.append(label);
    r.append(QByteArray::fromHex(reservedHex));
    return r;
}
} // namespace

class TestSidecar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { Graphics.Allocate(); }

    void untouchedImageGetsZeros()
    {
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("P1/img.v2"));
        QDir().mkpath(dir.filePath(QStringLiteral("P1")));
        QVERIFY(LoadGraphicsFile(image)); // no sidecar yet: nothing read, no failure
        QVERIFY(SaveGraphicsFile(image));
        QCOMPARE(readBytes(image + QStringLiteral(".dgr")), QByteArray(8200, '\0'));
    }

    void threeFiguresAndADeletedSlot()
    {
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("img.dcm"));
        GraphicRecord &d = Graphics(1);
        d.Kind = GraphicDistance;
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
        Graphics(4).Clear(); // deleted before leaving the image
        QVERIFY(SaveGraphicsFile(image));

        const QByteArray file = readBytes(image + QStringLiteral(".dgr"));
        QCOMPARE(file.size(), 8200);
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
        QVERIFY(LoadGraphicsFile(image));
        QCOMPARE(Graphics(2).LabelText.trimmed(), QStringLiteral("45,00 °"));
        QCOMPARE(Graphics(2).P3X, Graphics(2).P2X);
        QCOMPARE(Graphics(3).P2X, qint16(24));
        QCOMPARE(FreeGraphicIndex(), qint16(4));
    }

    void labelIsFixedWidth_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("200 characters cut to 128") << QString(200, QLatin1Char('a')) << QByteArray(128, 'a');
        QTest::newRow("5 characters padded") << QStringLiteral("Hanche") << QByteArray("Hanche").leftJustified(128, ' ');
        QTest::newRow("outside the code page") << QStringLiteral("\u4E2D") << QByteArray("?").leftJustified(128, ' ');
    }
    void labelIsFixedWidth()
    {
        QFETCH(QString, label);
        QFETCH(QByteArray, bytes);
        GraphicRecord r;
        r.Kind = GraphicText;
        r.SetLabel(label);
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
        const QByteArray r1 = recordBytes("0900" "0100020003000400050006000700080009000a000b000c000d000e000f001000",
                                          QByteArray(128, '\x7F'), "efbe");
        const QByteArray r2 = recordBytes("0100" "0000000000000000000000000000000000000000000000000000000000000000",
                                          QByteArray("\x81\x8D\x8F\x90\x9D\xB0\xE9\x80").leftJustified(128, '\0'), "0100");
        file.replace(0, 164, r1);
        file.replace(164, 164, r2);
        writeBytes(image + QStringLiteral(".dgr"), file);
        QVERIFY(LoadGraphicsFile(image));
        QCOMPARE(Graphics(1).Kind, qint16(9));
        QVERIFY(Graphics(1).IsUsed());
        QCOMPARE(FreeGraphicIndex(), qint16(3));
        QVERIFY(SaveGraphicsFile(image));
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
        QVERIFY(LoadGraphicsFile(image));
        QVERIFY(Graphics(1).IsUsed());
        QVERIFY(Graphics(2).IsUsed());
        QVERIFY(!Graphics(3).IsUsed());
        QCOMPARE(FreeGraphicIndex(), qint16(3));
        QVERIFY(SaveGraphicsFile(image));
        QCOMPARE(readBytes(image + QStringLiteral(".dgr")).size(), 8200);

        // A longer file keeps its tail: the records are written in place.
        writeBytes(image + QStringLiteral(".dgr"), QByteArray(9000, 'z'));
        Graphics.Allocate();
        QVERIFY(SaveGraphicsFile(image));
        const QByteArray after = readBytes(image + QStringLiteral(".dgr"));
        QCOMPARE(after.size(), 9000);
        QCOMPARE(after.left(8200), QByteArray(8200, '\0'));
    }

    void slotRule()
    {
        for (int slot = 1; slot <= 3; ++slot)
            Graphics(slot).Kind = GraphicDistance;
        QCOMPARE(FreeGraphicIndex(), qint16(4));
        Graphics(2).Clear();
        QCOMPARE(FreeGraphicIndex(), qint16(2));
        for (int slot = 1; slot <= 50; ++slot)
            Graphics(slot).Kind = GraphicText;
        QCOMPARE(FreeGraphicIndex(), qint16(-1));
        Graphics(37).Clear();
        QCOMPARE(FreeGraphicIndex(), qint16(37));
    }

    void unwritableFolderFailsWithoutHarm()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("file"));
        writeBytes(blocker, "x");
        const QString image = blocker + QStringLiteral("/img.dcm"); // its folder is a file
        Graphics(1).Kind = GraphicDistance;
        QVERIFY(!SaveGraphicsFile(image));
        QVERIFY(LoadGraphicsFile(image)); // nothing there to read: the overlay stays as it is
        QVERIFY(Graphics(1).IsUsed());
    }

    void backslashPathsWork()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("P1")));
        const QString image = dir.path() + QStringLiteral("\\P1\\img.dcm");
        QVERIFY(SaveGraphicsFile(image));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("P1/img.dcm.dgr"))));
    }
};

VELT_TEST_MAIN(TestSidecar)
#include "tst_sidecar.moc"
