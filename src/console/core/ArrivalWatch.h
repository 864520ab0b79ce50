#pragma once
// The arrival watch without its window: name and date filling of new rows, the data steps of a
// survey tick and the notice the status line shows afterwards.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class DataControl;

// Rows SetName reads and saves at a time, each batch in a short write transaction of its own.
constexpr int kSetNameBatchRows = 250;

// How long SetName waits for a gap in the server's stores before it works all the same, and how long
// it then holds the database at most (less than the server's shortest retry sleep, 100 ms).
constexpr int kSetNameGapWaitMs = 2500;
constexpr int kForcedHoldMs = 80;

// How SetName goes through a backlog.
struct SetNameOptions {
    // Told after each batch: the rows done so far and the image rows waiting when SetName started.
    std::function<void(qint64 done, qint64 total)> progress;
    // No new batch is started after this many milliseconds (0: no limit); the rest waits for the next call.
    int budgetMs = 0;
    // While the server stores, batches go in the gaps between its stores (ServerActivity). When no gap
    // comes within this many milliseconds (a server storing without pause), one piece of work of at most
    // kForcedHoldMs goes all the same: at most one of the server's retry sleeps per wait.
    int gapWaitMs = kSetNameGapWaitMs;
};

// Fills PatientName and ScanDate of the image rows not processed yet (and marks them Burned), then of
// the series rows without a ScanDate, on ConquestDbPath; a dated series whose name is still empty is
// named (with its images) once its patient row exists. Works in batches of kSetNameBatchRows rows, each
// saved in its own short transaction, with the lock left free between them: the server never waits
// long, however large the backlog. Conn is the scratch data control and is left on the series query;
// DataIdentities, the patient lookup, is left closed. Returns false with the engine's error in error
// when a step fails whose error goes to the caller (a lock held too long by another process included).
bool SetName(DataControl &Conn, DataControl &DataIdentities, QString *error = nullptr, const SetNameOptions &options = {});

// How many image rows SetName has not processed yet in the database at path, told at once however large
// the backlog: the span from the first of them to the last in arrival order (exact for a backlog that
// arrived in one run, more when processed rows lie between them; 0 when none waits).
qint64 PendingImageRows(const QString &path);

// The date of a server date text "YYYYMMDD": year from characters 1 to 4, month from 5 and 6, day from
// the last two. An invalid QDate when that gives no date.
QDate ServerDate(const QString &text);

// What the status band shows after a tick of the full console.
struct ArrivalNotice {
    bool openButtonVisible = false; // Button8(2)
    QString text;                   // Label1
    bool iconShown = false;         // Image5
    int blinkInterval = 0;          // TimerMessage, ms (0: no blink)
};

// n: rows of the refreshed not-burned list; c: the count the burn check took of the list as loaded
// before; old: that count one tick earlier.
ArrivalNotice ComputeArrivalNotice(int n, int c, int old);

// What a survey tick leaves for the window to show.
struct SurveyTickResult {
    int n = 0;   // rows of the refreshed not-burned list
    int c = 0;   // SeriesToBurnCount after the burn check
    int old = 0; // SeriesToBurnCount before it
    bool byDateHasRows = false;
    bool byNameHasRows = false;
    bool notBurnedHasRows = false;
    QString setNameError; // why SetName stopped, when it did (the tick goes on regardless)
    // Another process held the database locked: the tick stopped there, the lists keep their rows and
    // the window shows nothing new; the next tick tries again.
    bool skipped = false;
    // The console's columns were gone (the server rebuilt its database) and the tick put them back
    // (full edition) before going on.
    bool schemaRestored = false;
    // The console's columns are missing and were not put back (viewer edition, or the upgrade failed:
    // schemaError tells why): the tick stopped there, and the window tells the user why its lists stay
    // as they are. Names what is missing.
    QStringList schemaMissing;
    QString schemaError;
};

// How long a statement of the survey tick waits for a lock before the tick is skipped.
constexpr int kSurveyBusyTimeoutMs = 250;
// A tick's SetName starts no new batch after this; a large backlog is taken up over several ticks.
constexpr int kSurveySetNameBudgetMs = 1500;
// A tick waits this long at most for a gap in the server's stores (see SetNameOptions::gapWaitMs).
constexpr int kSurveyGapWaitMs = 300;

// The data steps of one survey tick over the three lists of the first page: remember each list's row,
// run the burn check and SetName, refresh the lists and put each back on its row. Every step passes
// over its own failure, except a database locked by another process, which skips the rest of the tick.
class SurveyTick
{
public:
    // SeriesToBurnCount: the count of the burn check, kept by the caller from one tick to the next;
    // hasSeriesToBurn runs the check and leaves its count there.
    SurveyTick(DataControl &ConnPatientNotBurned, DataControl &ConnPatientSeries, DataControl &ConnSeriesData,
               DataControl &Conn, DataControl &DataIdentities, int &SeriesToBurnCount,
               std::function<bool(int &SeriesToBurnCount)> hasSeriesToBurn);

    SurveyTickResult Run();

private:
    // One pass of the tick; true in restart when it put the console's columns back and must run again.
    SurveyTickResult RunOnce(bool mayRestore, bool *restart);

    DataControl &m_notBurned;
    DataControl &m_byName;
    DataControl &m_byDate;
    DataControl &m_conn;
    DataControl &m_identities;
    int &m_seriesToBurnCount;
    std::function<bool(int &SeriesToBurnCount)> m_hasSeriesToBurn;
};
