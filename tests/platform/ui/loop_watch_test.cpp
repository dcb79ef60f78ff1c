// The event loop kept awake for a moment after activity: it sleeps again
// once the moment after the last extension passed, and the watch goes with
// its parent.
#include "os/SpinWait.h"
#include "support/QtTestApp.h"
#include "ui/LoopWatch.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

#include <chrono>

using testsupport::WaitHandlingEvents;

namespace {

using namespace std::chrono_literals;
using LoopWatchTest = testsupport::QtTest;

TEST_F(LoopWatchTest, StaysAwakeUntilItsSpanAfterTheLastExtensionPassed)
{
    QObject owner;
    ui::LoopWatch watch(20ms, &owner);
    EXPECT_FALSE(watch.Awake());
    watch.Extend();
    if (!os::CanSpin()) {
        EXPECT_FALSE(watch.Awake()); // nothing to gain on one processor
        return;
    }
    EXPECT_TRUE(watch.Awake());
    const auto start = std::chrono::steady_clock::now();
    watch.Extend(); // from now: at least 20 ms more
    ASSERT_TRUE(WaitHandlingEvents([&] { return !watch.Awake(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
    watch.Extend(); // and awake again at the next activity
    EXPECT_TRUE(watch.Awake());
}

TEST_F(LoopWatchTest, GoesWithItsParent)
{
    auto* owner = new QObject;
    QPointer<ui::LoopWatch> watch = new ui::LoopWatch(1s, owner);
    watch->Extend();
    delete owner;
    EXPECT_TRUE(watch.isNull());
}

} // namespace
