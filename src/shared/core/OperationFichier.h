#pragma once
// Shell file operations, whole-file text input and output, a pause and path pieces (module
// OperationFichier). Paths may use "\" or "/" as separators.
#include <QString>

// Copy, move and delete of one path: a file, a folder, or a folder followed by a wildcard name such
// as "*.*" (see platform/core/ShellFileOps.h for the rules). True on success; failures give false and
// show nothing. silent (the shell's "no progress window") changes nothing on Linux: no progress
// window is ever shown.
// CopyFiles processes the pending events once before and once after the copy.
bool CopyFiles(const QString &source, const QString &destination, bool silent = false);
bool MoveFiles(const QString &source, const QString &destination, bool silent = false);
// Deletes to the trash (an entry the trash cannot take is deleted for good).
bool DeleteFiles(const QString &source, bool silent = false);

// The whole file as text (Windows-1252). A missing file is waited for 3 seconds (Pause); when it is
// still missing, VbError 53 ("Fichier introuvable") is thrown to the caller. A file that exists but
// cannot be opened throws VbError 75, a failed read VbError 57. Nothing is shown to the user.
QString ReadTextFile(const QString &path);

// Writes text (Windows-1252) as the whole content of the file at path, created when missing: an
// older, longer content is gone afterwards. Failures are told to the user and not thrown:
//  - an invalid file name (VB error 52): the input box "Nom Invalide..." proposes the path; the
//    answer replaces the caller's path and the write is tried again with it; an empty answer
//    (Cancel included) ends without writing. On Linux a name is invalid when the path is empty or
//    blank, holds a NUL character, ends with a separator (no file name), ends with "." or "..", or
//    has a part longer than 255 bytes.
//  - any other error: the message box "Erreur" (warning icon) with "Erreur : ", the number, a line
//    break and the description: 76 "Chemin d'accès introuvable" when the folder does not exist,
//    75 when the file cannot be opened (a folder of that name, no permission), 57 when writing or
//    closing fails (a failed write still closes the file).
void WriteTextFile(const QString &text, QString &path);

// Hourglass pointer, pending events processed until seconds have passed on a monotonic clock
// (midnight and clock changes play no part), then the arrow pointer (application-wide).
void Pause(double seconds);

// True when path names an existing entry that is not a folder; false on any error.
bool FileExists(const QString &path);

// The last path element: "" for an empty path, the whole path when it holds no separator, else the
// text after the last "\" or "/" (whichever comes last).
QString GetFileName(const QString &path);
// The text before the last "\" or "/", without it; "" for an empty path or one without separator.
QString GetParentFolder(const QString &path);

// The Linux rule of an invalid file name used by WriteTextFile (see above).
bool IsInvalidFileName(const QString &path);
