/*
 * Compares the system clock with the C library's time and local-time conversion, and checks what
 * reaches an installed debug sink. The sink is shared by the whole process, so its test removes it
 * again before the captured string goes out of scope.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "os/Clock.h"
#include "os/DebugOutput.h"

namespace {

TEST(SystemClock, AgreesWithTheCLibrary)
{
    const os::Clock& c = os::GetSystemClock();
    const std::int64_t before = std::time(nullptr);
    const std::int64_t now = c.NowSeconds();
    // The reading is bracketed by two calls of time(), so a second that ticks over in between does
    // no harm.
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::time(nullptr));
    const std::uint64_t t1 = c.TickMs();
    EXPECT_GE(c.TickMs(), t1);

    std::tm mine{};
    ASSERT_TRUE(c.ToLocal(now, mine));
    const std::time_t tt = static_cast<std::time_t>(now);
    std::tm theirs{};
    localtime_r(&tt, &theirs);
    EXPECT_EQ(mine.tm_hour, theirs.tm_hour);
    EXPECT_EQ(mine.tm_mday, theirs.tm_mday);
    EXPECT_EQ(mine.tm_year, theirs.tm_year);
}

TEST(DebugOutput, GoesToTheInstalledSinkAndIsCutAtItsLimit)
{
    std::string caught;
    os::SetDebugSink([&](std::string_view s) { caught.append(s); });
    os::DebugOutput("plain\n");
    os::DebugPrintf("%s %d\n", "value", 5);
    const std::string big(5000, 'z');
    os::DebugPrintf("%s", big.c_str());
    os::SetDebugSink({});
    // Of the 5000 bytes formatted, 4095 arrive.
    EXPECT_EQ(caught, "plain\nvalue 5\n" + std::string(4095, 'z'));
}

} // namespace
