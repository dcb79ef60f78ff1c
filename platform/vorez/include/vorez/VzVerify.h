#pragma once
// Checks recorded streams of the simulated adapters: transport stream (188 or
// 204), SDI frames (with or without the recorder's ".sdi" header), IQ
// samples, DAB ETI frames and L.3 records.

#include <cstdint>
#include <string>
#include <vector>

namespace vzsim {

enum class StreamKind { Unknown, Ts, Sdi, Iq, Eti, L3 };
const char* StreamKindName(StreamKind k);

struct VerifyReport {
    StreamKind kind = StreamKind::Unknown;
    bool intact = false; // no fault of any kind below
    std::int64_t bytes = 0;
    std::int64_t units = 0;         // packets, frames, samples or records
    int unitSize = 0;               // 188/204, frame size, 4, 6144, record size
    std::int64_t leadingBytes = 0;  // bytes before the first sync
    std::int64_t trailingBytes = 0; // bytes of an incomplete last unit
    std::int64_t syncErrors = 0;
    std::int64_t ccErrors = 0;      // continuity-counter errors (TS)
    std::int64_t gaps = 0;          // jumps forward of the sequence / counter
    std::int64_t lostUnits = 0;     // units missing in those jumps
    std::int64_t duplicates = 0;    // jumps back (repeated or reordered units)
    std::int64_t contentErrors = 0; // units whose bytes differ from what the generator wrote at their index
    std::int64_t headerErrors = 0;  // SDI header not matching the frames
    std::int64_t firstSequence = -1, lastSequence = -1;
    std::vector<std::string> notes; // what was found, one line each (at most 20)
};

// kind Unknown: detected from the content.
VerifyReport VerifyBuffer(const std::uint8_t* data, size_t size, StreamKind kind = StreamKind::Unknown);
// false when the file cannot be read (error says why).
bool VerifyFile(const std::string& path, VerifyReport& report, std::string* error,
                StreamKind kind = StreamKind::Unknown);
// Text lines of the report as vorez-sim prints them.
std::string FormatReport(const VerifyReport& r);

} // namespace vzsim
