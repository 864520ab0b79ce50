// The checks for images to print and series to burn, the JPEG export of a series and its thumbnails.
#include "TestSupport.h"

#include "platform/core/DataControl.h"
#include "platform/core/Database.h"
#include "platform/core/MsgBox.h"
#include "platform/core/WaitNotice.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/Settings.h"
#include "tools/pacssim/PacsSim.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace {

// The companion a converter writes for an image file: its name followed by suffix, every ".v2" removed.
QString Companion(const QString &filePath, const QString &suffix)
{
    QString path = filePath + suffix;
    path.remove(QStringLiteral(".v2"));
    return path;
}

bool HasCompanions(const QString &filePath)
{
    return QFile::exists(Companion(filePath, QStringLiteral(".jpeg"))) && QFile::exists(Companion(filePath, QStringLiteral(".jpg")));
}

bool HasNoCompanion(const QString &filePath)
{
    return !QFile::exists(Companion(filePath, QStringLiteral(".jpeg"))) && !QFile::exists(Companion(filePath, QStringLiteral(".jpg")));
}

} // namespace

// Drives the four procedures as the main window calls them.
class TestConnector : public QObject
{
    Q_OBJECT

    std::optional<SettingsOwner> m_settings; // each test's own, made in init()
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PacsSim::Server> m_server;
    DataControl m_conn; // the caller's scratch query
    DataControl m_notBurned;
    int SeriesToBurnCount = 0; // the count the burn check leaves to its caller
    QStringList m_notices; // what the export told its wait box

    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Stores count images of one series (numbers 1 to count) as the server does.
    QList<PacsSim::StoredImage> storeSeries(const QString &seriesUid, int count, bool v2File = false,
                                            bool backslashPath = false, bool writeFile = true)
    {
        QList<PacsSim::StoredImage> out;
        for (int i = 1; i <= count; ++i) {
            PacsSim::ImageSpec spec;
            spec.seriesUid = seriesUid;
            spec.imageNumber = i;
            spec.rows = spec.columns = 64;
            spec.v2File = v2File;
            spec.backslashPath = backslashPath;
            spec.writeFile = writeFile;
            PacsSim::StoredImage stored;
            QString error;
            if (!m_server->Store(spec, &stored, &error))
                qFatal("Store: %s", qPrintable(error));
            out.append(stored);
        }
        return out;
    }

    // The first column of every row of a query on the test database.
    QVariantList column(const QString &sql, const QVariantList &values = {})
    {
        DataControl probe;
        probe.setDatabaseName(m_server->dbPath());
        probe.setRecordSource(sql, values);
        if (!probe.Refresh())
            qWarning() << probe.lastError() << sql;
        QVariantList out;
        for (int row = 0; row < probe.RecordCount(); ++row)
            out.append(probe.ValueAt(row, 0));
        return out;
    }

    QVariantList exportedFlags(const QString &seriesUid)
    {
        return column(QStringLiteral("SELECT JpegExported FROM DICOMImages WHERE SeriesInst = ? ORDER BY Compteur"), {seriesUid});
    }

    void execute(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        if (!Database::Execute(m_server->dbPath(), sql, values, &error))
            qFatal("%s: %s", qPrintable(sql), qPrintable(error));
    }

    // The ObjectFiles of the thumbnails listed for a series, each checked to be its image's companion.
    QStringList thumbnailTags(const QString &seriesUid, int firstIndex)
    {
        QStringList tags;
        for (const SeriesThumbnail &thumbnail : LoadSeriesThumbnails(seriesUid, firstIndex)) {
            if (thumbnail.path != ThumbnailPathOf(thumbnail.objectFile) || !QFileInfo(thumbnail.path).isFile())
                qWarning() << "not the companion:" << thumbnail.path << thumbnail.objectFile;
            else
                tags.append(thumbnail.objectFile);
        }
        return tags;
    }

