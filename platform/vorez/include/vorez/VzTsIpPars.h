#pragma once
// The IP reception record of a transport-stream-over-IP input port: where the
// stream comes from, an optional source filter, the protocol, FEC use, and the
// second source of dual-link reception. Plain data, copied and zeroed freely.

#include <cstdint>

// Values of VzTsIpPars::protocol.
enum : std::int32_t {
    VZ_IP_PROTO_UDP = 0,
    VZ_IP_PROTO_RTP = 1,
    VZ_IP_PROTO_AUTO = 2, // RTP or plain UDP, detected from the datagrams
};

// Values of VzTsIpPars::fecMode.
enum : std::int32_t {
    VZ_IP_FEC_OFF = 0,
    VZ_IP_FEC_ON = 1, // use the FEC streams on port + 2 (columns) and port + 4 (rows)
};

// Values of VzTsIpPars::mode.
enum : std::int32_t {
    VZ_IP_MODE_SINGLE = 0,
    VZ_IP_MODE_DUAL = 2, // dual link: ip2/port2 is a second path of the same stream
};

struct VzTsIpPars {
    std::uint8_t ip[4] = {};    // destination (multicast group or unicast) address, first field first
    std::uint16_t port = 0;     // destination UDP port
    std::uint8_t srcIp[4] = {}; // source filter address; 0.0.0.0 = any sender
    std::uint16_t srcPort = 0;  // source filter port; 0 = any port
    std::int32_t protocol = VZ_IP_PROTO_UDP;
    std::int32_t fecMode = VZ_IP_FEC_OFF;
    std::int32_t mode = VZ_IP_MODE_SINGLE;
    std::uint8_t ip2[4] = {}; // second source (dual link)
    std::uint16_t port2 = 0;
    std::uint8_t srcIp2[4] = {};
    std::uint16_t srcPort2 = 0;
};
