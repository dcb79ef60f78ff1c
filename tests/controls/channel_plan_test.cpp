// The built-in channel plans and bandwidths.
#include "window_logic/ChannelPlan.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const ChannelPlan& Plan() { return GetChannelPlan(); }

// Finds the nth entry of that name, counting from 0, or null when there are fewer. nth goes down
// only on a name match, because && skips the decrement otherwise. For region 1, " 5" and nth 1,
// the first match lowers nth to 0 and the second, at 96000 kHz, is returned.
const ChannelPlanEntry* Find(int region, const char* name, int nth = 0)
{
    for (const ChannelPlanEntry& e : Plan().tables[size_t(region)])
        if (e.channelName == name && nth-- == 0)
            return &e;
    return nullptr;
}

TEST(ChannelPlanTest, RegionsInOrderWithTheirOfferedAndStoredCounts)
{
    struct Row {
        const char* name;
        int offered;
        size_t stored;
    };
    // A row's position is the region's index, which the other tests use as a bare number. Only
    // Indonesia (4) and New Zealand (7) store more channels than they offer, 58 against 56.
    const Row rows[] = {{"Australia", 56, 56},   {"China", 57, 57},       {"Europa West", 59, 59},
                        {"Europa East", 60, 60}, {"Indonesia", 56, 58},   {"Irland", 57, 57},
                        {"Italy", 58, 58},       {"New Zealand", 56, 58}, {"South Africa", 58, 58}};
    for (int k = 0; k < ChannelPlan::kRegionCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Plan().regions[size_t(k)].regionName, rows[k].name);
        EXPECT_EQ(Plan().regions[size_t(k)].channelCount, rows[k].offered);
        EXPECT_EQ(Plan().tables[size_t(k)].size(), rows[k].stored);
    }
}

// One-digit channels are padded with a leading space, as in " 5". A name may occur twice in a
// table, but a frequency may not.
TEST(ChannelPlanTest, EveryTableAscendsStrictlyWithTwoCharacterNames)
{
    for (int k = 0; k < ChannelPlan::kRegionCount; ++k) {
        const auto& t = Plan().tables[size_t(k)];
        for (size_t i = 0; i < t.size(); ++i) {
            EXPECT_EQ(t[i].channelName.size(), 2u) << k << ":" << i;
            if (i > 0) {
                EXPECT_GT(t[i].centreKHz, t[i - 1].centreKHz) << k << ":" << i;
            }
        }
    }
}

TEST(ChannelPlanTest, TablesTwoToEightEndWithTheSameUhfBlock)
{
    for (int k = 2; k < ChannelPlan::kRegionCount; ++k) {
        const auto& t = Plan().tables[size_t(k)];
        // Stops the test before the subtraction below could wrap around on a shorter table.
        ASSERT_GE(t.size(), 48u);
        for (int n = 21; n <= 68; ++n) {
            // Channels 21 to 68 are the last 48 entries, 8 MHz apart: 21 stands at 474000 kHz and
            // 68 at 474000 + 8000 * 47 = 850000. Regions 0 and 1 are left out since their channels
            // lie elsewhere, such as "28" at 529500 in region 0.
            const ChannelPlanEntry& e = t[t.size() - 48 + size_t(n - 21)];
            EXPECT_EQ(e.channelName, std::to_string(n)) << k;
            EXPECT_EQ(e.centreKHz, 474000 + 8000 * (n - 21)) << k;
        }
    }
}

TEST(ChannelPlanTest, TheIrregularEntriesStandAsThePlanHasThem)
{
    struct Entry {
        int region;
        const char* name;
        int nth;
        int kHz;
    };
    // The third value picks between entries of the same name: region 1 has " 5" and "12" twice
    // each.
    for (const Entry& e :
         {Entry{0, "36", 0, 585550}, Entry{0, "21", 0, 226500}, Entry{0, "28", 0, 529500}, Entry{0, "69", 0, 816500},
          Entry{0, "5A", 0, 140500}, Entry{1, " 5", 0, 88000}, Entry{1, " 5", 1, 96000}, Entry{1, "12", 0, 219000},
          Entry{1, "12", 1, 226000}, Entry{1, "33", 0, 674000}, Entry{1, "35", 0, 690000}, Entry{1, "56", 0, 858000},
          Entry{2, "12", 0, 226500}, Entry{3, " 6", 0, 178000}, Entry{5, " J", 0, 226000}, Entry{6, "H2", 0, 226500},
          Entry{8, " 4", 0, 178000}, Entry{8, "13", 0, 250000}, Entry{4, "11", 0, 226500}}) {
        const ChannelPlanEntry* found = Find(e.region, e.name, e.nth);
        ASSERT_NE(found, nullptr) << e.region << " '" << e.name << "'";
        EXPECT_EQ(found->centreKHz, e.kHz) << e.region << " '" << e.name << "'";
    }
    EXPECT_EQ(Find(0, "12"), nullptr);
    EXPECT_EQ(Find(1, "34"), nullptr);
    EXPECT_EQ(Plan().tables[0][13].channelName, "21"); // the 226.5 MHz entry, before "28"
}

TEST(ChannelPlanTest, IndonesiaAndNewZealandShareATableAndOfferUpToChannel66)
{
    EXPECT_EQ(Plan().tables[4].size(), Plan().tables[7].size());
    for (size_t i = 0; i < Plan().tables[4].size(); ++i) {
        EXPECT_EQ(Plan().tables[4][i].centreKHz, Plan().tables[7][i].centreKHz);
        EXPECT_EQ(Plan().tables[4][i].channelName, Plan().tables[7][i].channelName);
    }
    for (int k : {4, 7}) {
        // The offered count cuts off the end of the stored table: 56 offered makes index 55 the
        // last one, channel 66, while 67 and 68 stay stored behind it.
        const ChannelPlanEntry& last = Plan().tables[size_t(k)][size_t(Plan().regions[size_t(k)].channelCount - 1)];
        EXPECT_EQ(last.channelName, "66");
        EXPECT_EQ(last.centreKHz, 834000);
    }
}

TEST(ChannelPlanTest, BandwidthTextsAndValuesAreParallelAndFoundByExactText)
{
    const std::pair<const char*, int> expected[] = {{"0.85 Mhz", 850000}, {"1.7 Mhz", 1700000}, {"5 Mhz", 5000000},
                                                    {"6 Mhz", 6000000},   {"7 Mhz", 7000000},   {"8 Mhz", 8000000},
                                                    {"10 Mhz", 10000000}};
    // One index must serve the names, the values in Hz and the search result alike.
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(BandwidthNames[i], expected[i].first);
        EXPECT_EQ(BandwidthTable[i], expected[i].second);
        EXPECT_EQ(FindBandwidth(expected[i].first), int(i));
    }
    // Other case, a missing, moved or trailing space and an empty text are all refused with -1.
    for (const char* other : {"8 MHz", "8Mhz", "8 Mhz ", "", "5M Hz"})
        EXPECT_EQ(FindBandwidth(other), -1) << other;
}

} // namespace
