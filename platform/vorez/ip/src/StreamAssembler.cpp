#include "vorez_ip/StreamAssembler.h"

#include <algorithm>
#include <cmath>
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
// A jump ahead by at most this many datagrams is a gap in the stream, not a
// sender that began again (the limit RTP receivers commonly use), when the
// timestamps cannot tell.
constexpr std::uint64_t kMaxDropout = 3000;
constexpr std::uint64_t kNotOnTimeline = ~std::uint64_t(0);
// The sender's timestamp step per datagram is measured over this many
// datagrams at least, and measured again from the newest after kStepSpan.
constexpr std::uint64_t kStepMinSpan = 64;
constexpr std::uint64_t kStepSpan = 8192;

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

StreamAssembler::StreamAssembler(const AssemblerSettings& requested, PacketSink& output)
    : settings(requested),
      sink(output)
{
    settings.reorderWindowPackets = std::clamp(settings.reorderWindowPackets, 1, 4096);
    std::size_t wanted = PowerOfTwoAtLeast(std::size_t(settings.reorderWindowPackets) * 4);
    if (settings.fec)
        wanted = std::max<std::size_t>(wanted, 4096);
    // The slower path of a dual link lags by up to the tolerance; hold that much.
    if (settings.dualLink)
        wanted = std::max<std::size_t>(wanted, 16384);
    capacity = std::max<std::size_t>(wanted, 256);
    mask = capacity - 1;
    slotRing.resize(capacity);
    slotData.reset(new std::uint8_t[capacity * kSlotBytes]);
    scratch.resize(kSlotBytes);
    rate.resize(kRateSamples);
    UpdateWindows();
}

StreamAssembler::~StreamAssembler() = default;

void StreamAssembler::Warn(const std::string& text, bool& once)
{
    if (once)
        return;
    once = true;
    warnings.push_back(text);
}

std::vector<std::string> StreamAssembler::TakeWarnings()
{
    std::vector<std::string> out;
    out.swap(warnings);
    return out;
}

void StreamAssembler::UpdateWindows()
{
    std::uint64_t window = std::uint64_t(settings.reorderWindowPackets);
    if (settings.fec) {
        // Recovery within two matrices: a missing datagram waits that long.
        window = fecColumns > 0 ? 2 * MatrixPackets() : std::max<std::uint64_t>(window, 2 * MatrixPackets());
    }
    // A dual link waits by time only: the lag of the slower path is time, not a count.
    if (settings.dualLink)
        window = capacity - 1;
    countWindow = std::min<std::uint64_t>(window, capacity - 1);
}

std::uint64_t StreamAssembler::MatrixPackets() const
{
    return fecColumns > 0 ? std::uint64_t(fecColumns) * std::uint64_t(std::max(fecRows, 1)) : kDefaultMatrix;
}

bool StreamAssembler::FecHasPassed(std::uint64_t seq) const
{
    // The FEC streams arrive on their own sockets and may trail the media;
    // a datagram is given up by count only once they have moved on.
    if (columnHorizon == 0 && rowHorizon == 0)
        return false;
    const std::uint64_t beyond = seq + MatrixPackets();
    return (columnHorizon == 0 || columnHorizon >= beyond) && (rowHorizon == 0 || rowHorizon >= beyond);
}

milliseconds StreamAssembler::TimeWindow() const
{
    milliseconds w = settings.reorderWait;
    if (settings.dualLink)
        w = std::max(w, settings.pathDelayTolerance);
    if (settings.fec) {
        // Two matrices at the measured rate, with a margin; a stalled stream is
        // flushed after at most a few seconds.
        milliseconds fecWait(1000);
        const RateSample& newest = rate[(rateHead + kRateSamples - 1) % kRateSamples];
        const RateSample& oldest = rate[rateHead];
        const auto span = std::chrono::duration_cast<milliseconds>(newest.t - oldest.t);
        if (oldest.t != TimePoint{} && span.count() > 0 && newest.datagrams > oldest.datagrams) {
            const double perMs = double(newest.datagrams - oldest.datagrams) / double(span.count());
            fecWait = milliseconds(std::int64_t(2.5 * double(countWindow) / perMs));
        }
        w = std::max(w, std::min(fecWait, milliseconds(5000)));
    }
    return w;
}

