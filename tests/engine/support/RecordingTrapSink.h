#pragma once
// Stands in for the SNMP processing thread: records the trap lines that the
// logging thread hands on, and frees their payloads.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/threads/SnmpTrapSink.h"

namespace testsupport {

struct TrapLine {
    int id = 0;
    std::int32_t level = 0;
    std::string line;
};

class RecordingTrapSink final : public SnmpTrapSink {
public:
    bool PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam) override;
    std::vector<TrapLine> Lines() const;
    std::size_t Count() const;

private:
    mutable std::mutex lock;
    std::vector<TrapLine> lines;
};

} // namespace testsupport
