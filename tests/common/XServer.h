#pragma once
// An X server of a test's own (Xvfb, one 1280x1024 screen of 24 bits) for
// programs that run on a real display. The server chooses a free display
// number itself and names it once it takes connections, so servers of tests
// side by side neither race for a number nor are used before they listen.
// Only clients given its authority file may connect.
#include "common/ChildProcess.h"
#include "common/TempDir.h"

#include <string>
#include <vector>

namespace testsupport {

class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts the server; true once it takes connections.
    bool Start();
    // Starts a window manager (openbox); true once it manages the screen.
    bool StartWindowManager();
    // ":N"; empty before the server takes connections.
    const std::string& Display() const { return display; }
    // The command as a client of this server: run by env with the server's
    // DISPLAY and XAUTHORITY.
    std::vector<std::string> Client(const std::vector<std::string>& command) const;
    // Runs an X client on the server to its end: its output.
    std::string Run(const std::vector<std::string>& command) const;
    TestProcess& Process() { return server; }
    // The server's own messages, and the window manager's.
    std::string Log() const;

private:
    TempDir dir{"kelvra-x"};
    std::string display; // ":N" once started
    TestProcess server;
    TestProcess manager;
};

} // namespace testsupport
