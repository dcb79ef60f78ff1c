#pragma once
// The program's house colours, 0x00BBGGRR values (red in the low byte), the
// same type as ui::COLORREF; no Qt, so that the window's logic uses them too.
#include <cstdint>

namespace house {

inline constexpr std::uint32_t kNormalBk = 0xFFF5E6;   // light blue
inline constexpr std::uint32_t kText = 0x3C0000;       // dark blue
inline constexpr std::uint32_t kReadOnlyBk = 0xE6FFFF; // light yellow
inline constexpr std::uint32_t kRejectedBk = 0x0000FF; // red: a refused entry or an alarm

} // namespace house
