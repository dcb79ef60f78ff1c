#pragma once
// A main window that records what the engine posts to it. It takes every
// message (unless told to refuse), keeps the text of heap-text and
// message-box payloads and the values of heap numbers, and frees the
// payloads as the dialog would.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/WaitUntil.h"
#include "engine/threads/MainWindowHolder.h"

namespace testsupport {

struct PostedMessage {
    int msg = 0;
    std::uint64_t wParam = 0;
    std::uint64_t lParam = 0;
    std::uint64_t wValue = 0; // the pointed-to value of a heap number, else wParam
    std::uint64_t lValue = 0; // the same for lParam
    std::uint32_t run = 0;    // the run a run's end names (its bytes in wValue and lValue)
    std::string text;         // heap text (WM_STATUS_TEXT...), a message box's text or a run's failure
    std::string caption;      // a message box's caption
    unsigned flags = 0;       // a message box's flags
};

// What a posted message carries, read out of its payloads; frees them.
PostedMessage DecodePosted(int msg, std::uint64_t wParam, std::uint64_t lParam);

class RecordingMainWindow final : public MainWindowSink {
public:
    bool PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam) override;

    void Refuse(bool refuse) { refusing = refuse; }
    std::vector<PostedMessage> Posted() const;
    std::vector<PostedMessage> Of(int msg) const;
    std::vector<int> Ids() const;
    std::size_t Count() const;
    void Clear();
    // Waits (with a deadline) until msg was posted.
    bool WaitFor(int msg, std::chrono::milliseconds deadline = testsupport::kPatience) const;

private:
    mutable std::mutex lock;
    mutable std::condition_variable posted_signal;
    std::vector<PostedMessage> posted;
    std::atomic<bool> refusing{false};
};

// Installs a window for the scope of a test and clears it afterwards.
class ScopedMainWindow {
public:
    explicit ScopedMainWindow(MainWindowSink& window) { MainWindowHolder::SetWindow(&window); }
    ~ScopedMainWindow() { MainWindowHolder::ClearWindow(); }
    ScopedMainWindow(const ScopedMainWindow&) = delete;
    ScopedMainWindow& operator=(const ScopedMainWindow&) = delete;
};

} // namespace testsupport
