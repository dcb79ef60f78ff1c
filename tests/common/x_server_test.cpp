// test-label: program
// X servers of tests side by side: each takes connections on a display of
// its own once started, from the clients given its authority only.
#include "common/XServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

using testsupport::XServer;

TEST(XServer, ServersStartedTogetherEachTakeConnectionsOnADisplayOfTheirOwn)
{
    constexpr int kServers = 6;
    std::vector<std::unique_ptr<XServer>> servers;
    for (int i = 0; i < kServers; ++i)
        servers.push_back(std::make_unique<XServer>());
    std::vector<char> started(kServers, 0);
    {
        std::vector<std::jthread> starting;
        for (int i = 0; i < kServers; ++i)
            starting.emplace_back([&, i] { started[i] = servers[i]->Start(); });
    }
    std::set<std::string> displays;
    for (int i = 0; i < kServers; ++i) {
        ASSERT_TRUE(started[i]) << servers[i]->Log();
        const std::string display = servers[i]->Display();
        displays.insert(display);
        // The first client is taken: nothing is waited for after Start.
        const std::string info = servers[i]->Run({"xdpyinfo"});
        EXPECT_NE(info.find("name of display:    " + display + "\n"), std::string::npos) << info;
        const testsupport::CommandResult stranger =
            testsupport::RunCommand({"env", "DISPLAY=" + display, "XAUTHORITY=/dev/null", "xdpyinfo"});
        EXPECT_NE(stranger.exitCode, 0) << stranger.output;
    }
    EXPECT_EQ(displays.size(), static_cast<std::size_t>(kServers));
}
