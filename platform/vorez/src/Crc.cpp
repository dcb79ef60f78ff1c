/*
 * Computes two table- or bit-driven checksums, most significant bit first, and builds streams from
 * a repeated template. Init fixes the unit and header sizes and must run before Fill, which maps a
 * byte position to a unit and an offset, copies the template and lays the unit's own header over
 * it.
 */
#include "Generator.h"

#include <algorithm>

namespace vzsim {

std::uint32_t Crc32Mpeg(const std::uint8_t* data, size_t n)
{
    static const auto table = [] {
        struct T {
            std::uint32_t v[256];
        } t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t.v[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
        crc = (crc << 8) ^ table.v[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

std::uint16_t Crc16Ccitt(const std::uint8_t* data, size_t n)
{
    std::uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= std::uint16_t(data[i] << 8);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return std::uint16_t(~crc);
}

void TemplateGenerator::Init(int unitBytes, int headerBytes)
{
    unitSize = unitBytes;
    headerSize = headerBytes;
    unitTemplate.assign(static_cast<size_t>(unitBytes), 0);
}

void TemplateGenerator::Fill(std::uint64_t pos, std::uint8_t* dst, size_t n)
{
    const std::uint64_t u = static_cast<std::uint64_t>(unitSize);
    while (n > 0) {
        const std::uint64_t unit = pos / u;
        const size_t off = static_cast<size_t>(pos % u);
        // Stops at the unit's end: with 188-byte units, 20 bytes from position 180 are 8 of unit 0
        // and 12 of unit 1.
        const size_t c = std::min<size_t>(n, static_cast<size_t>(u) - off);
        std::memcpy(dst, unitTemplate.data() + off, c);
        if (off < static_cast<size_t>(headerSize)) {
            // Builds the whole header even when the read starts inside it. The buffer is a member
            // of 64 bytes, which headerSize must not exceed.
            MakeHeader(unit, header);
            const size_t h = std::min<size_t>(static_cast<size_t>(headerSize) - off, c);
            std::memcpy(dst, header + off, h);
        }
        dst += c;
        pos += c;
        n -= c;
    }
}

} // namespace vzsim
