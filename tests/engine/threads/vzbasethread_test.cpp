// test-label: threads
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/threads/ThreadMessages.h"
#include "engine/threads/VzBaseThread.h"
#include "os/ThreadName.h"
#include "support/TestSupport.h"

using testsupport::WaitUntil;

namespace {

using namespace testsupport;

// The ids lie above WM_APP, and the switch in OnMessage must know each of them. An id it doesn't
// know, such as WM_APP + 0x7FF, gets the "not handled" answer.
constexpr int kEcho = WM_APP + 0x700; // answers wParam
constexpr int kThrowVzExc = WM_APP + 0x701;
constexpr int kThrowOther = WM_APP + 0x702;
constexpr int kBlock = WM_APP + 0x703;    // waits until released
constexpr int kWhoAmI = WM_APP + 0x704;   // records the thread's name
constexpr int kSelfSend = WM_APP + 0x705; // sends to its own object

// A thread object that records what reaches its hooks.
class ProbeThread : public VzBaseThread {
public:
    ProbeThread() : VzBaseThread("Probe-Thread") {}
    // The order matters. Release lets a handler stuck in kBlock return, so that Stop need not run
    // into its timeout. The wait for the end must happen here and not in the base class, because
    // the loop still calls this class's hooks and uses its mutex and vectors.
    ~ProbeThread() override
    {
        Release();
        Stop();
        WaitUntilEnded();
    }

    std::vector<std::uint64_t> Seen() const
    {
        // Returns a copy made under the lock, since the thread may append to the vector while a
        // test compares it.
        std::lock_guard<std::mutex> g(lock);
        return seen;
    }
    int IdleCalls() const { return idleCalls; }
    int StopCalls() const { return stopCalls; }
    void RefuseStart() { refuseStart = true; }
    // The flag is set under the mutex, so a handler that has just tested it and is about to sleep
    // cannot miss the wake-up. It stays set: a later kBlock returns at once.
    void Release()
    {
        std::lock_guard<std::mutex> g(lock);
        released = true;
        cv.notify_all();
    }
    bool Blocked() const { return blocked; }
    std::string NameSeen() const
    {
        std::lock_guard<std::mutex> g(lock);
        return nameSeen;
    }
    int SelfSendResult() const { return selfSendResult; }

protected:
    int OnMessage(ThreadMessage& m) override
    {
        {
            // The word is recorded before the switch, so messages that throw or are unknown show
            // up in Seen() too. The inner scope drops the lock first, because kBlock and kWhoAmI
            // take the same mutex again and it is not recursive.
            std::lock_guard<std::mutex> g(lock);
            seen.push_back(m.wParam);
        }
        switch (m.id) {
        case kEcho:
            return static_cast<int>(m.wParam);
        case kThrowVzExc:
            throw VzExc(7, "broken");
        case kThrowOther:
            throw std::runtime_error("broken");
        case kBlock: {
            std::unique_lock<std::mutex> g(lock);
            blocked = true;
            // While it sleeps the wait gives up the mutex, so Seen() and Release() still work on a
            // blocked thread.
            cv.wait(g, [this] { return released; });
            return 0;
        }
        case kWhoAmI: {
            std::lock_guard<std::mutex> g(lock);
            // The name is read on the thread object's own thread; a test asking pthread_self()
            // directly would get the name of the test runner.
            nameSeen = os::GetThreadName(pthread_self());
            return 0;
        }
        case kSelfSend:
            // The inner result is kept aside instead of returned, so the outer send can answer 0
            // and the two results cannot be confused.
            selfSendResult = SendToThread(kEcho, 5, 0);
            return 0;
        default:
            return -1;
        }
    }
    bool OnStart(void*, int, std::uint32_t) override { return !refuseStart; }
    void OnStop() override { ++stopCalls; }
    void OnIdle() override { ++idleCalls; }

private:
    mutable std::mutex lock;
    std::condition_variable cv;
    std::vector<std::uint64_t> seen;
    std::string nameSeen;
    std::atomic<int> idleCalls{0};
    std::atomic<int> stopCalls{0};
    std::atomic<int> selfSendResult{0};
    std::atomic<bool> refuseStart{false};
    std::atomic<bool> blocked{false};
    bool released = false;
};

TEST(VzBaseThread, QueueHolds512AndRefusesThe513thThenDeliversInOrder)
{
    // Posting works before Start, and with no loop taking messages out, the limit is met at an
    // exact count.
    ProbeThread t;
    for (std::uint64_t i = 0; i < VzBaseThread::kQueueLimit; ++i)
        ASSERT_TRUE(t.PostToThread(kEcho, i, 0)) << i;
    EXPECT_FALSE(t.PostToThread(kEcho, 9999, 0));
    EXPECT_EQ(t.SendToThread(kEcho, 9999, 0), -1); // at once, not after a wait
    // A refused post of a heap payload frees it (checked by the leak checker).
    EXPECT_FALSE(t.PostToThread(WM_LOG_MESSAGE, NewPayload<std::int32_t>(1), NewPayload<std::string>("lost")));
    // None of the three refused messages left an entry behind.
    EXPECT_EQ(t.QueuedCount(), VzBaseThread::kQueueLimit);

    ASSERT_TRUE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE));
    ASSERT_TRUE(WaitUntil([&] { return t.Seen().size() == VzBaseThread::kQueueLimit; }));
    const auto seen = t.Seen();
    // Words 0 to 511 must stand at their own index; a refused 9999 that slipped in would show up
    // here.
    for (std::uint64_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], i);
}

