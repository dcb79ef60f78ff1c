#pragma once
// The slow end of a recording file, on a thread of its own so that the
// writer never waits for the disk: a finished file is made durable and
// closed, and what must follow a durable file is run after it. Jobs run one
// at a time in the order they were handed in. The profile is not written
// here (see ProfileIndexWriter), so a slow profile never holds up a flush.
//
// A file deleted before its turn needs no flush: Drop lets its descriptor
// just be closed, so a slow disk spends no time on data nobody keeps.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

class FileFinisher {
public:
    // Which file a descriptor is open on.
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileId&) const = default;
    };

    FileFinisher() = default;
    // Runs what is still queued, then ends its thread.
    ~FileFinisher();
    FileFinisher(const FileFinisher&) = delete;
    FileFinisher& operator=(const FileFinisher&) = delete;

    // Makes the file durable and closes the descriptor.
    void Finish(int fd, FileId id);
    // Runs job after everything handed in before it.
    void Then(std::function<void()> job);
    // The file was deleted: a flush of it that has not begun is left out.
    void Drop(FileId id);

    // Returns when every job handed in so far has run.
    void WaitUntilIdle();

    // While a Batch lives, what is handed in waits for its end to be begun
    // on: a writer that ends many files in one pass wakes the thread once.
    class Batch {
    public:
        explicit Batch(FileFinisher& f);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        FileFinisher& finisher;
    };

    // For tests: runs before each flush, on the finisher's thread.
    void SetBeforeFlush(std::function<void()> hook);

private:
    struct Job {
        int fd = -1;               // a file to finish, or
        std::function<void()> run; // what follows the files before it
        FileId id;
        bool dropped = false; // close without a flush
    };
    void Post(Job job);
    void Run();
    void FinishFiles(); // the files of `batch`

    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> jobs;
    std::vector<Job> batch; // the files being finished now
    bool running = false;   // a job is being run
    int batches = 0;        // Batch objects alive
    bool wakeDue = false;   // jobs came in under a Batch
    bool ending = false;
    std::function<void()> beforeFlush;
    std::thread thread;
};
