#pragma once
// The mailbox of a window: any thread posts (message id, wParam, lParam) into
// it, and the window's own thread handles the messages one by one in the
// order they were posted. A send waits for the handler's result. The port
// outlives its window: once the window is gone a post returns false and a
// send returns 0, so a late poster never touches a destroyed window.
#include <QEvent>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace ui {

// The engine's message words, unsigned on both sides; a result may be
// negative.
using WPARAM = std::uint64_t;
using LPARAM = std::uint64_t;
using LRESULT = std::int64_t;

class MessagePort {
public:
    using Dispatch = std::function<LRESULT(int msg, WPARAM, LPARAM)>;
    using DropHandler = std::function<void(int msg, WPARAM, LPARAM)>;

    // target receives the wake-up events on its thread; dispatch runs there.
    MessagePort(QObject* target, Dispatch dispatch);
    ~MessagePort();
    MessagePort(const MessagePort&) = delete;
    MessagePort& operator=(const MessagePort&) = delete;

    // Thread-safe. False when the window is gone.
    bool Post(int msg, WPARAM wParam, LPARAM lParam);
    // Thread-safe; waits for the result. On the window's own thread the
    // handler is called directly. 0 when the window is gone.
    LRESULT Send(int msg, WPARAM wParam, LPARAM lParam);
    bool IsAttached() const;
    // Messages waiting to be handled.
    size_t Pending() const;
    // Called, after the window is gone, for every post it never handled, so
    // that heap payloads can be freed.
    void SetDropHandler(DropHandler handler);

    // For the owning window: handles the oldest message (on its thread).
    void DeliverOne();
    // For the owning window: cuts the port off, before the window dies.
    void Detach();

    static QEvent::Type EventType();

private:
    struct Reply {
        bool done = false;
        LRESULT result = 0;
    };
    struct Item {
        int msg;
        WPARAM wParam;
        LPARAM lParam;
        std::shared_ptr<Reply> reply; // null for a post
    };

    void WakeLocked();
    void NewSpareLocked();

    mutable std::mutex mutex;
    std::condition_variable replied;
    QObject* target;
    const Dispatch dispatch;
    DropHandler dropHandler;
    std::deque<Item> queue;
    bool wakePending = false;
    // The next wake-up event, made on the window's thread so that the event's
    // memory never passes between threads outside this lock.
    QEvent* spare = nullptr;
};

} // namespace ui
