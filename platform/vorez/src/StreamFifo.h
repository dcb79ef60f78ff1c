#pragma once
// A port's FIFO. It holds positions of the generator's stream, not bytes:
// production adds ranges at the port's rate (or, in fast mode, fills it at
// once), reading makes the bytes. Data that finds the FIFO full is lost and
// the stream moves on, as on the hardware. Not locked: the port locks.
#include <cstdint>
#include <deque>

#include "Generator.h"

namespace vzsim {

class StreamFifo {
public:
    void SetMax(std::uint64_t bytes) { maxLoad = bytes; }
    std::uint64_t Max() const { return maxLoad; }
    std::uint64_t Load() const { return load; }

    // Units per second = rateNum / rateDen, units of unitSize bytes.
    void SetRate(std::uint64_t rateNum, std::uint64_t rateDen, int unitSize, std::int64_t nowNs);
    void Start(std::int64_t nowNs);
    void Stop(std::int64_t nowNs, bool fast);
    bool Producing() const { return producing; }
    // Brings production up to now. Returns the bytes lost for want of space.
    std::uint64_t Update(std::int64_t nowNs, bool fast);
    // Production ends after bytes more (UINT64_MAX: no end).
    void LimitOutput(std::uint64_t bytes) { limit = bytes == UINT64_MAX ? UINT64_MAX : produced + bytes; }
    // Bytes that may still be produced before that end.
    std::uint64_t Room() const { return limit > produced ? limit - produced : 0; }
    // Nanoseconds until `bytes` more are produced (0 when not producing).
    std::int64_t NsUntil(std::uint64_t bytes) const;

    // Data that arrived from outside, up to stream position upto: what fits is
    // appended, the rest lost (returned). SkipTo drops it without counting.
    // What does not fit is lost in whole units of unitBytes, so that a stream
    // of packets stays aligned after an overflow.
    std::uint64_t AppendArrived(std::uint64_t upto, std::uint64_t unitBytes = 1);
    void SkipTo(std::uint64_t upto);
    // Stream position of the first byte held (the next produced when empty).
    std::uint64_t FrontPos() const { return segs.empty() ? next : segs.front().pos; }

    // Removes n <= Load() bytes from the front, writing them to dst (may be null).
    void Take(std::uint8_t* dst, std::uint64_t n, Generator* gen);
    // Empties it; returns the bytes dropped.
    std::uint64_t Clear();
    // Empties it and begins the stream again at position 0, not producing.
    void Restart(std::int64_t nowNs);

    std::uint64_t produced = 0, delivered = 0, dropped = 0, cleared = 0;

private:
    struct Segment {
        std::uint64_t pos;
        std::uint64_t len;
    };
    void Append(std::uint64_t bytes);

    std::deque<Segment> segs;
    std::uint64_t load = 0;
    std::uint64_t maxLoad = 32u << 20;
    std::uint64_t num = 1, den = 1;
    std::uint64_t unit = 188;
    bool producing = false;
    std::int64_t startNs = 0;
    std::uint64_t accounted = 0;      // units produced since startNs
    std::uint64_t next = 0;           // stream position of the next byte produced
    std::uint64_t limit = UINT64_MAX; // value of produced at which production ends
};

} // namespace vzsim