    static QStringList objectFiles(const QList<PacsSim::StoredImage> &images, int first, int count)
    {
        QStringList out;
        for (int i = first; i < first + count && i < images.size(); ++i)
            out.append(images.at(i).objectFile);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_settings.emplace();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<PacsSim::Server>(path(QStringLiteral("conquest.db")), path(QStringLiteral("images")));
        QString error;
        if (!m_server->CreateDatabase(&error))
            qFatal("CreateDatabase: %s", qPrintable(error));
        const ConquestDatabaseResult upgraded = OpenConquestDatabase(m_server->dbPath(), false);
        if (!upgraded.ok)
            qFatal("upgrade: %s", qPrintable(upgraded.error));
        Settings().ConquestDbPath = m_server->dbPath();
        Settings().ConquestImageDir = m_server->imageDir();
        Settings().WatchedImageDir.clear();
        SeriesToBurnCount = 0;

        m_conn = DataControl();
        m_notBurned = DataControl();
        m_notices.clear();
        WaitNotice::SetPresenter({[this](const QString &text) { m_notices.append(QStringLiteral("show ") + text); },
                                  [this](int done, int total) { m_notices.append(QStringLiteral("%1/%2").arg(done).arg(total)); },
                                  [this] { m_notices.append(QStringLiteral("hide")); }});
    }

    void cleanup()
    {
        WaitNotice::SetPresenter({});
        Database::Close(m_server->dbPath());
        m_server.reset();
        m_dir.reset();
    }

    // A series of 20 images, whether the server wrote ".dcm" or ".v2" files named with "/" or "\".
    void exportThenThumbnails_data()
    {
        QTest::addColumn<bool>("v2File");
        QTest::addColumn<bool>("backslashPath");
        QTest::newRow(".dcm, /") << false << false;
        QTest::newRow(".v2, \\") << true << true;
    }
    void exportThenThumbnails()
    {
        QFETCH(bool, v2File);
        QFETCH(bool, backslashPath);
        const QString series = QStringLiteral("1.2.840.1");
        const QList<PacsSim::StoredImage> images = storeSeries(series, 20, v2File, backslashPath);
        const QList<PacsSim::StoredImage> other = storeSeries(QStringLiteral("1.2.840.2"), 1);

        QVERIFY(ExportSeriesJpeg(series));
        QCOMPARE(m_notices.first(), QStringLiteral("show "));
        QCOMPARE(m_notices.last(), QStringLiteral("hide"));
        for (const PacsSim::StoredImage &image : images)
            QVERIFY2(HasCompanions(image.filePath), qPrintable(image.filePath));
        QCOMPARE(exportedFlags(series), QVariantList(20, qlonglong(-1)));
        // Another series is left alone.
        QVERIFY(HasNoCompanion(other.first().filePath));
        QCOMPARE(exportedFlags(QStringLiteral("1.2.840.2")), QVariantList{qlonglong(0)});

        // The first 14 images, in arrival order.
        QCOMPARE(thumbnailTags(series, 0), objectFiles(images, 0, 14));
        for (const SeriesThumbnail &thumbnail : LoadSeriesThumbnails(series, 0))
            QVERIFY2(!QImage(thumbnail.path).isNull(), qPrintable(thumbnail.path));

        // Counting starts at the first index given.
        QCOMPARE(thumbnailTags(series, 3), objectFiles(images, 3, 14));
        QCOMPARE(thumbnailTags(series, 15), objectFiles(images, 15, 5));

        // The third image's thumbnail companion missing: the list ends there, even though later ones exist.
        QVERIFY(QFile::remove(Companion(images.at(2).filePath, QStringLiteral(".jpeg"))));
        QCOMPARE(thumbnailTags(series, 0), objectFiles(images, 0, 2));
    }

