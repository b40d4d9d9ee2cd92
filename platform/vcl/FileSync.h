// Waiting until what was written to a file is on its disk. A disk that is full or gone may
// only say so then, so a save that must not report success falsely asks. The system's call is
// in a file named for it (FileSync_linux.cpp).
#pragma once

// 0 once the file's data is on its disk, or the error number. A file that cannot be synced
// at all (a pipe, a special file) counts as synced.
int SyncFile(int handle);
