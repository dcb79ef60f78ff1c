#pragma once
// The colours of the program's input fields (0x00BBGGRR values).
#include "ui/ColorRef.h"

namespace house {

inline constexpr ui::COLORREF kNormalBk = 0xFFF5E6;   // light blue
inline constexpr ui::COLORREF kText = 0x3C0000;       // dark blue
inline constexpr ui::COLORREF kReadOnlyBk = 0xE6FFFF; // light yellow
inline constexpr ui::COLORREF kRejectedBk = 0x0000FF; // red: a refused entry

} // namespace house
