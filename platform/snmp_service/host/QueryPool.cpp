#include "QueryPool.h"

#include "NetSnmp.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
void OnFinished(int fd, void* data)
{
    std::uint64_t n;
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
    queued.push_back({std::move(work), std::move(done)});
    // A new thread only when every one is busy: a slow recorder holds its
    // threads, the others keep serving.
    if (idle == 0 && threads.size() < maxThreads)
        threads.emplace_back([this] { Run(); });
    else
        ready.notify_one();
}

void QueryPool::Run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        ++idle;
        ready.wait(lock, [this] { return stopping || !queued.empty(); });
        --idle;
        if (stopping)
            return;
        Job job = std::move(queued.front());
        queued.pop_front();
        lock.unlock();
        job.work();
        lock.lock();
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
        stopping = true;
        dropped.swap(queued);
    }
    ready.notify_all();
    for (std::thread& t : threads)
        t.join();
    threads.clear();
    {
        std::lock_guard lock(mutex);
        finished.swap(completed);
    }
    for (Job& job : dropped)
        job.done(false);
    for (Done& done : finished)
        done(false);
    unregister_readfd(fd);
    close(fd);
    fd = -1;
}
