#pragma once
// The size of one file and the disk space a recording needs, as the
// recording group's three displays show them.
#include "window_logic/SizeLadders.h"

#include <cstdint>
#include <optional>
#include <string>

// The store's file size limit: File Size mode only, cut to whole transport
// packets of the last packet size (2 = 188, 3 = 204 bytes) when asked.
std::int64_t MaxFileSizeBytes(std::int32_t recordMode, std::int32_t maxSizeMb, bool truncateToPacketSize, bool tsInput,
                              std::int32_t packetSizeCode);

struct SizeInputs {
    std::int32_t recordMode = 0;
    std::int32_t recordOption = 0;
    std::int32_t deletionMethod = 0;
    bool loopFile = false;
    std::uint32_t fileDurationSec = 0;
    std::int32_t maxSizeMb = 0;
    std::int64_t rateBitsPerSecond = 0; // the input's transport-stream rate
    double tsRateMbps = 0;              // the last rate shown
    std::int32_t eraseAgeHours = 0;
    std::int32_t maxFiles = 0;
};

// The duration display shows seconds as a time, or a text.
struct DurationShown {
    std::optional<std::uint32_t> seconds;
    std::string text;
};

struct SizeDisplays {
    std::uint64_t maxFileSizeBytes = 0;
    DurationShown fileDuration;        // 1019
    SizeText fileSize;                 // 1015 and 1017
    std::optional<SizeText> totalSize; // 1016 and 1018; empty: leave them as they are
};
SizeDisplays EstimateSizes(const SizeInputs& in);

// The space that deletion by age keeps: hours of input at the last rate.
SizeText EraseAgeEstimate(std::int32_t eraseAgeHours, double tsRateMbps);
