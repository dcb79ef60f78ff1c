#include "engine/recording/PidFilter.h"

#include "engine/threads/MainWindowHolder.h"
#include "engine/threads/ReportMessage.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kPidCount = 8192;
// The PID is in bytes 1 and 2; a split packet is decided once its 4-byte header is known.
constexpr std::size_t kDecideBytes = 4;
constexpr std::size_t kCacheLine = 64;
constexpr std::size_t kPrefetchBytes = 4096; // about 20 packets ahead

std::array<std::uint8_t, 204> MakeNullPacket()
{
    std::array<std::uint8_t, 204> p{};
    p[0] = 0x47;
    p[1] = 0x1F;
    p[2] = 0xFF;
    p[3] = 0x10;
    std::fill(p.begin() + 4, p.begin() + 188, std::uint8_t{0xFF});
    return p;
}

inline unsigned PacketPid(std::uint8_t b1, std::uint8_t b2) { return ((b1 & 0x1Fu) << 8) | b2; }

inline std::size_t ModeIndex(PidFilterMode mode) { return (mode.positive ? 0 : 2) + (mode.dropNull ? 1 : 0); }

} // namespace

const std::array<std::uint8_t, 204>& NullPacketTemplate()
{
    static const std::array<std::uint8_t, 204> packet = MakeNullPacket();
    return packet;
}

// One immutable table: the ranges and, for each of the four modes, what
// becomes of a packet of each PID.
struct PidFilter::Table {
    std::vector<PidRange> ranges;
    std::array<std::array<std::uint8_t, kPidCount>, 4> action{};

    explicit Table(std::span<const PidRange> r) : ranges(r.begin(), r.begin() + std::min(r.size(), kMaxPidRanges))
    {
        std::array<bool, kPidCount> match{};
        for (const PidRange& range : ranges) {
            // Packet PIDs have 13 bits; a range reaching beyond covers nothing more.
            for (unsigned pid = range.lo; pid <= range.hi && pid < kPidCount; ++pid)
                match[pid] = true;
        }
        match[kNullPid] = false; // NULL packets never match, even when listed
        for (int positive = 0; positive < 2; ++positive) {
            for (int dropNull = 0; dropNull < 2; ++dropNull) {
                auto& a = action[ModeIndex({positive != 0, dropNull != 0})];
                for (unsigned pid = 0; pid < kPidCount; ++pid) {
                    const bool replaced = positive ? match[pid] : !match[pid];
                    if (dropNull && (replaced || pid == kNullPid))
                        a[pid] = kDrop;
                    else
                        a[pid] = replaced ? kReplace : kCopy;
                }
            }
        }
    }
};

PidFilter::PidFilter() : table(std::make_shared<const Table>(std::span<const PidRange>{})) {}

void PidFilter::SetRanges(std::span<const PidRange> ranges)
{
    auto fresh = std::make_shared<const Table>(ranges);
    std::lock_guard<std::mutex> lock(tableLock);
    table = std::move(fresh);
}

std::shared_ptr<const PidFilter::Table> PidFilter::Snapshot() const
{
    std::lock_guard<std::mutex> lock(tableLock);
    return table;
}

std::vector<PidRange> PidFilter::GetRanges() const { return Snapshot()->ranges; }

int PidFilter::GetRangeCount() const { return static_cast<int>(Snapshot()->ranges.size()); }

void PidFilter::ResetCarry()
{
    carryUnit = 0;
    carryPos = 0;
    carryLeft = 0;
    carryAction = kCopy;
    pendingLength = 0;
    headLength = 0;
}

PidFilterResult PidFilter::FilterInPlace(std::uint8_t* data, std::size_t length, int unit, PidFilterMode mode)
{
    PidFilterResult r;
    r.length = Run(data, length, data, true, unit, mode);
    r.head = headLength ? head.data() : nullptr;
    r.headLength = headLength;
    r.consumed = length;
    return r;
}

std::size_t PidFilter::FilterPids(const std::uint8_t* data, std::size_t length, std::uint8_t* out, int unit,
                                  PidFilterMode mode, std::size_t* consumed)
{
    const std::size_t n = Run(data, length, out, false, unit, mode);
    if (consumed)
        *consumed = length;
    return headLength + n;
}

