#pragma once
// What the user sees while the console waits on the server's database: the wait box with progress
// while start-up processes a backlog of new rows, and the wait box while a command waits for a lock.
#include <QString>

class DataControl;

// The text of the wait box after done of total image rows.
QString BacklogText(long long done, long long total);

// Start-up: SetName over the rows that arrived while the program was not running. A backlog of more
// than one batch shows the wait box with its progress; window messages other than the user's are
// processed between batches so that the box is drawn. Errors are left for the next survey tick.
void ProcessBacklogAtStartUp(DataControl &Conn, DataControl &DataIdentities);

// From now on, a statement that waits long for a lock held by another process shows the wait box
// until control returns to the event loop.
void ShowWaitBoxOnLongDatabaseWaits();
// The text of that wait box while it is shown; empty otherwise.
QString DatabaseWaitBoxText();
