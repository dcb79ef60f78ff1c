#pragma once
// Counts the files of a folder whose names start with a prefix, from the
// folder's own events, and keeps the most it held at once: files that come
// and go between two looks at the folder are counted too.
#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class FolderWatch {
public:
    // Counts from zero: the folder is taken as empty of such files.
    FolderWatch(const std::string& dir, std::string prefix);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Reads the events still queued and stops watching; false when the
    // folder could not be watched.
    bool Finish();
    int Most() const { return most.load(); }

private:
    void Run();

    int fd;
    bool watching = false;
    std::string prefix;
    int count = 0;
    std::atomic<int> most{0};
    std::atomic<bool> ending{false};
    std::thread thread;
};

} // namespace testsupport
