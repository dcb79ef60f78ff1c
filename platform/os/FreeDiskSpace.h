#pragma once
// Free and total space of the file system that holds a path (statvfs).
#include <cstdint>
#include <string>

namespace os {

struct DiskSpace {
    std::uint64_t availableBytes = 0; // free space this user may fill
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0; // free space including the part reserved for root
};

// path may name a directory or a file, existing or not: the nearest existing
// directory above it is asked. False when none can be asked.
bool GetFreeDiskSpace(const std::string& path, DiskSpace& out);

} // namespace os
