/*
 * Checks how a position in the channel list becomes a channel and which messages follow the
 * attempt to tune it. ChannelEntryAt gives an entry or nothing, and ChannelTunedMessages words the
 * success or refusal for such an entry.
 */
#include "window_logic/TuningChannel.h"

#include "support/InputMessagePrint.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace testsupport;

TEST(TuningChannel, OnlyOfferedPositionsStandForAChannel)
{
    // Three rows, but a count of 2 is passed below: position 2 exists in memory and must still be
    // refused.
    const std::vector<ChannelPlanEntry> table = {{474000, "21"}, {482000, "22"}, {490000, "23"}};
    EXPECT_EQ(ChannelEntryAt(table.data(), 2, 1)->centreKHz, 482000);
    EXPECT_EQ(ChannelEntryAt(table.data(), 2, 0)->channelName, "21");
    EXPECT_FALSE(ChannelEntryAt(table.data(), 2, 2).has_value()) << "beyond the offered count";
    EXPECT_FALSE(ChannelEntryAt(table.data(), 2, -1).has_value()) << "nothing selected";
    EXPECT_FALSE(ChannelEntryAt(table.data(), 0, 0).has_value());
    EXPECT_FALSE(ChannelEntryAt(nullptr, 3, 0).has_value());
}

TEST(TuningChannel, TheChoiceIsConfirmedOrRefused)
{
    EXPECT_EQ(ChannelTunedMessages({226500, "21"}, true),
              (InputMessages{{LOG_INFO, "Channel 21 has been selected. Frequency: 226.500 Mhz", true, true}}));
    // The blank in the name " 5" is kept, hence the two spaces.
    EXPECT_EQ(ChannelTunedMessages({177500, " 5"}, true)[0].text,
              "Channel  5 has been selected. Frequency: 177.500 Mhz");
    // A whole number of MHz is shown with one zero, not three.
    EXPECT_EQ(ChannelTunedMessages({474000, "21"}, true)[0].text, "Channel 21 has been selected. Frequency: 474.0 Mhz");
    const InputMessages refused = ChannelTunedMessages({474000, "21"}, false);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(refused[0].toStatusBar);
    EXPECT_FALSE(refused[0].toLog);
    EXPECT_EQ(refused[0].text, "Wrong frequency setting\n");
    EXPECT_EQ(ChannelOutOfRangeMessage(),
              (InputMessage{LOG_ALARM, "Selected channel out of channel list range !", true, true}));
}

} // namespace
