/*
 * Follows a frequency from the typed text to the value for the tuner. ParseFrequency checks the
 * text against limits in MHz and returns kHz, the corrected field text and the messages together.
 * FrequencyRangeFor supplies limits by device type, and TunerFrequencyFor takes type and text in
 * one call. FrequencyHz and FormatFrequencyKHz turn kHz into hertz and into field text.
 */
#include "window_logic/TuningFrequency.h"

#include "support/InputMessagePrint.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

// In these four helpers the last two values are the status bar and the log, in that order.
InputMessage Info(const std::string& text) { return {LOG_INFO, text, true, true}; }
InputMessage Warn(const std::string& text) { return {LOG_WARN, text, true, true}; }
// A malformed entry raises two alarms: the exact reason goes to the log through this one, and a
// short text to the status bar through BarAlarm.
InputMessage LogAlarm(const std::string& text) { return {LOG_ALARM, text, false, true}; }
InputMessage BarAlarm(const std::string& text) { return {LOG_ALARM, text, true, false}; }

TEST(TuningFrequency, BadAndOutOfRangeEntriesGiveTheLimitsWithTheirTexts)
{
    const std::string decimals = "Maximum 3 decimals can be entered for frequency. Truncating set value.";
    const std::string numeric =
        "Error: the frequency setting can only contain numeric or '.' characters. Using the minimum frequency 50 MHz";
    const std::string onePoint =
        "Error: the frequency setting can only contain one '.' character. Using the minimum frequency 50 MHz";
    const std::string wrong = "Wrong frequency setting. Using minimum: 50 MHz";
    struct Case {
        const char* text;
        std::int32_t kHz;
        const char* shown;
        InputMessages messages;
    };
    // A fourth decimal digit ends the reading, so in "474.1234x" the x is never reached and
    // 474.123 stands. In "474.123x" the x comes straight after the third decimal and makes the
    // entry invalid. Both limits are allowed values: 50 and 860 pass, 49.999 and 860.001 are
    // replaced. A replaced value gives its warning alone, without the "Setting frequency" line.
    // All zeros are not treated as too low but give 557143 kHz.
    const Case cases[] = {
        {"000.000", 557143, "557.143", {Info("Setting frequency to 557.143 MHz")}},
        {"474.5", 474500, "474.500", {Info("Setting frequency to 474.500 MHz")}},
        {"474.5001", 474500, "474.500", {Warn(decimals), Info("Setting frequency to 474.500 MHz")}},
        {"474.123x", 50000, "050.000", {LogAlarm(numeric), BarAlarm(wrong), Info("Setting frequency to 50.000 MHz")}},
        {"474.1234x", 474123, "474.123", {Warn(decimals), Info("Setting frequency to 474.123 MHz")}},
        {"474.", 474000, "474.000", {Info("Setting frequency to 474.000 MHz")}},
        {".5", 50000, "050.000", {Warn("Frequency setting is too low. Using minimum: 50 MHz")}},
        {"4a74", 50000, "050.000", {LogAlarm(numeric), BarAlarm(wrong), Info("Setting frequency to 50.000 MHz")}},
        {"1.2.3", 50000, "050.000", {LogAlarm(onePoint), BarAlarm(wrong), Info("Setting frequency to 50.000 MHz")}},
        {" 474", 50000, "050.000", {LogAlarm(numeric), BarAlarm(wrong), Info("Setting frequency to 50.000 MHz")}},
        {"-474", 50000, "050.000", {LogAlarm(numeric), BarAlarm(wrong), Info("Setting frequency to 50.000 MHz")}},
        {"", 50000, "050.000", {Warn("Frequency setting is too low. Using minimum: 50 MHz")}},
        {"49.999", 50000, "050.000", {Warn("Frequency setting is too low. Using minimum: 50 MHz")}},
        {"50", 50000, "050.000", {Info("Setting frequency to 50.000 MHz")}},
        {"860", 860000, "860.000", {Info("Setting frequency to 860.000 MHz")}},
        {"860.001", 860000, "860.000", {Warn("Frequency setting is too high. Using maximum: 860 MHz")}},
        {"2000", 860000, "860.000", {Warn("Frequency setting is too high. Using maximum: 860 MHz")}},
        // A digit run far beyond any integer is still only too high.
        {"999999999999999999999999999999",
         860000,
         "860.000",
         {Warn("Frequency setting is too high. Using maximum: 860 MHz")}},
    };
    for (const Case& c : cases) {
        const ParsedFrequency f = ParseFrequency(c.text, 50, 860);
        EXPECT_EQ(f.kHz, c.kHz) << c.text;
        EXPECT_EQ(f.text, c.shown) << c.text;
        // Compares the order of the messages as well as their content.
        EXPECT_EQ(f.messages, c.messages) << c.text;
    }
}

