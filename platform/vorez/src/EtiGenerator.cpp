/*
 * Produces DAB test streams as a function of byte position: whole ETI frames that multiplex all
 * services, or one service's frames alone. EtiGenerator builds a complete frame at a time and
 * keeps the last one, so small sequential reads do not rebuild it. DabServiceGenerator prepares a
 * template in its constructor and lets TemplateGenerator::Fill call MakeHeader for each unit
 * touched.
 */
#include "EtiGenerator.h"

#include <vorez/VzStreamSel.h>

#include <algorithm>

namespace vzsim {

EtiGenerator::EtiGenerator(std::vector<DabServiceConfig> configured)
    : services(std::move(configured)),
      frame(kEtiFrameSize)
{
    // This order decides both the characterisation entries and the sub-channel data, which must
    // match each other.
    std::sort(services.begin(), services.end(),
              [](const auto& a, const auto& b) { return a.subChannelId < b.subChannelId; });
}

void EtiGenerator::Build(std::uint64_t f)
{
    std::uint8_t* p = frame.data();
    // Whatever the fields below do not overwrite remains as padding.
    std::memset(p, 0x55, kEtiFrameSize);
    const int nst = static_cast<int>(services.size());
    const int ficBytes = 96; // mode I
    int mstBytes = ficBytes;
    // 1 kbit/s over 24 ms is 3 bytes, so 128 kbit/s takes 384 bytes.
    for (const auto& s : services)
        mstBytes += s.bitrateKbps * 3;
    // Counted in 32-bit words: one 128 kbit/s service gives 1 + 1 + (96 + 384) / 4 = 122.
    const int fl = nst + 1 + mstBytes / 4;
    p[0] = 0xFF;
    const std::uint32_t fsync = (f % 2 == 0) ? 0x073AB6u : 0xF8C549u;
    p[1] = std::uint8_t(fsync >> 16);
    p[2] = std::uint8_t(fsync >> 8);
    p[3] = std::uint8_t(fsync);
    p[4] = std::uint8_t(f % 250);
    p[5] = std::uint8_t(0x80 | nst);
    const std::uint32_t fp = static_cast<std::uint32_t>(f % 8), mid = 1;
    PutBe16(p + 6, (fp << 13) | (mid << 11) | static_cast<std::uint32_t>(fl & 0x7FF));
    size_t o = 8;
    int sad = 0;
    for (const auto& s : services) {
        // Length in 64-bit words: 128 kbit/s gives 48.
        const std::uint32_t stl = static_cast<std::uint32_t>(s.bitrateKbps * 3 / 8);
        const std::uint32_t tpl = s.streamType == VZ_DAB_STREAM_MPEG ? 0x22 : 0x23;
        PutBe32(p + o, (std::uint32_t(s.subChannelId & 0x3F) << 26) | (std::uint32_t(sad & 0x3FF) << 16) | (tpl << 10) |
                           (stl & 0x3FF));
        sad += s.bitrateKbps * 3 / 8;
        o += 4;
    }
    PutBe16(p + o, 0);                                // MNSC
    // The length runs from p[4] through the MNSC. With one service o is 12, so bytes 4 to 13 are
    // covered.
    PutBe16(p + o + 2, Crc16Ccitt(p + 4, o + 2 - 4)); // over FC, STC, MNSC
    o += 4;
    const size_t mst = o;
    std::memset(p + o, 0, static_cast<size_t>(ficBytes));
    o += static_cast<size_t>(ficBytes);
    for (const auto& s : services) {
        const size_t len = static_cast<size_t>(s.bitrateKbps * 3);
        std::memset(p + o, std::uint8_t(s.subChannelId), len);
        // Overwrites the first four filler bytes, so a sub-channel needs at least 4 bytes.
        PutBe32(p + o, static_cast<std::uint32_t>(f));
        o += len;
    }
    PutBe16(p + o, Crc16Ccitt(p + mst, o - mst));
    PutBe16(p + o + 2, 0xFFFF);
    PutBe32(p + o + 4, 0xFFFFFFFFu); // TIST: none
    built = f;
}

void EtiGenerator::Fill(std::uint64_t pos, std::uint8_t* dst, size_t n)
{
    while (n > 0) {
        const std::uint64_t f = pos / kEtiFrameSize;
        const size_t off = static_cast<size_t>(pos % kEtiFrameSize);
        // The initial UINT64_MAX matches no frame that a position can reach, so the first read
        // always builds.
        if (f != built)
            Build(f);
        const size_t c = std::min<size_t>(n, kEtiFrameSize - off);
        std::memcpy(dst, frame.data() + off, c);
        dst += c;
        pos += c;
        n -= c;
    }
}

namespace {
// Picks the lowest table rate that is not below kbps: 100 gives index 7 (112). Anything above 384
// gives 14.
int MpegBitrateIndex(int kbps)
{
    static const int rates[] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
    for (int i = 1; i < 15; ++i)
        if (rates[i] >= kbps)
            return i;
    return 14;
}
} // namespace

DabServiceGenerator::DabServiceGenerator(const DabServiceConfig& service) : service(service)
{
    const int frameLen = service.bitrateKbps * 3; // bytes per 24 ms
    if (service.streamType == VZ_DAB_STREAM_TS) {
        headerLen = 8;
        // Init allocates the template, so it has to come before Template().
        Init(188, headerLen);
        std::uint8_t* t = Template();
        std::memset(t, 0xFF, 188);
        t[0] = 0x47;
        t[1] = 0x01;
        t[2] = 0x00;
        t[3] = 0x10;
        return;
    }
    // Header plus 4-byte counter: 4 + 4 for MPEG, 7 + 4 for ADTS.
    headerLen = service.streamType == VZ_DAB_STREAM_MPEG ? 8 : 11;
    Init(frameLen, headerLen);
    std::memset(Template(), 0, static_cast<size_t>(frameLen));
}

void DabServiceGenerator::MakeHeader(std::uint64_t unit, std::uint8_t* h)
{
    const int len = UnitSize();
    switch (service.streamType) {
    case VZ_DAB_STREAM_MPEG:
        h[0] = 0xFF;
        h[1] = 0xFD;                                                              // MPEG-1 layer II, no CRC
        h[2] = std::uint8_t(MpegBitrateIndex(service.bitrateKbps) << 4 | 1 << 2); // 48 kHz
        h[3] = 0x04;
        PutBe32(h + 4, static_cast<std::uint32_t>(unit));
        break;
    case VZ_DAB_STREAM_AAC:
        h[0] = 0xFF;
        h[1] = 0xF1;                                        // MPEG-4, no CRC
        h[2] = std::uint8_t(1 << 6 | 3 << 2);               // AAC LC, 48 kHz
        // The 13-bit frame length is spread over h[3] to h[5] as 2, 8 and 3 bits. For 384 these
        // are 0, 48 and 0.
        h[3] = std::uint8_t(2 << 6 | ((len >> 11) & 0x03)); // stereo
        h[4] = std::uint8_t(len >> 3);
        h[5] = std::uint8_t((len & 7) << 5 | 0x1F);
        h[6] = 0xFC;
        PutBe32(h + 7, static_cast<std::uint32_t>(unit));
        break;
    default: // TS packet on PID 0x100
        h[0] = 0x47;
        h[1] = 0x01;
        h[2] = 0x00;
        // The low four bits are the continuity counter, which wraps every 16 packets: unit 17
        // gives 0x11.
        h[3] = std::uint8_t(0x10 | (unit & 0x0F));
        PutBe32(h + 4, static_cast<std::uint32_t>(unit));
        break;
    }
}

} // namespace vzsim
