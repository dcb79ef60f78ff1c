#pragma once
// One DAB sub-channel of the received ensemble, as the DAB service list
// shows it and as it is selected again.

#include <cstdint>
#include <string>

// Kinds of a sub-channel's content.
inline constexpr std::int32_t DAB_KIND_MPEG = 1;    // MPEG audio (component type 0, 1 or 2)
inline constexpr std::int32_t DAB_KIND_DABPLUS = 2; // DAB+ audio (component type 63)
inline constexpr std::int32_t DAB_KIND_DATA = 3;    // a data component
inline constexpr std::int32_t DAB_KIND_OTHER = 4;   // any other audio type, or unreferenced

struct DabServiceEntry {
    std::int32_t subChannelId = 0;
    std::string label; // empty when no service refers to the sub-channel
    std::int32_t kind = DAB_KIND_OTHER;
    // The selection record for AdapterManager::SelectDabService: the
    // sub-channel description's values 0, 1, 2, 3 and 5, then the stream type.
    std::int32_t selection[6] = {};
};
