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
    }
    wake.notify_all();
}

void FileFinisher::Finish(int fd) { Post(Job{fd, {}}); }

void FileFinisher::Then(std::function<void()> job) { Post(Job{-1, std::move(job)}); }

void FileFinisher::FinishFiles(const std::vector<int>& fds)
{
    // Files that wait together go to the disk together: their writes are
    // all under way before the first flush waits, so one journal commit
    // can make them all durable instead of one commit per file.
    if (fds.size() > 1)
        for (const int fd : fds)
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    for (const int fd : fds) {
        ::fdatasync(fd);
        ::close(fd);
    }
}

void FileFinisher::WaitUntilIdle()
{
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
        std::vector<int> files;
        std::vector<std::function<void()>> after;
        for (Job& job : jobs) {
            if (job.fd >= 0)
                files.push_back(job.fd);
            else
                after.push_back(std::move(job.run));
        }
        jobs.clear();
        running = true;
        guard.unlock();
        FinishFiles(files);
        for (const auto& run : after)
            run();
        guard.lock();
        running = false;
        if (jobs.empty())
            idle.notify_all();
    }
}
