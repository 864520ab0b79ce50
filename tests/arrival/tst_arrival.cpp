// The arrival watch and the lists of the first page: name and date filling, the notice, the survey
// tick over the three lists, the searches, and ticks while the server keeps writing.
#include "TestStartup.h"
#include "TestSupport.h"
#include "TestConsole.h"
#include "TestDatabase.h"

#include "console/core/ArrivalWatch.h"
#include "console/core/SeriesLists.h"
#include "platform/core/DataControl.h"
#include "platform/core/Database.h"
#include "shared/core/ConquestDatabaseConnector.h"
#include "shared/core/Settings.h"
#include "tools/pacssim/PacsSim.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <memory>
#include <sqlite3.h>
#include <thread>

namespace {

const QString kNothing = QStringLiteral("Il n'y a pas de nouveau dossier à traiter");
const QString kReceiving = QStringLiteral("Réception des données en cours...");
const QString kNewFiles = QStringLiteral("Il y a des nouveaux dossiers à traiter");


PacsSim::ImageSpec Image(const QString &patientId, const QByteArray &name, const QString &seriesUid, int number,
                         const QString &date = QStringLiteral("20241103"))
{
    PacsSim::ImageSpec spec;
    spec.patientId = patientId;
    spec.patientName = name;
    spec.seriesUid = seriesUid;
    spec.studyUid = seriesUid + QStringLiteral(".0");
    spec.imageNumber = number;
    spec.studyDate = date;
    spec.writeFile = false;
    return spec;
}

QStringList ListColumn(const DataControl &list, const QString &column)
{
    QStringList out;
    for (int row = 0; row < list.RecordCount(); ++row)
        out.append(list.ValueAt(row, column).toString());
    return out;
}

// Plays the server writing while the console ticks: a connection of its own without busy timeout that
// retries a locked statement as the server does, and now and then holds the write lock, or the whole
// file, for a second or more. Writes image, series and patient rows, each committed on its own.
class ServerWriter
{
public:
    explicit ServerWriter(const QString &path) { sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr); }
    ~ServerWriter() { sqlite3_close(m_db); }
    ServerWriter(const ServerWriter &) = delete;
    ServerWriter &operator=(const ServerWriter &) = delete;

    QString error;

    void Run(int seriesCount, int imagesPerSeries, const QString &date)
    {
        int written = 0;
        int holds = 0;
        for (int s = 0; s < seriesCount && error.isEmpty(); ++s) {
            for (int i = 1; i <= imagesPerSeries && error.isEmpty(); ++i) {
                const bool hold = written > 0 && written % 40 == 0;
                if (hold && !Exec(holds % 2 == 0 ? "BEGIN IMMEDIATE" : "BEGIN EXCLUSIVE"))
                    return;
                StoreImage(s, i, date);
                if (hold) {
                    QThread::msleep(holds % 2 == 0 ? 1500 : 1000);
                    if (!Exec("COMMIT"))
                        return;
                    ++holds;
                }
                ++written;
                QThread::msleep(2);
            }
        }
    }

private:
    sqlite3 *m_db = nullptr;

    bool Exec(const char *sql, const QStringList &values = {})
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray utf8 = values.at(i).toUtf8();
            sqlite3_bind_text(st, i + 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        }
        int rc = SQLITE_BUSY;
        // About a minute of retries, as the server allows itself.
        for (int attempt = 0; attempt < 6000; ++attempt) {
            rc = sqlite3_step(st);
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                break;
            sqlite3_reset(st);
            QThread::msleep(10);
        }
        if (rc != SQLITE_DONE)
            error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    }

    void StoreImage(int s, int i, const QString &date)
    {
        const QString series = QStringLiteral("9.%1").arg(s);
        const QString patient = QStringLiteral("R%1").arg(s % 7);
        Exec("INSERT INTO DICOMImages (SOPInstanc, SOPClassUI, ImageNumbe, ImageDate, ImagePat, SeriesInst, ObjectFile, "
             "DeviceName) VALUES (?, '1.2.840.10008.5.1.4.1.1.2', ?, ?, ?, ?, ?, 'MAG0')",
             {QStringLiteral("%1.%2").arg(series).arg(i), QString::number(i), date, patient, series,
              patient + QStringLiteral("/img%1_%2.dcm").arg(s).arg(i)})
            && Exec("INSERT INTO DICOMSeries (SeriesInst, SeriesNumb, SeriesDate, Modality, SeriesPat, StudyInsta) "
                    "VALUES (?, '1', ?, 'CT', ?, ?) ON CONFLICT(SeriesInst) DO NOTHING",
                    {series, date, patient, series + QStringLiteral(".0")})
            && Exec("INSERT INTO DICOMPatients (PatientID, PatientNam) VALUES (?, ?) ON CONFLICT(PatientID) DO NOTHING",
                    {patient, QStringLiteral("RELIAB%1^TEST").arg(s % 7)});
    }
};

// Plays the server storing one image row at a time while the console works: no busy timeout, a locked
// statement retried every millisecond, and the longest wait for the lock recorded.
class WaitingWriter
{
public:
    explicit WaitingWriter(const QString &path) { sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr); }
    ~WaitingWriter() { sqlite3_close(m_db); }
    WaitingWriter(const WaitingWriter &) = delete;
    WaitingWriter &operator=(const WaitingWriter &) = delete;

    std::atomic<qint64> longestWaitMs{0};
    std::atomic<int> written{0};
    QString error;

    void Run(const std::atomic<bool> &stop)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT INTO DICOMImages (SOPInstanc, ImageDate, ImagePat, SeriesInst, ObjectFile) "
                                 "VALUES ('w.' || ?1, '20241103', 'B1', 'w', 'w/' || ?1 || '.dcm')",
                           -1, &st, nullptr);
        while (!stop && error.isEmpty()) {
            // The wait for the lock: from the first try to the start of the one that got it.
            QElapsedTimer waited;
            waited.start();
            qint64 lastTry = 0;
            sqlite3_bind_int(st, 1, written.load());
            int rc = sqlite3_step(st);
            while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited.elapsed() < 60000) {
                sqlite3_reset(st);
                QThread::msleep(1);
                lastTry = waited.elapsed();
                rc = sqlite3_step(st);
            }
            longestWaitMs = std::max(longestWaitMs.load(), lastTry);
            if (rc != SQLITE_DONE)
                error = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_reset(st);
            ++written;
            QThread::msleep(5);
        }
        sqlite3_finalize(st);
    }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace

class TestArrival : public QObject
{
    Q_OBJECT

