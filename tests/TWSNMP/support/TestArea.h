#pragma once
// Helpers for tests of the shared-memory protocol.
#include "common/Files.h"
#include "common/TempDir.h"
#include "os/Clock.h"
#include "twsnmp/SnmpProtocol.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// A private 1 MiB area in ordinary memory (no name, nothing shared).
struct LocalArea {
    std::vector<std::uint64_t> words = std::vector<std::uint64_t>(SNMP_AREA_SIZE / 8, 0);
    void* Data() { return words.data(); }
    SnmpRingHeader* Header() { return static_cast<SnmpRingHeader*>(Data()); }
    TWSNMP_COMBufferHeaderLine* Main() { return static_cast<TWSNMP_COMBufferHeaderLine*>(Data()); }
};

// A shared-memory name prefix for this test process only; set in the
// environment, and every area under it removed by Cleanup.
std::string UsePrivatePrefix();
void RemoveAreas();

using testsupport::ReadFile;
using testsupport::TempDir;

// A clock that stands still until the test moves it.
class FakeClock : public os::Clock {
public:
    std::int64_t NowSeconds() const override { return seconds; }
    std::chrono::system_clock::time_point Now() const override
    {
        return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    }
    std::uint64_t TickMs() const override { return tickMs; }
    // Local wall time at the given hour, minute and second.
    void SetLocal(int hour, int minute, int second);

    std::int64_t seconds = 1'800'000'000;
    std::uint64_t tickMs = 1'000'000;
};
