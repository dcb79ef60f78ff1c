#pragma once
// Connects the engine's main-window holder to a window's message port: the
// threads' posts become the window's messages, and the heap payload of a
// post that the window never handled is freed as the message table says.
#include "engine/threads/MainWindowHolder.h"
#include "ui/MessagePort.h"

#include <memory>

class MainWindowBridge final : public MainWindowSink {
public:
    explicit MainWindowBridge(std::shared_ptr<ui::MessagePort> port);

    bool PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam) override;

private:
    std::shared_ptr<ui::MessagePort> messagePort;
};