TEST(VzBaseThread, SendReturnsTheHandlersResultAndQuitNeverReachesTheHandler)
{
    ProbeThread t;
    ASSERT_TRUE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE));
    EXPECT_EQ(t.SendToThread(kEcho, 42, 0), 42);
    EXPECT_EQ(t.SendToThread(WM_APP + 0x7FF, 1, 0), -1); // not handled
    EXPECT_EQ(t.SendToThread(WM_THREAD_QUIT, 77, 0), 0);
    // The quit message's 77 is missing from the record, although its sender was answered 0.
    EXPECT_EQ(t.Seen(), (std::vector<std::uint64_t>{42, 1}));
}

TEST(VzBaseThread, IdleRunsAfterEachMessageOnlyWhenThePeriodIsInfinite)
{
    ProbeThread t;
    ASSERT_TRUE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE));
    for (int i = 0; i < 5; ++i)
        t.SendToThread(kEcho, i, 0);
    // A send returns once its message is answered, but OnIdle runs after that, so the fifth call
    // may still be on its way.
    ASSERT_TRUE(WaitUntil([&] { return t.IdleCalls() == 5; }));
    t.Stop(); // the quit wake-up ends the loop before OnIdle
    EXPECT_EQ(t.IdleCalls(), 5);
    EXPECT_EQ(t.ExitCode(), 0);
}

TEST(VzBaseThread, IdleRunsRepeatedlyAtTheIdlePeriodWithoutMessages)
{
    ProbeThread t;
    ASSERT_TRUE(t.Start(nullptr, THREAD_PRIORITY_LOWEST, 10));
    // With a 10 ms period and nothing posted, the calls can come only from the idle timeout. The
    // test sets a lower bound because the exact number depends on scheduling.
    EXPECT_TRUE(WaitUntil([&] { return t.IdleCalls() >= 5; }));
    EXPECT_TRUE(t.Seen().empty());
}

TEST(VzBaseThread, StopOfANeverStartedThreadDoesNothing)
{
    ProbeThread t;
    t.Stop();
    EXPECT_EQ(t.StopCalls(), 0);
    EXPECT_FALSE(t.IsStarted());
}

TEST(VzBaseThread, RefusedOnStartCreatesNoThread)
{
    ProbeThread t;
    t.RefuseStart();
    EXPECT_FALSE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE));
    EXPECT_FALSE(t.IsStarted());
    t.Stop();
    // OnStop pairs with a successful start: after a refused one Stop does not call it.
    EXPECT_EQ(t.StopCalls(), 0);
}

