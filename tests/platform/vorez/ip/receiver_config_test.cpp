/*
 * Checks how receiver settings are built and judged before a socket is opened. A VzTsIpPars record
 * is converted to a ReceiverConfig, Validate judges that config by its values alone, and
 * ValidateOnHost also looks at which addresses the machine has. The tables start each case from a
 * valid loopback config and change a few fields, so the expected code can be traced to that
 * change. Accepted cases stand beside refused ones to mark where a limit lies.
 */
#include <gtest/gtest.h>

#include "vorez/VzTsIpPars.h"
#include "vorez_ip/TsIpReceiver.h"

using namespace vorez::ip;

// Each address and port has its own value, so two fields swapped in the conversion would show.
TEST(FromVzTsIpPars, CarriesEveryFieldOfTheRecord)
{
    VzTsIpPars p;
    const std::uint8_t ip[4] = {239, 1, 2, 3}, src[4] = {10, 0, 0, 9}, ip2[4] = {239, 1, 2, 4}, src2[4] = {10, 0, 1, 9};
    std::copy(ip, ip + 4, p.ip);
    std::copy(src, src + 4, p.srcIp);
    std::copy(ip2, ip2 + 4, p.ip2);
    std::copy(src2, src2 + 4, p.srcIp2);
    p.port = 5000;
    p.srcPort = 6000;
    p.port2 = 5010;
    p.srcPort2 = 6010;
    p.protocol = VZ_IP_PROTO_AUTO;
    p.fecMode = VZ_IP_FEC_ON;
    p.mode = VZ_IP_MODE_DUAL;
    const ReceiverConfig c = FromVzTsIpPars(p);
    EXPECT_EQ(c.primary.address, (Ipv4{239, 1, 2, 3}));
    EXPECT_EQ(c.primary.port, 5000);
    // The record's source address and port become the filter of the path; the fields ending in 2
    // fill the secondary path in the same way.
    EXPECT_EQ(c.primary.filterAddress, (Ipv4{10, 0, 0, 9}));
    EXPECT_EQ(c.primary.filterPort, 6000);
    EXPECT_EQ(c.secondary.address, (Ipv4{239, 1, 2, 4}));
    EXPECT_EQ(c.secondary.port, 5010);
    EXPECT_EQ(c.secondary.filterAddress, (Ipv4{10, 0, 1, 9}));
    EXPECT_EQ(c.secondary.filterPort, 6010);
    EXPECT_EQ(c.protocol, Protocol::Auto);
    EXPECT_TRUE(c.fec);
    EXPECT_TRUE(c.dualLink);
    // The converted dual-link config with FEC must also pass as a whole: the paths use different
    // groups, and ports 5000 and 5010 lie well apart.
    EXPECT_EQ(Validate(c), IpError::Ok);

    // Reuses the record with only the three mode fields changed, so the second path's addresses
    // are still filled in while dualLink must come out false.
    p.protocol = VZ_IP_PROTO_UDP;
    p.fecMode = VZ_IP_FEC_OFF;
    p.mode = VZ_IP_MODE_SINGLE;
    const ReceiverConfig single = FromVzTsIpPars(p);
    EXPECT_EQ(single.protocol, Protocol::Udp);
    EXPECT_FALSE(single.fec);
    EXPECT_FALSE(single.dualLink);
    p.protocol = VZ_IP_PROTO_RTP;
    EXPECT_EQ(FromVzTsIpPars(p).protocol, Protocol::Rtp);
}

