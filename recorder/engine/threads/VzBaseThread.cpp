/*
 * Runs a worker thread around a locked message queue. Posts and sends go through Enqueue;
 * MessageLoop takes one message at a time and Dispatch gives it to OnMessage. A send also carries
 * a ThreadReply, on which the sender waits until Dispatch, or ThreadProc at the end of the thread,
 * signals it. queueLock guards the queue, its count and the ended flag. Stop waits a limited time
 * for the thread, and one that is late is kept in stragglers and joined later.
 */
#include "engine/threads/VzBaseThread.h"

#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

#include "engine/threads/ThreadMessages.h"
#include "os/DebugOutput.h"
#include "os/ThreadName.h"

namespace {

// Lower nice values mean higher priority, so the values above normal map to negative numbers.
int NiceFor(int priority)
{
    switch (priority) {
    case THREAD_PRIORITY_IDLE:
        return 19;
    case THREAD_PRIORITY_LOWEST:
        return 5;
    case THREAD_PRIORITY_BELOW_NORMAL:
        return 2;
    case THREAD_PRIORITY_ABOVE_NORMAL:
        return -2;
    case THREAD_PRIORITY_HIGHEST:
        return -5;
    case THREAD_PRIORITY_TIME_CRITICAL:
        return -10;
    default:
        return 0;
    }
}

void ApplyPriority(int priority)
{
    if (priority == THREAD_PRIORITY_NORMAL)
        return;
    // Linux accepts a thread id here and changes that thread alone, so this has to run on the new
    // thread itself.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    // Best effort: an ordinary user may not raise a priority.
    (void)::setpriority(PRIO_PROCESS, tid, NiceFor(priority));
}

} // namespace

// Wakes the waiting sender, or deletes the reply when the sender gave up. The caller must not
// touch the reply afterwards in either case.
void ThreadReply::Signal()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!abandoned) {
            signalled = true;
            // Notified under the lock: the sender cannot leave its wait, and destroy a reply on
            // its stack, before this call is done.
            event.notify_one();
            return;
        }
    }
    delete this;
}

bool ThreadReply::WaitFor(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> guard(lock);
    if (event.wait_for(guard, limit, [this] { return signalled; })) {
        signalled = false;
        return true;
    }
    // Set under the same lock that Signal takes, so exactly one side ends up owning the reply.
    // After a false return the caller must not delete it.
    abandoned = true;
    return false;
}

void ThreadReply::Wait()
{
    std::unique_lock<std::mutex> guard(lock);
    event.wait(guard, [this] { return signalled; });
    signalled = false;
}

VzBaseThread::VzBaseThread(std::string objectName) : name(std::move(objectName)) {}

VzBaseThread::~VzBaseThread()
{
    // A subclass stops its thread in its own destructor; this only keeps a
    // forgotten thread from outliving the object.
    if (threadHandle.joinable()) {
        stopRequested = true;
        PostToThread(WM_THREAD_QUIT, 0, 0);
        threadHandle.join();
    }
    WaitUntilEnded();
    for (const ThreadMessage& m : queue) {
        FreeMessagePayload(m.id, m.wParam, m.lParam);
        if (m.reply)
            m.reply->Signal(); // an abandoned one is deleted
    }
}

void VzBaseThread::WaitUntilEnded()
{
    for (std::thread& t : stragglers)
        if (t.joinable())
            t.join();
    stragglers.clear();
}

bool VzBaseThread::OnOwnThread() const { return runningThread.load() == std::this_thread::get_id(); }

// Adds a message unless the queue is full or a send comes after the thread has ended. Posts are
// still accepted then and stay queued. On refusal the payloads remain with the caller, which frees
// them.
bool VzBaseThread::Enqueue(const ThreadMessage& message)
{
    std::lock_guard<std::mutex> guard(queueLock);
    if (queueCount >= kQueueLimit)
        return false;
    if (message.reply && ended)
        return false; // nobody would ever answer
    queue.push_back(message);
    ++queueCount;
    queueSignal.notify_one();
    return true;
}

