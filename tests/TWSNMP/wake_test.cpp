// test-label: threads
// The wake-up beside a ring, with the writer and the reader on handles of
// their own as in two processes: a wait ends at the writer's next Notify,
// whether it is still watching the count or already asleep, and at its
// time-out when none comes.
#include "common/TempDir.h"
#include "twsnmp/SnmpWake.h"

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class WakeTest : public ::testing::TestWithParam<std::chrono::microseconds> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(writer.Create(dir.file("TW_OUT.wake"), {}), 0);
        ASSERT_EQ(reader.OpenExisting(dir.file("TW_OUT.wake")), 0);
    }

    testsupport::TempDir dir{"kelvra-wake"};
    SnmpWake writer;
    SnmpWake reader;
};

// No watch at all, a watch shorter than the wait, one longer than any wait.
INSTANTIATE_TEST_SUITE_P(Watch, WakeTest, ::testing::Values(0us, 50us, 60s));

TEST_P(WakeTest, TheNextNotifyEndsTheWait)
{
    for (int round = 0; round < 200; ++round) {
        std::latch ticketTaken(1);
        std::thread notifier([&] {
            ticketTaken.wait();
            writer.Notify();
        });
        const std::uint32_t ticket = reader.Ticket();
        ticketTaken.count_down();
        const auto start = Clock::now();
        reader.Wait(ticket, 30s, GetParam());
        EXPECT_LT(Clock::now() - start, 30s) << "round " << round;
        notifier.join();
        ASSERT_NE(reader.Ticket(), ticket);
    }
}

TEST_P(WakeTest, WithoutANotifyTheWaitEndsAtItsTimeout)
{
    const auto start = Clock::now();
    reader.Wait(reader.Ticket(), 30ms, GetParam());
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 30ms);
    EXPECT_LT(waited, 30s); // a watch never outlasts the wait
}

} // namespace
