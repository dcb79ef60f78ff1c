#pragma once
// A worker stand-in for the file management tests: it records the
// lengths that WM_OLD_FILE_DELETED reports.
#include "engine/threads/ThreadMessages.h"
#include "engine/threads/VzBaseThread.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace testsupport {

// Stands for the worker: answers WM_OLD_FILE_DELETED and keeps the lengths.
class RecordingWorker : public VzBaseThread {
public:
    RecordingWorker() : VzBaseThread("RecordingWorker") { Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE); }
    ~RecordingWorker() override { Stop(); }

    std::vector<std::uint64_t> Lengths() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lengths;
    }

protected:
    int OnMessage(ThreadMessage& m) override
    {
        if (m.id != WM_OLD_FILE_DELETED)
            return -1;
        std::lock_guard<std::mutex> lock(mutex);
        lengths.push_back(*FromPayloadWord<std::uint64_t>(m.wParam));
        return 0;
    }
    bool OnStart(void*, int, std::uint32_t) override { return true; }
    void OnStop() override {}

private:
    mutable std::mutex mutex;
    std::vector<std::uint64_t> lengths;
};

} // namespace testsupport
