/*
 * Passes the engine's posts on to the message port, whose drop handler, set on construction, frees
 * the payload of a message that goes undelivered.
 */
#include "MainWindowBridge.h"

#include "engine/threads/ThreadMessages.h"

MainWindowBridge::MainWindowBridge(std::shared_ptr<ui::MessagePort> port) : messagePort(std::move(port))
{
    messagePort->SetDropHandler([](int msg, ui::WPARAM wParam, ui::LPARAM lParam) {
        FreeMessagePayload(msg, wParam, static_cast<std::uint64_t>(lParam));
    });
}

bool MainWindowBridge::PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam)
{
    return messagePort->Post(msg, wParam, static_cast<ui::LPARAM>(lParam));
}
