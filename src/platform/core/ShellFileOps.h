#pragma once
// Copy, move and delete of a file, a folder or a folder's entries that match a wildcard, as the
// Windows shell's file operation does them with "yes to all" and no confirmation before creating a
// folder. Nothing is shown and nothing is thrown: each call answers true when every entry it had to
// handle was handled.
//
// A source is one path: a file, a folder, or a folder followed by a wildcard name ("C:\a\*.*",
// "/a/*.jpeg"); "\" and "/" are both separators. A wildcard source takes every entry of its folder
// whose name matches (files and folders, hidden ones included); folders are handled with everything
// below them. A wildcard that matches nothing in an existing folder is a success with nothing done;
// a missing source file or folder is a failure.
//
// The destination is a folder, created when missing, and the entries keep their names in it —
// except for a single source without wildcard whose destination is neither an existing folder nor
// ends with a separator: the destination then names the copy (or the moved entry) itself, as the
// shell does. Existing files of the same name are replaced; a folder meeting a folder of the same
// name is merged into it.
#include <QString>

namespace ShellFileOps {

bool Copy(const QString &source, const QString &destination);
bool Move(const QString &source, const QString &destination);

// Deletes to the trash (the freedesktop.org trash of the user, through QFile::moveToTrash). An
// entry that cannot go to the trash (no trash on its volume, or the trash is not writable) is
// deleted for good instead, as Windows does with FOF_NOCONFIRMATION for what the recycle bin
// cannot take; a warning is written to the log when this happens.
bool Delete(const QString &source);

// The Windows file-name wildcards: "*" any run of characters, "?" one character, letter case
// ignored; "*.*" (and "*") match every name, and a mask ending with ".*" also matches the name
// without an extension ("a.*" matches "a").
bool MatchesWildcard(const QString &name, const QString &mask);
bool HasWildcard(const QString &name);

} // namespace ShellFileOps
