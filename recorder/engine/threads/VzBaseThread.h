#pragma once
// The base of every long-running activity: a thread with its own message
// queue. Other threads post (no wait) or send (wait for an int result);
// handlers run one at a time in arrival order, and OnIdle runs after every
// wake-up: after each message and after each idle period without one.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/VzExc.h"

// Thread priorities, with the values of the original platform. They are
// applied as nice values, best effort: a raise that the system refuses to
// an ordinary user is ignored.
inline constexpr std::int32_t THREAD_PRIORITY_IDLE = -15;
inline constexpr std::int32_t THREAD_PRIORITY_LOWEST = -2;
inline constexpr std::int32_t THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr std::int32_t THREAD_PRIORITY_NORMAL = 0;
inline constexpr std::int32_t THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr std::int32_t THREAD_PRIORITY_HIGHEST = 2;
inline constexpr std::int32_t THREAD_PRIORITY_TIME_CRITICAL = 15;

// An idle period without limit: OnIdle runs only after messages.
inline constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;

// The reply block of a sent message: created and destroyed by the sender,
// filled and signalled by the receiving thread (an auto-reset event).
struct ThreadReply {
    std::int32_t result = -1;

    // An abandoned reply is deleted here instead (it lives on the heap).
    void Signal();
    void Wait();
    // False when the limit passed first: the reply is abandoned then, and
    // the thread that answers it later deletes it.
    bool WaitFor(std::chrono::milliseconds limit);

private:
    std::mutex lock;
    std::condition_variable event;
    bool signalled = false;
    bool abandoned = false;
};

// One queue element, copied by value into the queue.
struct ThreadMessage {
    std::int32_t id = 0;
    std::uint64_t wParam = 0;
    std::uint64_t lParam = 0;
    ThreadReply* reply = nullptr; // null for a posted message
};

class VzBaseThread {
public:
    static constexpr std::size_t kQueueLimit = 512;
    static constexpr std::uint32_t kStopTimeoutMs = 30000;

    explicit VzBaseThread(std::string name);
    virtual ~VzBaseThread();
    VzBaseThread(const VzBaseThread&) = delete;
    VzBaseThread& operator=(const VzBaseThread&) = delete;

    // True when the message was queued. A refused message's heap payload
    // is freed here (the sender has handed it over either way).
    virtual bool PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam);
    // The handler's result; -1 at once when the queue is full, when the
    // thread has ended, or when called from the object's own thread.
    virtual int SendToThread(int id, std::uint64_t wParam, std::uint64_t lParam);
    // A send whose wait is bounded: -1 also when no answer came within the
    // limit; the message is still handled in its turn, its answer dropped.
    // Refused (-1) for a message that points into the caller's memory, which
    // a late handler would touch after the caller has gone on.
    int SendToThreadFor(int id, std::uint64_t wParam, std::uint64_t lParam, std::chrono::milliseconds limit);

    // Runs OnStart on the caller's thread, then creates the thread. False
    // when OnStart refused, the thread could not be created or it runs.
    bool Start(void* param, int priority, std::uint32_t idleTimeoutMs);
    // Ends the thread: returns when it has ended or after the stop timeout
    // (30 s); calls OnStop in both cases. Nothing when never started.
    void Stop();
    // Gives the running thread a name for debuggers (cut to 15 characters).
    void SetThreadName(const std::string& threadName);

    const std::string& Name() const { return name; }
    std::uint32_t ThreadId() const { return threadId.load(); }
    int Priority() const { return priority; }
    std::uint32_t IdleTimeoutMs() const { return idleTimeoutMs; }
    // True from Start until the thread has been stopped.
    bool IsStarted() const { return started.load(); }
    // True once the thread's run has ended (normally or after an exception).
    bool HasEnded() const;
    // The exit code of the last run (0 normal, 1 after an exception);
    // -1 while it runs or before it ever ran.
    int ExitCode() const { return exitCode.load(); }
    std::size_t QueuedCount() const;

    // Shortens the stop timeout (tests only).
    void SetStopTimeoutMs(std::uint32_t ms) { stopTimeoutMs = ms; }

protected:
    virtual int Run();
    virtual void MessageLoop();
    virtual void Dispatch(ThreadMessage& message);
    virtual void OnIdle();
    virtual int OnMessage(ThreadMessage& message) = 0;
    virtual bool OnStart(void* param, int priority, std::uint32_t idleTimeoutMs) = 0;
    virtual void OnStop() = 0;
    virtual void ReservedHook();
    virtual void OnException(VzExc exc);
    virtual void OnUnknownException();

    bool Enqueue(const ThreadMessage& message);
    static int ThreadProc(VzBaseThread* self);

    bool StopRequested() const { return stopRequested.load(); }

    // Takes the oldest queued message off the queue; false when none is
    // left. For a subclass that handles, after its loop has returned, what
    // the stop left queued.
    bool TakeQueued(ThreadMessage& message);

    // Waits, without a limit, for a thread that outlived the timeout of an
    // earlier Stop. A subclass calls it in its destructor after Stop, so that
    // the thread never runs on in an object that is half destroyed.
    void WaitUntilEnded();

private:
    bool OnOwnThread() const;

    std::string name;
    std::thread threadHandle;
    std::atomic<bool> stopRequested{false};
    int priority = THREAD_PRIORITY_NORMAL;
    std::uint32_t idleTimeoutMs = INFINITE;
    mutable std::mutex queueLock;
    std::deque<ThreadMessage> queue;
    std::size_t queueCount = 0;
    std::condition_variable queueSignal; // stands for the counting semaphore
    std::atomic<std::uint32_t> threadId{0};
    std::atomic<bool> started{false};
    std::atomic<std::thread::id> runningThread{};

    // Our own: end-of-run bookkeeping, so that no sender waits forever and
    // no thread outlives its object.
    bool ended = false;                  // guarded by queueLock
    std::condition_variable endedSignal; // with queueLock
    std::atomic<int> exitCode{-1};
    ThreadReply* currentReply = nullptr; // touched only by the own thread
    std::vector<std::thread> stragglers; // threads that outlived a Stop timeout
    std::uint32_t stopTimeoutMs = kStopTimeoutMs;
};