    std::optional<SettingsOwner> m_settings; // each test's own, made in init()
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PacsSim::Server> m_server;
    // The main window's data controls.
    std::unique_ptr<DataControl> Conn, DataIdentities, NotBurned, ByName, ByDate;
    int SeriesToBurnCount = 0; // kept from one tick to the next, as the main window keeps it

    // An upgraded server database, empty or with the rows stored by the caller afterwards; it becomes
    // ConquestDbPath.
    void newDatabase()
    {
        QString error;
        m_server = NewUpgradedServer(m_dir->path(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }
    void store(const PacsSim::ImageSpec &spec)
    {
        QString error;
        QVERIFY2(m_server->Store(spec, nullptr, &error), qPrintable(error));
    }
    SurveyTick tick()
    {
        return SurveyTick(*NotBurned, *ByName, *ByDate, *Conn, *DataIdentities, SeriesToBurnCount,
                          [this](int &count) { return HasSeriesToBurn(*Conn, *NotBurned, count); });
    }
    bool setName(QString *error = nullptr) { return SetName(*Conn, *DataIdentities, error); }

private Q_SLOTS:
    void init()
    {
        m_settings.emplace();
        m_dir = std::make_unique<QTemporaryDir>();
        for (auto *c : {&Conn, &DataIdentities, &NotBurned, &ByName, &ByDate})
            *c = std::make_unique<DataControl>();
        SeriesToBurnCount = 0;
    }
    void cleanup()
    {
        if (m_server)
            Database::Close(m_server->dbPath());
        m_server.reset();
        m_dir.reset();
    }

    void arrivalNotice_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("old");
        QTest::addColumn<bool>("openButton");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("icon");
        QTest::addColumn<int>("blink");
        QTest::newRow("empty list") << 0 << 0 << 0 << false << kNothing << false << 0;
        QTest::newRow("emptied since last count") << 0 << 3 << 3 << false << kNothing << false << 0;
        QTest::newRow("first rows into an empty list") << 2 << 0 << 0 << false << kReceiving << true << 100;
        QTest::newRow("list still growing") << 5 << 3 << 1 << true << kReceiving << true << 100;
        QTest::newRow("stopped growing") << 3 << 3 << 0 << true << kNewFiles << true << 500;
        QTest::newRow("shrunk after growing") << 2 << 3 << 1 << true << kNewFiles << true << 500;
        QTest::newRow("stable") << 3 << 3 << 3 << true << kNewFiles << true << 0;
        QTest::newRow("stable after shrinking") << 3 << 3 << 4 << true << kNewFiles << true << 0;
    }
    void arrivalNotice()
    {
        QFETCH(int, n);
        QFETCH(int, c);
        QFETCH(int, old);
        const ArrivalNotice notice = ComputeArrivalNotice(n, c, old);
        QTEST(notice.openButtonVisible, "openButton");
        QTEST(notice.text, "text");
        QTEST(notice.iconShown, "icon");
        QTEST(notice.blinkInterval, "blink");
    }

    void setNameFillsNamesAndDates()
    {
        newDatabase();
        const QString today = TestSupport::TestDay().toString(Qt::ISODate);
        // Trailing carets; an image and a series date of their own.
        PacsSim::ImageSpec doe = Image(QStringLiteral("P1"), "DOE^JOHN^^", QStringLiteral("1.1"), 1);
        doe.seriesDate = QStringLiteral("20241102");
        doe.imageDate = QStringLiteral("20241103");
        store(doe);
        doe.imageNumber = 2;
        store(doe);
        // A Latin-1 name, no image date and no series date: today.
        PacsSim::ImageSpec latin = Image(QStringLiteral("P2"), "M\xC9NARD^\xC9LISE", QStringLiteral("1.2"), 1);
        latin.imageDate = QStringLiteral("-");
        store(latin);
        // A patient missing from DICOMPatients; the image has a name already.
        store(Image(QStringLiteral("P3"), "GONE^AWAY", QStringLiteral("1.3"), 1));
        // A series with a scan date already and no name: named, its date kept.
        store(Image(QStringLiteral("P4"), "DATED^SERIES", QStringLiteral("1.4"), 1));
        // A patient ID in 8-bit text, beside a patient whose ID decodes to the same text from UTF-8.
        store(Image(QStringLiteral("PX"), "DUPONT^MARIE", QStringLiteral("1.5"), 1));
        store(Image(QStringLiteral("PY"), "WRONG^ONE", QStringLiteral("1.6"), 1));

        RawDb db(Settings().ConquestDbPath);
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMSeries SET SeriesDate = NULL WHERE SeriesInst = '1.2'")), SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("DELETE FROM DICOMPatients WHERE PatientID = 'P3'")), SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMImages SET PatientName = 'KEPT' WHERE ImagePat = 'P3'")), SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMSeries SET ScanDate = '2020-01-01', PatientName = '' WHERE SeriesInst = '1.4'")),
                 SQLITE_OK);
        for (const auto &[table, column] : {std::pair{"DICOMImages", "ImagePat"}, std::pair{"DICOMSeries", "SeriesPat"},
                                            std::pair{"DICOMPatients", "PatientID"}}) {
            QCOMPARE(db.exec(QStringLiteral("UPDATE %1 SET %2 = CAST(X'50C9' AS TEXT) WHERE %2 = 'PX'").arg(table, column)), SQLITE_OK);
            QCOMPARE(db.exec(QStringLiteral("UPDATE %1 SET %2 = CAST(X'50C389' AS TEXT) WHERE %2 = 'PY'").arg(table, column)), SQLITE_OK);
        }

        QString error;
        QVERIFY2(setName(&error), qPrintable(error));

        // Every image is processed, named when its patient is known, dated in any case.
        QCOMPARE(db.rows(QStringLiteral("SELECT SeriesInst, PatientName, ScanDate, Burned FROM DICOMImages ORDER BY Compteur")),
                 (QList<QVariantList>{
                     {"1.1", "DOE JOHN  ", "2024-11-03", -1LL},
                     {"1.1", "DOE JOHN  ", "2024-11-03", -1LL},
                     {"1.2", QString::fromUtf8("MÉNARD ÉLISE"), today, -1LL},
                     {"1.3", "KEPT", "2024-11-03", -1LL},
                     {"1.4", "DATED SERIES", "2024-11-03", -1LL},
                     {"1.5", "DUPONT MARIE", "2024-11-03", -1LL},
                     {"1.6", "WRONG ONE", "2024-11-03", -1LL},
                 }));
        // Series: named and dated, Burned left alone; the one dated before keeps its date.
        QCOMPARE(db.rows(QStringLiteral("SELECT SeriesInst, PatientName, ScanDate, Burned FROM DICOMSeries ORDER BY Compteur")),
                 (QList<QVariantList>{
                     {"1.1", "DOE JOHN  ", "2024-11-02", 0LL},
                     {"1.2", QString::fromUtf8("MÉNARD ÉLISE"), today, 0LL},
                     {"1.3", QVariant(), "2024-11-03", 0LL},
                     {"1.4", "DATED SERIES", "2020-01-01", 0LL},
                     {"1.5", "DUPONT MARIE", "2024-11-03", 0LL},
                     {"1.6", "WRONG ONE", "2024-11-03", 0LL},
                 }));
        // Names are written as UTF-8 whatever the server's bytes were.
        QCOMPARE(db.value(QStringLiteral("SELECT hex(PatientName) FROM DICOMSeries WHERE SeriesInst = '1.2'")).toString(),
                 QString::fromLatin1(QString::fromUtf8("MÉNARD ÉLISE").toUtf8().toHex().toUpper()));

        // Conn stays on the series query, every series not burned.
        QCOMPARE(Conn->recordSource(), QStringLiteral("SELECT * FROM DICOMSeries WHERE Burned = 0"));
        QCOMPARE(Conn->RecordCount(), 6);

        // A processed row is never taken up again.
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMImages SET PatientName = 'CHANGED' WHERE SeriesInst = '1.1'")), SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMSeries SET PatientName = 'CHANGED' WHERE SeriesInst = '1.1'")), SQLITE_OK);
        QVERIFY(setName());
        QCOMPARE(db.column(QStringLiteral("SELECT DISTINCT PatientName FROM DICOMImages WHERE SeriesInst = '1.1'")),
                 QStringList{"CHANGED"});
        QCOMPARE(db.value(QStringLiteral("SELECT PatientName FROM DICOMSeries WHERE SeriesInst = '1.1'")).toString(),
                 QStringLiteral("CHANGED"));
    }

    // A date that gives no valid date is taken as today, like an empty one: every row is still
    // processed, and the rows after the damaged one are not held up.
    void setNameDatesUnreadableDatesToday_data()
    {
        QTest::addColumn<QString>("update");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QStringList>("series");
        const QString today = TestSupport::TestDay().toString(Qt::ISODate);
        QTest::newRow("image date") << QStringLiteral("UPDATE DICOMImages SET ImageDate = '20241399' WHERE ImageNumbe = '2'")
                                    << QStringList{"-1/2024-11-03", "-1/" + today, "-1/2024-11-03"}
                                    << QStringList{"ONE A/2024-11-03", "TWO B/2024-11-03"};
        QTest::newRow("series date") << QStringLiteral("UPDATE DICOMSeries SET SeriesDate = '2024AB01' WHERE SeriesInst = '1.1'")
                                     << QStringList{"-1/2024-11-03", "-1/2024-11-03", "-1/2024-11-03"}
                                     << QStringList{"ONE A/" + today, "TWO B/2024-11-03"};
    }
    void setNameDatesUnreadableDatesToday()
    {
        QFETCH(QString, update);
        QFETCH(QStringList, images);
        QFETCH(QStringList, series);
        newDatabase();
        store(Image(QStringLiteral("P1"), "ONE^A", QStringLiteral("1.1"), 1));
        store(Image(QStringLiteral("P1"), "ONE^A", QStringLiteral("1.1"), 2));
        store(Image(QStringLiteral("P2"), "TWO^B", QStringLiteral("1.2"), 1));
        RawDb db(Settings().ConquestDbPath);
        QCOMPARE(db.exec(update), SQLITE_OK);

        QString error;
        QVERIFY2(setName(&error), qPrintable(error));
        QCOMPARE(db.column(QStringLiteral("SELECT Burned || '/' || ifnull(ScanDate, '') FROM DICOMImages ORDER BY Compteur")),
                 images);
        QCOMPARE(db.column(QStringLiteral("SELECT PatientName || '/' || ifnull(ScanDate, '') FROM DICOMSeries ORDER BY Compteur")),
                 series);
        QVERIFY(sqlite3_get_autocommit(Database::Handle(Database::Connection(Settings().ConquestDbPath))));
    }

    void searchByDate()
    {
        newDatabase();
        store(Image(QStringLiteral("P1"), "ZED^ONE", QStringLiteral("2.1"), 1, QStringLiteral("20241103")));
        store(Image(QStringLiteral("P2"), "ABEL^TWO", QStringLiteral("2.2"), 1, QStringLiteral("20241102")));
        store(Image(QStringLiteral("P3"), "ABEL^TWO", QStringLiteral("2.3"), 1, QStringLiteral("20241103")));
        store(Image(QStringLiteral("P4"), "MOE^THREE", QStringLiteral("2.4"), 1, QStringLiteral("20241104")));
        store(Image(QStringLiteral("P5"), "ABEL^TWO", QStringLiteral("2.5"), 1, QStringLiteral("20241103")));
        QVERIFY(setName());

        // One day: that day's series by name then arrival, the list on its last row.
        QVERIFY(SearchSeriesByDate(*ByDate, Settings().ConquestDbPath, QDate(2024, 11, 3), QDate(2024, 11, 3)));
        QCOMPARE(ListColumn(*ByDate, QStringLiteral("SeriesInst")), (QStringList{"2.3", "2.5", "2.1"}));
        QCOMPARE(ByDate->AbsolutePosition(), 2);
        QVERIFY(ByDate->CanUpdate());

        // Both ends included, days first.
        QVERIFY(SearchSeriesByDate(*ByDate, Settings().ConquestDbPath, QDate(2024, 11, 2), QDate(2024, 11, 3)));
        QCOMPARE(ListColumn(*ByDate, QStringLiteral("SeriesInst")), (QStringList{"2.2", "2.3", "2.5", "2.1"}));

        QVERIFY(!SearchSeriesByDate(*ByDate, Settings().ConquestDbPath, QDate(2024, 11, 5), QDate(2024, 11, 30)));
        QCOMPARE(ByDate->AbsolutePosition(), -1);
    }

    void searchByName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("prefix, any case") << "abel" << QStringList{"Abel three", "ABEL TWO"};
        QTest::newRow("single quote") << "o'b" << QStringList{"O'BRIEN PAT"};
        QTest::newRow("star is a star") << "A*" << QStringList{"A*B"};
        QTest::newRow("question mark is itself") << "A?" << QStringList{"A?C"};
        QTest::newRow("percent is itself") << "50%" << QStringList{"50% OFF"};
        QTest::newRow("underscore is itself") << "A_" << QStringList{"A_D"};
        QTest::newRow("bracket and hash") << "[A" << QStringList{"[AB]C"};
        QTest::newRow("hash") << "#" << QStringList{"#1 X"};
        QTest::newRow("backslash") << "B\\" << QStringList{"B\\S"};
        QTest::newRow("accented capital found by small letter")
            << QString::fromUtf8("é")
            << QStringList{QString::fromUtf8("élise petit"), QString::fromUtf8("ÉLODIE MARTIN"), "ELODIE PLAIN"};
        QTest::newRow("no accent typed finds accented names")
            << "lefe" << QStringList{"LEFEVRE ANNE", QString::fromUtf8("LEFÈVRE JEAN"), QString::fromUtf8("lefèvre marie")};
        QTest::newRow("accent typed finds plain names")
            << QString::fromUtf8("LEFÈ") << QStringList{"LEFEVRE ANNE", QString::fromUtf8("LEFÈVRE JEAN"), QString::fromUtf8("lefèvre marie")};
        QTest::newRow("letters without decomposition") << "lukasz" << QStringList{QString::fromUtf8("ŁUKASZ ÉMILE")};
        QTest::newRow("ligature") << "coe" << QStringList{QString::fromUtf8("CŒUR LÉA")};
        // Names the index reads by the ranges of their first character: kept in 8-bit text, begun by a
        // combining mark, in full-width letters.
        QTest::newRow("name kept in 8-bit text") << "otto" << QStringList{QString::fromUtf8("ÖTTO HUIT")};
        QTest::newRow("combining mark first") << "umm" << QStringList{QString::fromUtf8("\u0301UMMA MARQUE")};
        QTest::newRow("full-width letters") << "ulf" << QStringList{QString::fromUtf8("ＵＬＦ LARGE")};
        QTest::newRow("empty box: only empty names") << "" << QStringList{""};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }
    void searchByName()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        newDatabase();
        const QList<QByteArray> names = {"ABEL^TWO", "Abel^three", "O'BRIEN^PAT", "A*B", "AXB", "A?C", "AYC",
                                         "50%^OFF", "50X^OFF", "A_D", "AZD", "[AB]C", "#1^X", "B\\S", "BXS",
                                         "\xC9LODIE^MARTIN", "\xC3\xA9lise^petit", "ELODIE^PLAIN", "NONAME",
                                         "LEF\xC8VRE^JEAN", "lef\xC3\xA8vre^marie", "LEFEVRE^ANNE", "LEFORT^PAUL",
                                         "\xC5\x81UKASZ^\xC3\x89MILE", "C\xC5\x92UR^L\xC3\x89" "A", "RAW^ONE", "RAW^TWO", "RAW^THREE"};
        int n = 0;
        for (const QByteArray &name : names) {
            ++n;
            store(Image(QStringLiteral("P%1").arg(n), name, QStringLiteral("3.%1").arg(n), 1));
        }
        QVERIFY(setName());
        RawDb db(Settings().ConquestDbPath);
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMSeries SET PatientName = '' WHERE PatientName = 'NONAME'")), SQLITE_OK);
        for (const auto &[stored, name] : {std::pair{"RAW ONE", QByteArray("\xD6TTO HUIT")},
                                           std::pair{"RAW TWO", QByteArray("\xCC\x81" "UMMA MARQUE")},
                                           std::pair{"RAW THREE", QByteArray("\xEF\xBC\xB5\xEF\xBC\xAC\xEF\xBC\xA6 LARGE")}})
            QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMSeries SET PatientName = ? WHERE PatientName = ?"),
                             {name, QString::fromLatin1(stored)}),
                     SQLITE_OK);

        const bool hasRows = SearchSeriesByName(*ByName, Settings().ConquestDbPath, typed);
        QCOMPARE(ListColumn(*ByName, QStringLiteral("PatientName")), expected);
        QCOMPARE(hasRows, !expected.isEmpty());
        QCOMPARE(ByName->AbsolutePosition(), expected.isEmpty() ? -1 : 0);
    }

    // Names sort as a French reader expects: case and accents count only between otherwise equal names.
    // The collation lives in the console's connection only: nothing the server runs depends on it.
    void listsSortNamesTheFrenchWay()
    {
        newDatabase();
        const QList<QByteArray> names = {"ZOLA^EMILE", "durand^marie", "\xC9TIENNE^PAUL", "\xC5\x81UKASZ^\xC3\x89MILE",
                                         "MUNOZ^ANA", "M\xDCLLER^HANS", "Durand^Marie", "DURAND^MARC"};
        int n = 0;
        for (const QByteArray &name : names) {
            ++n;
            store(Image(QStringLiteral("P%1").arg(n), name, QStringLiteral("9.%1").arg(n), 1));
        }
        QVERIFY(setName());
        const QStringList french = {"DURAND MARC", "durand marie", "Durand Marie", QString::fromUtf8("ÉTIENNE PAUL"),
                                    QString::fromUtf8("ŁUKASZ ÉMILE"), QString::fromUtf8("MÜLLER HANS"), "MUNOZ ANA",
                                    "ZOLA EMILE"};
        QVERIFY(SearchSeriesByDate(*ByDate, Settings().ConquestDbPath, QDate(2024, 11, 3), QDate(2024, 11, 3)));
        QCOMPARE(ListColumn(*ByDate, QStringLiteral("PatientName")), french);
        QVERIFY(SearchSeriesByName(*ByName, Settings().ConquestDbPath, QStringLiteral("m")));
        QCOMPARE(ListColumn(*ByName, QStringLiteral("PatientName")), (QStringList{QString::fromUtf8("MÜLLER HANS"), "MUNOZ ANA"}));

        RawDb server(Settings().ConquestDbPath);
        QCOMPARE(server.value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%FRENCH%' "
                                             "OR sql LIKE '%namekey%' OR sql LIKE '%casefold%'")).toInt(), 0);
        store(Image(QStringLiteral("P99"), "NEW^ONE", QStringLiteral("9.99"), 1));
    }

    // A hostile 1 MB name costs a list nothing: names are saved at the column's 255 characters, and a
    // long name already in a row is shown cut.
    void hostileLongNamesAreCut()
    {
        newDatabase();
        const QByteArray huge = "HUGE^" + QByteArray(1 << 20, 'X');
        store(Image(QStringLiteral("P1"), huge, QStringLiteral("10.1"), 1));
        store(Image(QStringLiteral("P2"), "SHORT^ONE", QStringLiteral("10.2"), 1));
        QVERIFY(setName());
        RawDb db(Settings().ConquestDbPath);
        QCOMPARE(db.value(QStringLiteral("SELECT length(PatientName) FROM DICOMSeries WHERE SeriesInst = '10.1'")).toInt(), 255);
        QCOMPARE(db.value(QStringLiteral("SELECT length(PatientName) FROM DICOMImages WHERE SeriesInst = '10.1'")).toInt(), 255);

        // A row holding a whole megabyte (written by another program) is shown cut, and still found.
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMSeries SET PatientName = ? WHERE SeriesInst = '10.1'"),
                         {QString::fromLatin1(huge)}),
                 SQLITE_OK);
        QVERIFY(SearchSeriesByDate(*ByDate, Settings().ConquestDbPath, QDate(2024, 11, 3), QDate(2024, 11, 3)));
        const QString shown = ByDate->ValueAt(0, QStringLiteral("PatientName")).toString();
        QCOMPARE(shown.size(), kListTextLength + 1);
        QVERIFY(shown.startsWith(QStringLiteral("HUGE^XXX")) && shown.endsWith(QChar(0x2026)));
        QVERIFY(SearchSeriesByName(*ByName, Settings().ConquestDbPath, QStringLiteral("huge")));
        QCOMPARE(ByName->RecordCount(), 1);
        QCOMPARE(ByName->Value(QStringLiteral("PatientName")).toString().size(), kListTextLength + 1);
        SurveyTick survey = tick();
        survey.Run();
        for (int row = 0; row < NotBurned->RecordCount(); ++row)
            QVERIFY(NotBurned->ValueAt(row, QStringLiteral("PatientName")).toString().size() <= kListTextLength + 1);
    }

    // The server commits the series row before the patient row: a series dated in between is named once
    // its patient exists, with its images; a series whose patient never comes is not written again.
    void datedSeriesNamedOncePatientExists()
    {
        newDatabase();
        store(Image(QStringLiteral("P1"), "LATE^COMER", QStringLiteral("11.1"), 1));
        store(Image(QStringLiteral("P1"), "LATE^COMER", QStringLiteral("11.1"), 2));
        store(Image(QStringLiteral("P2"), "NEVER^SEEN", QStringLiteral("11.2"), 1));
        RawDb db(Settings().ConquestDbPath);
        QCOMPARE(db.exec(QStringLiteral("DELETE FROM DICOMPatients")), SQLITE_OK);
        QVERIFY(setName());
        QCOMPARE(db.column(QStringLiteral("SELECT ifnull(PatientName, '') || '/' || ScanDate FROM DICOMSeries ORDER BY Compteur")),
                 (QStringList{"/2024-11-03", "/2024-11-03"}));
        QVERIFY(!SearchSeriesByName(*ByName, Settings().ConquestDbPath, QStringLiteral("late")));

        QCOMPARE(db.exec(QStringLiteral("CREATE TABLE Writes (SeriesInst TEXT)")), SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("CREATE TRIGGER CountWrites AFTER UPDATE ON DICOMSeries "
                                        "BEGIN INSERT INTO Writes VALUES (NEW.SeriesInst); END")),
                 SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO DICOMPatients (PatientID, PatientNam) VALUES ('P1', 'LATE^COMER')")), SQLITE_OK);
        QVERIFY(setName());
        QVERIFY(setName());
        QCOMPARE(db.column(QStringLiteral("SELECT ifnull(PatientName, '') || '/' || ScanDate FROM DICOMSeries ORDER BY Compteur")),
                 (QStringList{"LATE COMER/2024-11-03", "/2024-11-03"}));
        QCOMPARE(db.column(QStringLiteral("SELECT ifnull(PatientName, '') FROM DICOMImages ORDER BY Compteur")),
                 (QStringList{"LATE COMER", "LATE COMER", ""}));
        QCOMPARE(db.column(QStringLiteral("SELECT SeriesInst FROM Writes")), QStringList{"11.1"});
        QVERIFY(SearchSeriesByName(*ByName, Settings().ConquestDbPath, QStringLiteral("late")));
    }

    // A large backlog goes in short batches with the lock left free between them: a writer storing rows
    // all the while never waits long, every row is processed once, and no lock outlives the call.
    void setNameBacklogLetsTheServerWrite()
    {
        newDatabase();
        constexpr int kBacklog = 20000;
        RawDb db(Settings().ConquestDbPath);
        QCOMPARE(db.exec(QStringLiteral("BEGIN")), SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO DICOMPatients (PatientID, PatientNam) "
                                        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49) "
                                        "SELECT 'B' || i, 'BULK' || i || '^PATIENT' FROM n")),
                 SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO DICOMSeries (SeriesInst, SeriesDate, SeriesPat) "
                                        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
                                        "SELECT 'bulk.' || i, '20241103', 'B' || (i % 50) FROM n")),
                 SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO DICOMImages (SOPInstanc, ImageDate, ImagePat, SeriesInst, ObjectFile) "
                                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                        "SELECT 'bulk.' || i, '20241103', 'B' || ((i / 500) % 50), 'bulk.' || (i / 500), "
                                        "'B/' || i || '.dcm' FROM n"),
                         {kBacklog}),
                 SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("COMMIT")), SQLITE_OK);
        QCOMPARE(PendingImageRows(Settings().ConquestDbPath), qint64(kBacklog));

        WaitingWriter writer(Settings().ConquestDbPath);
        std::atomic<bool> stop{false};
        std::thread server([&] { writer.Run(stop); });
        QTRY_VERIFY_WITH_TIMEOUT(writer.written > 0, TestSupport::kGenerousWaitMs); // the server is storing
        QList<qint64> progress;
        qint64 backlog = 0;
        int writtenAtFirstBatch = -1;
        SetNameOptions options;
        options.progress = [&](qint64 done, qint64 total) {
            backlog = total;
            progress.append(done);
            if (writtenAtFirstBatch < 0)
                writtenAtFirstBatch = writer.written;
        };
        QString error;
        const bool ok = SetName(*Conn, *DataIdentities, &error, options);
        const int writtenAtEnd = writer.written;
        stop = true;
        server.join();
        QVERIFY2(ok, qPrintable(error));
        QVERIFY2(writer.error.isEmpty(), qPrintable(writer.error));
        // The server's stores went on between the batches, none kept out long.
        QVERIFY2(writtenAtEnd > writtenAtFirstBatch, qPrintable(QStringLiteral("%1 stores").arg(writtenAtEnd - writtenAtFirstBatch)));
        QVERIFY2(writer.longestWaitMs < TestSupport::kServerStoreWaitBoundMs,
                 qPrintable(QStringLiteral("writer waited %1 ms").arg(writer.longestWaitMs.load())));
        // Progress after every batch, each of at most kSetNameBatchRows rows (fewer when a slow batch was
        // committed early), up to every row of the backlog, the writer's rows included.
        QVERIFY(backlog >= kBacklog);
        QVERIFY(progress.size() >= kBacklog / kSetNameBatchRows);
        qint64 before = 0;
        for (const qint64 done : std::as_const(progress)) {
            QVERIFY2(done > before && done - before <= kSetNameBatchRows, qPrintable(QStringLiteral("%1 after %2").arg(done).arg(before)));
            before = done;
        }
        QVERIFY(progress.last() >= kBacklog);

        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE SOPInstanc LIKE 'bulk.%' AND Burned = -1 "
                                         "AND ScanDate = '2024-11-03' AND PatientName LIKE 'BULK% PATIENT'")).toInt(),
                 kBacklog);
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMSeries WHERE PatientName LIKE 'BULK% PATIENT'")).toInt(), 40);
        QVERIFY(sqlite3_get_autocommit(Database::Handle(Database::Connection(Settings().ConquestDbPath))));
        QCOMPARE(db.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("ROLLBACK")), SQLITE_OK);
    }

    // Another process holding the database: the tick gives way within a moment, the lists keep their
    // rows, and the next tick after the lock is gone catches up.
    void tickSkippedWhileDatabaseLocked_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::newRow("write lock") << QStringLiteral("BEGIN IMMEDIATE");
        QTest::newRow("whole file") << QStringLiteral("BEGIN EXCLUSIVE");
    }
    void tickSkippedWhileDatabaseLocked()
    {
        QFETCH(QString, lock);
        newDatabase();
        store(Image(QStringLiteral("P1"), "ONE^A", QStringLiteral("13.1"), 1));
        store(Image(QStringLiteral("P2"), "TWO^B", QStringLiteral("13.2"), 1));
        SurveyTick survey = tick();
        survey.Run();
        QVERIFY(!survey.Run().skipped);
        QCOMPARE(NotBurned->RecordCount(), 2);
        NotBurned->setAbsolutePosition(1);
        store(Image(QStringLiteral("P3"), "THREE^C", QStringLiteral("13.3"), 1));

        RawDb other(Settings().ConquestDbPath);
        QCOMPARE(other.exec(lock), SQLITE_OK);
        QElapsedTimer took;
        took.start();
        const SurveyTickResult skipped = survey.Run();
        // Skipped after the tick's short wait, not after the normal busy timeout of a user's command.
        QVERIFY2(took.elapsed() < Database::kBusyTimeoutMs, qPrintable(QStringLiteral("tick took %1 ms").arg(took.elapsed())));
        QVERIFY(skipped.skipped);
        QCOMPARE(NotBurned->RecordCount(), 2);
        QCOMPARE(NotBurned->AbsolutePosition(), 1);
        QCOMPARE(other.exec(QStringLiteral("COMMIT")), SQLITE_OK);

        const SurveyTickResult after = survey.Run();
        QVERIFY(!after.skipped);
        QCOMPARE(after.n, 3);
        QCOMPARE(NotBurned->AbsolutePosition(), 1);
        QCOMPARE(other.value(QStringLiteral("SELECT PatientName FROM DICOMSeries WHERE SeriesInst = '13.3'")).toString(),
                 QStringLiteral("THREE C"));
    }

    // The server rebuilds its database while the console runs, dropping the console's columns (or puts
    // a new file in place of the old one): the full edition's next tick notices, puts the columns back and
    // lists the examinations the server stores again; the viewer edition, which never changes the schema,
    // reports what is missing and leaves its lists as they were.
    void tickPutsBackColumnsTheServerDropped_data()
    {
        QTest::addColumn<bool>("replaceFile");
        QTest::addColumn<bool>("viewer");
        QTest::newRow("tables rebuilt, full edition") << false << false;
        QTest::newRow("file replaced, full edition") << true << false;
        QTest::newRow("tables rebuilt, viewer edition") << false << true;
        QTest::newRow("file replaced, viewer edition") << true << true;
    }
    void tickPutsBackColumnsTheServerDropped()
    {
        QFETCH(bool, replaceFile);
        QFETCH(bool, viewer);
        newDatabase();
        const TestSupport::ScopedStartup edition([&](StartupConstants &s) { s.IsViewerEdition = viewer; });
        const PacsSim::ImageSpec first = Image(QStringLiteral("P1"), "ONE^A", QStringLiteral("21.1"), 1);
        const PacsSim::ImageSpec second = Image(QStringLiteral("P2"), "TWO^B", QStringLiteral("21.2"), 1);
        store(first);
        store(second);
        QVERIFY(setName());
        SurveyTick survey = tick();
        survey.Run();
        QCOMPARE(survey.Run().n, 2);
        QVERIFY(MissingConsoleSchema(Settings().ConquestDbPath).isEmpty());

        QVERIFY(RegenerateServerDatabase(Settings().ConquestDbPath, replaceFile));
        QVERIFY(MissingConsoleSchema(Settings().ConquestDbPath).contains(QStringLiteral("DICOMSeries.Burned")));
        // The server stores its images again as it reads its folder back.
        store(first);
        store(second);
        SurveyTickResult r = survey.Run();
        if (viewer) {
            QVERIFY(r.schemaMissing.contains(QStringLiteral("DICOMImages.Burned")));
            QVERIFY(r.schemaMissing.contains(QStringLiteral("DICOMSeries.Compteur")));
            QVERIFY(!r.schemaRestored);
            QCOMPARE(NotBurned->RecordCount(), 2); // as before: nothing refreshed into an empty list
            QVERIFY(!MissingConsoleSchema(Settings().ConquestDbPath).isEmpty());
            return;
        }
        QVERIFY(r.schemaRestored);
        QVERIFY2(r.schemaMissing.isEmpty() && r.schemaError.isEmpty(), qPrintable(r.schemaError));
        QVERIFY(MissingConsoleSchema(Settings().ConquestDbPath).isEmpty());
        QCOMPARE(r.n, 2);
        r = survey.Run();
        QVERIFY(!r.schemaRestored);
        QCOMPARE(r.n, 2);
        RawDb db(Settings().ConquestDbPath);
        QCOMPARE(db.column(QStringLiteral("SELECT PatientName FROM DICOMSeries ORDER BY Compteur")), (QStringList{"ONE A", "TWO B"}));
        // Rows the server inserts from now on are numbered again.
        store(Image(QStringLiteral("P3"), "THREE^C", QStringLiteral("21.3"), 1));
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE Compteur IS NULL")).toInt(), 0);
    }

    // Columns that cannot be put back (here the server's worklist table has become a view): the tick
    // stops with the reason instead of emptying the lists.
    void tickTellsWhyColumnsCannotBePutBack()
    {
        newDatabase();
        store(Image(QStringLiteral("P1"), "ONE^A", QStringLiteral("22.1"), 1));
        SurveyTick survey = tick();
        survey.Run();
        QCOMPARE(survey.Run().n, 1);
        QVERIFY(RegenerateServerDatabase(Settings().ConquestDbPath, false));
        RawDb db(Settings().ConquestDbPath);
        QCOMPARE(db.exec(QStringLiteral("DROP TABLE DICOMWorkList")), SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("CREATE VIEW DICOMWorkList AS SELECT PatientID, PatientNam FROM DICOMPatients")), SQLITE_OK);
        store(Image(QStringLiteral("P1"), "ONE^A", QStringLiteral("22.1"), 1));
        const SurveyTickResult r = survey.Run();
        QVERIFY(!r.schemaRestored);
        QVERIFY(r.schemaMissing.contains(QStringLiteral("DICOMWorkList.Compteur")));
        QVERIFY(!r.schemaError.isEmpty());
        QCOMPARE(NotBurned->RecordCount(), 1);
    }

    // A tick puts each list back on the row it was on, even when new rows move it; a list whose row
    // left it starts from its first row while the others keep theirs.
    void tickKeepsEachListOnItsRow()
    {
        newDatabase();
        for (const auto &[uid, name] : {std::pair{"4.1", "PAT^A"}, std::pair{"4.2", "PAT^B"}, std::pair{"4.3", "PAT^C"},
                                        std::pair{"4.4", "PAT^D"}})
            store(Image(QString::fromLatin1(uid), name, QString::fromLatin1(uid), 1));
        QVERIFY(setName());
        SurveyTick survey = tick();
        survey.Run();
        SearchSeriesByDate(*ByDate, Settings().ConquestDbPath, QDate(2024, 11, 3), QDate(2024, 11, 3));
        SearchSeriesByName(*ByName, Settings().ConquestDbPath, QStringLiteral("pat"));
        NotBurned->setAbsolutePosition(2);
        ByName->setAbsolutePosition(1);
        ByDate->setAbsolutePosition(3);
        const QVariant notBurnedRow = NotBurned->Value(QStringLiteral("Compteur"));
        const QVariant byNameRow = ByName->Value(QStringLiteral("Compteur"));
        const QVariant byDateRow = ByDate->Value(QStringLiteral("Compteur"));

        // New series that sort before the current rows of the name and date lists.
        store(Image(QStringLiteral("4.0"), "PAT^AA", QStringLiteral("4.0"), 1));
        store(Image(QStringLiteral("4.9"), "PAT^A", QStringLiteral("4.9"), 1));
        survey.Run();
        QCOMPARE(ByName->RecordCount(), 6);
        QCOMPARE(ByDate->RecordCount(), 6);
        QCOMPARE(NotBurned->Value(QStringLiteral("Compteur")), notBurnedRow);
        QCOMPARE(ByName->Value(QStringLiteral("Compteur")), byNameRow);
        QCOMPARE(ByDate->Value(QStringLiteral("Compteur")), byDateRow);
        QVERIFY(ByName->AbsolutePosition() != 1);

        // The by-date list's series moves to another day.
        RawDb db(Settings().ConquestDbPath);
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMSeries SET ScanDate = '2024-12-01' WHERE Compteur = ?"), {byDateRow}),
                 SQLITE_OK);
        const SurveyTickResult result = survey.Run();
        QCOMPARE(ByDate->AbsolutePosition(), 0);
        QCOMPARE(NotBurned->Value(QStringLiteral("Compteur")), notBurnedRow);
        QCOMPARE(ByName->Value(QStringLiteral("Compteur")), byNameRow);
        QVERIFY(result.byDateHasRows && result.byNameHasRows && result.notBurnedHasRows);

        // The not-burned list's series is burned: that list starts from its first row.
        QCOMPARE(db.exec(QStringLiteral("UPDATE DICOMSeries SET Burned = -1 WHERE Compteur = ?"), {notBurnedRow}), SQLITE_OK);
        survey.Run();
        QCOMPARE(NotBurned->AbsolutePosition(), 0);
        QCOMPARE(NotBurned->RecordCount(), 5);
        QCOMPARE(ByName->Value(QStringLiteral("Compteur")), byNameRow);

        // A list that was on no row stays without one until it has rows, then on its first.
        SearchSeriesByName(*ByName, Settings().ConquestDbPath, QStringLiteral("nobody"));
        QVERIFY(!survey.Run().byNameHasRows);
        QCOMPARE(ByName->AbsolutePosition(), -1);
    }

    // Turning over "Gravé" saves the row at once; the next tick's not-burned list follows it.
    void turningOverBurnedMark()
    {
        newDatabase();
        store(Image(QStringLiteral("P1"), "ONE^A", QStringLiteral("5.1"), 1));
        store(Image(QStringLiteral("P2"), "TWO^B", QStringLiteral("5.2"), 1));
        QVERIFY(setName());
        SurveyTick survey = tick();
        survey.Run();
        QCOMPARE(survey.Run().n, 2);
        SearchSeriesByDate(*ByDate, Settings().ConquestDbPath, QDate(2024, 11, 3), QDate(2024, 11, 3));
        ByDate->FindFirst(QStringLiteral("SeriesInst"), QStringLiteral("5.1"));

        QVERIFY(ToggleYesNo(*ByDate, QStringLiteral("Burned")));
        QCOMPARE(ByDate->Value(QStringLiteral("Burned")), QVariant(-1LL));
        RawDb db(Settings().ConquestDbPath);
        QCOMPARE(db.value(QStringLiteral("SELECT Burned FROM DICOMSeries WHERE SeriesInst = '5.1'")), QVariant(-1LL));
        QCOMPARE(NotBurned->RecordCount(), 2); // until the next tick
        SurveyTickResult result = survey.Run();
        QCOMPARE(result.n, 1);
        QCOMPARE(ListColumn(*NotBurned, QStringLiteral("SeriesInst")), QStringList{"5.2"});
        QCOMPARE(ByDate->Value(QStringLiteral("SeriesInst")).toString(), QStringLiteral("5.1"));

        QVERIFY(ToggleYesNo(*ByDate, QStringLiteral("Burned")));
        QCOMPARE(db.value(QStringLiteral("SELECT Burned FROM DICOMSeries WHERE SeriesInst = '5.1'")), QVariant(0LL));
        QCOMPARE(survey.Run().n, 2);

        // No current row: nothing to turn over.
        SearchSeriesByDate(*ByDate, Settings().ConquestDbPath, QDate(2030, 1, 1), QDate(2030, 1, 1));
        QVERIFY(!ToggleYesNo(*ByDate, QStringLiteral("Burned")));
    }

    // The notice over successive ticks as series arrive: arrivals[i] series are stored before tick i.
    void tickSequence_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QList<int>>("arrivals");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("blinks");
        QTest::addColumn<QList<bool>>("buttons");
        QTest::newRow("first series into an empty list")
            << 0 << QList<int>{0, 1, 0, 0} << QStringList{kNothing, kReceiving, kNewFiles, kNewFiles}
            << QList<int>{0, 100, 500, 0} << QList<bool>{false, false, true, true};
        QTest::newRow("start-up with a non-empty list")
            << 2 << QList<int>{0, 0, 0} << QStringList{kReceiving, kNewFiles, kNewFiles}
            << QList<int>{100, 500, 0} << QList<bool>{false, true, true};
        QTest::newRow("reception goes on")
            << 0 << QList<int>{1, 1, 0, 0} << QStringList{kReceiving, kReceiving, kNewFiles, kNewFiles}
            << QList<int>{100, 100, 500, 0} << QList<bool>{false, true, true, true};
    }
    void tickSequence()
    {
        QFETCH(int, before);
        QFETCH(QList<int>, arrivals);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, blinks);
        QFETCH(QList<bool>, buttons);
        newDatabase();
        int stored = 0;
        auto arrive = [&](int count) {
            for (int i = 0; i < count; ++i, ++stored)
                store(Image(QStringLiteral("P%1").arg(stored), "NEW^ONE", QStringLiteral("6.%1").arg(stored), 1));
        };
        arrive(before);
        SurveyTick survey = tick();
        for (int i = 0; i < arrivals.size(); ++i) {
            arrive(arrivals.at(i));
            const SurveyTickResult r = survey.Run();
            QVERIFY2(r.setNameError.isEmpty(), qPrintable(r.setNameError));
            QCOMPARE(r.n, stored);
            const ArrivalNotice notice = ComputeArrivalNotice(r.n, r.c, r.old);
            QCOMPARE(notice.text, texts.at(i));
            QCOMPARE(notice.blinkInterval, blinks.at(i));
            QCOMPARE(notice.openButtonVisible, buttons.at(i));
        }
        // By the last tick every arrival is named and dated.
        RawDb db(Settings().ConquestDbPath);
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMSeries WHERE PatientName = 'NEW ONE' AND ScanDate = '2024-11-03'")).toInt(),
                 stored);
    }

    // A tick that processed new rows leaves no lock behind: another process can take the whole file.
    void tickLeavesNoLock()
    {
        newDatabase();
        store(Image(QStringLiteral("P1"), "ONE^A", QStringLiteral("7.1"), 1));
        SurveyTick survey = tick();
        survey.Run();
        SetNotBurnedQuery(*NotBurned, Settings().ConquestDbPath);
        SearchSeriesByName(*ByName, Settings().ConquestDbPath, QStringLiteral("o"));
        SearchSeriesByDate(*ByDate, Settings().ConquestDbPath, QDate(2024, 11, 3), QDate(2024, 11, 3));
        store(Image(QStringLiteral("P1"), "ONE^A", QStringLiteral("7.1"), 2));
        store(Image(QStringLiteral("P2"), "TWO^B", QStringLiteral("7.2"), 1));
        const SurveyTickResult r = survey.Run();
        QVERIFY(r.setNameError.isEmpty());
        RawDb other(Settings().ConquestDbPath);
        QCOMPARE(other.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE Burned = -1")).toInt(), 3);
        QCOMPARE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
        QCOMPARE(other.exec(QStringLiteral("ROLLBACK")), SQLITE_OK);
    }

    // Ticks run while the server stores images and, now and then, holds its lock for a second or more:
    // no tick fails, and in the end every image row has been processed exactly once and every series
    // is dated.
    void ticksWhileServerWrites()
    {
        newDatabase();
        const QString date = TestSupport::TestDay().toString(QStringLiteral("yyyyMMdd"));
        RawDb db(Settings().ConquestDbPath);
        // Counts every time an image row is processed.
        QCOMPARE(db.exec(QStringLiteral("CREATE TABLE Saves (SOPInstanc TEXT)")), SQLITE_OK);
        QCOMPARE(db.exec(QStringLiteral("CREATE TRIGGER CountSaves AFTER UPDATE OF Burned ON DICOMImages "
                                        "BEGIN INSERT INTO Saves VALUES (NEW.SOPInstanc); END")),
                 SQLITE_OK);

        SetNotBurnedQuery(*NotBurned, Settings().ConquestDbPath);
        SetSeriesByDateQuery(*ByDate, Settings().ConquestDbPath, TestSupport::TestDay(), TestSupport::TestDay());
        SetSeriesByNameQuery(*ByName, Settings().ConquestDbPath, QStringLiteral("reliab"));
        SurveyTick survey = tick();
        QStringList failures;
        int skipped = 0;
        auto run = [&] {
            const SurveyTickResult r = survey.Run();
            // A tick that gives way to the server's lock is no failure: the next one catches up.
            if (r.skipped) {
                ++skipped;
                return;
            }
            for (const QString &e : {r.setNameError, NotBurned->lastError(), ByName->lastError(), ByDate->lastError()})
                if (!e.isEmpty())
                    failures.append(e);
        };

        constexpr int kSeries = 20;
        constexpr int kImages = 10;
        ServerWriter writer(Settings().ConquestDbPath);
        std::atomic<bool> done{false};
        std::thread server([&] {
            writer.Run(kSeries, kImages, date);
            done = true;
        });
        int ticks = 0;
        while (!done) {
            run();
            ++ticks;
            QThread::msleep(20);
        }
        server.join();
        QVERIFY2(writer.error.isEmpty(), qPrintable(writer.error));
        for (int i = 0; i < 3; ++i)
            run();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY(ticks >= 5);

        const QString today = TestSupport::TestDay().toString(Qt::ISODate);
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages")).toInt(), kSeries * kImages);
        QVERIFY(skipped > 0); // the writer's long holds
        // Every row named in the end: the server commits the patient row last, so a series processed
        // before its patient existed is named at a later tick, with its images.
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMImages WHERE Burned = -1 AND ScanDate = ? "
                                         "AND PatientName LIKE 'RELIAB% TEST'"), {today}).toInt(),
                 kSeries * kImages);
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM Saves")).toInt(), kSeries * kImages);
        QCOMPARE(db.value(QStringLiteral("SELECT count(DISTINCT SOPInstanc) FROM Saves")).toInt(), kSeries * kImages);
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM DICOMSeries WHERE ScanDate = ? AND PatientName LIKE 'RELIAB% TEST'"),
                          {today}).toInt(),
                 kSeries);
        QCOMPARE(NotBurned->RecordCount(), kSeries);
        QCOMPARE(ByDate->RecordCount(), kSeries);
        QVERIFY(ByName->RecordCount() > 0);
    }
};

VELT_TEST_MAIN(TestArrival)
#include "tst_arrival.moc"