TEST(TuningFrequency, RangesAreByDeviceTypeAndIpTypesHaveNone)
{
    struct Case {
        std::int32_t type;
        std::optional<FrequencyRange> range;
        bool ip;
    };
    // Having no range and being an IP type are separate answers: 160 has no range and is IP, while
    // 122 and 2145 have no range and are not.
    const Case cases[] = {
        {234, FrequencyRange{50, 860}, false},
        {235, FrequencyRange{50, 860}, false},
        {2135, FrequencyRange{50, 860}, false},
        {236, FrequencyRange{44, 1002}, false},
        {238, FrequencyRange{45, 1002}, false},
        {331, FrequencyRange{42, 3220}, false},
        {2127, FrequencyRange{950, 2150}, false},
        {2132, FrequencyRange{950, 2150}, false},
        {2137, FrequencyRange{950, 2150}, false},
        {3137, FrequencyRange{950, 2150}, false},
        {2131, FrequencyRange{42, 870}, false},
        {2136, FrequencyRange{54, 1002}, false},
        {2139, FrequencyRange{54, 1002}, false},
        {2138, FrequencyRange{42, 880}, false},
        {160, std::nullopt, true},
        {2110, std::nullopt, true},
        {2125, std::nullopt, true},
        {2160, std::nullopt, true},
        {2162, std::nullopt, true},
        {99999, std::nullopt, true},
        {122, std::nullopt, false},
        {2145, std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrequencyRangeFor(c.type), c.range) << c.type;
        EXPECT_EQ(IsIpDeviceType(c.type), c.ip) << c.type;
    }
}

TEST(TuningFrequency, ATypeWithoutRangeTunesMinusOneAndTheHertzNeedSixtyFourBits)
{
    // Without a range the text is not parsed or reformatted: it comes back as typed, with -1 as
    // the frequency and no message.
    const ParsedFrequency none = TunerFrequencyFor(122, "474.000");
    EXPECT_EQ(none.kHz, -1);
    EXPECT_EQ(none.text, "474.000");
    EXPECT_TRUE(none.messages.empty());

    const ParsedFrequency top = TunerFrequencyFor(331, "3220");
    EXPECT_EQ(top.kHz, 3220000);
    // 3220 MHz is 3,220,000,000 Hz, above the signed 32-bit limit of 2,147,483,647.
    EXPECT_EQ(FrequencyHz(top.kHz), 3'220'000'000LL);
    // The -1 of a type without range gets no special treatment and is multiplied by 1000 like
    // other values.
    EXPECT_EQ(FrequencyHz(-1), -1000);
    // Decimals are read by place, so .25 means 250 kHz, not 25.
    EXPECT_EQ(TunerFrequencyFor(2137, "1200.25").kHz, 1200250);
}

TEST(TuningFrequency, TheFieldShowsWholeMhzAndThousandths)
{
    EXPECT_EQ(FormatFrequencyKHz(474000), "474.000");
    EXPECT_EQ(FormatFrequencyKHz(1200250), "1200.250");
    // Both parts are padded with zeros: 50005 splits into 50 and 5 and becomes "050.005". Three
    // digits is the least width of the MHz part, which is why 1200 keeps its four.
    EXPECT_EQ(FormatFrequencyKHz(50005), "050.005");
    EXPECT_EQ(FormatFrequencyKHz(0), "000.000");
}

} // namespace
