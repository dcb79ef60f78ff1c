/*
 * Builds 512 ready-made packets once and answers each read by copying from them, so the bytes
 * depend only on the position asked for. The constructor lays out PIDs, tables and continuity
 * counters; Fill adds the sequence number, the one field that does not repeat with the block. Fill
 * changes no member, so positions may be read in any order and in pieces of any size.
 */
#include "TsGenerator.h"

#include <algorithm>

namespace vzsim {
namespace {

// Of the 32 slots, 0 and 1 carry the tables, 4 carry audio (3, 11, 19, 27), 2 data (7, 23), 4 NULL
// (5, 13, 21, 29) and the other 20 video. Sixteen cycles thus hold a multiple of 16 packets of
// each PID, and the counters run on where the block repeats.
int PidOfSlot(int s)
{
    if (s == 0)
        return 0;
    if (s == 1)
        return kTsPmtPid;
    if (s % 8 == 3)
        return kTsAudioPid;
    if (s % 16 == 7)
        return kTsDataPid;
    if (s % 8 == 5)
        return kTsNullPid;
    return kTsVideoPid;
}

// A section in a packet: pointer field, section, 0xFF stuffing.
void PutSection(std::uint8_t* payload, const std::vector<std::uint8_t>& sectionWithoutCrc)
{
    // The CRC is appended big-endian. Section and CRC together must fit in the 183 bytes after the
    // pointer field.
    std::vector<std::uint8_t> sec = sectionWithoutCrc;
    const std::uint32_t crc = Crc32Mpeg(sec.data(), sec.size());
    sec.push_back(std::uint8_t(crc >> 24));
    sec.push_back(std::uint8_t(crc >> 16));
    sec.push_back(std::uint8_t(crc >> 8));
    sec.push_back(std::uint8_t(crc));
    std::memset(payload, 0xFF, 184);
    payload[0] = 0;
    std::memcpy(payload + 1, sec.data(), sec.size());
}

std::vector<std::uint8_t> PatSection()
{
    return {0x00,
            0xB0,
            13,
            0x00,
            0x01,
            0xC1,
            0x00,
            0x00,
            0x00,
            0x01,
            std::uint8_t(0xE0 | (kTsPmtPid >> 8)),
            std::uint8_t(kTsPmtPid)};
}

std::vector<std::uint8_t> PmtSection()
{
    std::vector<std::uint8_t> s = {
        0x02, 0xB0, 0, 0x00, 0x01, 0xC1, 0x00, 0x00, std::uint8_t(0xE0 | (kTsVideoPid >> 8)), std::uint8_t(kTsVideoPid),
        0xF0, 0x00};
    const int streams[][2] = {{0x02, kTsVideoPid}, {0x03, kTsAudioPid}, {0x06, kTsDataPid}};
    for (const auto& st : streams) {
        s.push_back(std::uint8_t(st[0]));
        s.push_back(std::uint8_t(0xE0 | (st[1] >> 8)));
        s.push_back(std::uint8_t(st[1]));
        s.push_back(0xF0);
        s.push_back(0x00);
    }
    // The length counts what follows its own field, CRC included: 27 bytes so far give 27 - 3 + 4
    // = 28.
    s[2] = std::uint8_t(s.size() - 3 + 4);
    return s;
}

} // namespace

TsGenerator::TsGenerator(int packetSize, std::uint64_t byteShift) : packetSize(packetSize), shift(byteShift)
{
    const size_t P = static_cast<size_t>(packetSize);
    block.assign(P * kBlock, 0);
    hasSeq.assign(kBlock, 0);
    int cc[0x2000] = {};
    std::uint8_t pat[184], pmt[184];
    PutSection(pat, PatSection());
    PutSection(pmt, PmtSection());
    for (int i = 0; i < kBlock; ++i) {
        std::uint8_t* p = block.data() + P * static_cast<size_t>(i);
        const int pid = PidOfSlot(i % kCycle);
        const bool psi = pid == 0 || pid == kTsPmtPid;
        p[0] = 0x47;
        p[1] = std::uint8_t((psi ? 0x40 : 0) | (pid >> 8));
        p[2] = std::uint8_t(pid);
        p[3] = std::uint8_t(0x10 | (cc[pid] & 0x0F));
        cc[pid] = (cc[pid] + 1) & 0x0F;
        std::uint8_t* pl = p + 4;
        if (pid == 0) {
            std::memcpy(pl, pat, 184);
        } else if (pid == kTsPmtPid) {
            std::memcpy(pl, pmt, 184);
        } else {
            std::memcpy(pl, kTsSeqMagic, 4);
            const std::uint8_t fill = pid == kTsNullPid ? 0xFF : std::uint8_t(pid);
            // Bytes 8 to 15 of the packet stay zero here; Fill writes the sequence number there.
            std::memset(pl + 12, fill, 172);
            hasSeq[static_cast<size_t>(i)] = 1;
        }
    }
}

void TsGenerator::Fill(std::uint64_t pos, std::uint8_t* dst, size_t n)
{
    const std::uint64_t P = static_cast<std::uint64_t>(packetSize);
    const std::uint8_t* packets = block.data();
    pos += shift;
    while (n > 0) {
        const std::uint64_t k = pos / P;
        const size_t off = static_cast<size_t>(pos % P);
        const size_t idx = static_cast<size_t>(k % kBlock);
        // With 188-byte packets and no shift, position 400 and n = 1000 start 24 bytes into packet
        // 2: 164 bytes come from this branch, 4 whole packets from the run below, and the last 84
        // bytes from this branch again.
        if (off != 0 || n < P) {
            std::uint8_t pkt[204];
            std::memcpy(pkt, packets + idx * P, P);
            if (hasSeq[idx])
                PutBe64(pkt + 8, k);
            const size_t c = std::min<size_t>(n, P - off);
            std::memcpy(dst, pkt + off, c);
            dst += c;
            pos += c;
            n -= c;
            continue;
        }
        // A run of whole packets straight from the block, then the sequence numbers.
        const size_t cnt = std::min<size_t>(n / P, kBlock - idx);
        std::memcpy(dst, packets + idx * P, cnt * P);
        const std::uint8_t* flags = hasSeq.data() + idx;
        for (size_t i = 0; i < cnt; ++i)
            if (flags[i])
                PutBe64(dst + i * P + 8, k + i);
        dst += cnt * P;
        pos += cnt * P;
        n -= cnt * P;
    }
}

} // namespace vzsim
