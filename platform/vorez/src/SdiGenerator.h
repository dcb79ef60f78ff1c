#pragma once
// SDI frames of the size the video standard gives. Each frame begins with
// "SDIF", the standard code (16 bits), the bits per sample (8 or 10), a zero
// byte and the 64-bit frame counter; the rest is black (packed samples).
#include "Generator.h"

namespace vzsim {

class SdiGenerator final : public TemplateGenerator {
public:
    SdiGenerator(int videoStandard, bool tenBit);

protected:
    void MakeHeader(std::uint64_t unit, std::uint8_t* header) override;

private:
    int standard;
    bool tenBit;
};

} // namespace vzsim
