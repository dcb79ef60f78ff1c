/*
 * Computes one full cycle of the sample pattern up front, 65536 samples in 262144 bytes, and
 * answers reads by copying from it cyclically.
 */
#include "IqGenerator.h"

#include <algorithm>
#include <cmath>

namespace vzsim {

IqGenerator::IqGenerator() : cycle(65536 * 4)
{
    for (std::uint32_t i = 0; i < 65536; ++i) {
        // 64 divides 65536, so the tone goes on without a jump where the cycle wraps.
        const auto iv = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(i * 2.0 * M_PI / 64.0)));
        const auto u = static_cast<std::uint16_t>(iv);
        cycle[i * 4 + 0] = std::uint8_t(u);
        cycle[i * 4 + 1] = std::uint8_t(u >> 8);
        cycle[i * 4 + 2] = std::uint8_t(i);
        cycle[i * 4 + 3] = std::uint8_t(i >> 8);
    }
}

void IqGenerator::Fill(std::uint64_t pos, std::uint8_t* dst, size_t n) { CopyCyclic(cycle, pos, dst, n); }

} // namespace vzsim
