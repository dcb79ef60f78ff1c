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

MessagePort::MessagePort(QObject* target, Dispatch dispatch) : target_(target), dispatch_(std::move(dispatch))
{
    NewSpareLocked();
}

MessagePort::~MessagePort() { delete spare_; }

void MessagePort::NewSpareLocked()
{
    if (spare_ == nullptr)
        spare_ = new QEvent(EventType());
}

void MessagePort::WakeLocked()
{
    // One wake-up event at a time; each handles one message and wakes again
    // while messages remain, so nested event loops keep the order too.
    // Whenever no wake-up is pending a spare event is at hand.
    if (!wakePending_ && target_ != nullptr && spare_ != nullptr) {
        wakePending_ = true;
        QEvent* e = spare_;
        spare_ = nullptr;
        QCoreApplication::postEvent(target_, e);
    }
}

bool MessagePort::Post(int msg, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(mutex_);
    if (target_ == nullptr)
        return false;
    queue_.push_back(Item{msg, wParam, lParam, nullptr});
    WakeLocked();
    return true;
}

LRESULT MessagePort::Send(int msg, WPARAM wParam, LPARAM lParam)
{
    std::unique_lock lock(mutex_);
    if (target_ == nullptr)
        return 0;
    if (QThread::currentThread() == target_->thread()) {
        lock.unlock();
        return dispatch_(msg, wParam, lParam);
    }
    auto reply = std::make_shared<Reply>();
    queue_.push_back(Item{msg, wParam, lParam, reply});
    WakeLocked();
    replied_.wait(lock, [&] { return reply->done; });
    return reply->result;
}

bool MessagePort::IsAttached() const
{
    std::lock_guard lock(mutex_);
    return target_ != nullptr;
}

size_t MessagePort::Pending() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void MessagePort::SetDropHandler(DropHandler handler)
{
    std::lock_guard lock(mutex_);
    dropHandler_ = std::move(handler);
}

void MessagePort::DeliverOne()
{
    Item item;
    {
        std::lock_guard lock(mutex_);
        wakePending_ = false;
        NewSpareLocked();
        if (target_ == nullptr || queue_.empty())
            return;
        item = std::move(queue_.front());
        queue_.pop_front();
        if (!queue_.empty())
            WakeLocked();
    }
    const LRESULT result = dispatch_(item.msg, item.wParam, item.lParam);
    if (item.reply) {
        std::lock_guard lock(mutex_);
        item.reply->result = result;
        item.reply->done = true;
        replied_.notify_all();
    }
}

void MessagePort::Detach()
{
    std::deque<Item> dropped;
    DropHandler handler;
    {
        std::lock_guard lock(mutex_);
        target_ = nullptr;
        delete spare_;
        spare_ = nullptr;
        dropped.swap(queue_);
        handler = dropHandler_;
        for (Item& item : dropped) {
            if (item.reply) {
                item.reply->result = 0;
                item.reply->done = true;
            }
        }
        replied_.notify_all();
    }
    if (handler) {
        for (const Item& item : dropped)
            if (!item.reply)
                handler(item.msg, item.wParam, item.lParam);
    }
}

} // namespace ui
