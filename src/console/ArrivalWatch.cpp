#include "console/ArrivalWatch.h"

#include "platform/DataControl.h"
#include "platform/Database.h"
#include "shared/Globals.h"
#include "shared/Misc.h"
#include "shared/Settings.h"

#include <sqlite3.h>

namespace {

const QString kImagesQuery = QStringLiteral("SELECT * FROM DICOMImages WHERE Burned = 0");
const QString kSeriesQuery = QStringLiteral("SELECT * FROM DICOMSeries WHERE Burned = 0");

// The patient of an image or a series row, looked up by the identifier the server stored in that row.
// The identifiers are compared as stored, byte for byte: an identifier the server kept in 8-bit text
// (not UTF-8) finds its patient as well. The row itself is found by its UID, which is plain ASCII.
const QString kImagePatientQuery = QStringLiteral(
    "SELECT * FROM DICOMPatients WHERE PatientID = (SELECT ImagePat FROM DICOMImages WHERE SOPInstanc = ?)");
const QString kSeriesPatientQuery = QStringLiteral(
    "SELECT * FROM DICOMPatients WHERE PatientID = (SELECT SeriesPat FROM DICOMSeries WHERE SeriesInst = ?)");


bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// One write transaction around the saves of a pass: a pass over a thousand new rows writes the file
// once instead of a thousand times. Taken at the first save (waiting out the server's lock up to the
// busy timeout) and ended before SetName returns, so no lock outlives the call.
class PassTransaction
{
public:
    explicit PassTransaction(const QString &path) : m_path(path) {}
    ~PassTransaction() { Commit(); }
    PassTransaction(const PassTransaction &) = delete;
    PassTransaction &operator=(const PassTransaction &) = delete;

