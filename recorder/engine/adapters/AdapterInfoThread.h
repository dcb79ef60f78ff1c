#pragma once
// The low-priority thread that keeps the adapter manager's caches fresh:
// about every half second, while the device is attached, it refreshes the
// input status, the IO standard (not while a recording starts, runs or
// stops), the statistics and the demodulation control.

#include "engine/threads/VzBaseThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class AdapterManager;
class CKelvraApp;

class CAdapterInfoThread : public VzBaseThread {
public:
    static constexpr std::uint32_t kIdleTimeoutMs = 10;

    // The thread of the program's adapter manager.
    static CAdapterInfoThread& GetInstance();

    CAdapterInfoThread(AdapterManager& manager, CKelvraApp& app,
                       std::chrono::milliseconds pause = std::chrono::milliseconds(500));
    ~CAdapterInfoThread() override;

    // Starts the thread (lowest priority, 10 ms idle time-out). False for a
    // second start, also after a stop; a start that failed may be retried.
    bool Start();
    // Ends the thread at once, also in the middle of its pause.
    void Stop();
    // From a successful start until the stop.
    bool IsRunning() const { return started.load() && IsStarted(); }

    // One pass of refreshes as the thread makes it, without the pause.
    void RefreshOnce();
    // Completed passes (for waiting on a refresh).
    std::uint64_t Passes() const { return passes.load(); }

protected:
    bool OnStart(void* param, int priority, std::uint32_t idleTimeoutMs) override;
    int OnMessage(ThreadMessage& message) override;
    void OnIdle() override;
    void OnStop() override;

private:
    AdapterManager& manager;
    CKelvraApp& app;
    const std::chrono::milliseconds pause;
    std::atomic<bool> started{false};
    std::atomic<std::uint64_t> passes{0};
    std::mutex pauseLock;
    std::condition_variable pauseEnd;
    bool stopping = false; // pauseLock
};
