/*
 * Splits an FEC datagram into the XORed header fields and payload that TryRecover combines with
 * the datagrams still held.
 */
#include "vorez_ip/FecPacket.h"

#include "vorez_ip/RtpPacket.h"

namespace vorez::ip {

bool ParseFec(const std::uint8_t* data, std::size_t size, FecView& out)
{
    if (size < kRtpFixedHeader + kFecHeader || (data[0] & 0xc0) != 0x80)
        return false;
    const std::uint8_t* h = data + kRtpFixedHeader;
    const std::uint8_t type = (h[12] >> 3) & 0x07;
    if (type != 0)
        return false; // only XOR is defined
    out.rtpByte0 = data[0];
    out.rtpByte1 = data[1];
    out.snBase = ReadBe16(h);
    out.lengthRecovery = ReadBe16(h + 2);
    out.ptRecovery = h[4] & 0x7f;
    out.tsRecovery = ReadBe32(h + 8);
    out.rowFec = (h[12] & 0x40) != 0;
    out.offset = h[13];
    out.na = h[14];
    // Points into data, so it is valid only as long as the caller's buffer.
    out.payload = h + kFecHeader;
    out.payloadSize = size - kRtpFixedHeader - kFecHeader;
    // StoredFec::Last() subtracts 1 from na, which would wrap for 0.
    return out.offset != 0 && out.na != 0;
}

} // namespace vorez::ip