bool VzBaseThread::PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    if (Enqueue(ThreadMessage{id, wParam, lParam, nullptr}))
        return true;
    FreeMessagePayload(id, wParam, lParam);
    return false;
}

int VzBaseThread::SendToThread(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    // The thread would wait for an answer that only its own loop can give.
    if (OnOwnThread()) {
        os::DebugPrintf("%s: refused a send of %s to its own thread\n", name.c_str(), MessageName(id));
        FreeMessagePayload(id, wParam, lParam);
        return -1;
    }
    // The reply can live on the stack because Wait has no time limit and returns only after
    // Signal.
    ThreadReply reply;
    if (!Enqueue(ThreadMessage{id, wParam, lParam, &reply})) {
        FreeMessagePayload(id, wParam, lParam);
        return -1;
    }
    reply.Wait();
    return reply.result;
}

// Like SendToThread, but gives up after limit. The message then stays queued and may still be
// handled, so -1 does not prove that nothing was done.
int VzBaseThread::SendToThreadFor(int id, std::uint64_t wParam, std::uint64_t lParam, std::chrono::milliseconds limit)
{
    const MessageInfo* info = FindMessage(id);
    // After a timeout the sender moves on, and a pointer into its memory could dangle by the time
    // the message is handled.
    const bool callerMemory =
        info && (info->wParam == PayloadKind::CallerPointer || info->lParam == PayloadKind::CallerPointer);
    if (callerMemory || OnOwnThread()) {
        os::DebugPrintf("%s: refused a bounded send of %s\n", name.c_str(), MessageName(id));
        FreeMessagePayload(id, wParam, lParam);
        return -1;
    }
    auto reply = std::make_unique<ThreadReply>();
    if (!Enqueue(ThreadMessage{id, wParam, lParam, reply.get()})) {
        FreeMessagePayload(id, wParam, lParam);
        return -1;
    }
    if (!reply->WaitFor(limit)) {
        static_cast<void>(reply.release()); // the answering thread deletes it
        return -1;
    }
    return reply->result;
}

bool VzBaseThread::Start(void* param, int newPriority, std::uint32_t newIdleTimeoutMs)
{
    if (threadHandle.joinable())
        return false;
    // A thread that outlived an earlier Stop still runs the loop; a second
    // one would share its queue.
    if (!stragglers.empty() && !HasEnded())
        return false;
    // Cleared only after the straggler check, as a late thread still needs to see the flag to
    // leave its loop.
    stopRequested = false;
    priority = newPriority;
    idleTimeoutMs = newIdleTimeoutMs;
    if (!OnStart(param, newPriority, newIdleTimeoutMs))
        return false;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        // Set before the thread exists, so that the true written by a thread that ends quickly is
        // not overwritten.
        ended = false;
    }
    exitCode = -1;
    try {
        threadHandle = std::thread(&VzBaseThread::ThreadProc, this);
    } catch (const std::system_error&) {
        return false;
    }
    started = true;
    return true;
}

void VzBaseThread::Stop()
{
    if (!threadHandle.joinable())
        return;
    if (OnOwnThread()) {
        // A thread cannot join itself. The handle stays joinable, so Start refuses until another
        // thread has called Stop.
        stopRequested = true; // the loop returns after this wake-up
        return;
    }
    // The flag goes first, because the quit message merely wakes the loop. If a full queue refuses
    // that message, the loop has work anyway and sees the flag after its next message.
    stopRequested = true;
    PostToThread(WM_THREAD_QUIT, 0, 0);
    bool endedInTime = false;
    {
        std::unique_lock<std::mutex> guard(queueLock);
        // Testing ended also covers a thread that finished before this wait began.
        endedInTime = endedSignal.wait_for(guard, std::chrono::milliseconds(stopTimeoutMs), [this] { return ended; });
    }
    started = false;
    if (endedInTime) {
        threadHandle.join();
    } else {
        os::DebugPrintf("%s: thread did not end within %u ms\n", name.c_str(), stopTimeoutMs);
        stragglers.push_back(std::move(threadHandle)); // joined by the destructor
    }
    // Also called after a timeout, when the old thread may still be inside a handler.
    OnStop();
}

