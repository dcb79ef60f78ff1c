#pragma once
// Turns the datagrams of one or two paths into the transport stream in order:
// RTP sequence tracking, reordering, FEC recovery and dual-link merge. No
// sockets and no threads here; the caller serialises calls and passes time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vorez_ip/RtpPacket.h"
#include "vorez_ip/TsIpReceiver.h"

namespace vorez::ip {

struct AssemblerSettings {
    Protocol protocol = Protocol::Auto;
    bool fec = false;
    bool dualLink = false;
    int reorderWindowPackets = 64;
    std::chrono::milliseconds reorderWait{50};
    std::chrono::milliseconds pathDelayTolerance{150};
    std::chrono::milliseconds lockHold{500};
};
AssemblerSettings AssemblerSettingsFrom(const ReceiverConfig& config);

class StreamAssembler {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    StreamAssembler(const AssemblerSettings& requested, PacketSink& output);
    ~StreamAssembler();
    StreamAssembler(const StreamAssembler&) = delete;
    StreamAssembler& operator=(const StreamAssembler&) = delete;

    void OnMedia(int path, const std::uint8_t* data, std::size_t size, TimePoint now);
    void OnFec(const std::uint8_t* data, std::size_t size, TimePoint now);
    void OnFiltered() { ++filtered; }
    // The kernel dropped this many media datagrams before they were read;
    // given before the datagram that reported them.
    void OnSocketDrops(std::uint64_t count);
    // Gives up missing datagrams that waited too long; call every few ms.
    void Tick(TimePoint now);
    // Delivers everything still held, in order; the gaps count as lost, and
    // so do the kernel's drops that no gap showed.
    void Flush();

    ReceiverStats Stats(TimePoint now) const;
    std::vector<std::string> TakeWarnings();

    // Current give-up span in datagrams (two FEC matrices when FEC is on).
    std::uint64_t CountWindow() const { return countWindow; }

private:
    enum class SlotState : std::uint8_t { Empty, Present, Delivered, Lost };
    struct Slot {
        std::uint64_t seq = ~std::uint64_t(0);
        SlotState state = SlotState::Empty;
        bool hasData = false;
        std::uint8_t byte0 = 0, byte1 = 0;
        std::uint32_t timestamp = 0;
        std::uint16_t bodySize = 0, payloadOffset = 0, payloadSize = 0;
        TimePoint arrival{};
    };
    struct StoredFec {
        std::uint64_t base = 0;
        std::uint8_t offset = 0, na = 0;
        std::uint8_t byte0 = 0, byte1 = 0, pt = 0;
        std::uint16_t length = 0;
        std::uint32_t ts = 0;
        std::vector<std::uint8_t> payload;
        std::uint64_t Last() const { return base + std::uint64_t(na - 1) * offset; }
    };
    struct RateSample {
        TimePoint t{};
        std::uint64_t bytes = 0;
        std::uint64_t datagrams = 0;
    };

    static constexpr std::size_t kSlotBytes = 1536;

    void InsertRtp(const RtpView& v, TimePoint now);
    void Deliver(const std::uint8_t* data, std::size_t size);
    void DeliverHead();
    void Drain(TimePoint now);
    void MarkLostHead();
    void FlushHeld();
    // The kernel's drops that no gap showed, or the gap skipped when larger.
    void CountUnshownLoss(std::uint64_t gap);
    // skipped: datagrams jumped over to the one that begins the new stream;
    // shownLost: the sender's timestamps or the kernel's drops showed them
    // lost; onTimeline: the timestamps did.
    void Resync(std::uint64_t skipped, bool shownLost = false, bool onTimeline = false);
    void OutOfRange(std::uint64_t seq, std::uint32_t timestamp, TimePoint now);
    void NewHighest(std::uint64_t seq, std::uint32_t timestamp);
    // The datagrams missing before seq when its timestamp lies where the
    // sender's step puts it; kNotOnTimeline otherwise.
    std::uint64_t MissingOnTimeline(std::uint64_t seq, std::uint32_t timestamp) const;
    // The datagrams missing before seq when the kernel dropped some since the
    // highest was read; kNotOnTimeline otherwise.
    std::uint64_t MissingByDrops(std::uint64_t seq) const;
    bool Holds(std::uint64_t seq) const;
    bool FecHasPassed(std::uint64_t seq) const;
    std::uint64_t MatrixPackets() const;
    bool TryRecover(const StoredFec& fec, TimePoint now);
    void RecoverCascade(TimePoint now);
    void UpdateWindows();
    std::chrono::milliseconds TimeWindow() const;
    void SampleRate(TimePoint now);
    void Warn(const std::string& text, bool& once);
    std::uint64_t Extend(std::uint16_t seq) const;
    Slot& SlotOf(std::uint64_t seq) { return slotRing[seq & mask]; }
    const Slot& SlotOf(std::uint64_t seq) const { return slotRing[seq & mask]; }
    std::uint8_t* DataOf(std::uint64_t seq) { return slotData.get() + (seq & mask) * kSlotBytes; }

    AssemblerSettings settings;
    PacketSink& sink;
    std::size_t capacity = 0;
    std::uint64_t mask = 0;
    std::vector<Slot> slotRing;
    std::unique_ptr<std::uint8_t[]> slotData;
    std::vector<std::uint8_t> scratch;

    bool started = false;
    bool starting = false; // holding the first datagrams so that early reordering is put right
    TimePoint startedAt{};
    std::uint64_t next = 0;    // next sequence to deliver (extended)
    std::uint64_t highest = 0; // highest held; next - 1 when nothing is held
    // Nothing after next and before this is held: the search for the datagram
    // that follows a gap starts here, not over the whole gap each time.
    std::uint64_t heldFrom = 0;
    std::uint32_t ssrc = 0;
    std::uint32_t highestTs = 0; // the RTP timestamp of the highest
    // The sender's timestamp step per datagram, measured from stepFrom on;
    // negative while unknown.
    double tsStep = -1;
    std::uint64_t stepFromSeq = 0;
    std::uint32_t stepFromTs = 0;
    int outOfRangeRun = 0;
    TimePoint lastInRange{}; // the last datagram that fitted the stream followed
    std::uint64_t countWindow = 0;
    int fecColumns = 0, fecRows = 0;
    // Highest datagram protected by the column and the row FEC packets seen;
    // 0 while that stream has not been seen.
    std::uint64_t columnHorizon = 0, rowHorizon = 0;
    std::vector<StoredFec> fecStore;
    bool fecDirty = false; // something arrived since the last recovery pass

    bool anyArrival = false;
    TimePoint lastArrival{};
    std::vector<RateSample> rate; // ring, one sample per 100 ms
    std::size_t rateHead = 0;
    std::vector<std::string> warnings;
    bool warnedUdpSecondPath = false, warnedFecWithoutRtp = false;

    DetectedProtocol detected = DetectedProtocol::None;
    int packetSize = 0;
    std::uint64_t datagrams = 0, pathDatagrams[2] = {0, 0}, tsBytes = 0, lost = 0, recovered = 0;
    std::uint64_t unshownDrops = 0;   // single-path RTP: kernel drops not yet seen as a gap
    std::uint64_t dropsAtHighest = 0; // socketDrops when the highest was read
    std::uint64_t socketDrops = 0, duplicates = 0, reordered = 0, late = 0, invalid = 0, filtered = 0, fecPackets = 0,
                  resyncs = 0;
};

} // namespace vorez::ip
