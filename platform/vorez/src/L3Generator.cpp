/*
 * Prepares a record with a fixed payload as the template and writes the 12-byte header that
 * numbers each record.
 */
#include "L3Generator.h"

namespace vzsim {

L3Generator::L3Generator(int recordSize, bool full) : size(recordSize), full(full)
{
    Init(recordSize, 12);
    std::uint8_t* t = Template();
    for (int i = 12; i < recordSize; ++i)
        t[i] = std::uint8_t(0xB8 ^ (i & 0xFF));
}

void L3Generator::MakeHeader(std::uint64_t unit, std::uint8_t* h)
{
    std::memcpy(h, kL3Magic, 2);
    h[2] = full ? 2 : 1;
    h[3] = 0;
    PutBe32(h + 4, static_cast<std::uint32_t>(unit));
    // The length leaves out the header: a 188-byte record gives 176.
    PutBe32(h + 8, static_cast<std::uint32_t>(size - 12));
}

} // namespace vzsim
