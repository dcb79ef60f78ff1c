/*
 * Checks how a tuner's input level becomes a bar position, a text and colours, and which device
 * types show a level at all. Device type and port choose the bar's range, and the level is then
 * placed against that range. The last test runs the same path with the levels reported by the
 * simulated input ports. Ranges and positions are in tenths of a dBm, while levels come in as
 * tenths of a dBmV.
 */
#include "window_logic/RfLevelView.h"

#include <gtest/gtest.h>

#include <vorez/VzSim.h>
#include <vorez/vorez.h>

namespace {

TEST(RfLevelView, TheBarRangeFollowsTheDeviceAndForTheVza2132ThePort)
{
    struct Case {
        std::int32_t type, port;
        RfLevelRange range;
    };
    // Port matters for type 2132: port 1 has the range -60.0 to -30.0 dBm, port 2 has -90.0 to
    // -20.0. The latter also serves types without a range of their own, among them 122, which
    // shows no level.
    const Case cases[] = {
        {234, 1, {-788, 11}},    {235, 1, {-668, 11}},    {236, 1, {-788, 13}},    {2135, 1, {-800, -200}},
        {331, 1, {-800, -200}},  {2131, 1, {-600, -300}}, {2136, 1, {-600, -300}}, {2137, 2, {-600, -300}},
        {2132, 1, {-600, -300}}, {2132, 2, {-900, -200}}, {2138, 3, {-550, -300}}, {2139, 1, {-550, -300}},
        {2127, 1, {-700, -200}}, {238, 1, {-900, -200}},  {3137, 1, {-900, -200}}, {122, 1, {-900, -200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RfLevelBarRange(c.type, c.port), c.range) << c.type << " port " << c.port;
}

TEST(RfLevelView, OnlyTheTunerTypesShowALevel)
{
    for (std::int32_t t : {234, 235, 236, 238, 2127, 2131, 2132, 2135, 2136, 2137, 2138, 2139, 3137, 331})
        EXPECT_TRUE(ShowsRfLevel(t)) << t;
    for (std::int32_t t : {122, 160, 2145, 2154, 2160, 99999, 351, 0})
        EXPECT_FALSE(ShowsRfLevel(t)) << t;
}

TEST(RfLevelView, TheLevelIsShownInDbmWithItsLimits)
{
    const RfLevelRange bar{-600, -300};
    // Red sits in the lowest byte, the order of a Windows COLORREF, so 0x0000FF is red and
    // 0xE6FFFF a pale yellow.
    constexpr std::uint32_t white = 0xFFFFFF, black = 0, red = 0x0000FF, light = 0xE6FFFF;
    struct Case {
        std::optional<std::int32_t> level;
        int position;
        const char* text;
        std::uint32_t overBar, overBackground;
        std::optional<std::uint32_t> background;
    };
    // The conversion subtracts 48.75 dB, the usual step from dBmV to dBm at 75 ohms. Level 0 gives
    // -48.75 dBm: the position drops the last digit to -487 and the text rounds to -48.8. Limits
    // are tested before that loss, so -113, or -60.05 dBm, is Minimum although its position equals
    // the lower bound. Positions are not clamped to the bar.
    const Case cases[] = {
        {std::nullopt, -600, "N/A", white, white, red},
        // -50.0 dBmV is about -98.8 dBm, far below the bar.
        {-500, -987, "Minimum", white, white, red},
        // -11.3 dBmV is just below -60.0 dBm, -11.2 just above it.
        {-113, -600, "Minimum", white, white, red},
        {-112, -599, "-60.0 dBm", white, black, light},
        {0, -487, "-48.8 dBm", white, black, light},
        {-20, -507, "-50.8 dBm", white, black, light},
        {187, -300, "-30.1 dBm", white, black, light},
        // At the upper bound the background is left as it was.
        {188, -299, "Maximum", white, black, std::nullopt},
        {400, -87, "Maximum", white, black, std::nullopt},
    };
    for (const Case& c : cases) {
        const RfLevelDisplay d = RfLevelDisplayFor(c.level, bar);
        // The 9999 merely marks a missing level in failure messages.
        const int level = c.level.value_or(9999);
        EXPECT_EQ(d.position, c.position) << level;
        EXPECT_EQ(d.text, c.text) << level;
        EXPECT_EQ(d.textOverBar, c.overBar) << level;
        EXPECT_EQ(d.textOverBackground, c.overBackground) << level;
        EXPECT_EQ(d.background, c.background) << level;
    }
}

// Beside a locked signal the bar of a built-in tuner shows its level, not
// "Minimum" in red.
TEST(RfLevelView, TheBuiltInTunersReportLevelsInsideTheirBars)
{
    // Counts the ports really checked; without the final minimum the test would pass if the list
    // were empty or no type matched.
    int tuners = 0;
    for (const vzsim::PortInfo& p : vzsim::ListInputPorts()) {
        if (!ShowsRfLevel(p.typeNumber))
            continue;
        ++tuners;
        SCOPED_TRACE(testing::Message() << p.serial << " port " << p.port);
        VzDevice device;
        VzInpChannel channel;
        ASSERT_EQ(device.AttachToSerial(p.serial), VOREZ_OK);
        ASSERT_EQ(channel.AttachToPort(device, p.port), VOREZ_OK);
        // The statistic's id is set before the call. The call's return code and the item's own
        // result are both checked before the value is used.
        VzStatistic level;
        level.id = VZ_STAT_RFLEVEL;
        ASSERT_EQ(channel.GetStatistics(1, &level), VOREZ_OK);
        ASSERT_EQ(level.result, VOREZ_OK);
        const RfLevelDisplay shown = RfLevelDisplayFor(level.value.i, RfLevelBarRange(p.typeNumber, p.port));
        // The ending rules out Minimum, Maximum and N/A together.
        EXPECT_TRUE(shown.text.ends_with(" dBm")) << shown.text;
    }
    EXPECT_GE(tuners, 9);
}

} // namespace
