/*
 * Checks recording limits against the file being written, and picks the window state after a
 * record file change, from the arguments alone.
 */
#include "window_logic/RecordOptions.h"

bool FileSizeAccepted(std::int32_t mb, AppState state, std::int32_t maxSizeMbAtStart, std::int32_t fileSizeMb)
{
    if (mb <= 0)
        return false;
    if (state != APP_RECORDING)
        return true;
    // With 100 MB written, 105 passes and 104 doesn't; 64-bit arithmetic keeps the addition from
    // overflowing.
    return mb >= maxSizeMbAtStart && static_cast<std::int64_t>(mb) >= static_cast<std::int64_t>(fileSizeMb) + 5;
}

bool FileDurationAccepted(std::uint32_t seconds, AppState state, std::int64_t fileStartTime, std::int64_t now)
{
    if (seconds == 0)
        return false;
    // A file started at 1000 with 60 seconds passes until now is 1055.
    return state != APP_RECORDING || fileStartTime + seconds >= now + 5;
}

AppState StateAfterRecordFile(std::int32_t flags, AppState current)
{
    if (current == APP_STARTING || current == APP_RECORDING || current == APP_STOPPING)
        return current;
    return flags == 0 ? APP_READY : APP_UNUSABLE;
}