void VzBaseThread::SetThreadName(const std::string& threadName)
{
    if (threadHandle.joinable())
        os::SetThreadName(threadHandle.native_handle(), threadName);
}

bool VzBaseThread::HasEnded() const
{
    std::lock_guard<std::mutex> guard(queueLock);
    return ended;
}

// Takes the next message without dispatching it. Its payloads, and the reply of a send, become the
// caller's to free and to answer.
bool VzBaseThread::TakeQueued(ThreadMessage& message)
{
    std::lock_guard<std::mutex> guard(queueLock);
    if (queueCount == 0)
        return false;
    message = queue.front();
    queue.pop_front();
    --queueCount;
    return true;
}

std::size_t VzBaseThread::QueuedCount() const
{
    std::lock_guard<std::mutex> guard(queueLock);
    return queueCount;
}

// Returns 0 after a normal end and 1 after an exception, which is caught here because one leaving
// a std::thread would terminate the program.
int VzBaseThread::Run()
{
    ApplyPriority(priority);
    try {
        MessageLoop();
        return 0;
    } catch (VzExc exc) {
        OnException(exc);
    } catch (...) {
        OnUnknownException();
    }
    return 1;
}

void VzBaseThread::MessageLoop()
{
    for (;;) {
        ThreadMessage message;
        bool got = false;
        {
            std::unique_lock<std::mutex> guard(queueLock);
            const auto pending = [this] { return queueCount > 0; };
            if (idleTimeoutMs == INFINITE)
                queueSignal.wait(guard, pending);
            else
                queueSignal.wait_for(guard, std::chrono::milliseconds(idleTimeoutMs), pending);
            // A timed wait can also end with an empty queue, and then only OnIdle runs.
            if (queueCount > 0) {
                message = queue.front();
                queue.pop_front();
                --queueCount;
                got = true;
            }
        }
        // Dispatched without the lock, so a handler can post to its own thread.
        if (got)
            Dispatch(message);
        // Checked after each wake-up, so messages still queued behind the current one are not
        // handled once a stop is requested.
        if (stopRequested)
            return;
        OnIdle();
    }
}

void VzBaseThread::Dispatch(ThreadMessage& message)
{
    // Remembered so that ThreadProc can still answer the sender if OnMessage throws.
    currentReply = message.reply;
    const int result = message.id == WM_THREAD_QUIT ? 0 : OnMessage(message);
    currentReply = nullptr;
    if (message.reply) {
        message.reply->result = result;
        message.reply->Signal();
    }
}

void VzBaseThread::OnIdle() {}
void VzBaseThread::ReservedHook() {}
void VzBaseThread::OnException(VzExc) {}
void VzBaseThread::OnUnknownException() {}

int VzBaseThread::ThreadProc(VzBaseThread* self)
{
    self->threadId = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    self->runningThread = std::this_thread::get_id();
    const int code = self->Run();
    if (code != 0)
        os::DebugPrintf("%s: thread ended after an exception\n", self->name.c_str());
    self->exitCode = code;

    // Answer every waiting sender with -1: the one whose handler threw and
    // those still queued. Posts stay queued, unhandled, as before.
    std::vector<ThreadMessage> unanswered;
    if (self->currentReply) {
        // Id 0 is not in the table, so the clean-up below frees nothing for this message: its
        // payloads already went to the handler.
        unanswered.push_back(ThreadMessage{0, 0, 0, self->currentReply});
        self->currentReply = nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(self->queueLock);
        for (auto it = self->queue.begin(); it != self->queue.end();) {
            if (it->reply) {
                unanswered.push_back(*it);
                it = self->queue.erase(it);
                --self->queueCount;
            } else {
                ++it;
            }
        }
        // Set under the same lock as the sweep, so no send can slip in between: Enqueue refuses
        // every later one.
        self->ended = true;
        self->runningThread = std::thread::id();
        self->endedSignal.notify_all();
    }
    // The replies belong to their senders, who may return as soon as they
    // are signalled.
    for (ThreadMessage& m : unanswered) {
        FreeMessagePayload(m.id, m.wParam, m.lParam);
        m.reply->result = -1;
        m.reply->Signal();
    }
    return code;
}
