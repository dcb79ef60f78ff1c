/*
 * Records every message handed to the trap sink and accepts it by returning true. Payloads are
 * unpacked or freed before the lock is taken, so the lock covers only the list.
 */
#include "support/RecordingTrapSink.h"

#include "engine/threads/ThreadMessages.h"

namespace testsupport {

bool RecordingTrapSink::PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    TrapLine t;
    t.id = id;
    if (id == WM_SNMP_TRAP) {
        auto level = TakePayload<std::int32_t>(wParam);
        auto text = TakePayload<std::string>(lParam);
        // A missing payload becomes level 0 or an empty line.
        t.level = level ? *level : 0;
        t.line = text ? *text : std::string();
    } else {
        // Other messages are still recorded, with their id alone.
        FreeMessagePayload(id, wParam, lParam);
    }
    std::lock_guard<std::mutex> guard(lock);
    lines.push_back(std::move(t));
    return true;
}

std::vector<TrapLine> RecordingTrapSink::Lines() const
{
    std::lock_guard<std::mutex> guard(lock);
    return lines;
}

std::size_t RecordingTrapSink::Count() const
{
    std::lock_guard<std::mutex> guard(lock);
    return lines.size();
}

} // namespace testsupport
