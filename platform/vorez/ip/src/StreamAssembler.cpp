#include "vorez_ip/StreamAssembler.h"

#include <algorithm>
#include <cstring>

#include "vorez_ip/FecPacket.h"

namespace vorez::ip {

namespace {

using std::chrono::milliseconds;

constexpr std::uint64_t kSeqBase = std::uint64_t(1) << 40; // room to move backwards without wrapping
constexpr int kDefaultMatrix = 100;                        // largest usual L x D until the FEC tells
constexpr std::size_t kMaxStoredFec = 256;                 // two matrices of any usual size
constexpr std::size_t kRateSamples = 11;
constexpr auto kRateStep = milliseconds(100);
// Both paths of a dual link are read at once: the stream followed is still
// alive if one of its datagrams came within this time.
constexpr auto kStreamAlive = milliseconds(20);

std::size_t PowerOfTwoAtLeast(std::size_t n)
{
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

} // namespace

AssemblerSettings AssemblerSettingsFrom(const ReceiverConfig& c)
{
    AssemblerSettings s;
    s.protocol = c.protocol;
    s.fec = c.fec;
    s.dualLink = c.dualLink;
    s.reorderWindowPackets = c.reorderWindowPackets;
    s.reorderWait = c.reorderWaitMs;
    s.pathDelayTolerance = c.pathDelayToleranceMs;
    s.lockHold = c.lockHoldMs;
    return s;
}

StreamAssembler::StreamAssembler(const AssemblerSettings& settings, PacketSink& sink) : settings_(settings), sink_(sink)
{
    settings_.reorderWindowPackets = std::clamp(settings_.reorderWindowPackets, 1, 4096);
    std::size_t capacity = PowerOfTwoAtLeast(std::size_t(settings_.reorderWindowPackets) * 4);
    if (settings_.fec)
        capacity = std::max<std::size_t>(capacity, 4096);
    // The slower path of a dual link lags by up to the tolerance; hold that much.
    if (settings_.dualLink)
        capacity = std::max<std::size_t>(capacity, 16384);
    capacity_ = std::max<std::size_t>(capacity, 256);
    mask_ = capacity_ - 1;
    slots_.resize(capacity_);
    data_.reset(new std::uint8_t[capacity_ * kSlotBytes]);
    scratch_.resize(kSlotBytes);
    rate_.resize(kRateSamples);
    UpdateWindows();
}

StreamAssembler::~StreamAssembler() = default;

void StreamAssembler::Warn(const std::string& text, bool& once)
{
    if (once)
        return;
    once = true;
    warnings_.push_back(text);
}

std::vector<std::string> StreamAssembler::TakeWarnings()
{
    std::vector<std::string> out;
    out.swap(warnings_);
    return out;
}

void StreamAssembler::UpdateWindows()
{
    std::uint64_t window = std::uint64_t(settings_.reorderWindowPackets);
    if (settings_.fec) {
        // Recovery within two matrices: a missing datagram waits that long.
        window = fecColumns_ > 0 ? 2 * MatrixPackets() : std::max<std::uint64_t>(window, 2 * MatrixPackets());
    }
    // A dual link waits by time only: the lag of the slower path is time, not a count.
    if (settings_.dualLink)
        window = capacity_ - 1;
    countWindow_ = std::min<std::uint64_t>(window, capacity_ - 1);
}

std::uint64_t StreamAssembler::MatrixPackets() const
{
    return fecColumns_ > 0 ? std::uint64_t(fecColumns_) * std::uint64_t(std::max(fecRows_, 1)) : kDefaultMatrix;
}

bool StreamAssembler::FecHasPassed(std::uint64_t seq) const
{
    // The FEC streams arrive on their own sockets and may trail the media;
    // a datagram is given up by count only once they have moved on.
    if (columnHorizon_ == 0 && rowHorizon_ == 0)
        return false;
    const std::uint64_t beyond = seq + MatrixPackets();
    return (columnHorizon_ == 0 || columnHorizon_ >= beyond) && (rowHorizon_ == 0 || rowHorizon_ >= beyond);
}

milliseconds StreamAssembler::TimeWindow() const
{
    milliseconds w = settings_.reorderWait;
    if (settings_.dualLink)
        w = std::max(w, settings_.pathDelayTolerance);
    if (settings_.fec) {
        // Two matrices at the measured rate, with a margin; a stalled stream is
        // flushed after at most a few seconds.
        milliseconds fecWait(1000);
        const RateSample& newest = rate_[(rateHead_ + kRateSamples - 1) % kRateSamples];
        const RateSample& oldest = rate_[rateHead_];
        const auto span = std::chrono::duration_cast<milliseconds>(newest.t - oldest.t);
        if (oldest.t != TimePoint{} && span.count() > 0 && newest.datagrams > oldest.datagrams) {
            const double perMs = double(newest.datagrams - oldest.datagrams) / double(span.count());
            fecWait = milliseconds(std::int64_t(2.5 * double(countWindow_) / perMs));
        }
        w = std::max(w, std::min(fecWait, milliseconds(5000)));
    }
    return w;
}

std::uint64_t StreamAssembler::Extend(std::uint16_t seq) const
{
    const std::int16_t delta = std::int16_t(std::uint16_t(seq - std::uint16_t(highest_)));
    return highest_ + std::int64_t(delta);
}

void StreamAssembler::Deliver(const std::uint8_t* data, std::size_t size)
{
    tsBytes_ += size;
    sink_.OnTsPackets(data, size);
}

void StreamAssembler::DeliverHead()
{
    Slot& head = SlotOf(next_);
    Deliver(DataOf(next_) + head.payloadOffset, head.payloadSize);
    head.state = SlotState::Delivered;
    ++next_;
}

void StreamAssembler::OnMedia(int path, const std::uint8_t* data, std::size_t size, TimePoint now)
{
    path = path == 0 ? 0 : 1;
    if (settings_.protocol != Protocol::Rtp) {
        if (const int ts = TsPacketSizeOf(data, size)) {
            anyArrival_ = true;
            lastArrival_ = now;
            detected_ = DetectedProtocol::Udp;
            packetSize_ = ts;
            ++datagrams_;
            ++pathDatagrams_[path];
            if (path == 1 && settings_.dualLink) {
                // Without sequence numbers the paths cannot be merged; keep the first.
                Warn("dual-link merge needs RTP: the datagrams of the second path are ignored", warnedUdpSecondPath_);
            } else {
                Deliver(data, size);
            }
            SampleRate(now);
            return;
        }
        if (settings_.protocol == Protocol::Udp) {
            ++invalid_;
            return;
        }
    }
    RtpView v;
    if (!ParseRtp(data, size, v) || v.bodySize > kSlotBytes) {
        ++invalid_;
        return;
    }
    const int ts = TsPacketSizeOf(v.body + v.payloadOffset, v.payloadSize);
    if (ts == 0) {
        ++invalid_;
        return;
    }
    anyArrival_ = true;
    lastArrival_ = now;
    detected_ = DetectedProtocol::Rtp;
    packetSize_ = ts;
    ++datagrams_;
    ++pathDatagrams_[path];
    InsertRtp(v, now);
    Drain(now);
    SampleRate(now);
}

bool StreamAssembler::Holds(std::uint64_t seq) const
{
    const Slot& s = SlotOf(seq);
    return s.seq == seq && s.state == SlotState::Present;
}

void StreamAssembler::InsertRtp(const RtpView& v, TimePoint now)
{
    if (started_ && !settings_.dualLink && v.ssrc != ssrc_)
        Resync(); // a new sender
    if (!started_) {
        started_ = true;
        starting_ = true;
        startedAt_ = now;
        ssrc_ = v.ssrc;
        next_ = kSeqBase + v.seq;
        highest_ = next_ - 1;
        outOfRangeRun_ = 0;
    }
    std::uint64_t s = Extend(v.seq);
    if (starting_ && s < next_ && next_ - s <= std::uint64_t(settings_.reorderWindowPackets)) {
        next_ = s; // nothing is out yet: the stream begins earlier than first seen
    }
    if (s >= next_ + capacity_ && s <= highest_ + capacity_ / 4) {
        // The stream goes on while an old gap still waits: make room.
        while (s >= next_ + capacity_) {
            if (Holds(next_))
                DeliverHead();
            else
                MarkLostHead();
        }
        starting_ = false;
    }
    if (s < next_ ? next_ - s >= capacity_ : s - next_ >= capacity_) {
        OutOfRange(s > next_, now);
        if (started_)
            return;
        InsertRtp(v, now); // resynchronised: this datagram begins the new stream
        return;
    }
    outOfRangeRun_ = 0;
    lastInRange_ = now;
    Slot& slot = SlotOf(s);
    if (s < next_) {
        if (slot.seq == s && slot.state == SlotState::Delivered)
            ++duplicates_;
        else
            ++late_;
        return;
    }
    if (slot.seq == s && slot.state == SlotState::Present) {
        ++duplicates_;
        return;
    }
    if (s < highest_)
        ++reordered_;
    if (s == next_ && highest_ < next_ && !starting_ && !settings_.fec) {
        // In order with nothing waiting: straight through, no copy kept.
        slot.seq = s;
        slot.state = SlotState::Delivered;
        slot.hasData = false;
        Deliver(v.body + v.payloadOffset, v.payloadSize);
        ++next_;
        highest_ = s;
        return;
    }
    slot.seq = s;
    slot.state = SlotState::Present;
    slot.hasData = true;
    slot.byte0 = v.byte0;
    slot.byte1 = v.byte1;
    slot.timestamp = v.timestamp;
    slot.bodySize = std::uint16_t(v.bodySize);
    slot.payloadOffset = std::uint16_t(v.payloadOffset);
    slot.payloadSize = std::uint16_t(v.payloadSize);
    slot.arrival = now;
    std::memcpy(DataOf(s), v.body, v.bodySize);
    if (s > highest_)
        highest_ = s;
    heldFrom_ = std::min(heldFrom_, s);
    fecDirty_ = settings_.fec;
}

void StreamAssembler::OutOfRange(bool ahead, TimePoint now)
{
    // A jump ahead follows an outage: go on from there. Far behind is a stray
    // datagram, or a sender that began again lower; only a run of them is a
    // new stream. A dual link needs a longer run: the slower path may lag, at
    // a high rate by more than is held, and while the other path still brings
    // the stream its datagrams are only late.
    const int run = ahead && !settings_.dualLink ? 1 : settings_.dualLink ? 8 : 3;
    const bool otherPathAlive = settings_.dualLink && now - lastInRange_ < kStreamAlive;
    if (++outOfRangeRun_ >= run && !otherPathAlive)
        Resync(); // this datagram begins the new stream
    else
        ++late_;
}

void StreamAssembler::Resync()
{
    Flush();
    started_ = false;
    heldFrom_ = 0;
    fecStore_.clear();
    columnHorizon_ = rowHorizon_ = 0;
    // The new stream's numbers may meet the old one's: forget what each slot held.
    std::fill(slots_.begin(), slots_.end(), Slot{});
    ++resyncs_;
}

void StreamAssembler::MarkLostHead()
{
    Slot& slot = SlotOf(next_);
    slot.seq = next_;
    slot.state = SlotState::Lost;
    slot.hasData = false;
    ++lost_;
    ++next_;
    sink_.OnDataLost();
}

void StreamAssembler::OnSocketDrops(std::uint64_t count)
{
    if (count == 0)
        return;
    socketDrops_ += count;
    // An RTP stream shows its drops as gaps, which FEC or the second path may
    // still fill; without sequence numbers nothing can.
    if (detected_ != DetectedProtocol::Rtp)
        sink_.OnDataLost();
}

void StreamAssembler::Drain(TimePoint now)
{
    if (starting_) {
        const std::uint64_t span = highest_ + 1 - next_;
        if (span < std::uint64_t(settings_.reorderWindowPackets) && now - startedAt_ < settings_.reorderWait)
            return;
        starting_ = false;
    }
    while (started_ && highest_ >= next_) {
        if (Holds(next_)) {
            DeliverHead();
            continue;
        }
        if (fecDirty_) {
            fecDirty_ = false;
            RecoverCascade(now);
            if (Holds(next_))
                continue;
        }
        const std::uint64_t ahead = highest_ - next_;
        if (ahead >= capacity_ - 1 || (ahead >= countWindow_ && (!settings_.fec || FecHasPassed(next_)))) {
            MarkLostHead();
            continue;
        }
        std::uint64_t p = std::max(next_ + 1, heldFrom_);
        while (p <= highest_ && !Holds(p))
            ++p;
        heldFrom_ = p;
        if (p > highest_)
            break;
        if (now - SlotOf(p).arrival < TimeWindow())
            break;
        while (next_ < p)
            MarkLostHead();
    }
}

void StreamAssembler::Flush()
{
    starting_ = false;
    while (started_ && highest_ >= next_) {
        if (Holds(next_))
            DeliverHead();
        else
            MarkLostHead();
    }
}

void StreamAssembler::Tick(TimePoint now)
{
    SampleRate(now);
    Drain(now);
}

void StreamAssembler::OnFec(const std::uint8_t* data, std::size_t size, TimePoint now)
{
    if (!settings_.fec)
        return;
    FecView f;
    if (!ParseFec(data, size, f) || f.payloadSize > kSlotBytes) {
        ++invalid_;
        return;
    }
    ++fecPackets_;
    if (!started_) {
        if (detected_ == DetectedProtocol::Udp)
            Warn("FEC needs an RTP media stream: the FEC packets are ignored", warnedFecWithoutRtp_);
        return;
    }
    if (std::uint64_t(f.na) * f.offset >= capacity_)
        return; // spans more than is held
    if (!f.rowFec && f.offset > 1) {
        fecColumns_ = f.offset;
        fecRows_ = f.na;
    } else if (fecColumns_ == 0) {
        fecColumns_ = f.na; // rows only: a matrix is one row
        fecRows_ = 1;
    }
    UpdateWindows();

    StoredFec e;
    e.base = Extend(f.snBase);
    e.offset = f.offset;
    e.na = f.na;
    std::uint64_t& horizon = f.rowFec ? rowHorizon_ : columnHorizon_;
    horizon = std::max(horizon, e.Last());
    if (e.Last() < next_)
        return; // every protected datagram is already out
    if (e.Last() >= next_ + capacity_)
        return; // beyond what is held
    for (const StoredFec& old : fecStore_)
        if (old.base == e.base && old.offset == e.offset && old.na == e.na)
            return;
    e.byte0 = f.rtpByte0;
    e.byte1 = f.rtpByte1;
    e.pt = f.ptRecovery;
    e.length = f.lengthRecovery;
    e.ts = f.tsRecovery;
    e.payload.assign(f.payload, f.payload + f.payloadSize);

    std::erase_if(fecStore_, [&](const StoredFec& old) { return old.Last() < next_; });
    if (fecStore_.size() >= kMaxStoredFec)
        fecStore_.erase(fecStore_.begin());
    fecStore_.push_back(std::move(e));
    fecDirty_ = true;
    Drain(now);
}

void StreamAssembler::RecoverCascade(TimePoint now)
{
    // A rebuilt datagram may leave a crossing row or column one short: repeat
    // until nothing more comes back.
    bool progress = true;
    while (progress) {
        progress = false;
        for (const StoredFec& e : fecStore_)
            if (TryRecover(e, now))
                progress = true;
    }
}

bool StreamAssembler::TryRecover(const StoredFec& e, TimePoint now)
{
    std::uint64_t missing = 0;
    int missingCount = 0;
    for (int k = 0; k < e.na; ++k) {
        const std::uint64_t q = e.base + std::uint64_t(k) * e.offset;
        const Slot& s = SlotOf(q);
        const bool have = s.seq == q && s.hasData && (s.state == SlotState::Present || s.state == SlotState::Delivered);
        if (have)
            continue;
        if (q < next_)
            return false; // already given up or passed without a copy
        if (q > highest_)
            return false; // not missing, just not here yet
        missing = q;
        if (++missingCount > 1)
            return false;
    }
    if (missingCount != 1 || e.payload.size() > kSlotBytes)
        return false;

    std::uint16_t length = e.length;
    std::uint8_t bits = e.byte0 & 0x3f;
    std::uint8_t marker = e.byte1 & 0x80;
    std::uint8_t pt = e.pt;
    std::uint32_t ts = e.ts;
    std::fill(scratch_.begin(), scratch_.end(), 0);
    std::memcpy(scratch_.data(), e.payload.data(), e.payload.size());
    for (int k = 0; k < e.na; ++k) {
        const std::uint64_t q = e.base + std::uint64_t(k) * e.offset;
        if (q == missing)
            continue;
        const Slot& s = SlotOf(q);
        length ^= s.bodySize;
        bits ^= s.byte0 & 0x3f;
        marker ^= s.byte1 & 0x80;
        pt ^= s.byte1 & 0x7f;
        ts ^= s.timestamp;
        const std::uint8_t* d = data_.get() + (q & mask_) * kSlotBytes;
        for (std::size_t i = 0; i < s.bodySize; ++i)
            scratch_[i] ^= d[i];
    }
    if (length > e.payload.size())
        return false;
    std::size_t payloadOffset = 0, payloadSize = 0;
    const std::uint8_t byte0 = std::uint8_t(0x80 | bits);
    if (!LocateRtpPayload(byte0, scratch_.data(), length, payloadOffset, payloadSize))
        return false;
    if (TsPacketSizeOf(scratch_.data() + payloadOffset, payloadSize) == 0)
        return false;

    Slot& slot = SlotOf(missing);
    slot.seq = missing;
    slot.state = SlotState::Present;
    slot.hasData = true;
    slot.byte0 = byte0;
    slot.byte1 = std::uint8_t(marker | pt);
    slot.timestamp = ts;
    slot.bodySize = length;
    slot.payloadOffset = std::uint16_t(payloadOffset);
    slot.payloadSize = std::uint16_t(payloadSize);
    slot.arrival = now;
    std::memcpy(DataOf(missing), scratch_.data(), length);
    if (missing > highest_)
        highest_ = missing;
    heldFrom_ = std::min(heldFrom_, missing);
    ++recovered_;
    return true;
}

void StreamAssembler::SampleRate(TimePoint now)
{
    const RateSample& newest = rate_[(rateHead_ + kRateSamples - 1) % kRateSamples];
    if (newest.t != TimePoint{} && now - newest.t < kRateStep)
        return;
    rate_[rateHead_] = RateSample{now, tsBytes_, datagrams_};
    rateHead_ = (rateHead_ + 1) % kRateSamples;
}

ReceiverStats StreamAssembler::Stats(TimePoint now) const
{
    ReceiverStats st;
    st.locked = anyArrival_ && now - lastArrival_ < settings_.lockHold;
    st.protocol = detected_;
    st.packetSize = packetSize_;
    st.datagrams = datagrams_;
    st.pathDatagrams[0] = pathDatagrams_[0];
    st.pathDatagrams[1] = pathDatagrams_[1];
    st.tsBytes = tsBytes_;
    st.lost = lost_;
    st.recovered = recovered_;
    st.duplicates = duplicates_;
    st.reordered = reordered_;
    st.late = late_;
    st.invalid = invalid_;
    st.filtered = filtered_;
    st.fecPackets = fecPackets_;
    st.resyncs = resyncs_;
    st.socketDrops = socketDrops_;
    if (st.locked) {
        const RateSample& newest = rate_[(rateHead_ + kRateSamples - 1) % kRateSamples];
        const RateSample& oldest = rate_[rateHead_].t != TimePoint{} ? rate_[rateHead_] : rate_[0];
        const double seconds = std::chrono::duration<double>(newest.t - oldest.t).count();
        if (seconds > 0)
            st.tsRateBps = std::int64_t(double(newest.bytes - oldest.bytes) * 8.0 / seconds);
    }
    return st;
}

} // namespace vorez::ip
