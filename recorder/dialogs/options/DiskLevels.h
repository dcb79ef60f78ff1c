#pragma once
// The disk monitor's three free-space levels and the rule that keeps them in
// order: INFO >= WARN >= ERR, each above 0. No Qt.
#include <cstdint>

struct DiskLevels {
    std::int32_t infoMb = 2000;
    std::int32_t warnMb = 200;
    std::int32_t errorMb = 100;
};

enum class DiskLevel { Info, Warn, Error };

// Longest number an edit takes; keeps every entry inside int32.
inline constexpr int kDiskLevelMaxDigits = 9;

// The text that refuses value for level which, or nullptr when it is
// accepted. Equal levels are accepted.
const char* CheckDiskLevel(const DiskLevels& levels, DiskLevel which, long long value);

// Stores value as level which; false (and nothing changed) when refused.
bool SetDiskLevel(DiskLevels& levels, DiskLevel which, long long value);
