// The bridge from the engine's main-window holder into a window's message
// port: posts arrive as the window's messages with their payloads, and the
// payloads of posts the window never handled are freed (the leak checker of
// the sanitizer build sees a payload that is not).
#include "support/QtTestApp.h"

#include "MainWindowBridge.h"
#include "engine/threads/MainWindowHolder.h"
#include "engine/threads/ThreadMessages.h"
#include "ui/Dialog.h"

#include <QCoreApplication>

#include <memory>
#include <string>

using namespace testsupport;

class MainBridgeTest : public testsupport::QtTest {};

TEST_F(MainBridgeTest, PostsArriveWithTheirPayloadsAndUnhandledOnesAreFreed)
{
    auto window = std::make_unique<ui::Dialog>();
    std::string shown;
    window->OnMessage(WM_STATUS_TEXT, [&](ui::WPARAM, ui::LPARAM lParam) {
        auto text = TakePayload<std::string>(static_cast<std::uint64_t>(lParam));
        shown = text ? *text : std::string();
        return ui::LRESULT(0);
    });
    auto bridge = std::make_unique<MainWindowBridge>(window->Port());
    MainWindowHolder::SetWindow(bridge.get());

    ASSERT_EQ(MainWindowHolder::Post(WM_STATUS_TEXT, 0, NewPayload<std::string>("from the worker")), 1);
    ASSERT_TRUE(testsupport::WaitHandlingEvents([&] { return shown == "from the worker"; }));

    // Posts still queued when the window goes are handed back and freed.
    ASSERT_EQ(MainWindowHolder::Post(WM_STATUS_TEXT, 0, NewPayload<std::string>("never shown")), 1);
    ASSERT_EQ(MainWindowHolder::Post(WM_FILE_PROGRESS, NewPayload<std::uint64_t>(1), NewPayload<std::uint64_t>(2)), 1);
    ASSERT_EQ(window->Port()->Pending(), 2u);
    window.reset();
    // The bridge refuses once the window is gone; the holder frees then.
    EXPECT_EQ(MainWindowHolder::Post(WM_NEW_FILE_CREATED, 0, NewPayload<std::int32_t>(3)), 0);
    MainWindowHolder::ClearWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, "from the worker");
}
