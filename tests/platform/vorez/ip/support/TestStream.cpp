/*
 * Builds a transport stream whose bytes follow from each packet's index, then wraps it for the
 * network. TsPayloads groups TsPacket's output into datagram payloads, RtpWrap and RtpWrapAll put
 * RTP headers before them, and MakeFec computes column and row parity over the finished RTP
 * datagrams. Concat joins the same payloads again, less the ones a test dropped, as the output to
 * expect from a receiver.
 */
#include "support/TestStream.h"

#include <algorithm>

namespace testsupport {

// Needs a packetSize of at least 188, because the first 188 bytes are written whatever the size.
Bytes TsPacket(std::uint32_t index, int packetSize)
{
    Bytes p(std::size_t(packetSize), 0);
    p[0] = 0x47;
    p[1] = 0x01;
    p[2] = 0x00;
    // 0x10 marks a packet with payload and no adaptation field; the counter is the index modulo
    // 16, so index 17 gives 0x11.
    p[3] = std::uint8_t(0x10 | (index & 0x0f));
    p[4] = std::uint8_t(index >> 24);
    p[5] = std::uint8_t(index >> 16);
    p[6] = std::uint8_t(index >> 8);
    p[7] = std::uint8_t(index);
    for (int k = 8; k < 188; ++k)
        p[std::size_t(k)] = std::uint8_t(index * 7 + std::uint32_t(k));
    // Only packets longer than 188 bytes get this tail; at 204 it fills bytes 188 to 203, the same
    // in each packet.
    for (int k = 188; k < packetSize; ++k)
        p[std::size_t(k)] = std::uint8_t(0xa5 ^ k);
    return p;
}

std::vector<Bytes> TsPayloads(int datagrams, int perDatagram, int packetSize, std::uint32_t firstIndex)
{
    std::vector<Bytes> out;
    std::uint32_t index = firstIndex;
    for (int d = 0; d < datagrams; ++d) {
        Bytes payload;
        for (int k = 0; k < perDatagram; ++k) {
            Bytes p = TsPacket(index++, packetSize);
            payload.insert(payload.end(), p.begin(), p.end());
        }
        out.push_back(std::move(payload));
    }
    return out;
}

namespace {

Bytes RtpWrapAt(const Bytes& payload, std::uint16_t seq, std::uint32_t ts, const RtpOptions& o)
{
    Bytes d;
    // Version 2 plus the flags: padding, an extension and one CSRC give 0x80 | 0x20 | 0x10 | 1 =
    // 0xb1. csrcCount has four bits, so it must stay within 0 to 15.
    d.push_back(std::uint8_t(0x80 | (o.padding ? 0x20 : 0) | (o.extensionWords >= 0 ? 0x10 : 0) | o.csrcCount));
    d.push_back(o.payloadType);
    d.push_back(std::uint8_t(seq >> 8));
    d.push_back(std::uint8_t(seq));
    for (int s = 24; s >= 0; s -= 8)
        d.push_back(std::uint8_t(ts >> s));
    for (int s = 24; s >= 0; s -= 8)
        d.push_back(std::uint8_t(o.ssrc >> s));
    for (int c = 0; c < o.csrcCount; ++c)
        for (int k = 0; k < 4; ++k)
            d.push_back(std::uint8_t(0xc0 + c));
    if (o.extensionWords >= 0) {
        d.insert(d.end(), {0xbe, 0xde, 0, std::uint8_t(o.extensionWords)});
        for (int w = 0; w < o.extensionWords * 4; ++w)
            d.push_back(std::uint8_t(w));
    }
    d.insert(d.end(), payload.begin(), payload.end());
    // The last padding byte counts itself: padding 4 appends 0, 0, 0, 4.
    for (int k = 1; k < o.padding; ++k)
        d.push_back(0);
    if (o.padding)
        d.push_back(std::uint8_t(o.padding));
    return d;
}

} // namespace

Bytes RtpWrap(const Bytes& payload, std::uint16_t seq, const RtpOptions& o)
{
    return RtpWrapAt(payload, seq, o.timestampBase + std::uint32_t(seq) * o.ticksPerDatagram, o);
}

std::vector<Bytes> RtpWrapAll(const std::vector<Bytes>& payloads, std::uint16_t firstSeq, const RtpOptions& o)
{
    std::vector<Bytes> out;
    // Kept in 32 bits so that only the sequence number wraps: from firstSeq 65500, datagram 36 has
    // position 65536, sequence number 0 and timestamp base + 65536 * ticksPerDatagram.
    std::uint32_t position = firstSeq;
    for (const Bytes& p : payloads) {
        out.push_back(RtpWrapAt(p, std::uint16_t(position), o.timestampBase + position * o.ticksPerDatagram, o));
        ++position;
    }
    return out;
}

namespace {

// XOR of the protected parts of `group`, as one FEC packet.
Bytes FecPacket(const std::vector<const Bytes*>& group, std::uint16_t fecSeq, bool row, int offset)
{
    // Everything after the fixed 12-byte RTP header is protected. Shorter members count as if
    // filled up with zeros, and the XOR of the lengths lets a rebuilt datagram be cut to its true
    // size.
    std::size_t longest = 0;
    for (const Bytes* m : group)
        longest = std::max(longest, m->size() - 12);
    Bytes body(longest, 0);
    std::uint8_t bits = 0, marker = 0, pt = 0;
    std::uint16_t length = 0;
    std::uint32_t ts = 0;
    for (const Bytes* m : group) {
        const Bytes& d = *m;
        bits ^= d[0] & 0x3f;
        marker ^= d[1] & 0x80;
        pt ^= d[1] & 0x7f;
        ts ^= (std::uint32_t(d[4]) << 24) | (std::uint32_t(d[5]) << 16) | (std::uint32_t(d[6]) << 8) | d[7];
        length ^= std::uint16_t(d.size() - 12);
        for (std::size_t i = 12; i < d.size(); ++i)
            body[i - 12] ^= d[i];
    }
    // The group must not be empty and must start with its earliest datagram, whose sequence number
    // becomes the base.
    const std::uint16_t snBase = std::uint16_t((group[0]->at(2) << 8) | group[0]->at(3));
    Bytes f = {std::uint8_t(0x80 | bits),
               std::uint8_t(marker | 96),
               std::uint8_t(fecSeq >> 8),
               std::uint8_t(fecSeq),
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0};
    f.insert(f.end(),
             {std::uint8_t(snBase >> 8), std::uint8_t(snBase), std::uint8_t(length >> 8), std::uint8_t(length),
              std::uint8_t(0x80 | pt), 0, 0, 0, std::uint8_t(ts >> 24), std::uint8_t(ts >> 16), std::uint8_t(ts >> 8),
              std::uint8_t(ts), std::uint8_t(row ? 0x40 : 0), std::uint8_t(offset), std::uint8_t(group.size()), 0});
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

} // namespace

Fec MakeFec(const std::vector<Bytes>& media, int L, int D)
{
    Fec fec;
    std::uint16_t colSeq = 0, rowSeq = 0;
    // Both L and D must be at least 1, since base advances by their product. With L = D = 5,
    // column 2 covers datagrams 2, 7, 12, 17 and 22, and row 1 covers 5 to 9. Datagrams after the
    // last complete matrix get no FEC.
    for (std::size_t base = 0; base + std::size_t(L * D) <= media.size(); base += std::size_t(L * D)) {
        for (int c = 0; c < L; ++c) {
            std::vector<const Bytes*> g;
            for (int r = 0; r < D; ++r)
                g.push_back(&media[base + std::size_t(r * L + c)]);
            fec.columns.push_back(FecPacket(g, colSeq++, false, L));
        }
        for (int r = 0; r < D; ++r) {
            std::vector<const Bytes*> g;
            for (int c = 0; c < L; ++c)
                g.push_back(&media[base + std::size_t(r * L + c)]);
            fec.rows.push_back(FecPacket(g, rowSeq++, true, 1));
        }
    }
    return fec;
}

Bytes Concat(const std::vector<Bytes>& payloads, const std::set<int>& skip)
{
    Bytes out;
    for (std::size_t i = 0; i < payloads.size(); ++i)
        if (!skip.count(int(i)))
            out.insert(out.end(), payloads[i].begin(), payloads[i].end());
    return out;
}

} // namespace testsupport
