#pragma once
// DAB ETI(NI) frames of 6144 bytes every 24 ms: ERR, FSYNC alternating
// 0x073AB6 / 0xF8C549, FC with the frame count FCT (0..249), one stream
// characterisation per sub-channel, EOH with CRC, the MST (FIC and the
// sub-channels, each beginning with a 32-bit frame counter), EOF with CRC,
// TIST and 0x55 padding.
#include <vector>

#include "Generator.h"
#include "SimConfig.h"

namespace vzsim {

constexpr int kEtiFrameSize = 6144;

class EtiGenerator final : public Generator {
public:
    explicit EtiGenerator(std::vector<DabServiceConfig> configured);
    int UnitSize() const override { return kEtiFrameSize; }
    void Fill(std::uint64_t pos, std::uint8_t* dst, size_t n) override;

private:
    void Build(std::uint64_t frame);
    std::vector<DabServiceConfig> services;
    std::vector<std::uint8_t> frame;
    std::uint64_t built = UINT64_MAX;
};

// One DAB service as its own stream: MPEG Layer II frames (sync 0xFFF), AAC in
// ADTS frames (0xFFF1) or transport-stream packets, one frame per 24 ms,
// each carrying a 32-bit frame counter after its header.
class DabServiceGenerator final : public TemplateGenerator {
public:
    explicit DabServiceGenerator(const DabServiceConfig& service);

protected:
    void MakeHeader(std::uint64_t unit, std::uint8_t* header) override;

private:
    DabServiceConfig service;
    int headerLen = 0;
};

} // namespace vzsim
