#pragma once
// SMPTE 2022-1 FEC packets: an RTP header, the 16-byte FEC header, then the
// XOR of the protected media packets' bodies.

#include <cstddef>
#include <cstdint>

namespace vorez::ip {

constexpr std::size_t kFecHeader = 16;

struct FecView {
    std::uint8_t rtpByte0 = 0; // P, X, CC recovery bits
    std::uint8_t rtpByte1 = 0; // M recovery bit
    std::uint16_t snBase = 0;  // lowest protected media sequence number
    std::uint16_t lengthRecovery = 0;
    std::uint8_t ptRecovery = 0;
    std::uint32_t tsRecovery = 0;
    bool rowFec = false;     // D bit: 0 column, 1 row
    std::uint8_t offset = 0; // spacing of the protected packets: L for a column, 1 for a row
    std::uint8_t na = 0;     // number of protected packets: D for a column, L for a row
    const std::uint8_t* payload = nullptr;
    std::size_t payloadSize = 0;
};

// False for anything but an XOR FEC packet with a usable offset and count.
bool ParseFec(const std::uint8_t* data, std::size_t size, FecView& out);

} // namespace vorez::ip