std::uint64_t StreamAssembler::Extend(std::uint16_t seq) const
{
    const std::int16_t delta = std::int16_t(std::uint16_t(seq - std::uint16_t(highest)));
    return highest + std::int64_t(delta);
}

void StreamAssembler::Deliver(const std::uint8_t* data, std::size_t size)
{
    tsBytes += size;
    sink.OnTsPackets(data, size);
}

void StreamAssembler::DeliverHead()
{
    Slot& head = SlotOf(next);
    Deliver(DataOf(next) + head.payloadOffset, head.payloadSize);
    head.state = SlotState::Delivered;
    ++next;
}

void StreamAssembler::OnMedia(int path, const std::uint8_t* data, std::size_t size, TimePoint now)
{
    path = path == 0 ? 0 : 1;
    if (settings.protocol != Protocol::Rtp) {
        if (const int ts = TsPacketSizeOf(data, size)) {
            anyArrival = true;
            lastArrival = now;
            detected = DetectedProtocol::Udp;
            packetSize = ts;
            ++datagrams;
            ++pathDatagrams[path];
            if (path == 1 && settings.dualLink) {
                // Without sequence numbers the paths cannot be merged; keep the first.
                Warn("dual-link merge needs RTP: the datagrams of the second path are ignored", warnedUdpSecondPath);
            } else {
                Deliver(data, size);
            }
            SampleRate(now);
            return;
        }
        if (settings.protocol == Protocol::Udp) {
            ++invalid;
            return;
        }
    }
    RtpView v;
    if (!ParseRtp(data, size, v) || v.bodySize > kSlotBytes) {
        ++invalid;
        return;
    }
    const int ts = TsPacketSizeOf(v.body + v.payloadOffset, v.payloadSize);
    if (ts == 0) {
        ++invalid;
        return;
    }
    anyArrival = true;
    lastArrival = now;
    detected = DetectedProtocol::Rtp;
    packetSize = ts;
    ++datagrams;
    ++pathDatagrams[path];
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
    if (started && !settings.dualLink && v.ssrc != ssrc)
        Resync(0); // a new sender
    if (!started) {
        started = true;
        starting = true;
        startedAt = now;
        ssrc = v.ssrc;
        next = kSeqBase + v.seq;
        highest = next - 1;
        outOfRangeRun = 0;
        stepFromSeq = next;
        stepFromTs = highestTs = v.timestamp;
    }
    std::uint64_t s = Extend(v.seq);
    if (starting && s < next && next - s <= std::uint64_t(settings.reorderWindowPackets)) {
        next = s; // nothing is out yet: the stream begins earlier than first seen
    }
    if (s >= next + capacity && s <= highest + capacity / 4) {
        // The stream goes on while an old gap still waits: make room.
        while (s >= next + capacity) {
            if (Holds(next))
                DeliverHead();
            else
                MarkLostHead();
        }
        starting = false;
    }
    if (s < next ? next - s >= capacity : s - next >= capacity) {
        OutOfRange(s, v.timestamp, now);
        if (started)
            return;
        InsertRtp(v, now); // resynchronised: this datagram begins the new stream
        return;
    }
    outOfRangeRun = 0;
    lastInRange = now;
    Slot& slot = SlotOf(s);
    if (s < next) {
        if (slot.seq == s && slot.state == SlotState::Delivered)
            ++duplicates;
        else
            ++late;
        return;
    }
    if (slot.seq == s && slot.state == SlotState::Present) {
        ++duplicates;
        return;
    }
    if (s < highest)
        ++reordered;
    if (s == next && highest < next && !starting && !settings.fec) {
        // In order with nothing waiting: straight through, no copy kept.
        slot.seq = s;
        slot.state = SlotState::Delivered;
        slot.hasData = false;
        Deliver(v.body + v.payloadOffset, v.payloadSize);
        ++next;
        NewHighest(s, v.timestamp);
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
    if (s > highest)
        NewHighest(s, v.timestamp);
    heldFrom = std::min(heldFrom, s);
    fecDirty = settings.fec;
}

void StreamAssembler::NewHighest(std::uint64_t s, std::uint32_t timestamp)
{
    highest = s;
    highestTs = timestamp;
    dropsAtHighest = socketDrops;
    const std::uint64_t span = s - stepFromSeq;
    if (span < kStepMinSpan)
        return;
    const std::uint32_t advance = timestamp - stepFromTs;
    // A timeline that went back tells no step.
    tsStep = advance < 0x80000000u ? double(advance) / double(span) : -1;
    if (span >= kStepSpan) {
        stepFromSeq = s;
        stepFromTs = timestamp;
    }
}

std::uint64_t StreamAssembler::MissingOnTimeline(std::uint64_t s, std::uint32_t timestamp) const
{
    if (!(tsStep > 0))
        return kNotOnTimeline;
    // Positions after the highest, as the 16-bit number counts them: a run
    // of losses past half its range looks like a jump back.
    const std::uint16_t ahead = std::uint16_t(std::uint16_t(s) - std::uint16_t(highest));
    const std::uint32_t advance = timestamp - highestTs;
    if (ahead == 0 || advance >= 0x80000000u)
        return kNotOnTimeline;
    const double expected = tsStep * ahead;
    if (std::abs(double(advance) - expected) > std::max(expected / 4, tsStep * 16))
        return kNotOnTimeline;
    return ahead - 1u;
}

std::uint64_t StreamAssembler::MissingByDrops(std::uint64_t s) const
{
    // On a dual link the other path may have carried what one path's kernel dropped.
    if (settings.dualLink || socketDrops == dropsAtHighest)
        return kNotOnTimeline;
    const std::uint16_t ahead = std::uint16_t(std::uint16_t(s) - std::uint16_t(highest));
    return ahead == 0 ? kNotOnTimeline : ahead - 1u;
}

void StreamAssembler::OutOfRange(std::uint64_t s, std::uint32_t timestamp, TimePoint now)
{
    // A jump that the sender's timestamps account for is a loss, however
    // long, and is followed at once; so is one across which the kernel
    // dropped datagrams, whatever the timestamps say (a sender's timestamps
    // need not advance). Without either, as below.
    std::uint64_t missing = MissingOnTimeline(s, timestamp);
    const bool onTimeline = missing != kNotOnTimeline;
    if (!onTimeline)
        missing = MissingByDrops(s);
    const bool shownLost = missing != kNotOnTimeline;
    const bool ahead = s > next || shownLost;
    // A jump ahead follows an outage: go on from there. Far behind is a stray
    // datagram, or a sender that began again lower; only a run of them is a
    // new stream. A dual link needs a longer run: the slower path may lag, at
    // a high rate by more than is held, and while the other path still brings
    // the stream its datagrams are only late.
    const int run = ahead && !settings.dualLink ? 1 : settings.dualLink ? 8 : 3;
    const bool otherPathAlive = settings.dualLink && now - lastInRange < kStreamAlive;
    if (++outOfRangeRun >= run && !otherPathAlive) {
        // The run's earlier datagrams, set aside as late, were the new
        // stream's beginning (on a dual link they are the lagging path's).
        const std::uint64_t setAside = settings.dualLink ? 0 : std::uint64_t(outOfRangeRun - 1);
        late -= setAside;
        lost += setAside;
        if (setAside > 0)
            sink.OnDataLost();
        // This datagram begins the new stream.
        Resync(shownLost ? missing : ahead && s > highest ? s - highest - 1 : 0, shownLost, onTimeline);
    } else {
        ++late;
    }
}

void StreamAssembler::Resync(std::uint64_t skipped, bool shownLost, bool onTimeline)
{
    FlushHeld();
    // A short jump ahead is a gap; a long one, a sender that began again,
    // unless it was shown lost. The sender's step holds on the same timeline.
    CountUnshownLoss(shownLost || skipped <= kMaxDropout ? skipped : 0);
    if (!onTimeline)
        tsStep = -1;
    started = false;
    heldFrom = 0;
    fecStore.clear();
    columnHorizon = rowHorizon = 0;
    // The new stream's numbers may meet the old one's: forget what each slot held.
    std::fill(slotRing.begin(), slotRing.end(), Slot{});
    ++resyncs;
}

void StreamAssembler::MarkLostHead()
{
    Slot& slot = SlotOf(next);
    slot.seq = next;
    slot.state = SlotState::Lost;
    slot.hasData = false;
    ++lost;
    ++next;
    if (unshownDrops > 0)
        --unshownDrops; // this gap shows one of them
    sink.OnDataLost();
}

void StreamAssembler::CountUnshownLoss(std::uint64_t gap)
{
    const std::uint64_t gone = std::max(unshownDrops, gap);
    unshownDrops = 0;
    if (gone == 0)
        return;
    lost += gone;
    sink.OnDataLost();
}

void StreamAssembler::OnSocketDrops(std::uint64_t count)
{
    if (count == 0)
        return;
    socketDrops += count;
    // An RTP stream shows its drops as gaps, which FEC or the second path may
    // still fill; without sequence numbers nothing can.
    if (detected != DetectedProtocol::Rtp) {
        lost += count;
        sink.OnDataLost();
        return;
    }
    // A long run of drops can wrap the sequence number or pass for a new
    // stream: what no gap shows by the next resynchronisation is lost all the
    // same. On a dual link the other path fills its drops.
    if (!settings.dualLink)
        unshownDrops += count;
}

void StreamAssembler::Drain(TimePoint now)
{
    if (starting) {
        const std::uint64_t span = highest + 1 - next;
        if (span < std::uint64_t(settings.reorderWindowPackets) && now - startedAt < settings.reorderWait)
            return;
        starting = false;
    }
    while (started && highest >= next) {
        if (Holds(next)) {
            DeliverHead();
            continue;
        }
        if (fecDirty) {
            fecDirty = false;
            RecoverCascade(now);
            if (Holds(next))
                continue;
        }
        const std::uint64_t ahead = highest - next;
        if (ahead >= capacity - 1 || (ahead >= countWindow && (!settings.fec || FecHasPassed(next)))) {
            MarkLostHead();
            continue;
        }
        std::uint64_t p = std::max(next + 1, heldFrom);
        while (p <= highest && !Holds(p))
            ++p;
        heldFrom = p;
        if (p > highest)
            break;
        if (now - SlotOf(p).arrival < TimeWindow())
            break;
        while (next < p)
            MarkLostHead();
    }
}

void StreamAssembler::Flush()
{
    FlushHeld();
    CountUnshownLoss(0);
}

void StreamAssembler::FlushHeld()
{
    starting = false;
    while (started && highest >= next) {
        if (Holds(next))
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
    if (!settings.fec)
        return;
    FecView f;
    if (!ParseFec(data, size, f) || f.payloadSize > kSlotBytes) {
        ++invalid;
        return;
    }
    ++fecPackets;
    if (!started) {
        if (detected == DetectedProtocol::Udp)
            Warn("FEC needs an RTP media stream: the FEC packets are ignored", warnedFecWithoutRtp);
        return;
    }
    if (std::uint64_t(f.na) * f.offset >= capacity)
        return; // spans more than is held
    if (!f.rowFec && f.offset > 1) {
        fecColumns = f.offset;
        fecRows = f.na;
    } else if (fecColumns == 0) {
        fecColumns = f.na; // rows only: a matrix is one row
        fecRows = 1;
    }
    UpdateWindows();

    StoredFec e;
    e.base = Extend(f.snBase);
    e.offset = f.offset;
    e.na = f.na;
    std::uint64_t& horizon = f.rowFec ? rowHorizon : columnHorizon;
    horizon = std::max(horizon, e.Last());
    if (e.Last() < next)
        return; // every protected datagram is already out
    if (e.Last() >= next + capacity)
        return; // beyond what is held
    for (const StoredFec& old : fecStore)
        if (old.base == e.base && old.offset == e.offset && old.na == e.na)
            return;
    e.byte0 = f.rtpByte0;
    e.byte1 = f.rtpByte1;
    e.pt = f.ptRecovery;
    e.length = f.lengthRecovery;
    e.ts = f.tsRecovery;
    e.payload.assign(f.payload, f.payload + f.payloadSize);

    std::erase_if(fecStore, [&](const StoredFec& old) { return old.Last() < next; });
    if (fecStore.size() >= kMaxStoredFec)
        fecStore.erase(fecStore.begin());
    fecStore.push_back(std::move(e));
    fecDirty = true;
    Drain(now);
}

void StreamAssembler::RecoverCascade(TimePoint now)
{
    // A rebuilt datagram may leave a crossing row or column one short: repeat
    // until nothing more comes back.
    bool progress = true;
    while (progress) {
        progress = false;
        for (const StoredFec& e : fecStore)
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
        if (q < next)
            return false; // already given up or passed without a copy
        if (q > highest)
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
    std::fill(scratch.begin(), scratch.end(), 0);
    std::memcpy(scratch.data(), e.payload.data(), e.payload.size());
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
        const std::uint8_t* d = slotData.get() + (q & mask) * kSlotBytes;
        for (std::size_t i = 0; i < s.bodySize; ++i)
            scratch[i] ^= d[i];
    }
    if (length > e.payload.size())
        return false;
    std::size_t payloadOffset = 0, payloadSize = 0;
    const std::uint8_t byte0 = std::uint8_t(0x80 | bits);
    if (!LocateRtpPayload(byte0, scratch.data(), length, payloadOffset, payloadSize))
        return false;
    if (TsPacketSizeOf(scratch.data() + payloadOffset, payloadSize) == 0)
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
    std::memcpy(DataOf(missing), scratch.data(), length);
    if (missing > highest)
        NewHighest(missing, ts);
    heldFrom = std::min(heldFrom, missing);
    ++recovered;
    if (unshownDrops > 0)
        --unshownDrops;
    return true;
}

void StreamAssembler::SampleRate(TimePoint now)
{
    const RateSample& newest = rate[(rateHead + kRateSamples - 1) % kRateSamples];
    if (newest.t != TimePoint{} && now - newest.t < kRateStep)
        return;
    rate[rateHead] = RateSample{now, tsBytes, datagrams};
    rateHead = (rateHead + 1) % kRateSamples;
}

ReceiverStats StreamAssembler::Stats(TimePoint now) const
{
    ReceiverStats st;
    st.locked = anyArrival && now - lastArrival < settings.lockHold;
    st.protocol = detected;
    st.packetSize = packetSize;
    st.datagrams = datagrams;
    st.pathDatagrams[0] = pathDatagrams[0];
    st.pathDatagrams[1] = pathDatagrams[1];
    st.tsBytes = tsBytes;
    st.lost = lost;
    st.recovered = recovered;
    st.duplicates = duplicates;
    st.reordered = reordered;
    st.late = late;
    st.invalid = invalid;
    st.filtered = filtered;
    st.fecPackets = fecPackets;
    st.resyncs = resyncs;
    st.socketDrops = socketDrops;
    if (st.locked) {
        const RateSample& newest = rate[(rateHead + kRateSamples - 1) % kRateSamples];
        const RateSample& oldest = rate[rateHead].t != TimePoint{} ? rate[rateHead] : rate[0];
        const double seconds = std::chrono::duration<double>(newest.t - oldest.t).count();
        if (seconds > 0)
            st.tsRateBps = std::int64_t(double(newest.bytes - oldest.bytes) * 8.0 / seconds);
    }
    return st;
}

} // namespace vorez::ip
