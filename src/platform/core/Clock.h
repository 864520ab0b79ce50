#pragma once
// The machine's calendar as the console and the tools beside it read it: today's date from the system
// clock, unless a test gives the day itself (one day for a whole run, so that nothing a test compares
// changes at midnight).
#include <QDate>
#include <functional>

namespace Clock {

// What tests put in place of the system clock; a member left empty keeps the real one.
struct Seams {
    std::function<QDate()> Today;
};
// The one set of clock seams of the program (tests reset it whole with TestSeams() = {}). Defined here,
// inline, so that the server played for tests (tools/pacssim), which links no library of the console
// but this header's own (velt_clock), dates its rows by the same day.
inline Seams &TestSeams()
{
    static Seams seams;
    return seams;
}

// Today's date.
inline QDate Today()
{
    const Seams &seams = TestSeams();
    return seams.Today ? seams.Today() : QDate::currentDate();
}

} // namespace Clock
