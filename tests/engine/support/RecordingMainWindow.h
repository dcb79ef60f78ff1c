#pragma once
// A main window that records what the engine posts to it. It takes every
// message (unless told to refuse), keeps the text of heap-text and
// message-box payloads and frees the payloads as the dialog would.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/MainWindowHolder.h"

namespace testsupport {

struct PostedMessage {
    int msg = 0;
    std::uint64_t wParam = 0;
    std::uint64_t lParam = 0;
    std::string text;    // WM_STATUS_TEXT text, or a message box's text
    std::string caption; // a message box's caption
    unsigned flags = 0;  // a message box's flags
};

class RecordingMainWindow final : public MainWindowSink {
public:
    bool PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam) override;

    void Refuse(bool refuse) { refusing = refuse; }
    std::vector<PostedMessage> Posted() const;
    std::size_t Count() const;
    void Clear();

private:
    mutable std::mutex lock;
    std::vector<PostedMessage> posted;
    std::atomic<bool> refusing{false};
};

// Installs a window for the scope of a test and clears it afterwards.
class ScopedMainWindow {
public:
    explicit ScopedMainWindow(MainWindowSink& window) { MainWindowHolder::SetWindow(&window); }
    ~ScopedMainWindow() { MainWindowHolder::ClearWindow(); }
};

} // namespace testsupport
