// test-label: threads
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "os/ThreadName.h"

namespace {

TEST(ThreadName, NamesAreCutToFifteenBytesOnACharacterBoundary)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"LoggingThread", "LoggingThread"},
        {"WorkerThread-15", "WorkerThread-15"},
        {"FileWritingThread", "FileWritingThre"},
        {"SnmpProcessingThread", "SnmpProcessingT"},
        {"AdapterInfoThread", "AdapterInfoThre"},
        {"abcdefghijklmn\xC3\xA9", "abcdefghijklmn"}, // é would straddle the limit
    };
    // The limit counts bytes, not characters. In the last case 14 letters and a two-byte é make 16
    // bytes, and byte 15 would be half of the é, so the whole character goes.
    for (const Case& c : cases)
        EXPECT_EQ(os::ShortThreadName(c.in), c.out) << c.in;
}

TEST(ThreadName, ALongNameIsAcceptedAndReadBackCut)
{
    std::string seen;
    bool ok = false;
    std::thread t([&] {
        // Done on a short-lived thread so that the test runner keeps its own name.
        ok = os::SetCurrentThreadName("FileManagementThread");
        seen = os::GetThreadName(pthread_self());
    });
    t.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(seen, "FileManagementT");
}

} // namespace
