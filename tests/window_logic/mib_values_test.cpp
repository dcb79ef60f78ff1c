// What the recorder's SNMP variables carry: schedule entries in comma form,
// dotted addresses, protocol numbers, video lines and the accepted values.
#include "window_logic/MibValues.h"

#include <vorez/VzTsIpPars.h>

#include <gtest/gtest.h>

namespace {

constexpr const char* kStored = "5|1148|2031|6|15|10|0|0|3600|11|0|0|0|0|/data/take|0";

TEST(MibValues, AStoredScheduleReadsAsItsFieldsWithTheRunFlagInQuotes)
{
    EXPECT_EQ(ScheduleCommaForm(kStored), "5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,/data/take,\"0\"");
    EXPECT_EQ(ScheduleCommaForm(""), "");
}

// What a GET of an entry answers is always a SET of the same entry: a path
// with a comma (and a double quote in it, though no sound entry holds one)
// travels in double quotes; every other answer stays as it was.
TEST(MibValues, AScheduleReadBackCanBeSentBackAsItIs)
{
    struct Case {
        const char* stored;
        const char* read;
    };
    const Case cases[] = {
        {kStored, "5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,/data/take,\"0\""},
        {"5|1148|2031|6|15|10|0|0|3600|11|0|0|0|0|/data/a,b|1",
         "5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,\"/data/a,b\",\"1\""},
        {"5|1148|2031|6|15|10|0|0|3600|11|0|0|0|0|/d/x\",y|0",
         "5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,\"/d/x\"\",y\",\"0\""},
        {"5|1148|2031|6|15|10|0|0|3600|11|0|0|0|0||0", "5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,,\"0\""},
        {"odd|1", "odd,\"1\""}, // not an entry: as the Part gives it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(ScheduleCommaForm(c.stored), c.read);
    }
    for (const char* sound : {kStored, "5|1148|2031|6|15|10|0|0|3600|11|0|0|0|0|/data/a,b|1",
                              "7|1149|21|0|0|23|59|0|120|0|1|0|0|60|/rec/x, y ,z|0"}) {
        SCOPED_TRACE(sound);
        // Sent back as not running: the run flag is the scheduler's.
        const auto back = ScheduleFromCommaForm(ScheduleCommaForm(sound));
        ASSERT_TRUE(back);
        const std::string notRunning(sound);
        EXPECT_EQ(*back, notRunning.substr(0, notRunning.size() - 1) + "0");
    }
    // A doubled quote is one quote of the path (which the check then refuses).
    const auto split = ScheduleFromCommaForm("5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,\"/d/x\"\",y\",\"0\"");
    EXPECT_FALSE(split);
}

struct ScheduleCase {
    const char* sent;
    const char* stored; // nullptr: refused
};

TEST(MibValues, AScheduleFromAManagerIsParsedWithQuotesAndCheckedBeforeItIsStored)
{
    const std::vector<ScheduleCase> cases{
        {"5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,\"/data/take\"", kStored},
        // What a GET answered can be sent back.
        {"5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,/data/take,\"0\"", kStored},
        {"5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,\"/data/a, b\"",
         "5|1148|2031|6|15|10|0|0|3600|11|0|0|0|0|/data/a, b|0"},
        {kStored, kStored},
        // A running entry's flag is not taken.
        {"5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,/data/take,\"1\"", kStored},
        {"5|1148|2031|6|15|10|0|0|3600|11|0|0|0|0|/data/take|1", kStored},
        {"5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0", nullptr},         // no path
        {"5,1148,2031,13,15,10,0,0,3600,11,0,0,0,0,\"/d\"", nullptr}, // month 13
        {"0,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,\"/d\"", nullptr},  // number 0
        {"5,1150,2031,6,15,10,0,0,3600,11,0,0,0,0,\"/d\"", nullptr},  // periodic without a period
        {"5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,\"/d", nullptr},    // quote left open
        {"5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,\"/d\"x", nullptr}, // text after the quote
        {"5|1148|2031|6|15|10|0|0|3600|11|0|0|0|0|/d", nullptr},      // 15 fields in stored form
        {"not,a,schedule", nullptr},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.sent);
        const auto stored = ScheduleFromCommaForm(c.sent);
        if (c.stored == nullptr) {
            EXPECT_FALSE(stored);
        } else {
            ASSERT_TRUE(stored);
            EXPECT_EQ(*stored, c.stored);
        }
    }
}

