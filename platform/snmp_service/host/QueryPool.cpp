/*
 * Runs jobs on worker threads and reports their ends on the thread that serves net-snmp's
 * descriptors. Submit queues a job, Run works it off and signals an eventfd, and DeliverFinished
 * then calls the done callbacks. The mutex guards the queues and counters; work and callbacks run
 * without it, so they may call back into the pool.
 */
#include "QueryPool.h"

#include "NetSnmp.h"
#include "os/SpinWait.h"

#include <chrono>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// A manager's next request, or the next of several managers, comes within
// this after a job ended.
constexpr std::chrono::microseconds kNextJobSpin{200};

void OnFinished(int fd, void* data)
{
    std::uint64_t n;
    // Reading resets the counter, or the descriptor would stay readable. Three jobs ended since
    // the last read give one call that delivers all three.
    [[maybe_unused]] ssize_t r = read(fd, &n, sizeof n);
    static_cast<QueryPool*>(data)->DeliverFinished();
}
} // namespace

QueryPool::~QueryPool() { Stop(); }

bool QueryPool::Start()
{
    fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return false;
    if (register_readfd(fd, OnFinished, this) != 0) {
        close(fd);
        fd = -1;
        return false;
    }
    return true;
}

bool QueryPool::Stopping() const
{
    std::lock_guard lock(mutex);
    return stopping;
}

void QueryPool::Submit(Work work, Done done)
{
    std::unique_lock lock(mutex);
    if (stopping || fd < 0) {
        lock.unlock();
        done(false);
        return;
    }
    // queuedCount mirrors the queue's size so that a spinning worker can watch it without the
    // mutex.
    queued.push_back({std::move(work), std::move(done)});
    queuedCount.store(queued.size(), std::memory_order_release);
    // A new thread only when every one is busy: a slow recorder holds its
    // threads, the others keep serving.
    if (idle == 0 && threads.size() < maxThreads)
        threads.emplace_back([this] { Run(); });
    else if (queued.size() > spinning)
        ready.notify_one();
}

void QueryPool::Run()
{
    std::unique_lock lock(mutex);
    for (bool worked = false;; worked = true) {
        ++idle;
        // One watcher is enough to take the next job; more would only take
        // processors from the threads doing the work.
        if (worked && spinning == 0) {
            ++spinning;
            lock.unlock();
            // Submit skips the notify when spinners cover the queue. No job is lost if the spin
            // ends just then: the lock is held from the decrement to the wait, which checks the
            // queue before sleeping.
            os::SpinUntil(kNextJobSpin, [this] { return queuedCount.load(std::memory_order_acquire) > 0; });
            lock.lock();
            --spinning;
        }
        ready.wait(lock, [this] { return stopping || !queued.empty(); });
        --idle;
        if (stopping)
            return;
        Job job = std::move(queued.front());
        queued.pop_front();
        queuedCount.store(queued.size(), std::memory_order_release);
        lock.unlock();
        job.work();
        lock.lock();
        // Queued before the write, so whoever is woken finds it.
        completed.push_back(std::move(job.done));
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t r = write(fd, &one, sizeof one);
    }
}

void QueryPool::DeliverFinished()
{
    std::deque<Done> finished;
    {
        std::lock_guard lock(mutex);
        // Taken out under the lock and called without it: a callback that submits again would
        // otherwise deadlock.
        finished.swap(completed);
    }
    for (Done& done : finished)
        done(true);
}

void QueryPool::Stop()
{
    std::deque<Job> dropped;
    std::deque<Done> finished;
    {
        std::lock_guard lock(mutex);
        if (fd < 0)
            return;
        // From here Submit refuses jobs and starts no threads, so threads can be walked below
        // without the lock.
        stopping = true;
        dropped.swap(queued);
        queuedCount.store(0, std::memory_order_release);
    }
    ready.notify_all();
    // Work already running is waited for, not interrupted.
    for (std::thread& t : threads)
        t.join();
    threads.clear();
    {
        std::lock_guard lock(mutex);
        finished.swap(completed);
    }
    for (Job& job : dropped)
        job.done(false);
    // Finished work that was not yet delivered is also reported as false.
    for (Done& done : finished)
        done(false);
    unregister_readfd(fd);
    // Closed only after the joins, since workers write to it. The -1 makes a second Stop return at
    // once.
    close(fd);
    fd = -1;
}
