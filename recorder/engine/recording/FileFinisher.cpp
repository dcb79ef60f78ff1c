#include "engine/recording/FileFinisher.h"

#include "os/ThreadName.h"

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

void FileFinisher::Post(std::function<void()> job)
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

void FileFinisher::Finish(int fd)
{
    Post([fd] {
        ::fdatasync(fd);
        ::close(fd);
    });
}

void FileFinisher::Then(std::function<void()> job) { Post(std::move(job)); }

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
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        running = true;
        guard.unlock();
        job();
        guard.lock();
        running = false;
        if (jobs.empty())
            idle.notify_all();
    }
}
