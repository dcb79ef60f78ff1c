#pragma once
// The slow end of a recording file, on a thread of its own so that the
// writer never waits for the disk: a finished file is made durable and
// closed, and what must follow a durable file (the deletion of old files
// counts it) is run after it. Jobs run one at a time in the order they were
// handed in. The profile is not written here (see ProfileIndexWriter), so a
// slow profile never holds up a flush or a deletion.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class FileFinisher {
public:
    FileFinisher() = default;
    // Runs what is still queued, then ends its thread.
    ~FileFinisher();
    FileFinisher(const FileFinisher&) = delete;
    FileFinisher& operator=(const FileFinisher&) = delete;

    // Makes the file durable and closes the descriptor.
    void Finish(int fd);
    // Runs job after everything handed in before it.
    void Then(std::function<void()> job);

    // Returns when every job handed in so far has run.
    void WaitUntilIdle();

private:
    struct Job {
        int fd = -1;               // a file to finish, or
        std::function<void()> run; // what follows the files before it
    };
    void Post(Job job);
    void Run();
    static void FinishFiles(const std::vector<int>& fds);

    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> jobs;
    bool running = false; // a job is being run
    bool ending = false;
    std::thread thread;
};