    // Images marked exported whose companions exist are skipped (no converter runs on them); one marked
    // exported whose companions have gone is converted again; the result is true.
    void exportSkipsExportedImages_data()
    {
        QTest::addColumn<QList<int>>("markedWithCompanions");
        QTest::addColumn<QList<int>>("markedWithout");
        QTest::newRow("all exported") << QList<int>{0, 1, 2} << QList<int>{};
        QTest::newRow("first exported") << QList<int>{0} << QList<int>{};
        QTest::newRow("none exported") << QList<int>{} << QList<int>{};
        QTest::newRow("marked, companions gone") << QList<int>{0} << QList<int>{1, 2};
    }
    void exportSkipsExportedImages()
    {
        QFETCH(QList<int>, markedWithCompanions);
        QFETCH(QList<int>, markedWithout);
        const QString series = QStringLiteral("1.2.840.3");
        const QList<PacsSim::StoredImage> images = storeSeries(series, 3);
        const QByteArray stamp("made before");
        for (int i : markedWithCompanions) {
            execute(QStringLiteral("UPDATE DICOMImages SET JpegExported = -1 WHERE ObjectFile = ?"), {images.at(i).objectFile});
            for (const QString &suffix : {QStringLiteral(".jpeg"), QStringLiteral(".jpg")})
                writeBytes(Companion(images.at(i).filePath, suffix), stamp);
        }
        for (int i : markedWithout)
            execute(QStringLiteral("UPDATE DICOMImages SET JpegExported = -1 WHERE ObjectFile = ?"), {images.at(i).objectFile});

        QVERIFY(ExportSeriesJpeg(series));
        for (int i = 0; i < images.size(); ++i) {
            QVERIFY2(HasCompanions(images.at(i).filePath), qPrintable(QString::number(i)));
            // A companion made before is left as it was: no converter ran on that image.
            QCOMPARE(readBytes(Companion(images.at(i).filePath, QStringLiteral(".jpg"))) == stamp,
                     markedWithCompanions.contains(i));
        }
        QCOMPARE(exportedFlags(series), QVariantList(3, qlonglong(-1)));
    }

