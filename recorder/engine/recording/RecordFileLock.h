#pragma once
// A file being recorded is locked (a write lock of the open file on the
// whole file), so that a second recording into it is refused and nothing
// else of the program changes it meanwhile; readers are not hindered. The
// lock belongs to the open file, not to the process, so two writers of one
// program exclude each other as well.

// True when the lock was taken; else errno says why (EAGAIN or EACCES:
// another holder has it).
bool TryLockRecordFile(int fd);
void UnlockRecordFile(int fd);
