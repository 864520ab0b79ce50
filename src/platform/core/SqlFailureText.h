#pragma once
// The database engine's reason for a failure, told in French for the cases a user meets.
#include <QString>

namespace SqlFailureText {

// The data control's own reasons (DataControl::lastError), worded as the engine words its own; InFrench
// knows them too.
inline constexpr char kNoCurrentRow[] = "no current row";
inline constexpr char kRowsNotUpdatable[] = "the rows of this query cannot be updated";
inline constexpr char kRowGone[] = "the row no longer exists";
inline constexpr char kNoSuchColumn[] = "no such column: "; // followed by the column's name, as the engine says it

// "unable to open database file", "database is locked", "file is not a database", the data control's
// reasons and a few more become a French sentence; any other reason comes back unchanged (the engine's
// own words).
QString InFrench(const QString &engineText);

} // namespace SqlFailureText