    bool Begin(QString *error)
    {
        if (m_handle || m_inCallers)
            return true;
        QString openError;
        sqlite3 *handle = Database::Handle(Database::Connection(m_path, &openError));
        if (!handle)
            return Fail(error, openError);
        if (!sqlite3_get_autocommit(handle)) {
            m_inCallers = true; // the caller's own transaction is open: the saves go into it
            return true;
        }
        if (sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return Fail(error, QString::fromUtf8(sqlite3_errmsg(handle)));
        m_handle = handle;
        return true;
    }

    // Keeps the rows saved so far. A commit that fails gives them all up: they stay unprocessed.
    bool Commit(QString *error = nullptr)
    {
        sqlite3 *handle = m_handle;
        m_handle = nullptr;
        if (!handle)
            return true;
        if (sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
        if (!sqlite3_get_autocommit(handle))
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        return Fail(error, text);
    }

private:
    QString m_path;
    sqlite3 *m_handle = nullptr;
    bool m_inCallers = false;
};

// True when a ScanDate value holds a date ("yyyy-MM-dd", as the console writes it).
bool HoldsDate(const QVariant &value)
{
    return !value.isNull() && QDate::fromString(value.toString().trimmed(), Qt::ISODate).isValid();
}

// The scan date a server date column gives: today when it is empty, and also when it gives no valid
// date, so that one damaged row cannot hold up the naming of every row after it at every tick.
bool ScanDateFrom(const QVariant &serverDate, QDate *date, QString *error)
{
    Q_UNUSED(error);
    const QString text = serverDate.isNull() ? QString() : serverDate.toString();
    *date = text.isEmpty() ? QDate() : ServerDate(text);
    if (!date->isValid())
        *date = QDate::currentDate();
    return true;
}

// Looks the row's patient up; true when the query ran (found or not).
bool LookUpPatient(DataControl &DataIdentities, const QString &query, const QVariant &uid, QString *error)
{
    DataIdentities.setDatabaseName(ConquestDbPath);
    DataIdentities.setRecordSource(query, {uid});
    return DataIdentities.Refresh() || Fail(error, DataIdentities.lastError());
}

// PatientName as the console shows it: the server's name with every "^" turned into one blank.
QVariant DisplayName(const QVariant &serverName)
{
    if (serverName.isNull())
        return QVariant();
    return StrReplace(serverName.toString(), QStringLiteral("^"), QStringLiteral(" "), 1, 2147483647, 0);
}

} // namespace

QDate ServerDate(const QString &text)
{
    bool okYear = false;
    bool okMonth = false;
    bool okDay = false;
    const int year = text.left(4).toInt(&okYear);
    const int month = text.mid(4, 2).toInt(&okMonth);
    const int day = text.right(2).toInt(&okDay);
    if (!okYear || !okMonth || !okDay || text.size() < 6)
        return {};
    return QDate(year, month, day);
}

bool SetName(DataControl &Conn, DataControl &DataIdentities, QString *error)
{
    QString failure;

    // Pass 1, images: every row not processed yet gets its name and date and is marked processed.
    // The first failing step ends SetName; the rows saved before it stay saved.
    Conn.setDatabaseName(ConquestDbPath);
    Conn.setRecordSource(kImagesQuery);
    if (!Conn.Refresh())
        return Fail(error, Conn.lastError());
    const bool imagesProcessed = Conn.RecordCount() > 0;
    if (imagesProcessed) {
        PassTransaction transaction(ConquestDbPath);
        if (!transaction.Begin(&failure))
            return Fail(error, failure);
        bool ok = true;
        for (Conn.MoveFirst(); ok && !Conn.EOF_(); Conn.MoveNext()) {
            Conn.Edit();
            ok = LookUpPatient(DataIdentities, kImagePatientQuery, Conn.Value(QStringLiteral("SOPInstanc")), &failure);
            if (ok && DataIdentities.RecordCount() > 0)
                Conn.SetValue(QStringLiteral("PatientName"), DisplayName(DataIdentities.Value(QStringLiteral("PatientNam"))));
            if (ok && !HoldsDate(Conn.Value(QStringLiteral("ScanDate")))) {
                QDate scanDate;
                ok = ScanDateFrom(Conn.Value(QStringLiteral("ImageDate")), &scanDate, &failure);
                if (ok)
                    Conn.SetValue(QStringLiteral("ScanDate"), scanDate);
            }
            if (ok) {
                Conn.SetValue(QStringLiteral("Burned"), true);
                ok = Conn.Update() || Fail(&failure, Conn.lastError());
            }
        }
        DataIdentities.Close();
        QString commitFailure;
        const bool committed = transaction.Commit(&commitFailure);
        if (!ok)
            return Fail(error, failure);
        if (!committed)
            return Fail(error, commitFailure);
    }

    // Pass 2, series: the rows without a scan date get their name and date. Once pass 1 has processed
    // rows, a failing step here is passed over; otherwise it ends SetName as in pass 1.
    const bool passOver = imagesProcessed;
    Conn.setDatabaseName(ConquestDbPath);
    Conn.setRecordSource(kSeriesQuery);
    if (!Conn.Refresh())
        return passOver || Fail(error, Conn.lastError());
    if (Conn.RecordCount() == 0)
        return true;

    PassTransaction transaction(ConquestDbPath);
    bool ok = true;
    for (Conn.MoveFirst(); ok && !Conn.EOF_(); Conn.MoveNext()) {
        if (HoldsDate(Conn.Value(QStringLiteral("ScanDate"))))
            continue;
        if (!transaction.Begin(&failure)) {
            // Every later save would wait out the same lock again: the series are taken up next time.
            ok = false;
            break;
        }
        Conn.Edit();
        if (LookUpPatient(DataIdentities, kSeriesPatientQuery, Conn.Value(QStringLiteral("SeriesInst")), &failure)) {
            if (DataIdentities.RecordCount() > 0)
                Conn.SetValue(QStringLiteral("PatientName"), DisplayName(DataIdentities.Value(QStringLiteral("PatientNam"))));
        } else if (!passOver) {
            ok = false;
            break;
        }
        QDate scanDate;
        if (ScanDateFrom(Conn.Value(QStringLiteral("SeriesDate")), &scanDate, &failure))
            Conn.SetValue(QStringLiteral("ScanDate"), scanDate);
        else if (!passOver) {
            ok = false;
            break;
        }
        if (!Conn.Update() && !passOver) {
            failure = Conn.lastError();
            ok = false;
        }
    }
    DataIdentities.Close();
    QString commitFailure;
    const bool committed = transaction.Commit(&commitFailure);
    if (passOver)
        return true;
    if (!ok)
        return Fail(error, failure);
    return committed || Fail(error, commitFailure);
}

ArrivalNotice ComputeArrivalNotice(int n, int c, int old)
{
    static const QString nothing = QStringLiteral("Il n'y a pas de nouveau dossier à traiter");
    static const QString receiving = QStringLiteral("Réception des données en cours...");
    static const QString newFiles = QStringLiteral("Il y a des nouveaux dossiers à traiter");
    if (n <= 0)
        return {false, nothing, false, 0};
    if (c <= 0)
        return {false, receiving, true, 100};
    if (n > c)
        return {true, receiving, true, 100};
    if (old < c)
        return {true, newFiles, true, 500};
    return {true, newFiles, true, 0};
}

SurveyTick::SurveyTick(DataControl &ConnPatientNotBurned, DataControl &ConnPatientSeries, DataControl &ConnSeriesData,
                       DataControl &Conn, DataControl &DataIdentities, std::function<bool()> hasSeriesToBurn)
    : m_notBurned(ConnPatientNotBurned),
      m_byName(ConnPatientSeries),
      m_byDate(ConnSeriesData),
      m_conn(Conn),
      m_identities(DataIdentities),
      m_hasSeriesToBurn(std::move(hasSeriesToBurn))
{
}

SurveyTickResult SurveyTick::Run()
{
    SurveyTickResult result;
    result.old = SeriesToBurnCount;

    DataControl *const lists[] = {&m_notBurned, &m_byName, &m_byDate};
    const QString counter = QStringLiteral("Compteur");

    // The row each list is on, by its counter (nothing for a list without a current row).
    QVariant kept[3];
    for (int i = 0; i < 3; ++i) {
        if (lists[i]->AbsolutePosition() >= 0)
            kept[i] = lists[i]->Value(counter);
    }

    if (m_hasSeriesToBurn && m_hasSeriesToBurn()) {
        QString failure;
        if (!SetName(m_conn, m_identities, &failure))
            result.setNameError = failure;
    }

    for (DataControl *list : lists) {
        list->setDatabaseName(ConquestDbPath);
        list->Refresh();
    }
    for (int i = 0; i < 3; ++i) {
        if (!kept[i].isNull())
            lists[i]->FindFirst(counter, kept[i]);
    }

    result.n = m_notBurned.RecordCount();
    result.c = SeriesToBurnCount;
    result.notBurnedHasRows = m_notBurned.RecordCount() > 0;
    result.byNameHasRows = m_byName.RecordCount() > 0;
    result.byDateHasRows = m_byDate.RecordCount() > 0;
    return result;
}
