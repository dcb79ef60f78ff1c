#pragma once
// Parsing of the datagrams that carry a transport stream: bare TS packets
// (1 to 7 of 188 or 204 bytes) or RTP with such a payload.

#include <cstddef>
#include <cstdint>

namespace vorez::ip {

constexpr std::size_t kRtpFixedHeader = 12;
constexpr int kMaxTsPerDatagram = 7;

// 188 or 204 when size is 1 to 7 whole packets of that size and the data
// begins with a sync byte; 0 otherwise. The two sizes never share a length.
int TsPacketSizeOf(const std::uint8_t* data, std::size_t size);

struct RtpView {
    std::uint8_t byte0 = 0; // V, P, X, CC as sent
    std::uint8_t byte1 = 0; // M, PT as sent
    std::uint16_t seq = 0;
    std::uint32_t timestamp = 0;
    std::uint32_t ssrc = 0;
    const std::uint8_t* body = nullptr; // everything after the fixed header (CSRCs, extension, payload, padding)
    std::size_t bodySize = 0;
    std::size_t payloadOffset = 0; // within body
    std::size_t payloadSize = 0;
};

// Reads an RTP version 2 header with its CSRC list, extension and padding.
// False when the datagram is not well-formed RTP.
bool ParseRtp(const std::uint8_t* data, std::size_t size, RtpView& out);

// Locates the payload inside an RTP body from the header bits P, X and CC
// (byte0). Used for packets rebuilt from FEC. False when inconsistent.
bool LocateRtpPayload(std::uint8_t byte0, const std::uint8_t* body, std::size_t bodySize, std::size_t& payloadOffset,
                      std::size_t& payloadSize);

inline std::uint16_t ReadBe16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline std::uint32_t ReadBe32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

} // namespace vorez::ip