TEST(MibValues, TheScheduleListNamesEveryEntryAndStaysWithinARecord)
{
    std::array<std::string, kMibScheduleEntries> stored;
    stored[1] = kStored;
    const std::string list = ScheduleListText(stored);
    const std::string start = "1:  2: " + ScheduleCommaForm(kStored) + " 3:  4:  ";
    EXPECT_EQ(list.substr(0, start.size()), start);
    EXPECT_EQ(list.substr(list.size() - 6), "100:  ");
    stored.fill(kStored);
    EXPECT_GT(ScheduleListText(stored).size(), kMibMaxText);
}

TEST(MibValues, AnAddressIsFourNumbersFrom0To255)
{
    using Bytes = std::array<std::uint8_t, 4>;
    EXPECT_EQ(ParseMibIpText("10.0.0.1"), (Bytes{10, 0, 0, 1}));
    EXPECT_EQ(ParseMibIpText("239.255.1.200"), (Bytes{239, 255, 1, 200}));
    for (const char* bad : {"1.2", "1.2.3", "1.2.3.4.5", "300.1.1.1", "1.2.3.a", "1..2.3", " 1.2.3.4", "1.2.3.4 ", "",
                            "1.2.3.4.5.6.7.8", "-1.2.3.4"})
        EXPECT_FALSE(ParseMibIpText(bad)) << bad;
    const std::uint8_t address[4] = {192, 168, 0, 7};
    EXPECT_EQ(MibIpText(address), "192.168.0.7");
}

TEST(MibValues, TheProtocolNumbersMapToTheReceptionRecordsOwnCodes)
{
    EXPECT_EQ(MibIpProtocol(VZ_IP_PROTO_AUTO), 0);
    EXPECT_EQ(MibIpProtocol(VZ_IP_PROTO_RTP), 1);
    EXPECT_EQ(MibIpProtocol(VZ_IP_PROTO_UDP), 2);
    EXPECT_EQ(RecordIpProtocol(0), VZ_IP_PROTO_AUTO);
    EXPECT_EQ(RecordIpProtocol(1), VZ_IP_PROTO_RTP);
    EXPECT_EQ(RecordIpProtocol(2), VZ_IP_PROTO_UDP);
    EXPECT_FALSE(RecordIpProtocol(3));
    EXPECT_FALSE(RecordIpProtocol(-1));
}

TEST(MibValues, VideoLinesFollowTheIoSubStandard)
{
    const std::vector<std::pair<int, int>> cases{{1, 525},   {88, 525},  {2, 625},   {89, 625},  {80, 720},  {87, 720},
                                                 {56, 1080}, {61, 1080}, {67, 1080}, {79, 1080}, {50, 2160}, {55, 2160},
                                                 {62, 2160}, {66, 2160}, {0, 0},     {49, 0},    {90, 0}};
    for (const auto& [standard, lines] : cases)
        EXPECT_EQ(MibVideoLines(standard), lines) << standard;
}

TEST(MibValues, TheVersionText) { EXPECT_EQ(MibVersionText(), "Version 2.38.24 Build 385"); }

TEST(MibValues, ValuesThatMakeNoSenseForTheRecorderAreRefused)
{
    struct Case {
        MibVar var;
        std::int32_t value;
        bool accepted;
    };
    const std::vector<Case> cases{
        {MibVar::FileDuration, 0, false},  {MibVar::FileDuration, 1, true},  {MibVar::FileSizeMb, -1, false},
        {MibVar::EraseAgeHours, 0, false}, {MibVar::MaxFiles, -1, false},    {MibVar::MaxFiles, 0, true},
        {MibVar::RecordMode, 3, false},    {MibVar::RecordMode, 2, true},    {MibVar::AutoErase, -1, false},
        {MibVar::IpPort, 65536, false},    {MibVar::IpPort, 65535, true},    {MibVar::Recording, 2, false},
        {MibVar::AdapterIndex, 0, false},  {MibVar::RecordOption, 7, true},  {MibVar::LoopFile, 5, true},
        {MibVar::IpProtocol, 3, false},    {MibVar::RemoteControl, 1, true}, {MibVar::PidFilterActive, 2, false},
        {MibVar::SdiMode, 5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MibSetValueAccepted(c.var, c.value), c.accepted)
            << PrivateMibTable()[std::size_t(c.var)].name << " " << c.value;
}

} // namespace
