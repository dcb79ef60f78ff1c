/*
 * Carries messages from any thread to the target's thread through a queue under one mutex. Post
 * and Send append an item and post a Qt event to the target; each such event calls for one
 * DeliverOne, which dispatches the oldest item and, for a send, hands the result back to the
 * waiting thread. Detach must run before the target dies: it empties the queue and releases the
 * waiting senders.
 */
#include "ui/MessagePort.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace ui {

QEvent::Type MessagePort::EventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

MessagePort::MessagePort(QObject* target, Dispatch dispatch) : target(target), dispatch(std::move(dispatch))
{
    NewSpareLocked();
}

MessagePort::~MessagePort() { delete spare; }

void MessagePort::NewSpareLocked()
{
    if (spare == nullptr)
        spare = new QEvent(EventType());
}

void MessagePort::WakeLocked()
{
    // One wake-up event at a time; each handles one message and wakes again
    // while messages remain, so nested event loops keep the order too.
    // Whenever no wake-up is pending a spare event is at hand.
    if (!wakePending && target != nullptr && spare != nullptr) {
        wakePending = true;
        QEvent* e = spare;
        // postEvent takes ownership of the event, so the port must let go of it.
        spare = nullptr;
        QCoreApplication::postEvent(target, e);
    }
}

bool MessagePort::Post(int msg, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(mutex);
    if (target == nullptr)
        return false;
    queue.push_back(Item{msg, wParam, lParam, nullptr});
    WakeLocked();
    return true;
}

LRESULT MessagePort::Send(int msg, WPARAM wParam, LPARAM lParam)
{
    std::unique_lock lock(mutex);
    if (target == nullptr)
        return 0;
    if (QThread::currentThread() == target->thread()) {
        // The handler may post or send to this same port, and the mutex is not recursive.
        lock.unlock();
        return dispatch(msg, wParam, lParam);
    }
    auto reply = std::make_shared<Reply>();
    queue.push_back(Item{msg, wParam, lParam, reply});
    WakeLocked();
    // The wait releases the lock. notify_all wakes every waiting sender, so each one checks its
    // own reply.
    replied.wait(lock, [&] { return reply->done; });
    return reply->result;
}

bool MessagePort::IsAttached() const
{
    std::lock_guard lock(mutex);
    return target != nullptr;
}

size_t MessagePort::Pending() const
{
    std::lock_guard lock(mutex);
    return queue.size();
}

void MessagePort::SetDropHandler(DropHandler handler)
{
    std::lock_guard lock(mutex);
    dropHandler = std::move(handler);
}

void MessagePort::DeliverOne()
{
    Item item;
    {
        std::lock_guard lock(mutex);
        // The flag and the spare are both renewed before WakeLocked below, which does nothing
        // without them.
        wakePending = false;
        NewSpareLocked();
        if (target == nullptr || queue.empty())
            return;
        item = std::move(queue.front());
        queue.pop_front();
        // The next wake-up is posted before dispatch, so a handler that runs its own event loop
        // still receives the following messages.
        if (!queue.empty())
            WakeLocked();
    }
    const LRESULT result = dispatch(item.msg, item.wParam, item.lParam);
    if (item.reply) {
        std::lock_guard lock(mutex);
        item.reply->result = result;
        item.reply->done = true;
        replied.notify_all();
    }
}

void MessagePort::Detach()
{
    std::deque<Item> dropped;
    DropHandler handler;
    {
        std::lock_guard lock(mutex);
        target = nullptr;
        delete spare;
        spare = nullptr;
        dropped.swap(queue);
        // Copied under the lock but called after it is released, so the handler may use the port.
        handler = dropHandler;
        for (Item& item : dropped) {
            if (item.reply) {
                item.reply->result = 0;
                item.reply->done = true;
            }
        }
        replied.notify_all();
    }
    if (handler) {
        // Sends are left out, as their callers were already answered with 0.
        for (const Item& item : dropped)
            if (!item.reply)
                handler(item.msg, item.wParam, item.lParam);
    }
}

} // namespace ui
