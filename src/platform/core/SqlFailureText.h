#pragma once
// The database engine's reason for a failure, told in French for the cases a user meets.
#include <QString>

namespace SqlFailureText {

// "unable to open database file", "database is locked", "file is not a database" and a few more
// become a French sentence; any other reason comes back unchanged (the engine's own words).
QString InFrench(const QString &engineText);

} // namespace SqlFailureText
