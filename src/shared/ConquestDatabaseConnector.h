#pragma once
// Opens the DICOM server's database at start-up and, in the full console, adds the console's columns,
// indexes and counter tables to it.
#include <QString>
#include <functional>

// What opening (and upgrading) the server's database gave.
struct ConquestDatabaseResult {
    bool ok = false;
    QString error; // the engine's text of the failure
};

// Opens the database file at path (never creating it) and, unless viewerEdition, runs the schema
// upgrade; closes it again. No dialog: the caller reports a failure.
ConquestDatabaseResult OpenConquestDatabase(const QString &path, bool viewerEdition);

// Opens the settings dialog modally; set by start-up. Called when the user asks for it after a failure.
inline std::function<void()> OpenSettingsOnDatabaseFailure;

// Start-up step: opens and upgrades ConquestDbPath (IsViewerEdition: opens only). On failure it shows
// the failure dialogs, offers the settings dialog, and returns false: the program must then end.
bool InitConquestDatabase();
