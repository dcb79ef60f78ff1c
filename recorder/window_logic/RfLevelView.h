#pragma once
// The RF level bar of a demodulator input: its range per device, and what it
// shows for a level read from the statistics cache.
#include <cstdint>
#include <optional>
#include <string>

// Bounds of the bar in tenths of a dBm.
struct RfLevelRange {
    int lower = -900;
    int upper = -200;
    friend bool operator==(const RfLevelRange&, const RfLevelRange&) = default;
};
RfLevelRange RfLevelBarRange(std::int32_t deviceType, std::int32_t port);

// The device types whose level is shown at all.
bool ShowsRfLevel(std::int32_t deviceType);

struct RfLevelDisplay {
    int position = 0;
    std::string text;
    std::uint32_t textOverBar = 0xFFFFFF;        // 0x00BBGGRR
    std::uint32_t textOverBackground = 0xFFFFFF; // 0x00BBGGRR
    std::optional<std::uint32_t> background;     // unset: left as it is
};

// levelTenthsDbmv: the level statistic (tenths of a dBmV), unset when the
// port does not report it.
RfLevelDisplay RfLevelDisplayFor(std::optional<std::int32_t> levelTenthsDbmv, RfLevelRange range);