TEST(Validate, RefusesBadParametersWithTheirCode)
{
    // The change is a plain function pointer, which works because the lambdas capture nothing.
    struct Case {
        const char* what;
        void (*change)(ReceiverConfig&);
        IpError expected;
    } cases[] = {
        {"unicast", [](ReceiverConfig&) {}, IpError::Ok},
        {"every local address",
         [](ReceiverConfig& c) {
             c.primary.address = {0, 0, 0, 0};
         },
         IpError::Ok},
        {"multicast with source",
         [](ReceiverConfig& c) {
             c.primary.address = {239, 1, 2, 3};
             c.primary.filterAddress = {10, 1, 1, 1};
         },
         IpError::Ok},
        {"FEC at the top",
         [](ReceiverConfig& c) {
             c.fec = true;
             // FEC uses the ports two and four above the media port. From 65531 the last is 65535,
             // the highest there is; from 65532 it would be 65536.
             c.primary.port = 65531;
         },
         IpError::Ok},
        {"port 0", [](ReceiverConfig& c) { c.primary.port = 0; }, IpError::InvalidPort},
        {"FEC beyond 65535",
         [](ReceiverConfig& c) {
             c.fec = true;
             c.primary.port = 65532;
         },
         IpError::InvalidPort},
        {"broadcast",
         [](ReceiverConfig& c) {
             c.primary.address = {255, 255, 255, 255};
         },
         IpError::InvalidAddress},
        {"class E",
         [](ReceiverConfig& c) {
             c.primary.address = {240, 0, 0, 1};
         },
         IpError::InvalidAddress},
        {"this network",
         [](ReceiverConfig& c) {
             c.primary.address = {0, 1, 2, 3};
         },
         IpError::InvalidAddress},
        {"group as source",
         [](ReceiverConfig& c) {
             // A multicast group can be a destination but never the sender of a datagram, so it is
             // refused as a filter address.
             c.primary.filterAddress = {239, 0, 0, 1};
         },
         IpError::InvalidAddress},
        {"broadcast source",
         [](ReceiverConfig& c) {
             c.primary.filterAddress = {255, 255, 255, 255};
         },
         IpError::InvalidAddress},
        {"group as interface",
         [](ReceiverConfig& c) {
             c.multicastInterface = {239, 0, 0, 1};
         },
         IpError::InvalidAddress},
        {"protocol 3", [](ReceiverConfig& c) { c.protocol = static_cast<Protocol>(3); }, IpError::InvalidParameter},
        {"negative buffer", [](ReceiverConfig& c) { c.receiveBufferBytes = -1; }, IpError::InvalidParameter},
        {"no reorder window", [](ReceiverConfig& c) { c.reorderWindowPackets = 0; }, IpError::InvalidParameter},
        {"second port 0",
         [](ReceiverConfig& c) {
             // Turning on dualLink brings the second path under the checks. Its address is good
             // here and its port is left at the default.
             c.dualLink = true;
             c.secondary.address = {127, 0, 0, 1};
         },
         IpError::InvalidPort},
        {"second address bad",
         [](ReceiverConfig& c) {
             c.dualLink = true;
             c.secondary.address = {255, 1, 1, 1};
             // Sets a usable port so that the address is the only thing wrong.
             c.secondary.port = 6000;
         },
         IpError::InvalidAddress},
        {"both on one port",
         [](ReceiverConfig& c) {
             c.dualLink = true;
             c.secondary.address = {127, 0, 0, 1};
             // The same unicast address and port as the first path, so the two could not be told
             // apart.
             c.secondary.port = 5000;
         },
         IpError::InvalidPort},
        {"second on the FEC port",
         [](ReceiverConfig& c) {
             c.fec = true;
             c.dualLink = true;
             c.secondary.address = {0, 0, 0, 0};
             c.secondary.port = 5002;
         },
         IpError::InvalidPort},
        {"second path elsewhere",
         [](ReceiverConfig& c) {
             c.fec = true;
             c.dualLink = true;
             c.secondary.address = {127, 0, 0, 1};
             // Same address as the first path, but 5010 is clear of its ports 5000, 5002 and 5004.
             c.secondary.port = 5010;
         },
         IpError::Ok},
        {"one group, two senders",
         [](ReceiverConfig& c) {
             c.dualLink = true;
             // Unlike the unicast case above, both paths may share one multicast group and port.
             c.primary.address = c.secondary.address = {239, 1, 1, 1};
             c.secondary.port = 5000;
         },
         IpError::Ok},
        {"second ignored when single",
         [](ReceiverConfig& c) {
             // dualLink stays off, so even a broadcast address in the second path must not matter.
             c.secondary.address = {255, 255, 255, 255};
         },
         IpError::Ok},
    };
    for (const Case& k : cases) {
        // A fresh config per case keeps one case's change out of the next.
        ReceiverConfig c;
        c.primary.address = {127, 0, 0, 1};
        c.primary.port = 5000;
        k.change(c);
        EXPECT_EQ(Validate(c), k.expected) << k.what << ": " << IpErrorName(Validate(c));
    }
}

TEST(ValidateOnHost, RefusesUnicastAddressesThisHostDoesNotHave)
{
    struct Case {
        Ipv4 address;
        IpError expected;
    } cases[] = {{{127, 0, 0, 1}, IpError::Ok},
                 {{0, 0, 0, 0}, IpError::Ok},
                 {{239, 1, 1, 1}, IpError::Ok},
                 {{203, 0, 113, 7}, IpError::InvalidAddress},
                 {{0, 0, 0, 0}, IpError::InvalidPort}};
    for (const Case& k : cases) {
        ReceiverConfig c;
        c.primary.address = k.address;
        // The case that expects InvalidPort gets port 0 and the others 5000, which shows that the
        // port rule applies here as well.
        c.primary.port = k.expected == IpError::InvalidPort ? 0 : 5000;
        EXPECT_EQ(ValidateOnHost(c), k.expected) << int(k.address[0]);
    }
    ReceiverConfig dual;
    dual.primary.address = {127, 0, 0, 1};
    dual.primary.port = 5000;
    dual.dualLink = true;
    // The first path is good, so the refusal can only come from the second one's address.
    dual.secondary.address = {203, 0, 113, 7};
    dual.secondary.port = 5010;
    EXPECT_EQ(ValidateOnHost(dual), IpError::InvalidAddress);
}
