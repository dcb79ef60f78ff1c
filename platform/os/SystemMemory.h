#pragma once
// Physical memory size and load, as the recording buffer sizes itself by.
#include <cstdint>
#include <optional>
#include <string_view>

namespace os {

struct MemoryStatus {
    std::uint64_t totalPhysBytes = 0;     // installed physical memory
    std::uint64_t availablePhysBytes = 0; // memory available without swapping
    std::uint32_t memoryLoad = 0;         // percent in use, 0 to 100
};

// Reads /proc/meminfo (MemTotal, MemAvailable); falls back to sysinfo().
std::optional<MemoryStatus> QueryMemoryStatus();

// Parses the text of /proc/meminfo; nullopt when MemTotal is missing.
// Without MemAvailable (old kernels) free + buffers + cached is used.
std::optional<MemoryStatus> ParseMeminfo(std::string_view text);

} // namespace os
