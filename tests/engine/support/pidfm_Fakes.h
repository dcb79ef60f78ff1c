/*
 * Lets a test see the messages that reach the main window and the worker. RecordingWindow stores
 * messages under a mutex in whichever thread posts them, and WaitFor sleeps on a condition
 * variable until the wanted id is among them. RecordingWorker runs a real thread and collects
 * lengths in its message handler, so a test reads them through a locked copy.
 */
#pragma once
// Test doubles for the PID filter and file management tests: a main window
// that records what is posted to it, a clock that stands still, a worker
// that records WM_OLD_FILE_DELETED, and a temporary directory.
#include "engine/MainWindowHolder.h"
#include "engine/ThreadMessages.h"
#include "engine/VzBaseThread.h"
#include "os/Clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace pidfm {

struct PostedMessage {
    int msg;
    // The raw word as posted. PostMessage hands payloads to FreeMessagePayload before storing, so
    // compare this value but do not follow it as a pointer.
    std::uint64_t lParam;
    std::string boxText;  // WM_SHOW_MESSAGE_BOX only
    unsigned boxFlags = 0;
};

// Installed as the main window for its lifetime.
class RecordingWindow : public MainWindowSink {
public:
    // No earlier window is saved, so nested instances do not restore one another.
    RecordingWindow() { MainWindowHolder::SetWindow(this); }
    ~RecordingWindow() override { MainWindowHolder::ClearWindow(); }

    bool PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam) override
    {
        PostedMessage m{msg, lParam, {}, 0};
        if (msg == WM_SHOW_MESSAGE_BOX) {
            // TakePayload takes the request out of wParam, which is why FreeMessagePayload is
            // called only in the other branch.
            auto box = TakePayload<MessageBoxRequest>(wParam);
            m.boxText = box->text;
            m.boxFlags = box->flags;
        } else {
            FreeMessagePayload(msg, wParam, lParam);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(m);
        signal_.notify_all();
        return true;
    }

    std::vector<PostedMessage> Posted() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return posted_;
    }
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        // Posted takes the mutex itself, so this method must not hold it: std::mutex is not
        // recursive.
        for (const PostedMessage& m : Posted())
            ids.push_back(m.msg);
        return ids;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.clear();
    }
    // Waits (with a deadline) until msg was posted.
    bool WaitFor(int msg, std::chrono::milliseconds deadline = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is checked before sleeping, so a message posted earlier counts too. It
        // keeps counting until Clear; the result is false if the deadline passes first.
        return signal_.wait_for(lock, deadline, [&] {
            for (const PostedMessage& m : posted_)
                if (m.msg == msg)
                    return true;
            return false;
        });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable signal_;
    std::vector<PostedMessage> posted_;
};

class FixedClock : public os::Clock {
public:
    explicit FixedClock(std::int64_t now) : now_(now) {}
    std::int64_t NowSeconds() const override { return now_; }
    std::chrono::system_clock::time_point Now() const override
    {
        return std::chrono::system_clock::time_point(std::chrono::seconds(now_));
    }
    // Ticks derive from the wall time, so the two agree: 100 seconds gives 100000 ms.
    std::uint64_t TickMs() const override { return static_cast<std::uint64_t>(now_) * 1000; }

private:
    std::int64_t now_;
};

// Stands for the worker: answers WM_OLD_FILE_DELETED and keeps the lengths.
class RecordingWorker : public VzBaseThread {
public:
    // Start runs in the constructor body, when mutex_ and lengths_ already exist for the new
    // thread to use.
    RecordingWorker() : VzBaseThread("RecordingWorker") { Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE); }
    // Stopping here, not in the base destructor, ends the thread while the members and overrides
    // it uses are still alive.
    ~RecordingWorker() override { Stop(); }

    std::vector<std::uint64_t> Lengths() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lengths_;
    }

protected:
    int OnMessage(ThreadMessage& m) override
    {
        if (m.id != WM_OLD_FILE_DELETED)
            return -1;
        std::lock_guard<std::mutex> lock(mutex_);
        lengths_.push_back(*FromPayloadWord<std::uint64_t>(m.wParam));
        return 0;
    }
    bool OnStart(void*, int, std::uint32_t) override { return true; }
    void OnStop() override {}

private:
    mutable std::mutex mutex_;
    std::vector<std::uint64_t> lengths_;
};

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pidfm_XXXXXX").string();
        // mkdtemp writes the final name into pattern itself, so pattern is the path afterwards.
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    // With a trailing '/', as record directories are kept.
    std::string Dir() const { return path_ + "/"; }

private:
    std::string path_;
};

} // namespace pidfm
