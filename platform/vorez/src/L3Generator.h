#pragma once
// L.3 records: "L3", the mode (1 baseband frames, 2 full), a zero byte, a
// 32-bit record counter and the 32-bit payload length, then the payload.
#include "Generator.h"

namespace vzsim {

class L3Generator final : public TemplateGenerator {
public:
    L3Generator(int recordSize, bool full);

protected:
    void MakeHeader(std::uint64_t unit, std::uint8_t* header) override;

private:
    int size;
    bool full;
};

} // namespace vzsim