TEST(VzBaseThread, AThreadEndedByAnExceptionAnswersLaterSendsAtOnce)
{
    for (const int thrower : {kThrowVzExc, kThrowOther}) {
        SCOPED_TRACE(thrower);
        ProbeThread t;
        ASSERT_TRUE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE));
        // The sender of the failing message is answered -1 too.
        EXPECT_EQ(t.SendToThread(thrower, 1, 0), -1);
        // The sender's answer does not prove that the loop has been left, so the end is awaited
        // before the exit code is read.
        ASSERT_TRUE(WaitUntil([&] { return t.HasEnded(); }));
        EXPECT_EQ(t.ExitCode(), 1);
        EXPECT_EQ(t.SendToThread(kEcho, 2, 0), -1);
        // A post only needs room in the queue, whereas a send would wait for an answer nobody can
        // give, hence the different results on the same ended thread.
        EXPECT_TRUE(t.PostToThread(kEcho, 3, 0)); // queued, never handled
        EXPECT_EQ(t.Seen(), std::vector<std::uint64_t>{1});
        t.Stop();
        // A thread that ended by itself still gets its one OnStop call, from the Stop of its
        // owner.
        EXPECT_EQ(t.StopCalls(), 1);
    }
}

TEST(VzBaseThread, SendsQueuedBehindAFailingMessageAreAnswered)
{
    ProbeThread t;
    t.PostToThread(kThrowVzExc, 0, 0);
    std::atomic<int> result{0};
    // The send blocks until it is answered, so it needs a thread of its own while the test goes on
    // to call Start.
    std::thread sender([&] { result = t.SendToThread(kEcho, 5, 0); });
    // Both messages must be queued before the start. Otherwise the thread could fail and end
    // first, and the send would be refused on arrival instead of being answered from the queue.
    ASSERT_TRUE(WaitUntil([&] { return t.QueuedCount() == 2; }));
    ASSERT_TRUE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE));
    sender.join();
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(t.ExitCode(), 1);
}

TEST(VzBaseThread, StopGivesUpAfterItsTimeoutAndTheObjectOutlivesTheThread)
{
    static_assert(VzBaseThread::kStopTimeoutMs == 30000);
    ProbeThread t;
    t.SetStopTimeoutMs(50);
    ASSERT_TRUE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE));
    t.PostToThread(kBlock, 0, 0);
    // Stop has to meet a handler that is already busy, or it could finish within its 50 ms and
    // nothing would time out.
    ASSERT_TRUE(WaitUntil([&] { return t.Blocked(); }));
    t.Stop();
    EXPECT_EQ(t.StopCalls(), 1); // called although the thread still runs
    EXPECT_FALSE(t.HasEnded());
    t.Release();
    EXPECT_TRUE(WaitUntil([&] { return t.HasEnded(); }));
    // No second Stop is needed: the loop ends normally, with code 0, as soon as the handler
    // returns.
    EXPECT_EQ(t.ExitCode(), 0);
}

TEST(VzBaseThread, NoSecondThreadStartsWhileOneOutlivesItsStop)
{
    ProbeThread t;
    t.SetStopTimeoutMs(50);
    ASSERT_TRUE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE));
    t.PostToThread(kBlock, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return t.Blocked(); }));
    t.Stop();
    EXPECT_FALSE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE)); // the old loop still runs
    t.Release();
    ASSERT_TRUE(WaitUntil([&] { return t.HasEnded(); }));
    // Once the old loop has ended, the same object can be started again and handles messages as
    // before.
    ASSERT_TRUE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE));
    EXPECT_EQ(t.SendToThread(kEcho, 9, 0), 9);
}

TEST(VzBaseThread, ABoundedSendGivesUpAtItsLimitAndTheMessageIsStillHandled)
{
    ProbeThread t;
    ASSERT_TRUE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE));
    EXPECT_EQ(t.SendToThreadFor(kEcho, 3, 0, std::chrono::seconds(30)), 3);
    t.PostToThread(kBlock, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return t.Blocked(); }));
    // Its wait ends although the thread is busy; the message waits its turn.
    EXPECT_EQ(t.SendToThreadFor(kEcho, 8, 0, std::chrono::milliseconds(20)), -1);
    // One that would point into this caller's memory is not sent at all.
    std::int32_t percent = 0;
    // With a limit, the caller may return while the message is still queued, and the thread would
    // then write through the address of a dead local variable.
    EXPECT_EQ(t.SendToThreadFor(WM_GET_BUFFER_LOAD, 0, ToPayloadWord(&percent), std::chrono::seconds(30)), -1);
    t.Release();
    // Handled after all, its answer dropped (the reply freed by the thread).
    ASSERT_TRUE(WaitUntil([&] { return t.Seen().size() == 3; }));
    // 3 is the first send, 0 the kBlock post and 8 the send whose wait ran out. The refused
    // WM_GET_BUFFER_LOAD also had wParam 0 and would have added a second 0.
    EXPECT_EQ(t.Seen(), (std::vector<std::uint64_t>{3, 0, 8}));
    EXPECT_EQ(t.SendToThreadFor(kEcho, 5, 0, std::chrono::seconds(30)), 5);
}

