#pragma once
// The next file of a series, made ready before it is needed: a nameless file
// in the record directory with its pages already taken. On tmpfs most of a
// write's cost is taking pages, so the writer hands that to this thread and
// only copies. The file gets its name when the series reaches it, as empty as
// a new file, and a crash leaves nothing behind. Only tmpfs gets spares: on a
// disk the blocks are not what a write waits for, and there the writer
// creates its files as before.
//
// A spare never costs a recording space: its pages (and those a named spare
// still holds past its end) count as free space (os::GetFreeDiskSpace), a
// write that finds the disk full gets them back first, and what a killed
// recording's file kept past its end is given back when the series next
// starts.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SpareFile {
public:
    SpareFile() = default;
    // Closes a spare nobody took, then ends the thread.
    ~SpareFile();
    SpareFile(const SpareFile&) = delete;
    SpareFile& operator=(const SpareFile&) = delete;

    // What a spare holds at most: with large files the time a new file
    // costs is small beside its writing, and tmpfs is memory.
    static constexpr std::int64_t kMostBytes = 64LL << 20;

    // Starts making a spare of `bytes` (at most kMostBytes) in directory,
    // unless one is ready or being made there. Never waits.
    void Prepare(const std::string& directory, std::int64_t bytes);
    struct Taken {
        int fd = -1;            // the caller owns it; -1: none was ready
        std::int64_t bytes = 0; // the space it holds
    };
    // The spare when one is ready for directory. Never waits.
    Taken Take(const std::string& directory);
    // Hands a taken spare that was not used back to be closed here.
    void Return(int fd);
    // Closes a ready spare (a run ends): its space is given back.
    void Discard();
    // The disk is full: closes the spares now, waiting for one being made,
    // so that their pages are free when it returns. True when any space was
    // held (a write is worth trying again).
    bool GiveBack();
    // A spare is ready for directory.
    bool Ready(const std::string& directory) const;

    // Gives the taken spare its name in the folder held by folder; 0 or the
    // error number (EEXIST when the name is taken, as O_EXCL would say).
    static int Link(int fd, int folder, const std::string& name);
    // Gives back what a spare of `reserved` bytes holds beyond end, when the
    // file ended short.
    static void TrimAfter(int fd, std::int64_t end, std::int64_t reserved);
    // Gives back what the files of a series (ofSeries: by name) in a
    // directory that has spares hold past their ends, unless a recording
    // holds the file: a recording killed while its file came from a spare
    // left those pages taken.
    static void GiveBackLeftovers(const std::string& directory,
                                  const std::function<bool(const std::string& fileName)>& ofSeries);

private:
    void Run();
    // Closes spares on the calling thread (lock not held).
    static void Close(const std::vector<int>& fds);

    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable done; // busy or closingSpares cleared
    std::string wantedDirectory;  // what Prepare asked for; empty: nothing
    std::int64_t wantedBytes = 0;
    bool busy = false;          // a spare is being made
    bool closingSpares = false; // spares are being closed off the lock
    int ready = -1;             // the spare made
    std::int64_t readyBytes = 0;
    std::string readyDirectory; // where it lies
    std::vector<int> toClose;   // spares to be closed on the thread
    std::uint64_t discards = 0; // Discard calls so far
    std::string unsupported;    // a directory that cannot have spares
    bool ending = false;
    std::thread thread;
};
