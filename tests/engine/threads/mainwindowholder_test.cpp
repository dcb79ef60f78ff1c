// test-label: threads
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/threads/MainWindowHolder.h"
#include "engine/threads/ThreadMessages.h"
#include "support/RecordingMainWindow.h"
#include "support/TestSupport.h"

using testsupport::RecordingMainWindow;

namespace {

using namespace testsupport;

// The payload word is a heap string that Post takes over, so no caller here frees it, even when
// Post returns 0.
std::uint64_t Text(const char* s) { return NewPayload<std::string>(s); }

TEST(MainWindowHolder, PostsOnlyWhileAWindowIsHeld)
{
    // Heap payloads of posts that cannot be delivered are freed (leak checker).
    EXPECT_EQ(MainWindowHolder::Post(WM_STATUS_TEXT, 0, Text("before")), 0);

    RecordingMainWindow window;
    MainWindowHolder::SetWindow(&window);
    EXPECT_NE(MainWindowHolder::Post(WM_STATUS_TEXT, 0, Text("shown")), 0);
    EXPECT_NE(MainWindowHolder::Post(WM_REORDER_PROGRESS, 0, 42), 0);
    // Here the window is still held but turns posts down; Post must still return 0 and free the
    // text.
    window.Refuse(true);
    EXPECT_EQ(MainWindowHolder::Post(WM_STATUS_TEXT, 0, Text("refused")), 0);
    window.Refuse(false);
    MainWindowHolder::ClearWindow();
    EXPECT_EQ(MainWindowHolder::Post(WM_STATUS_TEXT, 0, Text("after")), 0);

    const auto posted = window.Posted();
    // Five posts were made and two arrived: the texts sent before the window was set, during the
    // refusal and after the clear must leave no record.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].msg, WM_STATUS_TEXT);
    EXPECT_EQ(posted[0].text, "shown");
    EXPECT_EQ(posted[1].msg, WM_REORDER_PROGRESS);
    EXPECT_EQ(posted[1].lParam, 42u);
}

TEST(MainWindowHolder, MessageBoxRequestReachesTheWindowWithoutWaiting)
{
    RecordingMainWindow window;
    testsupport::ScopedMainWindow scoped(window);
    // The last argument, false, leaves out the copy to the log, so this test needs no logging
    // thread.
    EXPECT_NE(MainWindowHolder::PostMessageBox("Not a correct expression!", "", MB_OK | MB_ICONERROR, false), 0);
    const auto posted = window.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].msg, WM_SHOW_MESSAGE_BOX);
    EXPECT_EQ(posted[0].text, "Not a correct expression!");
    EXPECT_EQ(posted[0].caption, "");
    EXPECT_EQ(posted[0].flags, MB_OK | MB_ICONERROR);
}

TEST(MainWindowHolder, NoPostReachesTheWindowAfterItWasCleared)
{
    RecordingMainWindow window;
    MainWindowHolder::SetWindow(&window);
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i)
        posters.emplace_back([&] {
            while (!stop)
                MainWindowHolder::Post(WM_FILE_PROGRESS, NewPayload<std::uint64_t>(1), NewPayload<std::uint64_t>(2));
        });
    // Waiting for 100 arrivals makes sure posters are running when the window is cleared, so the
    // clear really competes with posts in progress.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return window.Count() >= 100; }));
    MainWindowHolder::ClearWindow();
    // This count is final only if ClearWindow lets a post already under way finish before it
    // returns; a late arrival would make the last check fail.
    const std::size_t atClear = window.Count();
    for (int i = 0; i < 1000; ++i)
        MainWindowHolder::Post(WM_HW_OVERFLOW, 0, 0);
    stop = true;
    for (auto& t : posters)
        t.join();
    EXPECT_EQ(window.Count(), atClear);
}

} // namespace
