/*
 * Checks how the typed address and port of a TS-over-IP input become a parameter record, and what
 * the operator is shown after the device has taken or refused it. ReadIpEntry starts from the
 * current record and replaces address, port and protocol only when the device type uses IP and
 * both entries parse; otherwise the record stays as it was and a flag names the refused field. The
 * remaining tests cover when a port entry is applied at once, the profile section of a source and
 * the outcome of a device call.
 */
#include "window_logic/InputIpEntry.h"

#include <gtest/gtest.h>

namespace {

TEST(InputIpEntry, AnAddressIsFourNumbersFrom0To255)
{
    struct Case {
        const char* dotted;
        std::optional<IpAddressBytes> bytes;
    };
    // Blanks around a number are accepted, but a number may not be longer than three digits:
    // "0004" is refused although its value would fit. An empty part is refused, not read as 0.
    const Case cases[] = {
        {"239.1.2.3", IpAddressBytes{239, 1, 2, 3}},
        {"0.0.0.0", IpAddressBytes{0, 0, 0, 0}},
        {"255.255.255.255", IpAddressBytes{255, 255, 255, 255}},
        {" 10. 0.0.1 ", IpAddressBytes{10, 0, 0, 1}},
        {"256.1.2.3", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2..4", std::nullopt},
        {"1.2.3.x", std::nullopt},
        {"1.2.3.-4", std::nullopt},
        {"1.2.3.0004", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseIpAddress(c.dotted), c.bytes) << c.dotted;
    EXPECT_EQ(ParseIpAddressFields({"192", "168", "1", "20"}), (IpAddressBytes{192, 168, 1, 20}));
    EXPECT_EQ(ParseIpAddressFields({"192", "168", "", "20"}), std::nullopt);
}

TEST(InputIpEntry, APortAbove65535IsRefusedNotCut)
{
    struct Case {
        const char* text;
        std::optional<std::uint16_t> port;
    };
    // Cut to 16 bits, 65536 would become port 0 and 70000 port 4464, so the range has to be
    // checked before narrowing. Port 0 itself is accepted.
    const Case cases[] = {{"5000", 5000},           {"0", 0},
                          {"65535", 65535},         {" 1234 ", 1234},
                          {"65536", std::nullopt},  {"70000", std::nullopt},
                          {"123456", std::nullopt}, {"-1", std::nullopt},
                          {"50x", std::nullopt},    {"", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseUdpPort(c.text), c.port) << c.text;
}

TEST(InputIpEntry, TheFieldsFillTheRecordOnlyForIpTypesAndOnlyWhenBothAreGood)
{
    // Every value differs from what is typed below, which shows for each field whether it came
    // from the entry or from the current record.
    VzTsIpPars current;
    current.ip[0] = 10;
    current.port = 1234;
    current.protocol = VZ_IP_PROTO_RTP;
    current.fecMode = VZ_IP_FEC_ON;
    current.srcPort = 77;

    const IpEntry good = ReadIpEntry(current, 99999, {"239", "1", "2", "3"}, "5000");
    ASSERT_TRUE(good.Accepted());
    EXPECT_EQ(good.record.ip[0], 239);
    EXPECT_EQ(good.record.ip[3], 3);
    EXPECT_EQ(good.record.port, 5000);
    // An accepted entry sets the protocol back to automatic even though the current record says
    // RTP.
    EXPECT_EQ(good.record.protocol, VZ_IP_PROTO_AUTO);
    EXPECT_EQ(good.record.fecMode, VZ_IP_FEC_ON) << "the other fields come from the settings";
    EXPECT_EQ(good.record.srcPort, 77);

    for (std::int32_t type : {160, 2110, 2125, 2160, 2162})
        EXPECT_EQ(ReadIpEntry(current, type, {"1", "2", "3", "4"}, "99").record.port, 99) << type;

    // One bad field holds back both: the good address is not taken over either, so the record
    // never mixes a new address with an old port.
    const IpEntry badPort = ReadIpEntry(current, 2160, {"239", "1", "2", "3"}, "70000");
    EXPECT_TRUE(badPort.portRefused);
    EXPECT_FALSE(badPort.addressRefused);
    EXPECT_EQ(badPort.record.port, 1234) << "nothing applied";
    EXPECT_EQ(badPort.record.ip[0], 10);

    const IpEntry badAddress = ReadIpEntry(current, 2160, {"300", "1", "2", "3"}, "5000");
    EXPECT_TRUE(badAddress.addressRefused);
    EXPECT_FALSE(badAddress.portRefused);
    EXPECT_EQ(badAddress.record.port, 1234);

    // Type 2145 has no IP fields, so their content is not looked at. The entry counts as accepted
    // and the record, including its RTP protocol, comes back unchanged.
    const IpEntry other = ReadIpEntry(current, 2145, {"300", "x", "", ""}, "70000");
    EXPECT_TRUE(other.Accepted());
    EXPECT_EQ(other.record.port, 1234);
    EXPECT_EQ(other.record.protocol, VZ_IP_PROTO_RTP);
}

TEST(InputIpEntry, PortEntryReappliesOnTheNetworkDeviceThe2162AndPort4)
{
    // Types 99999 and 2162 qualify on the ports tried here, while 2160 qualifies on port 4 and not
    // on port 1.
    EXPECT_TRUE(AppliesIpOnPortEntry(99999, 1));
    EXPECT_TRUE(AppliesIpOnPortEntry(2162, 2));
    EXPECT_TRUE(AppliesIpOnPortEntry(2160, 4));
    EXPECT_FALSE(AppliesIpOnPortEntry(2160, 1));
    EXPECT_FALSE(AppliesIpOnPortEntry(160, 3));
}

TEST(InputIpEntry, EachSourceHasItsOwnSection)
{
    VzTsIpPars r;
    r.ip[0] = 239;
    r.ip[1] = 1;
    r.ip[2] = 2;
    r.ip[3] = 3;
    r.port = 5000;
    // The section name joins the input's section with address and port, so two sources received on
    // the same input keep separate settings.
    EXPECT_EQ(IpSourceSection("4799999000_01", r), "4799999000_01_239.1.2.3:5000");
    r.port = 65535;
    r.ip[0] = 255;
    EXPECT_EQ(IpSourceSection("4702160000_04", r), "4702160000_04_255.1.2.3:65535");
}

TEST(InputIpEntry, ADeviceRefusalColoursTheFieldItNames)
{
    const IpApplyOutcome ok = IpApplyOutcomeFor(true, 0);
    EXPECT_EQ(ok.status, "TS over IP parameters successfully set");
    EXPECT_FALSE(ok.alarm || ok.portRed || ok.addressRed);

    const IpApplyOutcome port = IpApplyOutcomeFor(false, VOREZ_E_INVALID_PORT);
    EXPECT_EQ(port.status, "Error: failed to set TS over IP parameters");
    EXPECT_TRUE(port.alarm);
    EXPECT_TRUE(port.portRed);
    EXPECT_FALSE(port.addressRed);

    const IpApplyOutcome address = IpApplyOutcomeFor(false, VOREZ_E_INVALID_IP_ADDR);
    EXPECT_TRUE(address.addressRed);
    EXPECT_FALSE(address.portRed);

    // A code that names neither field still raises the alarm but colours nothing, because it is
    // not known which entry to blame.
    const IpApplyOutcome other = IpApplyOutcomeFor(false, 4096);
    EXPECT_TRUE(other.alarm);
    EXPECT_FALSE(other.portRed || other.addressRed);
}

} // namespace
