// test-label: threads
// Window messages from other threads: order, sends that wait, and what a
// late poster sees once the window is gone.
#include "support/QtTestApp.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using testsupport::WaitHandlingEvents;

namespace {

// Exercises the message port of a dialog, through which other threads post messages or send them
// and wait for a result. Handlers record what arrives, worker threads use a shared port, and
// WaitHandlingEvents runs the event loop until the expected records are there. The plain
// containers need no lock as long as handlers run on the UI thread; flags and results that workers
// write are atomic. A port is held by shared_ptr, so it can outlive its dialog, and one test
// checks what callers get back then.
constexpr int kMsgA = 0x8001;
constexpr int kMsgB = 0x8002;

using MessagePortTest = testsupport::QtTest;

TEST_F(MessagePortTest, PostsFromManyThreadsArriveInEachThreadsOrderOnTheUiThread)
{
    ui::Dialog dlg;
    struct Got {
        int msg;
        ui::WPARAM w;
        ui::LPARAM l;
        bool onUiThread;
    };
    std::vector<Got> got;
    auto record = [&](int msg) {
        // msg is copied because it is a parameter of record and gone once record returns; got
        // lives in the test body and may be referenced.
        return [&, msg](ui::WPARAM w, ui::LPARAM l) {
            got.push_back({msg, w, l, QThread::currentThread() == qApp->thread()});
            return ui::LRESULT(0);
        };
    };
    dlg.OnMessage(kMsgA, record(kMsgA));
    dlg.OnMessage(kMsgB, record(kMsgB));

    constexpr int kThreads = 4, kEach = 300;
    std::shared_ptr<ui::MessagePort> port = dlg.Port();
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied since the loop changes it. w carries the thread and l counts 0 to 299, so
        // each record tells where it came from and its place there.
        posters.emplace_back([port, t] {
            for (int i = 0; i < kEach; ++i)
                ASSERT_TRUE(port->Post(t % 2 ? kMsgB : kMsgA, ui::WPARAM(t), ui::LPARAM(i)));
        });
    }
    for (auto& p : posters)
        p.join();
    ASSERT_TRUE(WaitHandlingEvents([&] { return got.size() == size_t(kThreads * kEach); }));

    // next[w] is the l expected next from thread w. Threads may interleave freely, but thread 2
    // must bring 0, 1, 2 and so on in turn.
    std::vector<ui::LPARAM> next(kThreads, 0);
    for (const Got& g : got) {
        ASSERT_TRUE(g.onUiThread);
        // Has to stop the test on failure, because g.w is an index into next below.
        ASSERT_LT(g.w, ui::WPARAM(kThreads));
        EXPECT_EQ(g.msg, g.w % 2 ? kMsgB : kMsgA); // each id reaches its own handler
        EXPECT_EQ(g.l, next[g.w]++);
    }
}

TEST_F(MessagePortTest, SendWaitsForTheHandlersResultAndRunsDirectlyOnTheUiThread)
{
    ui::Dialog dlg;
    std::atomic<int> calls{0};
    dlg.OnMessage(kMsgA, [&](ui::WPARAM w, ui::LPARAM l) {
        ++calls;
        // The arguments weigh differently, so swapped ones would show: 4 and 2 give 42, not 24.
        return ui::LRESULT(w) * 10 + l;
    });

    // On the dialog's own thread: handled at once, no event loop needed.
    EXPECT_EQ(dlg.SendMessage(kMsgA, 4, 2), 42);
    EXPECT_EQ(calls.load(), 1);

    std::atomic<ui::LRESULT> result{-1};
    std::atomic<bool> done{false};
    std::thread sender([port = dlg.Port(), &result, &done] {
        result = port->Send(kMsgA, 7, 3);
        done = true;
    });
    // The sender stays blocked until the UI thread handles the message.
    ASSERT_TRUE(WaitHandlingEvents([&] { return done.load(); }));
    // Joined only after done is set: joining earlier would block the very thread that has to
    // answer the send.
    sender.join();
    EXPECT_EQ(result.load(), 73);
    EXPECT_EQ(calls.load(), 2);
}

