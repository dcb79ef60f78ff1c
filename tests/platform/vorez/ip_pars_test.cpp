// IP parameters of an IP port are checked once, by the receiver's own
// validation: the port refuses exactly what reception would refuse, with the
// matching code, and a refused record leaves the port's parameters as they were.
#include <gtest/gtest.h>

#include <vorez/VzSim.h>
#include <vorez/vorez.h>
#include <vorez_ip/TsIpReceiver.h>

#include <cstring>

namespace {

using vorez::ip::IpError;

// Runs a table of parameter records through two checks, the receiver's Validate and SetIpPars on a
// simulated port, and compares both verdicts with the expected pair. Each record is a valid
// unicast base changed in one respect by a small function. The port holds the base before every
// attempt, so reading the parameters back shows whether the attempt replaced them.
VzTsIpPars Unicast()
{
    VzTsIpPars p;
    p.ip[0] = 127;
    p.ip[3] = 1;
    p.port = 5000;
    p.protocol = VZ_IP_PROTO_AUTO;
    return p;
}

void SetAddr(std::uint8_t (&a)[4], std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    a[0] = b0;
    a[1] = b1;
    a[2] = b2;
    a[3] = b3;
}

TEST(IpPars, ThePortRefusesWhatReceptionRefusesAndKeepsItsParameters)
{
    vzsim::Reset();
    VzDevice dev;
    VzInpChannel ch;
    ASSERT_EQ(dev.AttachToSerial(4702160000), VOREZ_OK);
    ASSERT_EQ(ch.AttachToPort(dev, 4), VOREZ_OK);
    const VzTsIpPars good = Unicast();

    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table can capture nothing and work only
        // on the record passed in.
        void (*change)(VzTsIpPars&);
        IpError expected;
        // In this table InvalidParameter always pairs with VOREZ_E_INVALID_PROTOCOL, for bad FEC
        // and link modes as well as for a bad protocol.
        VzResult code;
    } cases[] = {
        // Where the port's check and the receiver's used to differ.
        {"FEC mode other than off and on", [](VzTsIpPars& p) { p.fecMode = 2; }, IpError::InvalidParameter,
         VOREZ_E_INVALID_PROTOCOL},
        {"negative FEC mode", [](VzTsIpPars& p) { p.fecMode = -1; }, IpError::InvalidParameter,
         VOREZ_E_INVALID_PROTOCOL},
        {"mode other than single and dual", [](VzTsIpPars& p) { p.mode = 1; }, IpError::InvalidParameter,
         VOREZ_E_INVALID_PROTOCOL},
        {"dual link, both paths on one address and port",
         [](VzTsIpPars& p) {
             p.mode = VZ_IP_MODE_DUAL;
             SetAddr(p.ip2, 127, 0, 0, 1);
             p.port2 = p.port;
         },
         IpError::InvalidPort, VOREZ_E_INVALID_PORT},
        {"dual link, second path on every local address and the same port",
         [](VzTsIpPars& p) {
             p.mode = VZ_IP_MODE_DUAL;
             // ip2 is not set here: the case rests on its default standing for every local
             // address, which includes 127.0.0.1.
             p.port2 = p.port;
         },
         IpError::InvalidPort, VOREZ_E_INVALID_PORT},
        {"dual link with FEC, second path on the first one's column port",
         [](VzTsIpPars& p) {
             p.mode = VZ_IP_MODE_DUAL;
             p.fecMode = VZ_IP_FEC_ON;
             SetAddr(p.ip2, 127, 0, 0, 1);
             // With the base port 5000 this gives 5002, where the first path receives its FEC
             // columns.
             p.port2 = std::uint16_t(p.port + 2);
         },
         IpError::InvalidPort, VOREZ_E_INVALID_PORT},
        // Where they agreed, as a check that the table reads both the same way.
        {"dual link, two groups on one port",
         [](VzTsIpPars& p) {
             p.mode = VZ_IP_MODE_DUAL;
             SetAddr(p.ip, 239, 1, 1, 1);
             SetAddr(p.ip2, 239, 1, 1, 2);
             // Sharing port 5000 is accepted here because the group addresses differ.
             p.port2 = p.port;
         },
         IpError::Ok, VOREZ_OK},
        {"protocol 3", [](VzTsIpPars& p) { p.protocol = 3; }, IpError::InvalidParameter, VOREZ_E_INVALID_PROTOCOL},
        {"broadcast destination", [](VzTsIpPars& p) { SetAddr(p.ip, 255, 255, 255, 255); }, IpError::InvalidAddress,
         VOREZ_E_INVALID_IP_ADDR},
        {"group as source filter", [](VzTsIpPars& p) { SetAddr(p.srcIp, 239, 0, 0, 1); }, IpError::InvalidAddress,
         VOREZ_E_INVALID_IP_ADDR},
        {"FEC rows beyond port 65535",
         [](VzTsIpPars& p) {
             p.fecMode = VZ_IP_FEC_ON;
             // Columns at 65532 + 2 = 65534 still fit; rows at 65532 + 4 = 65536 do not.
             p.port = 65532;
         },
         IpError::InvalidPort, VOREZ_E_INVALID_PORT},
        {"port 0", [](VzTsIpPars& p) { p.port = 0; }, IpError::InvalidPort, VOREZ_E_INVALID_PORT},
    };
    for (const auto& c : cases) {
        VzTsIpPars p = good;
        c.change(p);
        EXPECT_EQ(vorez::ip::Validate(p), c.expected) << c.what;
        // Undoes a record accepted by an earlier case, which would otherwise be what a refusal
        // leaves behind.
        ASSERT_EQ(ch.SetIpPars(good), VOREZ_OK) << c.what;
        EXPECT_EQ(ch.SetIpPars(p), c.code) << c.what;
        VzTsIpPars now;
        ASSERT_EQ(ch.GetIpPars(now), VOREZ_OK);
        const VzTsIpPars& kept = c.code == VOREZ_OK ? p : good;
        // Compares whole records, so a field added later is covered too, but so would be any
        // padding bytes.
        EXPECT_EQ(std::memcmp(&now, &kept, sizeof now), 0) << c.what << ": the port's parameters";
    }
    vzsim::Reset();
}

} // namespace
