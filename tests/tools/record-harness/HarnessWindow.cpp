/*
 * Each post is handled under one lock: texts are printed or byte counters stored, the payload is
 * freed, and then the message is counted and the waiters are woken. Count and WaitFor read these
 * totals, which never go down, so a notice that came before the wait still satisfies it.
 */
#include "HarnessWindow.h"

#include <cstdio>
#include <string>

#include "engine/threads/ThreadMessages.h"

bool HarnessWindow::PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam)
{
    std::unique_lock guard(lock);
    switch (msg) {
    case WM_STATUS_TEXT:
        if (const auto* text = FromPayloadWord<std::string>(lParam))
            std::fprintf(stderr, "status: %s\n", text->c_str());
        break;
    case WM_SHOW_MESSAGE_BOX:
        if (const auto* box = FromPayloadWord<MessageBoxRequest>(wParam))
            std::fprintf(stderr, "box: %s\n", box->text.c_str());
        break;
    case WM_RECORDING_STOPPED: {
        const auto* end = FromPayloadWord<RunEnd>(wParam);
        // Stored before the count rises and under the same lock, so whoever sees the notice
        // counted also sees its byte counters.
        stoppedEarlier = end ? end->earlierFilesBytes : 0;
        stoppedCurrent = end ? end->currentFileBytes : 0;
        break;
    }
    default:
        break;
    }
    // Has to follow the switch, whose pointers lead into the payload.
    FreeMessagePayload(msg, wParam, lParam);
    ++counts[msg];
    guard.unlock();
    changed.notify_all();
    return true;
}

int HarnessWindow::Count(int msg) const
{
    std::lock_guard guard(lock);
    const auto it = counts.find(msg);
    return it == counts.end() ? 0 : it->second;
}

bool HarnessWindow::WaitFor(int msg, int count, std::chrono::milliseconds deadline) const
{
    std::unique_lock guard(lock);
    // Returns false if the deadline passes first.
    return changed.wait_for(guard, deadline, [&] {
        const auto it = counts.find(msg);
        return it != counts.end() && it->second >= count;
    });
}

std::uint64_t HarnessWindow::StoppedEarlier() const
{
    std::lock_guard guard(lock);
    return stoppedEarlier;
}

std::uint64_t HarnessWindow::StoppedCurrent() const
{
    std::lock_guard guard(lock);
    return stoppedCurrent;
}

int HarnessWindow::MessageBoxes() const { return Count(WM_SHOW_MESSAGE_BOX); }
