/*
 * Builds one black frame as the template, with room for a 16-byte header, and writes the header
 * that numbers each frame.
 */
#include "SdiGenerator.h"

#include <vorez/VzVidStdInfo.h>

namespace vzsim {

SdiGenerator::SdiGenerator(int videoStandard, bool tenBit) : standard(videoStandard), tenBit(tenBit)
{
    const std::int64_t size = VzSdiFrameSize(videoStandard, tenBit);
    // A size under 16 is raised to 16 so that the header fits.
    Init(static_cast<int>(size < 16 ? 16 : size), 16);
    std::uint8_t* t = Template();
    // Black: C 0x200, Y 0x040; 10-bit words packed most significant bit first.
    static const std::uint8_t black10[5] = {0x80, 0x04, 0x08, 0x00, 0x40};
    static const std::uint8_t black8[2] = {0x80, 0x10};
    // Four 10-bit samples pack into 5 bytes; two 8-bit samples take 2.
    const int period = tenBit ? 5 : 2;
    for (int i = 0; i < UnitSize(); ++i)
        t[i] = tenBit ? black10[i % period] : black8[i % period];
}

void SdiGenerator::MakeHeader(std::uint64_t unit, std::uint8_t* h)
{
    std::memcpy(h, kSdiMagic, 4);
    PutBe16(h + 4, static_cast<std::uint32_t>(standard));
    h[6] = tenBit ? 10 : 8;
    h[7] = 0;
    PutBe64(h + 8, unit);
}

} // namespace vzsim
