// test-label: threads
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/KelvraApp.h"

namespace {

// The test reads the one shared instance, so it holds only while nothing else in the process has
// changed that instance. The flag test below builds its own CKelvraApp for this reason.
TEST(KelvraApp, StartsUnusableWithAutomaticBufferAndNoFlags)
{
    const CKelvraApp& app = GetKelvraApp();
    // Comparing addresses proves that both calls hand out one object, not two equal ones.
    EXPECT_EQ(&app, &GetKelvraApp());
    EXPECT_EQ(app.appState.load(), APP_UNUSABLE);
    // The automatic buffer size is stored as -1, not as 0.
    EXPECT_EQ(app.bufferSizeBytes.load(), -1);
    EXPECT_EQ(app.flags.load(), 0);
    EXPECT_EQ(app.adapterIndex.load(), 0);
    EXPECT_EQ(app.recordStartTime.load(), 0);
    EXPECT_TRUE(app.selectedDevice.empty());
    EXPECT_FALSE(app.selectedDeviceFound || app.autostart || app.debug1 || app.debug2);
    static_assert(std::is_same_v<decltype(CKelvraApp::flags), std::atomic<std::int32_t>>);
    static_assert(std::is_same_v<decltype(CKelvraApp::appState), std::atomic<AppState>>);
    // The flags are separate bits of one word, so they combine with "or": 1, 2 and 8 together give
    // 11.
    static_assert(APP_FLAG_FILE_ERROR == 1 && APP_FLAG_NO_ADAPTER == 2 && APP_FLAG_SDI_SIGNAL_INVALID == 8);
}

TEST(KelvraApp, FlagBitsSetAndClearedOnDifferentThreadsAreNeverLost)
{
    CKelvraApp app;
    app.SetFlag(APP_FLAG_NO_ADAPTER); // held throughout by another writer
    const std::int32_t bits[] = {APP_FLAG_FILE_ERROR, APP_FLAG_SDI_SIGNAL_INVALID};
    std::vector<std::thread> threads;
    for (const std::int32_t bit : bits)
        threads.emplace_back([&app, bit] {
            for (int i = 0; i < 20000; ++i) {
                app.SetFlag(bit);
                app.ClearFlag(bit);
            }
            // The loop leaves the bit cleared, so this last call fixes the end state: both bits
            // set next to the one set before the threads started.
            app.SetFlag(bit);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(app.flags.load(), APP_FLAG_FILE_ERROR | APP_FLAG_NO_ADAPTER | APP_FLAG_SDI_SIGNAL_INVALID);
    app.ClearFlag(APP_FLAG_FILE_ERROR);
    EXPECT_FALSE(app.HasFlag(APP_FLAG_FILE_ERROR));
    EXPECT_TRUE(app.HasFlag(APP_FLAG_NO_ADAPTER));
}

TEST(VzExc, CopiesAndMovesKeepTypeAndMessage)
{
    const VzExc none;
    EXPECT_EQ(none.type, 0);
    EXPECT_TRUE(none.message.empty());

    const VzExc original(3, "Please install the latest version of the Ruz1uz driver.");
    const VzExc copy(original);
    EXPECT_EQ(copy.type, 3);
    EXPECT_EQ(copy.message, original.message);
    // A second copy is moved from, because the message of original is still needed for the
    // comparison below.
    VzExc source(original);
    const VzExc moved(std::move(source));
    EXPECT_EQ(moved.type, 3);
    EXPECT_EQ(moved.message, original.message);
    try {
        // The constructor that takes only a message leaves the type at 0. Catching by value also
        // sends the object through a copy.
        throw VzExc("thrown");
    } catch (VzExc e) {
        EXPECT_EQ(e.type, 0);
        EXPECT_EQ(e.message, "thrown");
    }
}

} // namespace
