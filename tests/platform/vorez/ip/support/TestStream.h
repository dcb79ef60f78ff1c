#pragma once
// A known transport stream and the datagrams that carry it: bare TS, RTP,
// and SMPTE 2022-1 FEC packets over them.

#include <cstdint>
#include <set>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// TS packet number `index` of the test stream: PID 0x100, continuity counter
// and payload derived from the index, so any byte out of place shows.
Bytes TsPacket(std::uint32_t index, int packetSize);

// `datagrams` payloads of `perDatagram` consecutive packets each.
std::vector<Bytes> TsPayloads(int datagrams, int perDatagram, int packetSize, std::uint32_t firstIndex = 0);

struct RtpOptions {
    std::uint8_t payloadType = 33;
    std::uint32_t ssrc = 0x4b454c56;
    int csrcCount = 0;
    int extensionWords = -1; // -1: no header extension
    int padding = 0;
    // The sender's timeline: ticksPerDatagram (900: 10 ms at 90 kHz) per
    // datagram from here; 0 for a sender whose timestamps stand still.
    std::uint32_t timestampBase = 0;
    std::uint32_t ticksPerDatagram = 900;
};
Bytes RtpWrap(const Bytes& payload, std::uint16_t seq, const RtpOptions& o = {});
// The timestamps go on across the sequence number's wrap, as a sender's clock does.
std::vector<Bytes> RtpWrapAll(const std::vector<Bytes>& payloads, std::uint16_t firstSeq, const RtpOptions& o = {});

// FEC for every complete L x D matrix of `media` (whole RTP datagrams, first
// one at matrix position 0): D-packet columns and L-packet rows.
struct Fec {
    std::vector<Bytes> columns;
    std::vector<Bytes> rows;
};
Fec MakeFec(const std::vector<Bytes>& media, int columns, int rows);

// The payloads in order, leaving out the datagrams numbered in `skip`.
Bytes Concat(const std::vector<Bytes>& payloads, const std::set<int>& skip = {});

} // namespace testsupport