std::size_t PidFilter::Run(const std::uint8_t* in, std::size_t length, std::uint8_t* dest, bool inPlace, int unitIn,
                           PidFilterMode mode)
{
    headLength = 0;
    if (unitIn != 188 && unitIn != 204)
        unitIn = 188;
    const std::size_t unit = static_cast<std::size_t>(unitIn);
    if (carryUnit != unitIn) {
        ResetCarry();
        carryUnit = unitIn;
    }
    const std::shared_ptr<const Table> current = Snapshot();
    const std::uint8_t* action = current->action[ModeIndex(mode)].data();
    const std::uint8_t* tmpl = NullPacketTemplate().data();

    std::size_t i = 0; // input position
    std::size_t o = 0; // output position, from out
    std::uint8_t* out = dest;
    auto emit = [&](Action a, std::size_t packetPos, std::size_t n) {
        if (a == kCopy) {
            if (out + o != in + i)
                std::memmove(out + o, in + i, n);
            o += n;
        } else if (a == kReplace) {
            std::memcpy(out + o, tmpl + packetPos, n);
            o += n;
        }
        i += n;
    };

    // The start of a packet left undecided by the previous piece.
    if (pendingLength > 0) {
        const std::size_t take = std::min(kDecideBytes - pendingLength, length);
        std::memcpy(pending.data() + pendingLength, in, take);
        if (pendingLength + take < kDecideBytes) {
            pendingLength += take;
            return 0;
        }
        const Action a = static_cast<Action>(action[PacketPid(pending[1], pending[2])]);
        // In place there is no room before the piece: the head stays in the filter.
        std::uint8_t* start = inPlace ? head.data() : dest;
        if (a == kCopy)
            std::memcpy(start, pending.data(), pendingLength);
        else if (a == kReplace)
            std::memcpy(start, tmpl, pendingLength);
        headLength = a == kDrop ? 0 : pendingLength;
        if (!inPlace)
            out = dest + headLength;
        carryPos = pendingLength;
        carryLeft = unit - pendingLength;
        carryAction = a;
        pendingLength = 0;
    }

    // The rest of a packet decided in the previous piece.
    if (carryLeft > 0) {
        const std::size_t n = std::min(carryLeft, length - i);
        emit(carryAction, carryPos, n);
        carryPos += n;
        carryLeft -= n;
        if (carryLeft > 0)
            return o;
    }

    // Whole packets. The data usually comes from memory, not from cache: it
    // is fetched ahead so that reading each packet's PID does not wait for
    // memory, and a part is then in cache for the write that follows.
    std::size_t fetched = i;
    while (length - i >= unit) {
        for (const std::size_t until = std::min(i + kPrefetchBytes, length); fetched < until; fetched += kCacheLine)
            __builtin_prefetch(in + fetched);
        const Action a = static_cast<Action>(action[PacketPid(in[i + 1], in[i + 2])]);
        if (out + o == in + i && a != kDrop) {
            // In place and nothing dropped yet: a kept packet stays where it
            // is, a replaced one is overwritten (sizes known to the compiler).
            if (a == kReplace) {
                if (unit == 188)
                    std::memcpy(out + o, tmpl, 188);
                else
                    std::memcpy(out + o, tmpl, 204);
            }
            i += unit;
            o += unit;
            continue;
        }
        emit(a, 0, unit);
    }

    // A packet that goes on in the next piece.
    const std::size_t rest = length - i;
    if (rest >= kDecideBytes) {
        const Action a = static_cast<Action>(action[PacketPid(in[i + 1], in[i + 2])]);
        emit(a, 0, rest);
        carryPos = rest;
        carryLeft = unit - rest;
        carryAction = a;
    } else if (rest > 0) {
        std::memcpy(pending.data(), in + i, rest);
        pendingLength = rest;
    }
    return o;
}

int ApplyPidFilterExpression(const std::string& expression, PidFilter& filter, bool showBoxes)
{
    const PidExpressionResult parsed = ParsePidExpression(expression);
    auto tell = [showBoxes](const char* text) {
        if (showBoxes)
            MainWindowHolder::PostMessageBox(text, "", MB_OK | MB_ICONERROR);
        else
            ReportAlarm(text, false, true);
    };
    for (int k = 0; k < parsed.unexpectedCharacters; ++k)
        tell(kPidUnexpectedCharacterText);
    if (!parsed.accepted) {
        tell(kPidExpressionRefusedText);
        return 0;
    }
    filter.SetRanges(parsed.ranges);
    return 1;
}
