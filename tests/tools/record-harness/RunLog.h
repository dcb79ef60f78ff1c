#pragma once
// The message log lines of this run: the logging thread hands each line it
// writes on as for an SNMP trap (record-harness has no SNMP link), so that
// the run is judged by its own lines even where another recorder writes
// into the same log file meanwhile.
#include <atomic>
#include <cstdint>

#include "engine/threads/SnmpTrapSink.h"

class RunLog final : public SnmpTrapSink {
public:
    bool PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam) override;

    // Posts the logging thread the switch that hands the lines on; posted
    // before the engine starts, it comes first in the thread's queue, before
    // any line of the run.
    static void HandLinesOn();

    // Alarm lines so far.
    int Alarms() const { return alarms.load(); }

private:
    std::atomic<int> alarms{0};
};
