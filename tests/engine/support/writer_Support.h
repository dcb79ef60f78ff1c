#pragma once
// Helpers for the recording-buffer, file-name and file-writer tests: a
// private directory, a clock the test sets, a main window and a worker that
// record what reaches them, and transport-stream data that shows every lost
// or repeated packet.

#include "engine/MainWindowHolder.h"
#include "engine/RawByteBuffer.h"
#include "engine/VzBaseThread.h"
#include "os/Clock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace writer_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir; }  // ends with '/'
    std::string file(const std::string& name) const { return dir + name; }
    std::vector<std::string> Files() const;  // names, sorted

private:
    std::string dir;
};

// Wall time and ticks as the test sets them; local time is UTC.
class FakeClock : public os::Clock {
public:
    std::int64_t NowSeconds() const override { return seconds.load(); }
    std::chrono::system_clock::time_point Now() const override;
    std::uint64_t TickMs() const override { return ticks.load(); }
    bool ToLocal(std::int64_t t, std::tm& out) const override;

    std::atomic<std::int64_t> seconds{1706702400};  // 2024-01-31 12:00:00 UTC
    std::atomic<std::uint64_t> ticks{1000};
};

struct PostedMessage {
    int id = 0;
    std::uint64_t wValue = 0;  // the pointed-to value of a heap number
    std::uint64_t lValue = 0;
    std::string text;          // message box text or status text
    std::string caption;
};

// Installs itself as the main window for its lifetime.
class RecordingWindow : public MainWindowSink {
public:
    RecordingWindow();
    ~RecordingWindow() override;
    bool PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam) override;

    std::vector<PostedMessage> All() const;
    std::vector<PostedMessage> Of(int id) const;
    void Clear();

private:
    mutable std::mutex lock;
    std::vector<PostedMessage> posted;
};

// Stands for the worker: records what is posted to it.
class ProbeThread : public VzBaseThread {
public:
    ProbeThread() : VzBaseThread("probe") {}
    bool PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam) override;
    std::vector<PostedMessage> Of(int id) const;

protected:
    int OnMessage(ThreadMessage&) override { return -1; }
    bool OnStart(void*, int, std::uint32_t) override { return true; }
    void OnStop() override {}

private:
    mutable std::mutex lock;
    std::vector<PostedMessage> posted;
};

// `count` packets of `size` bytes: sync byte, PID, continuity counter and
// the packet's number in every payload byte pair, so that each packet is
// unique.
std::vector<std::uint8_t> TsPackets(int count, int size, std::uint32_t firstNumber = 0, int pid = 0x100);

// Commits data in blocks of blockSize as the worker reads it; returns the
// bytes committed (stops when the buffer is full).
std::size_t Commit(RawByteBuffer& buffer, const std::uint8_t* data, std::size_t length, std::size_t blockSize);

std::vector<std::uint8_t> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace writer_test
