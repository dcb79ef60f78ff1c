#pragma once
// Free and total space of the file system that holds a path (statvfs).
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace os {

struct DiskSpace {
    std::uint64_t availableBytes = 0; // free space this user may fill
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0; // free space including the part reserved for root
};

// path may name a directory or a file, existing or not: the nearest existing
// directory above it is asked. False when none can be asked.
// Space that a counted file of this program holds past its end is free
// space here too.
bool GetFreeDiskSpace(const std::string& path, DiskSpace& out);

// The pages an open file holds past its end were taken ahead of need and are
// given back whenever a write needs them: while the file is counted, they
// count as free. A closed or reused descriptor is never counted as the file
// it was.
void CountSpacePastEndAsFree(int fd);
// For a file that holds nothing past its end any more.
void StopCountingSpacePastEnd(int fd);
// Closes a counted file and stops counting it, or gives back the pages of
// [from, from + length) of a file (its size kept), in one step for every
// reading of the free space: no reading sees those pages neither held nor
// counted.
void CloseCountedFile(int fd);
void GiveBackPagesPastEnd(int fd, std::int64_t from, std::int64_t length);

// Bytes a file holds past its end (its pages beyond the last one that holds
// data, for a file without holes).
std::uint64_t SpacePastEnd(const struct stat& info);

} // namespace os
