#pragma once
// Where the logging thread hands log lines on their way to SNMP traps: the
// SNMP processing thread, or a fake in tests. The logging thread posts
// WM_SNMP_TRAP (heap int32 level, heap text line) to it.
#include <cstdint>

class SnmpTrapSink {
public:
    virtual ~SnmpTrapSink() = default;
    // Same contract as VzBaseThread::PostToThread: the sink owns the heap
    // payloads in every case and frees them when it refuses the message.
    virtual bool PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam) = 0;
};
