#pragma once
// IQ samples: int16 little-endian, I then Q. Q counts the samples (modulo
// 65536) so that loss shows; I is a tone of 1/64 of the sample rate.
#include <vector>

#include "Generator.h"

namespace vzsim {

class IqGenerator final : public Generator {
public:
    IqGenerator();
    int UnitSize() const override { return 4; }
    void Fill(std::uint64_t pos, std::uint8_t* dst, size_t n) override;

private:
    std::vector<std::uint8_t> cycle; // 65536 samples
};

} // namespace vzsim
