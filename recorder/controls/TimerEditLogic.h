#pragma once
// The rules of the duration field, free of widgets: a pattern such as
// "hh:mm:ss" where each run of h, m or s is a field of hours, minutes or
// seconds as wide as the run, and every other character is shown as is.
#include <string>
#include <string_view>

namespace timer_edit {

inline constexpr unsigned kMaxSeconds = 359999; // 99:59:59

bool IsFieldLetter(char c);

struct Shown {
    std::string text;
    unsigned seconds; // the value the text stands for
};
// The text for a value (limited to kMaxSeconds) and the value it shows.
Shown Format(std::string_view pattern, unsigned seconds);

// Sums the fields read from text; not limited (minutes above 59 carry when
// shown). A field that is not a number adds nothing.
long long Parse(std::string_view pattern, std::string_view text);

// The caret after a typed character at p: p + 1, then on to the next field
// position, stopping at the pattern's end.
int NextFieldPosition(std::string_view pattern, int p);

struct CharResult {
    bool valueChanged; // newValue is to be shown
    long long newValue;
    int caret;
};
// A character typed at caret p (the start of the selection).
CharResult ApplyChar(std::string_view pattern, std::string_view text, int p, char32_t ch);

struct ArrowResult {
    bool inPattern;  // false: the caret is beyond the pattern; nothing is shown
    bool fieldFound; // false: default handling, value unchanged
    unsigned value;
};
// Up (up = true) or Down at caret p on value.
ArrowResult Arrow(std::string_view pattern, int p, unsigned value, bool up);

} // namespace timer_edit
