#pragma once
// PID filter on the write path of a transport stream: replaces the packets of
// listed PIDs by NULL packets (positive) or those of every other PID
// (negative), and can drop NULL packets altogether.
//
// The writer owns one PidFilter and calls FilterInParts for every piece it
// writes while filtering is on. Pieces need not hold whole packets: a packet
// split across two pieces is carried over, so the output of consecutive
// calls is always a sequence of whole packets. Every call consumes its whole
// piece. Call ResetCarry when a new file starts (after the sync search), so
// the first piece begins at a packet start.
//
// The range table may be replaced from another thread (SetRanges) while the
// writer filters; each call of FilterInPlace or FilterPids (each part of
// FilterInParts) uses one table whole.

#include "engine/recording/PidExpression.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

struct PidFilterMode {
    bool positive = true;  // true: listed PIDs are replaced; false: all others are
    bool dropNull = false; // replaced packets and NULL packets are left out
};

struct PidFilterResult {
    // Bytes to write before the filtered piece (at most 3): the start of a
    // packet whose PID was not yet known when the previous piece ended.
    // Points into the filter; valid until its next call. Only FilterInPlace
    // uses it; FilterPids puts these bytes at the start of its output.
    const std::uint8_t* head = nullptr;
    std::size_t headLength = 0;
    std::size_t length = 0;   // bytes of filtered output (in place: from the piece's start)
    std::size_t consumed = 0; // input bytes consumed: always the whole piece
};

// 204 bytes: 0x47 0x1F 0xFF 0x10, 184 x 0xFF, 16 x 0x00; its first 188 bytes
// are the 188-byte NULL packet.
const std::array<std::uint8_t, 204>& NullPacketTemplate();

class PidFilter {
public:
    // Extra output room FilterPids may need beyond the input length.
    static constexpr std::size_t kOutputSlack = 3;

    PidFilter();

    // Replaces the table (thread-safe). Ranges beyond kMaxPidRanges are ignored.
    void SetRanges(std::span<const PidRange> ranges);
    std::vector<PidRange> GetRanges() const;
    int GetRangeCount() const;

    // Forgets a packet carried over from the previous piece.
    void ResetCarry();

    // Filters in place; unit is the packet size (188 or 204). The filtered
    // output is data[0 .. result.length), preceded by result.head.
    PidFilterResult FilterInPlace(std::uint8_t* data, std::size_t length, int unit, PidFilterMode mode);

    // A part small enough to stay in the core's cache between being filtered
    // and being written out (a whole buffer block would be read from memory
    // twice).
    static constexpr std::size_t kFilterPart = 128 * 1024;

    // Filters in place a part at a time and hands each part's output to
    // write(const std::uint8_t*, std::size_t) right after filtering it; the
    // output is the same as one FilterInPlace of the whole piece. Stops and
    // returns false when write does.
    template <typename Write>
    bool FilterInParts(std::uint8_t* data, std::size_t length, int unit, PidFilterMode mode, Write&& write,
                       std::size_t part = kFilterPart)
    {
        for (std::size_t at = 0; at < length;) {
            const std::size_t n = std::min(std::max<std::size_t>(part, 1), length - at);
            const PidFilterResult r = FilterInPlace(data + at, n, unit, mode);
            if ((r.headLength > 0 && !write(r.head, r.headLength)) || (r.length > 0 && !write(data + at, r.length)))
                return false;
            at += n;
        }
        return true;
    }

    // Filters into out (room for length + kOutputSlack bytes; must not
    // overlap data). Returns the output length; *consumed = input consumed.
    std::size_t FilterPids(const std::uint8_t* data, std::size_t length, std::uint8_t* out, int unit,
                           PidFilterMode mode, std::size_t* consumed);

private:
    struct Table;
    enum Action : std::uint8_t { kCopy = 0, kReplace = 1, kDrop = 2 };

    std::shared_ptr<const Table> Snapshot() const;
    // Output goes to dest; in place (dest == in) the head is kept in head,
    // otherwise it is written at dest and the rest follows it.
    std::size_t Run(const std::uint8_t* in, std::size_t length, std::uint8_t* dest, bool inPlace, int unit,
                    PidFilterMode mode);

    mutable std::mutex tableLock;
    std::shared_ptr<const Table> table;

    // Carry state between pieces (writer thread only).
    int carryUnit = 0;
    std::size_t carryPos = 0;  // position in the packet of the next input byte
    std::size_t carryLeft = 0; // bytes of the decided packet still to come
    Action carryAction = kCopy;
    std::array<std::uint8_t, 4> pending{}; // undecided packet start (fewer than 4 bytes)
    std::size_t pendingLength = 0;
    std::array<std::uint8_t, 4> head{};
    std::size_t headLength = 0;
};

// Parses the expression, installs the table into filter when it is accepted,
// and tells the operator of every skipped character and of a refusal: a
// message box posted to the main window without waiting, and the message
// log; with showBoxes false (input that came from afar) the log only.
// Returns 1 when the expression was taken into the table, 0 when it was
// refused (the previous table stays). The worker's WM_PARSE_PID_FILTER
// handler calls this with SettingsStore::GetPidFilterString.
int ApplyPidFilterExpression(const std::string& expression, PidFilter& filter, bool showBoxes = true);
