/*
 * Forwards trap messages to the wrapped thread's queue, returning its answer unchanged.
 */
#include "engine/SnmpTrapSink.h"

#include "engine/VzBaseThread.h"

bool ThreadTrapSink::PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    return thread.PostToThread(id, wParam, lParam);
}
