/*
 * Feeds made-up /proc/meminfo texts to the parser, then checks the real machine's figures for
 * plausibility only. Sizes are read in kB and reported in bytes; the load is the percentage of
 * memory not available.
 */
#include <gtest/gtest.h>

#include "os/SystemMemory.h"

namespace {

TEST(SystemMemory, MeminfoIsParsedWithOrWithoutMemAvailable)
{
    const auto modern = os::ParseMeminfo("MemTotal:       16000000 kB\n"
                                         "MemFree:         1000000 kB\n"
                                         "MemAvailable:    4000000 kB\n"
                                         "Buffers:          100000 kB\n");
    ASSERT_TRUE(modern);
    EXPECT_EQ(modern->totalPhysBytes, 16000000ull * 1024);
    EXPECT_EQ(modern->availablePhysBytes, 4000000ull * 1024);
    // 4000000 of 16000000 kB are available, a quarter, so the load is 75.
    EXPECT_EQ(modern->memoryLoad, 75u);

    const auto old = os::ParseMeminfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 50 kB\n");
    ASSERT_TRUE(old);
    // Without MemAvailable the sum of free, buffers and cached stands in: 100 + 50 + 50 = 200 kB
    // of 1000, a load of 80.
    EXPECT_EQ(old->availablePhysBytes, 200ull * 1024);
    EXPECT_EQ(old->memoryLoad, 80u);

    EXPECT_FALSE(os::ParseMeminfo("MemFree: 100 kB\n"));
    EXPECT_FALSE(os::ParseMeminfo("MemTotal: lots\n"));
    EXPECT_FALSE(os::ParseMeminfo("MemTotalX: 5 kB\n"));
}

TEST(SystemMemory, ThisMachineReportsPlausibleValues)
{
    const auto s = os::QueryMemoryStatus();
    ASSERT_TRUE(s);
    EXPECT_GT(s->totalPhysBytes, 0u);
    EXPECT_LE(s->availablePhysBytes, s->totalPhysBytes);
    EXPECT_LE(s->memoryLoad, 100u);
}

} // namespace
