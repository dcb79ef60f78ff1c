// What the tuner settings dialogs list, and which dialog a port gets.
#include "AdapterSettingsChoice.h"
#include "TunerChannelLists.h"
#include "window_logic/AtscChannels.h"
#include "window_logic/InputLayout.h"

#include <vorez/VzConstants.h>

#include <gtest/gtest.h>

namespace {

// The position in front of each name is the same index that DvbtChannelLines takes, counted from
// 0. The order of the regions is therefore part of what is tested: a region moved in the list
// would offer another region's channels.
TEST(TunerChannelLists, RegionsAreListedWithTheirPositions)
{
    const std::vector<std::string> expected = {"0: Australia",   "1: China",       "2: Europa West",
                                               "3: Europa East", "4: Indonesia",   "5: Irland",
                                               "6: Italy",       "7: New Zealand", "8: South Africa"};
    EXPECT_EQ(DvbtRegionLines(), expected);
}

TEST(TunerChannelLists, EachRegionOffersItsChannelsWithNameAndMegahertz)
{
    // One region: its position, how many channels it offers, and the first and last line as shown.
    // Channel names are padded to two characters, as in " 1" or " B".
    struct Row {
        int position;
        std::size_t count;
        const char* first;
        const char* last;
    };
    const Row rows[] = {
        {0, 56, " 1: 59.500 Mhz", "69: 816.500 Mhz"},  {1, 57, " 1: 52.500 Mhz", "56: 858.000 Mhz"},
        {2, 59, " 2: 50.500 Mhz", "68: 850.000 Mhz"},  {3, 60, " 1: 52.500 Mhz", "68: 850.000 Mhz"},
        {4, 56, " 2: 57.500 Mhz", "66: 834.000 Mhz"},  {5, 57, " B: 56.500 Mhz", "68: 850.000 Mhz"},
        {6, 58, " A: 56.000 Mhz", "68: 850.000 Mhz"},  {7, 56, " 2: 57.500 Mhz", "66: 834.000 Mhz"},
        {8, 58, " 4: 178.000 Mhz", "68: 850.000 Mhz"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.position);
        const std::vector<std::string> lines = DvbtChannelLines(r.position);
        // An assertion, because front and back may not be called on an empty list.
        ASSERT_EQ(lines.size(), r.count);
        EXPECT_EQ(lines.front(), r.first);
        EXPECT_EQ(lines.back(), r.last);
    }
    // The plans' own oddities show as they are.
    EXPECT_EQ(DvbtChannelLines(0)[13], "21: 226.500 Mhz");
    // The index is the place in the list, not the channel's number: place 22 holds channel 36.
    EXPECT_EQ(DvbtChannelLines(0)[22], "36: 585.550 Mhz");
    EXPECT_EQ(DvbtChannelLines(1)[5], " 5: 96.000 Mhz");
    EXPECT_EQ(DvbtChannelLines(6)[9], "H2: 226.500 Mhz");
    // Positions just outside 0 to 8 give an empty list, not the default region. Falling back to a
    // default is the work of DvbtBandPosition.
    EXPECT_TRUE(DvbtChannelLines(-1).empty());
    EXPECT_TRUE(DvbtChannelLines(9).empty());
}

TEST(TunerChannelLists, ABandWithoutAPlanIsShownAsTheDefaultRegion)
{
    // Stored bands count from 1 and list positions from 0, so band 9 becomes position 8. Anything
    // outside 1 to 9 becomes position 2, which band 3 also has.
    const std::pair<int, int> cases[] = {{1, 0}, {3, 2}, {9, 8}, {0, 2}, {10, 2}, {-1, 2}, {1000, 2}};
    for (const auto& [band, position] : cases)
        EXPECT_EQ(DvbtBandPosition(band), position) << band;
    // AtscBand gives back a band, not a position: 1 to 4 stay as they are and everything else
    // becomes 1.
    const std::pair<int, int> atsc[] = {{1, 1}, {2, 2}, {4, 4}, {0, 1}, {5, 1}, {-3, 1}};
    for (const auto& [band, shown] : atsc)
        EXPECT_EQ(AtscBand(band), shown) << band;
}

TEST(TunerChannelLists, TheFourNumberingSchemesListTheirChannels)
{
    // The blank at the end belongs to the name and is compared with it.
    EXPECT_EQ(kAtscBandNames[0], "1. Broadcast / OnAir ");
    EXPECT_EQ(kAtscBandNames[3], "4. HRC");
    struct Row {
        int band;
        std::size_t count;
        const char* first;
        const char* last;
    };
    // The counts follow from the first channel: 2 to 69 makes 68 lines, 2 to 134 makes 133, and 1
    // to 134 makes 134.
    for (const Row& r : {Row{1, 68, "02: A02", "69: 69"}, Row{2, 133, "02: CATV 2", "134: 134"},
                         Row{3, 134, "01: CATV A-8 4+", "134: 134"}, Row{4, 134, "01: CATV A-8 4+", "134: 134"}}) {
        SCOPED_TRACE(r.band);
        const std::vector<std::string> lines = AtscChannelLines(r.band);
        ASSERT_EQ(lines.size(), r.count);
        EXPECT_EQ(lines.front(), r.first);
        EXPECT_EQ(lines.back(), r.last);
    }
    // The cable names, channel by channel as the schemes 3 and 4 list them.
    const std::pair<int, const char*> cable[] = {
        {1, "01: CATV A-8 4+"}, {4, "04: CATV 4"},    {5, "05: CATV A-7 5"}, {6, "06: CATV A-6 6"},
        {13, "13: CATV 13"},    {14, "14: CATV A"},   {36, "36: CATV W"},    {37, "37: CATV AA"},
        {62, "62: CATV ZZ"},    {63, "63: CATV AAA"}, {78, "78: CATV PPP"},  {79, "79: 79"},
        {94, "94: 94"},         {95, "95: CATV A-5"}, {99, "99: CATV A-1"},  {100, "100: 100"}};
    // This scheme starts at channel 1, so channel c stands at index c - 1; channel 95, for
    // example, is read from index 94.
    const std::vector<std::string> irc = AtscChannelLines(3);
    for (const auto& [channel, line] : cable)
        EXPECT_EQ(irc[size_t(channel - 1)], line) << channel;
    // Scheme 1 starts at channel 2, which puts channel 13 at index 11. It is the last one named
    // with an "A"; from 14 on the number stands alone.
    EXPECT_EQ(AtscChannelLines(1)[11], "13: A13");
    EXPECT_EQ(AtscChannelLines(1)[12], "14: 14");
    // A stored channel picks its line: the schemes 1 and 2 begin at channel 2.
    EXPECT_EQ(AtscChannelLine(2, 2), 0);
    EXPECT_EQ(AtscChannelLine(3, 1), 0);
    EXPECT_EQ(AtscChannelLine(4, 134), 133);
    EXPECT_EQ(AtscChannelLine(1, 1), -1);
}

TEST(AdapterSettingsChoice, EachDeviceTypeAndPortGetsItsDialog)
{
    using D = AdapterSettingsDialog;
    struct Row {
        int type, port;
        D dialog;
    };
    // The type alone does not decide. Types 2110 and 2162 get the dual link dialog on port 1 and
    // the plain IP dialog on port 2, while for 2125 these are ports 3 and 4. Type 99999 gets the
    // IP dialog on both ports tried.
    const Row rows[] = {
        {160, 4, D::Ip},        {160, 1, D::None},   {2160, 4, D::Ip},       {2160, 3, D::None},
        {99999, 1, D::Ip},      {99999, 2, D::Ip},   {2110, 1, D::DualLink}, {2110, 2, D::Ip},
        {2125, 3, D::DualLink}, {2125, 4, D::Ip},    {2162, 1, D::DualLink}, {2162, 2, D::Ip},
        {2135, 1, D::Dta2135},  {235, 1, D::Dtu235}, {234, 1, D::Dtu234},    {2145, 1, D::None},
        {2131, 1, D::None},     {2137, 1, D::None},
    };
    for (const Row& r : rows)
        EXPECT_EQ(AdapterSettingsDialogFor(r.type, r.port), r.dialog) << r.type << " port " << r.port;
}

TEST(AdapterSettingsChoice, TheMenuCommandIsEnabledForIpPortsAndTunersWithADialog)
{
    struct Row {
        int type;
        std::vector<int> caps;
        bool enabled;
    };
    // Having a demodulator is not enough: 2131 and 2137 have one but no dialog of their own, so
    // the command stays disabled for them.
    const Row rows[] = {
        {2162, {VZ_CAP_IP}, true},
        {99999, {VZ_CAP_IP}, true},
        {235, {VZ_CAP_DEMOD, VZ_CAP_DVBT}, true},
        {2135, {VZ_CAP_DEMOD, VZ_CAP_DVBT}, true},
        {234, {VZ_CAP_DEMOD, VZ_CAP_ATSC, VZ_CAP_QAMB}, true},
        {2131, {VZ_CAP_DEMOD, VZ_CAP_DVBT, VZ_CAP_DVBT2}, false},
        {2137, {VZ_CAP_DEMOD, VZ_CAP_DVBS2}, false},
        {2145, {VZ_CAP_ASI}, false},
    };
    for (const Row& r : rows) {
        VzCaps caps;
        for (int c : r.caps)
            caps.Add(c);
        InputPortInfo port;
        port.deviceType = r.type;
        // The port is 1 in each row, so only the type and the capabilities can make the
        // difference.
        port.port = 1;
        port.caps = caps;
        EXPECT_EQ(LayOutInputControls(port, InputLayoutSettings{}, 0, true).adapterSettingsEnabled, r.enabled)
            << r.type;
    }
}

} // namespace
