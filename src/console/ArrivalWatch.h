#pragma once
// The arrival watch without its window: name and date filling of new rows, the data steps of a
// survey tick and the notice the status line shows afterwards.
#include <QDate>
#include <QString>
#include <functional>

class DataControl;

// Fills PatientName and ScanDate of the image rows not processed yet (and marks them Burned), then of
// the series rows without a ScanDate, on ConquestDbPath. Conn is the scratch data control and is left
// on the series query; DataIdentities is the patient lookup. Returns false with the engine's or the
// date's error in error when a step fails whose error goes to the caller.
bool SetName(DataControl &Conn, DataControl &DataIdentities, QString *error = nullptr);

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
};

// The data steps of one survey tick over the three lists of the first page: remember each list's row,
// run the burn check and SetName, refresh the lists and put each back on its row. Every step passes
// over its own failure.
class SurveyTick
{
public:
    SurveyTick(DataControl &ConnPatientNotBurned, DataControl &ConnPatientSeries, DataControl &ConnSeriesData,
               DataControl &Conn, DataControl &DataIdentities, std::function<bool()> hasSeriesToBurn);

    SurveyTickResult Run();

private:
    DataControl &m_notBurned;
    DataControl &m_byName;
    DataControl &m_byDate;
    DataControl &m_conn;
    DataControl &m_identities;
    std::function<bool()> m_hasSeriesToBurn;
};
