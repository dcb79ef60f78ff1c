// The duration field's rules as plain functions: showing, reading, typing
// and the arrow keys.
#include "controls/TimerEditLogic.h"

#include <gtest/gtest.h>

namespace {

using namespace timer_edit;
constexpr const char* P = "hh:mm:ss";

TEST(TimerEditLogicTest, FormatLimitsAndShowsTwoDigitFields)
{
    struct Case {
        unsigned in;
        const char* text;
        unsigned stored;
    };
    for (const Case& c : {Case{0, "00:00:00", 0}, Case{3909, "01:05:09", 3909}, Case{359999, "99:59:59", 359999},
                          Case{400000, "99:59:59", 359999}, Case{4294967295u, "99:59:59", 359999}}) {
        const Shown s = Format(P, c.in);
        EXPECT_EQ(s.text, c.text) << c.in;
        EXPECT_EQ(s.seconds, c.stored) << c.in;
    }
    EXPECT_EQ(Format("h:mmm s!", 3661).text, "1:001 1!"); // runs set the width; other characters stay
}

TEST(TimerEditLogicTest, ParseSumsFieldsWithoutLimitingThem)
{
    struct Case {
        const char* text;
        long long seconds;
    };
    for (const Case& c : {Case{"00:15:00", 900}, Case{"00:95:00", 5700}, Case{"99:59:59", 359999},
                          Case{"01:05:09", 3909}, Case{"0a:05:09", 309}, Case{" 1:00:00", 3600}, Case{"  :00:05", 5},
                          Case{"01:0", 3600}, Case{"", 0}, Case{"+1:-1:00", 3540}}) {
        EXPECT_EQ(Parse(P, c.text), c.seconds) << c.text;
    }
}

TEST(TimerEditLogicTest, TypingADigitReplacesTheFieldDigitAndMovesToTheNextFieldPosition)
{
    struct Case {
        const char* text;
        int caret;
        char32_t ch;
        bool changed;
        long long value;
        int caretAfter;
    };
    for (const Case& c : {
             Case{"00:15:00", 3, U'9', true, 5700, 4},           // 00:95:00 is 01:35:00
             Case{"00:15:00", 1, U'7', true, 7 * 3600 + 900, 3}, // skips the ":"
             Case{"00:15:00", 3, U'1', false, 0, 4},             // the same digit: only the caret moves
             Case{"00:15:00", 7, U'5', true, 905, 8},
             Case{"00:15:00", 8, U'5', false, 0, 8}, // at the end: nothing, caret stays at the end
             Case{"00:15:00", 2, U'5', false, 0, 3}, // on a separator
             Case{"00:15:00", 4, U'x', false, 0, 6}, // any other character only moves on
             Case{"00:15:00", 4, 22, false, 0, 6},   // paste (Ctrl+V) likewise
             Case{"00:15:00", 4, 3, false, 0, 6},    // copy
             Case{"00:15:00", 4, 24, false, 0, 6},   // cut
             Case{"00:15:00", 4, 8, false, 0, 3},    // backspace steps back
             Case{"00:15:00", 0, 8, false, 0, 0},
             Case{"00:15:00", 6, U'&', false, 0, 5}, // "&" steps back like backspace
         }) {
        const CharResult r = ApplyChar(P, c.text, c.caret, c.ch);
        SCOPED_TRACE(testing::Message() << c.text << " @" << c.caret << " ch " << unsigned(c.ch));
        EXPECT_EQ(r.valueChanged, c.changed);
        if (c.changed) {
            EXPECT_EQ(r.newValue, c.value);
        }
        EXPECT_EQ(r.caret, c.caretAfter);
    }
}

TEST(TimerEditLogicTest, ArrowsStepTheFieldAtOrJustBeforeTheCaretWithinTheRange)
{
    struct Case {
        int caret;
        unsigned value;
        bool up;
        bool inPattern;
        bool field;
        unsigned after;
    };
    const unsigned t = 99 * 3600 + 30 * 60; // 99:30:00
    for (const Case& c : {
             Case{0, t, true, true, true, 359999},  // hours, limited
             Case{2, 3600, true, true, true, 7200}, // on the ":" after "hh": hours
             Case{2, 3600, false, true, true, 0}, Case{3, 0, true, true, true, 60},
             Case{5, 120, false, true, true, 60}, // on the second ":": minutes
             Case{7, 0, false, true, true, 0},    // seconds, not below 0
             Case{6, 359999, true, true, true, 359999}, Case{8, 100, true, false, false, 100}, // beyond the pattern
         }) {
        const ArrowResult r = Arrow(P, c.caret, c.value, c.up);
        SCOPED_TRACE(testing::Message() << "caret " << c.caret << " value " << c.value);
        EXPECT_EQ(r.inPattern, c.inPattern);
        EXPECT_EQ(r.fieldFound, c.field);
        EXPECT_EQ(r.value, c.after);
    }
    const ArrowResult none = Arrow("x-hh", 1, 50, true); // neither at nor before a field letter
    EXPECT_TRUE(none.inPattern);
    EXPECT_FALSE(none.fieldFound);
    EXPECT_EQ(none.value, 50u);
}

} // namespace
