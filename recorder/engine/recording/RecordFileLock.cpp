/*
 * Takes and drops the lock without waiting; the zeroed l_start and l_len make the range cover the
 * whole file.
 */
#include "engine/recording/RecordFileLock.h"

#include <fcntl.h>

namespace {

bool SetWholeFileLock(int fd, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

} // namespace

bool TryLockRecordFile(int fd) { return SetWholeFileLock(fd, F_WRLCK); }

void UnlockRecordFile(int fd) { SetWholeFileLock(fd, F_UNLCK); }
