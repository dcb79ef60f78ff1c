/*
 * Finds the transport stream inside a datagram. ParseRtp reads the fixed header and leaves the
 * variable part to LocateRtpPayload, which needs only the first byte and the body, so FEC recovery
 * can run it on a rebuilt datagram.
 */
#include "vorez_ip/RtpPacket.h"

#include <initializer_list>

namespace vorez::ip {

int TsPacketSizeOf(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || data[0] != 0x47)
        return 0;
    for (int packetSize : {188, 204}) {
        // 408 bytes leave 32 over at 188 but hold two packets of 204, so the answer is 204.
        if (size % packetSize == 0 && size / packetSize <= kMaxTsPerDatagram)
            return packetSize;
    }
    return 0;
}

bool LocateRtpPayload(std::uint8_t byte0, const std::uint8_t* body, std::size_t bodySize, std::size_t& payloadOffset,
                      std::size_t& payloadSize)
{
    std::size_t offset = std::size_t(byte0 & 0x0f) * 4;
    if (byte0 & 0x10) {
        if (bodySize < offset + 4)
            return false;
        // The length field counts 32-bit words after the 4-byte extension header: a value of 2
        // moves the offset on by 12.
        offset += 4 + std::size_t(ReadBe16(body + offset + 2)) * 4;
    }
    if (offset > bodySize)
        return false;
    std::size_t end = bodySize;
    if (byte0 & 0x20) {
        if (end == offset)
            return false;
        const std::size_t padding = body[end - 1];
        // The padding count includes its own byte, so 0 is malformed.
        if (padding == 0 || padding > end - offset)
            return false;
        end -= padding;
    }
    payloadOffset = offset;
    payloadSize = end - offset;
    return true;
}

bool ParseRtp(const std::uint8_t* data, std::size_t size, RtpView& out)
{
    if (size < kRtpFixedHeader || (data[0] & 0xc0) != 0x80)
        return false;
    out.byte0 = data[0];
    out.byte1 = data[1];
    out.seq = ReadBe16(data + 2);
    out.timestamp = ReadBe32(data + 4);
    out.ssrc = ReadBe32(data + 8);
    out.body = data + kRtpFixedHeader;
    out.bodySize = size - kRtpFixedHeader;
    return LocateRtpPayload(out.byte0, out.body, out.bodySize, out.payloadOffset, out.payloadSize);
}

} // namespace vorez::ip
