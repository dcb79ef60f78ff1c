/*
 * Keeps one window pointer for the whole process behind a mutex and passes messages on to it. Post
 * holds that mutex while the window takes the message, so SetWindow cannot return in the middle of
 * a post. PostMessageBox builds on Post.
 */
#include "engine/threads/MainWindowHolder.h"

#include <mutex>
#include <string>

#include "engine/threads/ReportMessage.h"
#include "engine/threads/ThreadMessages.h"

namespace {

struct Holder {
    std::mutex lock;
    MainWindowSink* window = nullptr;
};

Holder& TheHolder()
{
    static Holder* holder = new Holder; // usable by threads during exit
    return *holder;
}

} // namespace

void MainWindowHolder::SetWindow(MainWindowSink* window)
{
    Holder& h = TheHolder();
    std::lock_guard<std::mutex> guard(h.lock);
    h.window = window;
}

MainWindowSink* MainWindowHolder::GetWindow()
{
    Holder& h = TheHolder();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.window;
}

int MainWindowHolder::Post(int msg, std::uint64_t wParam, std::uint64_t lParam)
{
    bool posted = false;
    {
        Holder& h = TheHolder();
        // The mutex is not recursive, so the window's PostMessage must not call back into this
        // class.
        std::lock_guard<std::mutex> guard(h.lock);
        if (h.window)
            posted = h.window->PostMessage(msg, wParam, lParam);
    }
    // Covers both a missing window and one that refused the message, and runs after the lock is
    // released.
    if (!posted)
        FreeMessagePayload(msg, wParam, lParam);
    return posted ? 1 : 0;
}

int MainWindowHolder::PostMessageBox(std::string_view text, std::string_view caption, unsigned flags, bool alsoToLog)
{
    if (alsoToLog) {
        const unsigned icon = flags & MB_ICONMASK;
        const LogLevel level = icon == MB_ICONERROR ? LOG_ALARM : icon == MB_ICONWARNING ? LOG_WARN : LOG_INFO;
        // Logged before the post and by another route, so the text reaches the log route even
        // without a window.
        ReportMessage(level, text, false, true);
    }
    auto* request = new MessageBoxRequest{std::string(text), std::string(caption), flags};
    return Post(WM_SHOW_MESSAGE_BOX, ToPayloadWord(request), 0);
}
