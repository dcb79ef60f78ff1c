#pragma once
// The slow end of a recording file, on a thread of its own so that the
// writer never waits for the disk or the profile: a finished file is made
// durable and closed, the file index is stored in the profile, and what
// must follow a durable file (the deletion of old files counts it) is run
// after it. Jobs run one at a time in the order they were handed in.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class FileFinisher {
public:
    FileFinisher() = default;
    // Runs what is still queued, then ends its thread.
    ~FileFinisher();
    FileFinisher(const FileFinisher&) = delete;
    FileFinisher& operator=(const FileFinisher&) = delete;

    // Makes the file durable and closes the descriptor.
    void Finish(int fd);
    // Writes the file index into the profile value of section.
    void StoreIndex(const std::string& section, const std::string& valueName, std::int32_t index);
    // Runs job after everything handed in before it.
    void Then(std::function<void()> job);

    // The last index handed in for section and not stored yet.
    std::optional<std::int32_t> PendingIndex(const std::string& section) const;
    // Returns when every job handed in so far has run.
    void WaitUntilIdle();

private:
    void Post(std::function<void()> job);
    void Run();

    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs;
    bool running = false; // a job is being run
    bool ending = false;
    std::thread thread;
    struct Pending {
        std::int32_t index = 0;
        int count = 0;
    };
    std::map<std::string, Pending> pendingIndex;
};
