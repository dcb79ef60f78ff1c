#pragma once
// Threads on which the agent's queries run, so that a request that waits
// for a slow recorder holds no other request up. The work runs on a pool
// thread; what it found is handed back on the net-snmp loop (an eventfd the
// loop watches), the only thread that may touch net-snmp.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QueryPool {
public:
    // done(true) on the loop after the work; done(false) when the pool
    // stopped first (the request is then gone with net-snmp).
    using Work = std::function<void()>;
    using Done = std::function<void(bool live)>;

    explicit QueryPool(unsigned maxThreads = 64) : maxThreads(maxThreads) {}
    ~QueryPool();
    QueryPool(const QueryPool&) = delete;
    QueryPool& operator=(const QueryPool&) = delete;

    bool Start();
    // Lets running work end, drops the queued work, joins the threads.
    void Stop();
    // True once Stop began: long work ends early.
    bool Stopping() const;
    void Submit(Work work, Done done);
    // Hands finished work back; called by the loop when the eventfd fires.
    void DeliverFinished();

private:
    struct Job {
        Work work;
        Done done;
    };
    void Run();

    const unsigned maxThreads;
    int fd = -1;
    mutable std::mutex mutex;
    std::condition_variable ready;
    std::deque<Job> queued;
    std::deque<Done> completed;
    std::vector<std::thread> threads;
    unsigned idle = 0;
    // Threads that watch for the next job before they sleep (one at most): a
    // job it will take needs no wake-up.
    unsigned spinning = 0;
    std::atomic<std::size_t> queuedCount{0};
    bool stopping = false;
};
