/*
 * Passes each message unchanged to the wrapped thread and returns its answer.
 */
#include "engine/threads/SnmpTrapSink.h"

#include "engine/threads/VzBaseThread.h"

bool ThreadTrapSink::PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    return thread.PostToThread(id, wParam, lParam);
}
