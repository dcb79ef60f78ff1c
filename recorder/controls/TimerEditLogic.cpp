/*
 * Turns seconds into text shaped by a pattern and back, and works out what one key does to them.
 * Character i of the text belongs to letter i of the pattern, which is how a caret position finds
 * its field. Typing replaces one digit and parses the whole text again, while the arrows add or
 * subtract the size of the field at the caret. No state is kept between calls.
 */
#include "controls/TimerEditLogic.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace timer_edit {

bool IsFieldLetter(char c) { return c == 'h' || c == 'm' || c == 's'; }

Shown Format(std::string_view pattern, unsigned seconds)
{
    seconds = std::min(seconds, kMaxSeconds);
    unsigned hours = std::min(seconds / 3600, 99u);
    unsigned minutes = std::min((seconds % 3600) / 60, 59u);
    unsigned secs = std::min(seconds % 60, 59u);
    std::string text;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (!IsFieldLetter(c)) {
            text += c;
            ++i;
            continue;
        }
        size_t run = 0;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        const unsigned v = c == 'h' ? hours : c == 'm' ? minutes : secs;
        char buf[16];
        // The run's length is the minimum width, so 3725 in "hh:mm:ss" gives "01:02:05"; the cap
        // of 9 keeps the digits within buf.
        std::snprintf(buf, sizeof buf, "%0*u", int(std::min<size_t>(run, 9)), v);
        text += buf;
        i += run;
    }
    return {text, hours * 3600 + minutes * 60 + secs};
}

namespace {

// A field's digits: blanks removed, non-empty, decimal digits with an
// optional leading sign.
bool ReadNumber(std::string field, long long& out)
{
    field.erase(std::remove(field.begin(), field.end(), ' '), field.end());
    if (field.empty())
        return false;
    size_t start = (field[0] == '+' || field[0] == '-') ? 1 : 0;
    if (start == field.size())
        return false;
    for (size_t i = start; i < field.size(); ++i)
        if (field[i] < '0' || field[i] > '9')
            return false;
    // from_chars takes a minus sign but not a plus, so the plus is stepped over; a number too
    // large for long long reports an error and counts as unreadable.
    const char* first = field.data() + (field[0] == '+' ? 1 : 0);
    return std::from_chars(first, field.data() + field.size(), out).ec == std::errc();
}

} // namespace

long long Parse(std::string_view pattern, std::string_view text)
{
    long long sum = 0;
    std::string field;
    char letter = 0;
    for (size_t i = 0; i < pattern.size() && i < text.size(); ++i) {
        if (IsFieldLetter(pattern[i])) {
            field += text[i];
            letter = pattern[i];
        }
        // A field closes before a colon or at the text's last character. "00:75:00" closes its
        // minutes at index 4 and adds 4500, which Format then shows as "01:15:00".
        const bool ends = i + 1 == text.size() || text[i + 1] == ':';
        if (!ends)
            continue;
        long long n = 0;
        if (ReadNumber(field, n))
            sum += letter == 'h' ? n * 3600 : letter == 'm' ? n * 60 : n;
        field.clear();
        letter = 0;
    }
    return sum;
}

int NextFieldPosition(std::string_view pattern, int p)
{
    const int end = int(pattern.size());
    // From 1 in "hh:mm:ss" the colon at 2 is skipped and the result is 3; from 7 it is 8, the end.
    int q = p + 1;
    while (q < end && !IsFieldLetter(pattern[size_t(q)]))
        ++q;
    return std::min(q, std::max(end, 0));
}

CharResult ApplyChar(std::string_view pattern, std::string_view text, int p, char32_t ch)
{
    // Backspace and "&" both step back; "&" shares the code of the Up key.
    if (ch == 8 || ch == U'&')
        return {false, 0, std::max(p - 1, 0)};
    // The caret moves on even when nothing changes, so a digit typed on a colon is dropped, and
    // one equal to the digit shown just steps over it.
    CharResult r{false, 0, NextFieldPosition(pattern, p)};
    if (ch >= U'0' && ch <= U'9' && p >= 0 && size_t(p) < text.size() && size_t(p) < pattern.size() &&
        IsFieldLetter(pattern[size_t(p)]) && text[size_t(p)] != char(ch)) {
        std::string changed(text);
        changed[size_t(p)] = char(ch);
        r.valueChanged = true;
        r.newValue = Parse(pattern, changed);
    }
    return r;
}

ArrowResult Arrow(std::string_view pattern, int p, unsigned value, bool up)
{
    if (p < 0 || size_t(p) >= pattern.size())
        return {false, false, value};
    // On a separator the field to its left counts: caret 2 in "hh:mm:ss" changes the hours.
    char letter = pattern[size_t(p)];
    if (!IsFieldLetter(letter) && p - 1 >= 0)
        letter = pattern[size_t(p - 1)];
    const unsigned step = letter == 'h' ? 3600 : letter == 'm' ? 60 : letter == 's' ? 1 : 0;
    if (step == 0)
        return {true, false, value};
    if (up)
        value = std::min(value + step, kMaxSeconds);
    else
        value = value >= step ? value - step : 0;
    return {true, true, value};
}

} // namespace timer_edit
