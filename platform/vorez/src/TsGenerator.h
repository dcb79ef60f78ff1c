#pragma once
// Transport stream: PAT, PMT, video, audio and data PIDs and NULL packets in a
// fixed cycle, correct continuity counters, and in every elementary and NULL
// packet the magic "Kvsq" and the packet's 64-bit sequence number (its index
// in the stream) right after the 4-byte header. 204-byte packets carry 16
// zero bytes of dummy parity.
#include <vector>

#include "Generator.h"

namespace vzsim {

constexpr int kTsPmtPid = 0x100;
constexpr int kTsVideoPid = 0x101;
constexpr int kTsAudioPid = 0x102;
constexpr int kTsDataPid = 0x103;
constexpr int kTsNullPid = 0x1FFF;

class TsGenerator final : public Generator {
public:
    // byteShift: the stream begins that many bytes into its first packet (raw mode).
    explicit TsGenerator(int packetSize, std::uint64_t byteShift = 0);
    int UnitSize() const override { return packetSize; }
    void Fill(std::uint64_t pos, std::uint8_t* dst, size_t n) override;

private:
    static constexpr int kCycle = 32;          // packets of one PID cycle
    static constexpr int kBlock = kCycle * 16; // cycles until every CC repeats
    int packetSize;
    std::uint64_t shift;
    std::vector<std::uint8_t> block;  // kBlock packets
    std::vector<std::uint8_t> hasSeq; // per packet of the block
};

} // namespace vzsim
