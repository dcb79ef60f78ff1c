#include "engine/recording/FileFinisher.h"

#include "os/ThreadName.h"

#include <fcntl.h>
#include <unistd.h>

FileFinisher::~FileFinisher()
{
    {
        std::lock_guard guard(lock);
        ending = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void FileFinisher::Post(Job job)
{
    {
        std::lock_guard guard(lock);
        jobs.push_back(std::move(job));
        if (!thread.joinable()) {
            thread = std::thread(&FileFinisher::Run, this);
            os::SetThreadName(thread.native_handle(), "FileFinisher");
        }
        if (batches > 0) {
            wakeDue = true;
            return;
        }
    }
    wake.notify_all();
}

FileFinisher::Batch::Batch(FileFinisher& f) : finisher(f)
{
    std::lock_guard guard(finisher.lock);
    ++finisher.batches;
}

FileFinisher::Batch::~Batch()
{
    {
        std::lock_guard guard(finisher.lock);
        if (--finisher.batches > 0 || !finisher.wakeDue)
            return;
        finisher.wakeDue = false;
    }
    finisher.wake.notify_all();
}

void FileFinisher::Finish(int fd, FileId id) { Post(Job{fd, {}, id, false}); }

void FileFinisher::Then(std::function<void()> job) { Post(Job{-1, std::move(job), {}, false}); }

void FileFinisher::Drop(FileId id)
{
    std::lock_guard guard(lock);
    for (Job& job : jobs)
        if (job.fd >= 0 && job.id == id)
            job.dropped = true;
    for (Job& job : batch)
        if (job.id == id)
            job.dropped = true;
}

void FileFinisher::SetBeforeFlush(std::function<void()> hook)
{
    std::lock_guard guard(lock);
    beforeFlush = std::move(hook);
}

void FileFinisher::FinishFiles()
{
    std::unique_lock guard(lock);
    // Files that wait together go to the disk together: their writes are
    // all under way before the first flush waits, so one journal commit
    // can make them all durable instead of one commit per file. The disk
    // is never waited for under the lock: the writer takes it to hand in.
    std::vector<int> started;
    if (batch.size() > 1)
        for (const Job& job : batch)
            if (!job.dropped)
                started.push_back(job.fd);
    guard.unlock();
    for (const int fd : started)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    guard.lock();
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (!batch[i].dropped && beforeFlush) {
            const std::function<void()> hook = beforeFlush;
            guard.unlock();
            hook();
            guard.lock();
        }
        const int fd = batch[i].fd;
        const bool flush = !batch[i].dropped;
        guard.unlock();
        if (flush)
            ::fdatasync(fd);
        ::close(fd);
        guard.lock();
    }
    batch.clear();
}

void FileFinisher::WaitUntilIdle()
{
    wake.notify_all(); // also what came in under a Batch that is still alive
    std::unique_lock guard(lock);
    idle.wait(guard, [this] { return jobs.empty() && !running; });
}

void FileFinisher::Run()
{
    std::unique_lock guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return ending || !jobs.empty(); });
        if (jobs.empty()) {
            idle.notify_all();
            return; // ending, and nothing is left to do
        }
        // Everything waiting is taken at once: the files first, then what
        // follows them, each still after the files handed in before it.
        std::vector<std::function<void()>> after;
        for (Job& job : jobs) {
            if (job.fd >= 0)
                batch.push_back(job);
            else
                after.push_back(std::move(job.run));
        }
        jobs.clear();
        running = true;
        guard.unlock();
        FinishFiles();
        for (const auto& run : after)
            run();
        guard.lock();
        running = false;
        if (jobs.empty())
            idle.notify_all();
    }
}
