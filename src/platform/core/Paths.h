#pragma once
// Where the Windows places of the console live on Linux, and path text that holds either separator.
#include <QString>

namespace Paths {

// The folder of the running executable: every file shipped beside the program is here.
QString ProgramFolder();

// The per-user application data folder (created on first use).
QString AppDataFolder();

// Maps a Windows place named by the console ("c:\ToBurn.tmp", "c:\DCM", "C:\update.vel\", the
// Windows folder) to its Linux place under AppDataFolder(). Any other text comes back unchanged.
QString MapWindowsPath(const QString &windowsPath);

// The Windows folder, where "veltreg.reg" is looked for.
QString WindowsFolder();

// Path text from the database or the settings, made usable for file access: "\" becomes "/".
QString ToNative(const QString &path);

// True when path, once made native and cleaned, lies inside folder (or is the folder itself).
bool IsInside(const QString &folder, const QString &path);

} // namespace Paths
