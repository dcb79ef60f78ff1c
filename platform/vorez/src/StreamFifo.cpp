#include "StreamFifo.h"

#include <algorithm>

namespace vzsim {

void StreamFifo::SetRate(std::uint64_t num, std::uint64_t den, int unitSize, std::int64_t nowNs)
{
    if (producing_)
        Update(nowNs, false);
    num_ = num ? num : 1;
    den_ = den ? den : 1;
    unit_ = unitSize > 0 ? static_cast<std::uint64_t>(unitSize) : 1;
    t0_ = nowNs;
    accounted_ = 0;
}

void StreamFifo::Start(std::int64_t nowNs)
{
    if (producing_)
        return;
    producing_ = true;
    t0_ = nowNs;
    accounted_ = 0;
}

void StreamFifo::Stop(std::int64_t nowNs, bool fast)
{
    if (!producing_)
        return;
    Update(nowNs, fast);
    producing_ = false;
}

void StreamFifo::Append(std::uint64_t bytes)
{
    if (bytes == 0)
        return;
    if (!segs_.empty() && segs_.back().pos + segs_.back().len == next_)
        segs_.back().len += bytes;
    else
        segs_.push_back({next_, bytes});
    next_ += bytes;
    load_ += bytes;
    produced += bytes;
}

std::uint64_t StreamFifo::Update(std::int64_t nowNs, bool fast)
{
    if (!producing_)
        return 0;
    const std::uint64_t roomUnits = limit_ == UINT64_MAX ? UINT64_MAX : Room() / unit_;
    const std::uint64_t spaceUnits = std::min((max_ > load_ ? max_ - load_ : 0) / unit_, roomUnits);
    if (fast) {
        Append(spaceUnits * unit_);
        t0_ = nowNs; // real-time production resumes from here
        accounted_ = 0;
        return 0;
    }
    if (nowNs <= t0_)
        return 0;
    const auto elapsed = static_cast<unsigned __int128>(nowNs - t0_);
    const auto total128 = elapsed * num_ / (static_cast<unsigned __int128>(den_) * 1'000'000'000u);
    const std::uint64_t total = total128 > UINT64_MAX / 2 ? UINT64_MAX / 2 : static_cast<std::uint64_t>(total128);
    const std::uint64_t fresh = std::min(total > accounted_ ? total - accounted_ : 0, roomUnits); // none past the end
    accounted_ = total;
    const std::uint64_t accept = std::min(fresh, spaceUnits);
    Append(accept * unit_);
    const std::uint64_t lost = (fresh - accept) * unit_;
    next_ += lost;
    dropped += lost;
    return lost;
}

std::uint64_t StreamFifo::AppendArrived(std::uint64_t upto, std::uint64_t unitBytes)
{
    if (upto <= next_)
        return 0;
    const std::uint64_t fresh = upto - next_;
    const std::uint64_t room = max_ > load_ ? max_ - load_ : 0;
    const std::uint64_t accept = fresh <= room ? fresh : room / std::max<std::uint64_t>(unitBytes, 1) * unitBytes;
    Append(accept);
    const std::uint64_t lost = fresh - accept;
    next_ += lost;
    dropped += lost;
    return lost;
}

void StreamFifo::SkipTo(std::uint64_t upto)
{
    if (upto > next_)
        next_ = upto;
}

std::int64_t StreamFifo::NsUntil(std::uint64_t bytes) const
{
    if (!producing_ || bytes == 0)
        return 0;
    const std::uint64_t units = (bytes + unit_ - 1) / unit_;
    const auto ns = static_cast<unsigned __int128>(units) * den_ * 1'000'000'000u / num_;
    return ns > INT64_MAX / 4 ? INT64_MAX / 4 : static_cast<std::int64_t>(ns);
}

void StreamFifo::Take(std::uint8_t* dst, std::uint64_t n, Generator* gen)
{
    n = std::min(n, load_);
    load_ -= n;
    delivered += n;
    while (n > 0 && !segs_.empty()) {
        Segment& s = segs_.front();
        const std::uint64_t c = std::min(n, s.len);
        if (dst && gen) {
            gen->Fill(s.pos, dst, static_cast<size_t>(c));
            dst += c;
        }
        s.pos += c;
        s.len -= c;
        n -= c;
        if (s.len == 0)
            segs_.pop_front();
    }
}

std::uint64_t StreamFifo::Clear()
{
    const std::uint64_t n = load_;
    segs_.clear();
    load_ = 0;
    cleared += n;
    return n;
}

void StreamFifo::Restart(std::int64_t nowNs)
{
    Clear();
    // The new stream starts producing only when its port is active again; a
    // network stream never does.
    producing_ = false;
    next_ = 0;
    t0_ = nowNs;
    accounted_ = 0;
}

} // namespace vzsim