TEST(VzBaseThread, AGivenUpSendLeftInTheQueueIsFreedWithTheObject)
{
    auto t = std::make_unique<ProbeThread>();
    // No thread runs, so the 1 ms wait must run out while the message stays in the queue with its
    // heap payload.
    EXPECT_EQ(t->SendToThreadFor(WM_DURATION_ELAPSED, NewPayload<std::int64_t>(1), 0, std::chrono::milliseconds(1)),
              -1);
    t.reset(); // never started: the reply and the payload go with it (checked by the leak checker)
}

TEST(VzBaseThread, SendAfterAStopIsAnsweredAtOnce)
{
    ProbeThread t;
    ASSERT_TRUE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE));
    t.Stop();
    EXPECT_EQ(t.ExitCode(), 0);
    EXPECT_EQ(t.SendToThread(kEcho, 1, 0), -1);
}

TEST(VzBaseThread, SendToItsOwnThreadIsRefused)
{
    ProbeThread t;
    ASSERT_TRUE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE));
    EXPECT_EQ(t.SendToThread(kSelfSend, 0, 0), 0);
    // The handler would be waiting for a message that only it could handle, so the inner send must
    // fail rather than block forever.
    EXPECT_EQ(t.SelfSendResult(), -1);
}

TEST(VzBaseThread, ThreadNameIsCutToFifteenCharacters)
{
    ProbeThread t;
    ASSERT_TRUE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE));
    t.SetThreadName("FileManagementThread");
    // Used as a barrier: when the send returns, the name has been recorded and can be read.
    t.SendToThread(kWhoAmI, 0, 0);
    // "FileManagement" has 14 letters, so just the T of "Thread" still fits.
    EXPECT_EQ(t.NameSeen(), "FileManagementT");
    EXPECT_NE(t.ThreadId(), 0u);
}

TEST(VzBaseThread, PostsFromManyThreadsAllArriveInEachSendersOrder)
{
    ProbeThread t;
    ASSERT_TRUE(t.Start(nullptr, THREAD_PRIORITY_NORMAL, INFINITE));
    constexpr int kSenders = 4;
    constexpr int kEach = 100;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&t, s] {
            for (int i = 0; i < kEach; ++i) {
                // The sender goes in the upper 32 bits and its running number in the lower: sender
                // 2's message 7 is 0x200000007.
                const std::uint64_t word = static_cast<std::uint64_t>(s) << 32 | static_cast<std::uint64_t>(i);
                // Every tenth message is a send, so both ways into the queue are mixed. The posts
                // retry when refused, because four senders can fill the queue faster than it is
                // emptied.
                if (i % 10 == 0)
                    t.SendToThread(kEcho, word, 0);
                else
                    while (!t.PostToThread(kEcho, word, 0))
                        std::this_thread::yield();
            }
        });
    for (auto& s : senders)
        s.join();
    ASSERT_TRUE(WaitUntil([&] { return t.Seen().size() == kSenders * kEach; }));
    std::vector<std::uint64_t> next(kSenders, 0);
    for (const std::uint64_t w : t.Seen()) {
        const auto s = static_cast<std::size_t>(w >> 32);
        // Messages of different senders may interleave freely. Each sender's own numbers must run
        // 0, 1, 2 and so on, so a lost, doubled or overtaken message fails here.
        ASSERT_EQ(w & 0xFFFFFFFFu, next[s]);
        ++next[s];
    }
}

TEST(VzBaseThread, UndeliveredHeapPayloadsAreFreedWithTheObject)
{
    // Left queued on an object that never runs: the leak checker fails
    // this test if the payloads are not freed.
    ProbeThread t;
    t.PostToThread(WM_LOG_MESSAGE, NewPayload<std::int32_t>(2), NewPayload<std::string>("never written"));
    t.PostToThread(WM_FILE_PROGRESS, NewPayload<std::uint64_t>(1), NewPayload<std::uint64_t>(2));
    EXPECT_EQ(t.QueuedCount(), 2u);
}

} // namespace