    // A row whose file is not written yet and a file that is no image: the converters fail on them and
    // the rest of the series is exported; those two stay not exported, so that the next opening tries
    // them again, and the one whose file has arrived meanwhile is then converted and marked.
    void unreadableImagesDoNotStopTheExport()
    {
        const QString series = QStringLiteral("1.2.840.4");
        QList<PacsSim::StoredImage> images = storeSeries(series, 1);
        images += storeSeries(series, 1, false, false, /*writeFile*/ false);
        images += storeSeries(series, 1);
        images += storeSeries(series, 1, true);
        QFile corrupt(images.at(2).filePath);
        QVERIFY(corrupt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        corrupt.write("not a DICOM file at all");
        corrupt.close();

        QVERIFY(ExportSeriesJpeg(series));
        QCOMPARE(exportedFlags(series), (QVariantList{qlonglong(-1), qlonglong(0), qlonglong(0), qlonglong(-1)}));
        QVERIFY(HasCompanions(images.at(0).filePath));
        QVERIFY(HasNoCompanion(images.at(1).filePath));
        QVERIFY(HasNoCompanion(images.at(2).filePath));
        QVERIFY(HasCompanions(images.at(3).filePath));

        QCOMPARE(thumbnailTags(series, 0), objectFiles(images, 0, 1));

        // The server writes the late file: the next opening converts it.
        QVERIFY(QFile::copy(images.at(0).filePath, images.at(1).filePath));
        QVERIFY(ExportSeriesJpeg(series));
        QCOMPARE(exportedFlags(series), (QVariantList{qlonglong(-1), qlonglong(-1), qlonglong(0), qlonglong(-1)}));
        QVERIFY(HasCompanions(images.at(1).filePath));
    }

    // An ObjectFile that leads out of the image folder, directly or once ".v2" is taken out of the
    // companion's name: no converter runs, so nothing is written outside; the row is not marked, like any
    // image that has no companions, and the next image is still exported.
    void objectFileOutsideTheImageFolder_data()
    {
        QTest::addColumn<QString>("objectFile");
        QTest::addColumn<QString>("fileAt");       // where the image file is put, under the test folder
        QTest::addColumn<QString>("forbiddenJpeg"); // the companion the converter would write
        QTest::newRow("..") << QStringLiteral("../outside/x.dcm") << QStringLiteral("outside/x.dcm")
                            << QStringLiteral("outside/x.dcm.jpeg");
        QTest::newRow("..\\") << QStringLiteral("..\\outside\\x.dcm") << QStringLiteral("outside/x.dcm")
                              << QStringLiteral("outside/x.dcm.jpeg");
        QTest::newRow(".v2 removal makes ..") << QStringLiteral("P1/.v2../.v2../x.dcm")
                                              << QStringLiteral("images/P1/.v2../.v2../x.dcm") << QStringLiteral("x.dcm.jpeg");
    }
    void objectFileOutsideTheImageFolder()
    {
        QFETCH(QString, objectFile);
        QFETCH(QString, fileAt);
        QFETCH(QString, forbiddenJpeg);
        const QString series = QStringLiteral("1.2.840.5");
        const QList<PacsSim::StoredImage> images = storeSeries(series, 2);
        QVERIFY(QDir().mkpath(QFileInfo(path(fileAt)).absolutePath()));
        QVERIFY(QFile::copy(images.at(0).filePath, path(fileAt)));
        execute(QStringLiteral("UPDATE DICOMImages SET ObjectFile = ? WHERE ObjectFile = ?"), {objectFile, images.at(0).objectFile});

        QVERIFY(ExportSeriesJpeg(series));
        QVERIFY(!QFile::exists(path(forbiddenJpeg)));
        QVERIFY(!QFile::exists(Companion(path(forbiddenJpeg).chopped(5), QStringLiteral(".jpg"))));
        QCOMPARE(exportedFlags(series), (QVariantList{qlonglong(0), qlonglong(-1)}));
        QVERIFY(HasCompanions(images.at(1).filePath));
    }

    // The wait box is up, with its own text, when the export starts, counts the images converted, and
    // goes afterwards, also on failure.
    void waitBoxDuringExport()
    {
        const QString series = QStringLiteral("1.2.840.6");
        storeSeries(series, 2);
        QVERIFY(ExportSeriesJpeg(series));
        QCOMPARE(m_notices.first(), QStringLiteral("show "));
        QVERIFY2(m_notices.contains(QStringLiteral("2/2")), qPrintable(m_notices.join(QLatin1Char(','))));
        QCOMPARE(m_notices.last(), QStringLiteral("hide"));

        m_notices.clear();
        Settings().ConquestDbPath = path(QStringLiteral("missing.db"));
        QVERIFY(!ExportSeriesJpeg(series));
        QCOMPARE(m_notices, (QStringList{QStringLiteral("show "), QStringLiteral("hide")}));
    }

    void thumbnailPath_data()
    {
        QTest::addColumn<QString>("imageDir");
        QTest::addColumn<QString>("objectFile");
        QTest::addColumn<QString>("expected");
        QTest::newRow("\\ and .v2") << QStringLiteral("/srv/pacs") << QStringLiteral("P1\\IMG1.v2") << QStringLiteral("/srv/pacs/P1/IMG1.jpeg");
        QTest::newRow("folder ends with /") << QStringLiteral("/srv/pacs/") << QStringLiteral("P1\\IMG1.v2") << QStringLiteral("/srv/pacs/P1/IMG1.jpeg");
        QTest::newRow("folder ends with \\") << QStringLiteral("/srv/pacs\\") << QStringLiteral("P1/IMG1.v2") << QStringLiteral("/srv/pacs/P1/IMG1.jpeg");
        QTest::newRow(".dcm") << QStringLiteral("/srv/pacs") << QStringLiteral("P1/IMG1.dcm") << QStringLiteral("/srv/pacs/P1/IMG1.dcm.jpeg");
        QTest::newRow("case counts") << QStringLiteral("/srv/pacs") << QStringLiteral("P1\\IMG1.V2") << QStringLiteral("/srv/pacs/P1/IMG1.V2.jpeg");
        QTest::newRow("every .v2") << QStringLiteral("/srv/pacs") << QStringLiteral("P1/a.v2.v2") << QStringLiteral("/srv/pacs/P1/a.jpeg");
    }
    void thumbnailPath()
    {
        QFETCH(QString, imageDir);
        QFETCH(QString, objectFile);
        QFETCH(QString, expected);
        Settings().ConquestImageDir = imageDir;
        QCOMPARE(ThumbnailPathOf(objectFile), expected);
    }

    void imagesToPrint_data()
    {
        QTest::addColumn<bool>("unprinted");
        QTest::addColumn<QString>("watched");  // "" setting, "empty", "missing", or a file name put in the folder
        QTest::addColumn<bool>("brokenDatabase");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("label");    // empty: left as it was
        const QString none = QStringLiteral("Il n'y a pas d'images à imprimer");
        const QString some = QStringLiteral("Il y a des images à imprimer");
        QTest::newRow("nothing, no folder set") << false << QStringLiteral("") << false << false << none;
        QTest::newRow("nothing, empty folder") << false << QStringLiteral("empty") << false << false << none;
        QTest::newRow("nothing, no picture in folder") << false << QStringLiteral("notes.txt") << false << false << none;
        QTest::newRow("picture .JPG in folder") << false << QStringLiteral("SCAN.JPG") << false << true << some;
        QTest::newRow("picture .bmp in folder") << false << QStringLiteral("scan.bmp") << false << true << some;
        QTest::newRow("picture .jpeg in folder") << false << QStringLiteral("scan.jpeg") << false << true << some;
        QTest::newRow("unprinted image") << true << QStringLiteral("") << false << true << some;
        QTest::newRow("unprinted image, missing folder") << true << QStringLiteral("missing") << false << true << QString();
        QTest::newRow("nothing, missing folder") << false << QStringLiteral("missing") << false << false << QString();
        QTest::newRow("database fails") << true << QStringLiteral("scan.bmp") << true << false << QString();
    }
    void imagesToPrint()
    {
        QFETCH(bool, unprinted);
        QFETCH(QString, watched);
        QFETCH(bool, brokenDatabase);
        QFETCH(bool, expected);
        QFETCH(QString, label);
        storeSeries(QStringLiteral("1.2.840.7"), 2, false, false, false);
        if (!unprinted)
            execute(QStringLiteral("UPDATE DICOMImages SET Printed = -1"));
        if (watched == QLatin1String("missing")) {
            Settings().WatchedImageDir = path(QStringLiteral("no such folder"));
        } else if (!watched.isEmpty()) {
            Settings().WatchedImageDir = path(QStringLiteral("watched"));
            QVERIFY(QDir().mkpath(Settings().WatchedImageDir));
            if (watched != QLatin1String("empty")) {
                QFile file(Settings().WatchedImageDir + QLatin1Char('/') + watched);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        if (brokenDatabase)
            Settings().ConquestDbPath = path(QStringLiteral("missing.db"));
        const ImagesToPrint answer = HasImagesToPrint();
        QCOMPARE(answer.answer, expected);
        QCOMPARE(answer.statusText, label);
    }

    // The answer and the count describe the not-burned list as the caller last loaded it.
    void seriesToBurn()
    {
        // A list never loaded counts no rows.
        SeriesToBurnCount = 5;
        QVERIFY(!HasSeriesToBurn(m_conn, m_notBurned, SeriesToBurnCount));
        QCOMPARE(SeriesToBurnCount, 0);
        QCOMPARE(m_notBurned.recordSource(), QStringLiteral("SELECT * FROM DICOMSeries WHERE Burned = 0 ORDER BY Compteur"));

        storeSeries(QStringLiteral("1.2.840.8"), 2);
        QVERIFY(m_notBurned.Refresh()); // the caller's refresh
        QVERIFY(HasSeriesToBurn(m_conn, m_notBurned, SeriesToBurnCount));
        QCOMPARE(SeriesToBurnCount, 1);

        // A new examination arrives: the list shows it only after the caller refreshes.
        storeSeries(QStringLiteral("1.2.840.9"), 1);
        QVERIFY(HasSeriesToBurn(m_conn, m_notBurned, SeriesToBurnCount));
        QCOMPARE(SeriesToBurnCount, 1);
        QCOMPARE(m_notBurned.RecordCount(), 1);
        QVERIFY(m_notBurned.Refresh());
        QCOMPARE(m_notBurned.RecordCount(), 2);
        m_notBurned.MoveLast();
        QCOMPARE(m_notBurned.Value(QStringLiteral("SeriesInst")).toString(), QStringLiteral("1.2.840.9"));
        QVERIFY(HasSeriesToBurn(m_conn, m_notBurned, SeriesToBurnCount));
        QCOMPARE(SeriesToBurnCount, 2);

        // Burned series leave the list at its next refresh.
        execute(QStringLiteral("UPDATE DICOMSeries SET Burned = -1"));
        QVERIFY(m_notBurned.Refresh());
        QVERIFY(!HasSeriesToBurn(m_conn, m_notBurned, SeriesToBurnCount));
        QCOMPARE(SeriesToBurnCount, 0);

        // A database error answers no and keeps the last count.
        execute(QStringLiteral("UPDATE DICOMSeries SET Burned = 0"));
        QVERIFY(m_notBurned.Refresh());
        QVERIFY(HasSeriesToBurn(m_conn, m_notBurned, SeriesToBurnCount));
        Settings().ConquestDbPath = path(QStringLiteral("missing.db"));
        QVERIFY(!HasSeriesToBurn(m_conn, m_notBurned, SeriesToBurnCount));
        QCOMPARE(SeriesToBurnCount, 2);
        // The failure stays on the caller's query, where the survey tick looks for a lock.
        QVERIFY(!m_conn.lastError().isEmpty());
    }

    // Without a window to show them, the start-up's failure boxes are logged and answered with the
    // button that changes nothing: the settings dialog is not offered and nothing waits for a user.
    void databaseFailureWithoutWindows()
    {
        bool settingsOffered = false;
        TestSupport::ScopedValue<std::function<void()>> offer(OpenSettingsOnDatabaseFailure,
                                                               [&settingsOffered] { settingsOffered = true; });
        Settings().ConquestDbPath = path(QStringLiteral("missing.db"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^message box without a window to show it: ")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^message box without a window to show it: VeltDICOM: La base")));
        QVERIFY(!InitConquestDatabase());
        QVERIFY(!settingsOffered);
        QCOMPARE(MsgBox::Show(QStringLiteral("?"), QStringLiteral("t"), MsgBox::Question, MsgBox::OkCancel), MsgBox::AnswerCancel);
        QCOMPARE(MsgBox::Input(QStringLiteral("?"), QStringLiteral("t"), QStringLiteral("proposed")), QString());
    }

    // A series identifier is matched as it is, quotes included.
    void quotedSeriesIdentifier()
    {
        const QList<PacsSim::StoredImage> quoted = storeSeries(QStringLiteral("1.2'3"), 2);
        const QList<PacsSim::StoredImage> doubled = storeSeries(QStringLiteral("1.2''3"), 1);
        const QList<PacsSim::StoredImage> plain = storeSeries(QStringLiteral("1.2"), 1);

        QVERIFY(ExportSeriesJpeg(QStringLiteral("1.2'3")));
        QCOMPARE(exportedFlags(QStringLiteral("1.2'3")), QVariantList(2, qlonglong(-1)));
        QCOMPARE(exportedFlags(QStringLiteral("1.2''3")), QVariantList{qlonglong(0)});
        QCOMPARE(exportedFlags(QStringLiteral("1.2")), QVariantList{qlonglong(0)});

        QCOMPARE(thumbnailTags(QStringLiteral("1.2'3"), 0), objectFiles(quoted, 0, 2));
    }
};

VELT_TEST_MAIN(TestConnector)
#include "tst_connector.moc"
