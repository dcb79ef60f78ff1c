#pragma once
// A port's data source: the stream is a pure function of its byte position,
// so the FIFO only keeps positions and the bytes are made when they are read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vzsim {

class Generator {
public:
    virtual ~Generator() = default;
    // Bytes per unit (packet, frame, sample, record); production is in units.
    virtual int UnitSize() const = 0;
    // Writes n bytes of the stream, starting at byte position pos, to dst.
    virtual void Fill(std::uint64_t pos, std::uint8_t* dst, size_t n) = 0;
};

inline void PutBe16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}
inline void PutBe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}
inline void PutBe64(std::uint8_t* p, std::uint64_t v)
{
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}
inline std::uint64_t GetBe64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}
inline std::uint32_t GetBe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
inline std::uint32_t GetBe16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }

// Bytes [pos, pos + n) of a stream that repeats `cycle` (not empty) forever.
inline void CopyCyclic(const std::vector<std::uint8_t>& cycle, std::uint64_t pos, std::uint8_t* dst, size_t n)
{
    const size_t size = cycle.size();
    while (n > 0) {
        const size_t off = static_cast<size_t>(pos % size);
        const size_t c = n < size - off ? n : size - off;
        std::memcpy(dst, cycle.data() + off, c);
        dst += c;
        pos += c;
        n -= c;
    }
}

std::uint32_t Crc32Mpeg(const std::uint8_t* data, size_t n);
std::uint16_t Crc16Ccitt(const std::uint8_t* data, size_t n); // DAB/ETI: init 0xFFFF, result inverted

// Units made of a fixed template whose first bytes are a per-unit header.
class TemplateGenerator : public Generator {
public:
    int UnitSize() const override { return unitSize; }
    void Fill(std::uint64_t pos, std::uint8_t* dst, size_t n) override;

protected:
    // Sets up the template (unitSize bytes) and the header length.
    void Init(int unitBytes, int headerBytes);
    std::uint8_t* Template() { return unitTemplate.data(); }
    virtual void MakeHeader(std::uint64_t unit, std::uint8_t* header) = 0;

private:
    int unitSize = 1;
    int headerSize = 0;
    std::vector<std::uint8_t> unitTemplate;
    std::uint8_t header[64] = {};
};

// Stream ("magic") markers that the verifier recognises.
constexpr std::uint8_t kTsSeqMagic[4] = {'K', 'v', 's', 'q'};
constexpr std::uint8_t kSdiMagic[4] = {'S', 'D', 'I', 'F'};
constexpr std::uint8_t kL3Magic[2] = {'L', '3'};
// L.3 output is recorded as a transport stream, in units of 188 bytes, so a
// record is a whole number of them.
constexpr int kL3Unit = 188;
constexpr int kL3MaxRecord = 348 * kL3Unit;

} // namespace vzsim
