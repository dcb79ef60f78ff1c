#pragma once
// Which values the recording-option fields take, and the state the window
// falls back to after the record file changed.
#include "core/KelvraApp.h"

#include <cstdint>

// A File Size entered in MB. While recording it may only grow: not below
// the size at the start, and at least 5 MB above the file being written.
// A size of 0 or below would mean no limit at all and is refused.
bool FileSizeAccepted(std::int32_t mb, AppState state, std::int32_t maxSizeMbAtStart, std::int32_t fileSizeMb);

// A File Duration entered in seconds. While recording, the current file
// must not have to end within 5 s. A duration of 0 would split on every
// timer pass and is refused.
bool FileDurationAccepted(std::uint32_t seconds, AppState state, std::int64_t fileStartTime, std::int64_t now);

// The state after a new record file was applied: Ready when nothing blocks
// a start, else Unusable; a start or recording under way keeps its state,
// so that it can still be stopped.
AppState StateAfterRecordFile(std::int32_t flags, AppState current);
