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
    fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ < 0)
        return false;
    if (register_readfd(fd_, OnFinished, this) != 0) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool QueryPool::Stopping() const
{
    std::lock_guard lock(lock_);
    return stopping_;
}

void QueryPool::Submit(Work work, Done done)
{
    std::unique_lock lock(lock_);
    if (stopping_ || fd_ < 0) {
        lock.unlock();
        done(false);
        return;
    }
    queued_.push_back({std::move(work), std::move(done)});
    // A new thread only when every one is busy: a slow recorder holds its
    // threads, the others keep serving.
    if (idle_ == 0 && threads_.size() < maxThreads_)
        threads_.emplace_back([this] { Run(); });
    else
        ready_.notify_one();
}

void QueryPool::Run()
{
    std::unique_lock lock(lock_);
    for (;;) {
        ++idle_;
        ready_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
        --idle_;
        if (stopping_)
            return;
        Job job = std::move(queued_.front());
        queued_.pop_front();
        lock.unlock();
        job.work();
        lock.lock();
        finished_.push_back(std::move(job.done));
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t r = write(fd_, &one, sizeof one);
    }
}

void QueryPool::DeliverFinished()
{
    std::deque<Done> finished;
    {
        std::lock_guard lock(lock_);
        finished.swap(finished_);
    }
    for (Done& done : finished)
        done(true);
}

void QueryPool::Stop()
{
    std::deque<Job> dropped;
    std::deque<Done> finished;
    {
        std::lock_guard lock(lock_);
        if (fd_ < 0)
            return;
        stopping_ = true;
        dropped.swap(queued_);
    }
    ready_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
    {
        std::lock_guard lock(lock_);
        finished.swap(finished_);
    }
    for (Job& job : dropped)
        job.done(false);
    for (Done& done : finished)
        done(false);
    unregister_readfd(fd_);
    close(fd_);
    fd_ = -1;
}