TEST_F(MessagePortTest, PostsAndSendsInterleavedKeepTheirOrder)
{
    ui::Dialog dlg;
    std::vector<ui::LPARAM> order;
    dlg.OnMessage(kMsgA, [&](ui::WPARAM, ui::LPARAM l) {
        order.push_back(l);
        return ui::LRESULT(l);
    });
    std::atomic<bool> done{false};
    std::thread t([port = dlg.Port(), &done] {
        port->Post(kMsgA, 0, 1);
        port->Post(kMsgA, 0, 2);
        EXPECT_EQ(port->Send(kMsgA, 0, 3), 3);
        port->Post(kMsgA, 0, 4);
        done = true;
    });
    // done alone is not enough: the thread sets it right after posting 4, which may still be
    // queued then.
    ASSERT_TRUE(WaitHandlingEvents([&] { return done.load() && order.size() == 4; }));
    t.join();
    EXPECT_EQ(order, (std::vector<ui::LPARAM>{1, 2, 3, 4}));
}

TEST_F(MessagePortTest, AfterTheWindowIsGonePostsFailSendsReturnZeroAndPendingPostsAreHandedBack)
{
    auto dlg = std::make_unique<ui::Dialog>();
    int handled = 0;
    dlg->OnMessage(kMsgA, [&](ui::WPARAM, ui::LPARAM) {
        ++handled;
        return ui::LRESULT(1);
    });
    std::shared_ptr<ui::MessagePort> port = dlg->Port();
    std::vector<ui::LPARAM> dropped;
    port->SetDropHandler([&](int msg, ui::WPARAM, ui::LPARAM l) {
        EXPECT_EQ(msg, kMsgA);
        dropped.push_back(l);
    });

    // A sender blocked while the window dies is released with 0.
    std::atomic<ui::LRESULT> sendResult{-1};
    std::thread sender([port, &sendResult] { sendResult = port->Send(kMsgA, 0, 99); });
    // Wait without handling events: the send must still be queued when the window dies.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (port->Pending() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The send is first in the queue; 5 and 6 go in behind it, so three messages are pending when
    // the dialog dies.
    ASSERT_EQ(port->Pending(), 1u);
    ASSERT_TRUE(port->Post(kMsgA, 0, 5));
    ASSERT_TRUE(port->Post(kMsgA, 0, 6));

    // The blocked send has to be answered here, or the join below would never return. Its 99 is
    // not among the dropped values, as its sender learns the outcome from the result.
    dlg.reset();
    sender.join();
    EXPECT_EQ(sendResult.load(), 0);
    EXPECT_EQ(dropped, (std::vector<ui::LPARAM>{5, 6}));
    EXPECT_FALSE(port->IsAttached());
    EXPECT_FALSE(port->Post(kMsgA, 0, 7));
    EXPECT_EQ(port->Send(kMsgA, 0, 8), 0);
    // Gives any leftover delivery a chance to run, so that handled == 0 covers late calls too.
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0);
}

TEST_F(MessagePortTest, DestroyWindowRunsOnDestroyAndCutsThePortOffBeforeTheObjectDies)
{
    struct Dlg : ui::Dialog {
        int destroyed = 0;
        void OnDestroy() override { ++destroyed; }
    } dlg;
    dlg.SetTimer(1, 1000);
    dlg.DestroyWindow();
    // The second call must do nothing: OnDestroy is counted once. The dialog object is still
    // alive, so the refused post below is due to DestroyWindow and not to the destructor.
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.destroyed, 1);
    EXPECT_FALSE(dlg.IsTimerRunning(1));
    EXPECT_FALSE(dlg.PostMessage(kMsgA));
}

TEST_F(MessagePortTest, AHandlerThatRunsANestedLoopStillSeesLaterPostsInOrder)
{
    ui::Dialog dlg;
    std::vector<ui::LPARAM> order;
    dlg.OnMessage(kMsgA, [&](ui::WPARAM, ui::LPARAM l) {
        order.push_back(l);
        // 1 is recorded before the nested loop starts, so 2 and 3, handled inside it, land behind
        // it.
        if (l == 1) // like a modal box: later messages are handled meanwhile
            WaitHandlingEvents([&] { return order.size() == 3; });
        return ui::LRESULT(0);
    });
    std::thread t([port = dlg.Port()] {
        for (int i = 1; i <= 3; ++i)
            port->Post(kMsgA, 0, i);
    });
    t.join();
    ASSERT_TRUE(WaitHandlingEvents([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<ui::LPARAM>{1, 2, 3}));
}

} // namespace
