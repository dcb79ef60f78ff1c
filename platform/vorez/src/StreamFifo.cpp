/*
 * Keeps a FIFO as a queue of stream ranges and turns elapsed time, or a position reached by
 * outside data, into new ranges. Update and AppendArrived both add through Append; Take hands the
 * ranges to a generator, which writes the bytes for their positions. load stays equal to the
 * summed length of the segments, while next also moves over lost and skipped data, so the
 * following segment starts with a jump in position.
 */
#include "StreamFifo.h"

#include <algorithm>

namespace vzsim {

void StreamFifo::SetRate(std::uint64_t rateNum, std::uint64_t rateDen, int unitSize, std::int64_t nowNs)
{
    // Time up to now is settled at the old rate first; the new rate then counts from nowNs with
    // nothing accounted.
    if (producing)
        Update(nowNs, false);
    num = rateNum ? rateNum : 1;
    den = rateDen ? rateDen : 1;
    unit = unitSize > 0 ? static_cast<std::uint64_t>(unitSize) : 1;
    startNs = nowNs;
    accounted = 0;
}

void StreamFifo::Start(std::int64_t nowNs)
{
    if (producing)
        return;
    producing = true;
    startNs = nowNs;
    accounted = 0;
}

void StreamFifo::Stop(std::int64_t nowNs, bool fast)
{
    if (!producing)
        return;
    Update(nowNs, fast);
    producing = false;
}

void StreamFifo::Append(std::uint64_t bytes)
{
    if (bytes == 0)
        return;
    // Only a range that touches the last one extends it. After a loss next has moved on, so a new
    // segment keeps the jump.
    if (!segs.empty() && segs.back().pos + segs.back().len == next)
        segs.back().len += bytes;
    else
        segs.push_back({next, bytes});
    next += bytes;
    load += bytes;
    produced += bytes;
}

std::uint64_t StreamFifo::Update(std::int64_t nowNs, bool fast)
{
    if (!producing)
        return 0;
    const std::uint64_t roomUnits = limit == UINT64_MAX ? UINT64_MAX : Room() / unit;
    const std::uint64_t spaceUnits = std::min((maxLoad > load ? maxLoad - load : 0) / unit, roomUnits);
    if (fast) {
        Append(spaceUnits * unit);
        startNs = nowNs; // real-time production resumes from here
        accounted = 0;
        return 0;
    }
    if (nowNs <= startNs)
        return 0;
    const auto elapsed = static_cast<unsigned __int128>(nowNs - startNs);
    // The product of nanoseconds and rate needs 128 bits. Counting from startNs carries fractions
    // over: at 1000 units per second, 2.5 ms gives 2 units and 3 ms gives 3, of which 1 is fresh.
    const auto total128 = elapsed * num / (static_cast<unsigned __int128>(den) * 1'000'000'000u);
    const std::uint64_t total = total128 > UINT64_MAX / 2 ? UINT64_MAX / 2 : static_cast<std::uint64_t>(total128);
    const std::uint64_t fresh = std::min(total > accounted ? total - accounted : 0, roomUnits); // none past the end
    accounted = total;
    const std::uint64_t accept = std::min(fresh, spaceUnits);
    Append(accept * unit);
    const std::uint64_t lost = (fresh - accept) * unit;
    next += lost;
    dropped += lost;
    return lost;
}

std::uint64_t StreamFifo::AppendArrived(std::uint64_t upto, std::uint64_t unitBytes)
{
    if (upto <= next)
        return 0;
    const std::uint64_t fresh = upto - next;
    const std::uint64_t room = maxLoad > load ? maxLoad - load : 0;
    // With 940 bytes arriving in units of 188 and room for 500, 500 / 188 * 188 = 376 are accepted
    // and 564 are lost.
    const std::uint64_t accept = fresh <= room ? fresh : room / std::max<std::uint64_t>(unitBytes, 1) * unitBytes;
    Append(accept);
    const std::uint64_t lost = fresh - accept;
    next += lost;
    dropped += lost;
    return lost;
}

void StreamFifo::SkipTo(std::uint64_t upto)
{
    if (upto > next)
        next = upto;
}

std::int64_t StreamFifo::NsUntil(std::uint64_t bytes) const
{
    if (!producing || bytes == 0)
        return 0;
    const std::uint64_t units = (bytes + unit - 1) / unit;
    const auto ns = static_cast<unsigned __int128>(units) * den * 1'000'000'000u / num;
    return ns > INT64_MAX / 4 ? INT64_MAX / 4 : static_cast<std::int64_t>(ns);
}

void StreamFifo::Take(std::uint8_t* dst, std::uint64_t n, Generator* gen)
{
    n = std::min(n, load);
    load -= n;
    delivered += n;
    while (n > 0 && !segs.empty()) {
        Segment& s = segs.front();
        const std::uint64_t c = std::min(n, s.len);
        if (dst && gen) {
            gen->Fill(s.pos, dst, static_cast<size_t>(c));
            dst += c;
        }
        s.pos += c;
        s.len -= c;
        n -= c;
        if (s.len == 0)
            segs.pop_front();
    }
}

std::uint64_t StreamFifo::Clear()
{
    const std::uint64_t n = load;
    segs.clear();
    load = 0;
    cleared += n;
    return n;
}

void StreamFifo::Restart(std::int64_t nowNs)
{
    Clear();
    // The new stream starts producing only when its port is active again; a
    // network stream never does.
    producing = false;
    // Only the position goes back to 0; produced and the other totals run on, so a limit set
    // earlier keeps its meaning.
    next = 0;
    startNs = nowNs;
    accounted = 0;
}

} // namespace vzsim
