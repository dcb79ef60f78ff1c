// test-label: threads
// The short watch before a sleep: it sees a condition another thread makes
// true, and gives up after its limit when none does.
#include "os/SpinWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SpinUntil, SeesWhatAnotherThreadDoes)
{
    if (!os::CanSpin())
        GTEST_SKIP() << "one processor: the watch only looks once";
    std::atomic<bool> done{false};
    std::thread other([&] { done = true; });
    EXPECT_TRUE(os::SpinUntil(60s, [&] { return done.load(); }));
    other.join();
}

TEST(SpinUntil, GivesUpAfterItsLimit)
{
    const auto start = Clock::now();
    EXPECT_FALSE(os::SpinUntil(2ms, [] { return false; }));
    if (os::CanSpin()) {
        EXPECT_GE(Clock::now() - start, 2ms);
    }
}

TEST(SpinUntil, WithoutALimitLooksOnce)
{
    int looks = 0;
    EXPECT_TRUE(os::SpinUntil(0us, [&] { return ++looks == 1; }));
    EXPECT_FALSE(os::SpinUntil(0us, [&] { return ++looks == 1; }));
    EXPECT_EQ(looks, 2);
}

} // namespace
