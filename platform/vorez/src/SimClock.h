#pragma once
// The simulator's time: the steady clock, or a clock moved only by tests.
#include <chrono>
#include <cstdint>

namespace vzsim {

class SimClock {
public:
    static std::int64_t NowNs();
    static bool Manual();
    static void SetManual(bool manual);
    static void Advance(std::int64_t ns);
    // Waits about ns of real time; under the manual clock returns at once.
    static void SleepNs(std::int64_t ns);
};

} // namespace vzsim
