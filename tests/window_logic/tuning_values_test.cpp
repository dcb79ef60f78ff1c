/*
 * Checks how texts and list choices from the tuning controls turn into numbers, and which texts go
 * back to the field. Each case stands alone: a text or index goes in, and the number, the refusal
 * or the replacement text comes out. An empty optional means no value for an index or a parsed
 * number, and nothing to write back for a field's text.
 */
#include "window_logic/TuningNumbers.h"
#include "window_logic/TuningValues.h"

#include <gtest/gtest.h>

namespace {

TEST(TuningValues, FieldNumbersAreTheLeadingIntegerOfTheText)
{
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // The sign must touch the digits, so "- 5" holds no number. 2147483648 gives none instead of
    // wrapping, and the minimum is spelled -2147483647 - 1 because 2147483648 alone does not fit
    // an int.
    const Case cases[] = {
        {"9142857", 9142857},
        {"  +12abc", 12},
        {"-7", -7},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"- 5", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", -2147483647 - 1},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeadingInt32(c.text), c.value) << c.text;
        // IntValueOf gives 0 where LeadingInt32 finds no number, so its result cannot tell "abc"
        // from "0".
        EXPECT_EQ(IntValueOf(c.text), c.value.value_or(0)) << c.text;
    }
}

TEST(TuningValues, TheSampleRateIsTheBandwidthTimesEightSevenths)
{
    EXPECT_EQ(SampleRateForBandwidth("8 Mhz"), 9142857);
    // 850000 * 8 / 7 is 971428.57; the fraction is dropped, not rounded.
    EXPECT_EQ(SampleRateForBandwidth("0.85 Mhz"), 971428);
    EXPECT_EQ(SampleRateForBandwidth("1.7 Mhz"), 1942857);
    EXPECT_EQ(SampleRateForBandwidth("10 Mhz"), 11428571);
    // The unit is matched with its case: "MHz" instead of "Mhz" gives 0.
    EXPECT_EQ(SampleRateForBandwidth("8 MHz"), 0);
    EXPECT_EQ(SampleRateForBandwidth(""), 0);
}

TEST(TuningValues, T2miRateZeroOrTextIsAutomatic)
{
    struct Case {
        const char* text;
        std::int32_t rate;
        const char* shown;
    };
    // Automatic is the rate -1. A number is shown normalised, so "0042" comes back as "42".
    const Case cases[] = {{"Auto", -1, "Auto"},
                          {"", -1, "Auto"},
                          {"0", -1, "Auto"},
                          {"38000000", 38000000, "38000000"},
                          {"0042", 42, "42"}};
    for (const Case& c : cases) {
        const T2miRateEntry e = ParseT2miRate(c.text);
        EXPECT_EQ(e.rate, c.rate) << c.text;
        EXPECT_EQ(e.text, c.shown) << c.text;
    }
}

TEST(TuningValues, T2miPidIsClampedWithoutRewritingTheField)
{
    struct Case {
        const char* text;
        std::int32_t pid;
        std::optional<std::string> rewritten;
    };
    // 9000 is cut to 8190 and -3 raised to 0 while the field keeps what was typed; the empty text
    // is the one case that gets "0" written back.
    const Case cases[] = {{"4096", 4096, std::nullopt},
                          {"9000", 8190, std::nullopt},
                          {"-3", 0, std::nullopt},
                          {"x", 0, std::nullopt},
                          {"", 0, "0"}};
    for (const Case& c : cases) {
        const T2miPidEntry e = ParseT2miPid(c.text);
        EXPECT_EQ(e.pid, c.pid) << c.text;
        EXPECT_EQ(e.text, c.rewritten) << c.text;
    }
}

TEST(TuningValues, PlpEmptyIsAutomaticAbove255Is255WrittenBackAndNoNumberIsRefused)
{
    struct Case {
        const char* text;
        std::int32_t plp;
        std::optional<std::string> rewritten;
        bool refused;
    };
    // Text after the digits refuses the entry here, unlike the leading-integer parse. A refused
    // entry also carries -2, the automatic value, so refused has to be looked at before plp.
    const Case cases[] = {
        {"", -2, std::nullopt, false},     {"  ", -2, std::nullopt, false},    {"0", 0, std::nullopt, false},
        {" 17 ", 17, std::nullopt, false}, {"255", 255, std::nullopt, false},  {"256", 255, "255", false},
        {"300", 255, "255", false},        {"99999999999", 255, "255", false}, {"x", -2, std::nullopt, true},
        {"abc", -2, std::nullopt, true},   {"-7", -2, std::nullopt, true},     {"+7", -2, std::nullopt, true},
        {"12abc", -2, std::nullopt, true}, {"1 2", -2, std::nullopt, true},    {"4.5", -2, std::nullopt, true},
    };
    for (const Case& c : cases) {
        const PlpEntry e = ParsePlpNumber(c.text);
        EXPECT_EQ(e.refused, c.refused) << c.text;
        EXPECT_EQ(e.plp, c.plp) << c.text;
        EXPECT_EQ(e.text, c.rewritten) << c.text;
    }
}

TEST(TuningValues, DataSliceIndexBeyondTheListIsTheLastAndNoSelectionIsNothing)
{
    EXPECT_EQ(DataSliceIndex(0, 2), 0);
    EXPECT_EQ(DataSliceIndex(1, 2), 1);
    EXPECT_EQ(DataSliceIndex(5, 2), 1);
    EXPECT_EQ(DataSliceIndex(-1, 2), std::nullopt);
    // An empty list has no last entry to fall back to.
    EXPECT_EQ(DataSliceIndex(0, 0), std::nullopt);
}

TEST(TuningValues, LnbOptionsGiveSupplyVoltageAndTone)
{
    EXPECT_EQ(LnbForOption(0), (LnbSetting{false, 0, false}));
    EXPECT_EQ(LnbForOption(1), (LnbSetting{true, 18, false}));
    EXPECT_EQ(LnbForOption(2), (LnbSetting{true, 18, true}));
    EXPECT_EQ(LnbForOption(3), (LnbSetting{true, 13, false}));
    EXPECT_EQ(LnbForOption(4), (LnbSetting{true, 13, true}));
    EXPECT_EQ(LnbForOption(5), std::nullopt);
    EXPECT_EQ(LnbForOption(-1), std::nullopt);
}

TEST(TuningValues, TheSpareFieldKeepsOnlyValuesFrom80To248Mhz)
{
    // Both limits belong to the range, and a value inside it needs no replacement.
    EXPECT_EQ(HiddenEditReplacement("80000000"), std::nullopt);
    EXPECT_EQ(HiddenEditReplacement("248000000"), std::nullopt);
    EXPECT_EQ(HiddenEditReplacement("79999999"), "-1");
    EXPECT_EQ(HiddenEditReplacement("248000001"), "-1");
    EXPECT_EQ(HiddenEditReplacement("abc"), "-1");
}

} // namespace
