#pragma once
// The main window of record-harness: takes what the engine posts to the main
// dialog, prints status texts and message boxes to standard error, and lets
// the run wait for the notices it expects.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "engine/threads/MainWindowHolder.h"

class HarnessWindow final : public MainWindowSink {
public:
    bool PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam) override;

    // Messages of an id seen so far.
    int Count(int msg) const;
    // Waits until the message has been seen at least count times.
    bool WaitFor(int msg, int count, std::chrono::milliseconds deadline) const;

    // The counters of the last stopped notice (earlier files, current file).
    std::uint64_t StoppedEarlier() const;
    std::uint64_t StoppedCurrent() const;
    int MessageBoxes() const;

private:
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::map<int, int> counts;
    std::uint64_t stoppedEarlier = 0;
    std::uint64_t stoppedCurrent = 0;
};
