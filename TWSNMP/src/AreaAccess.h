#pragma once
// An area the agent serves from has the owner, group and mode of its
// settings, also when it was left over from an earlier run (a POSIX area
// outlives its processes, and keeps whatever mode it was made with).
#include "os/SharedMemory.h"

#include <string>

// Sets group and mode of the open area; false with `why` when it cannot be
// made so (another owner, a group this process may not give).
bool EnforceAreaAccess(const os::SharedMemory& area, const os::SharedMemoryOptions& options, std::string& why);
