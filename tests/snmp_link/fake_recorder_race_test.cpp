// test-label: snmp
// fake-recorder follows the recorder's rule for an instance two recorders
// chose at the same moment: only one acknowledge moves the slot from created
// to connected, the other recorder takes the next free instance.
#include "support/SnmpServiceFixture.h"

#include <gmock/gmock.h>

#include <regex>
#include <set>

using namespace std::chrono_literals;

namespace {

using namespace testsupport;

using FakeRecorderRace = SnmpServiceFixture;

int ConnectedInstance(const TestProcess& p)
{
    std::smatch m;
    const std::string out = p.Output();
    return std::regex_search(out, m, std::regex("connected instance (\\d)")) ? std::stoi(m[1]) : 0;
}

TEST_F(FakeRecorderRace, RecordersStartedTogetherGetInstancesOfTheirOwn)
{
    StartService("rocommunity public 127.0.0.1\n");
    std::vector<TestProcess*> recorders;
    for (int i = 0; i < 4; ++i)
        recorders.push_back(&StartRecorder({}, false));
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (TestProcess* r : recorders)
                if (ConnectedInstance(*r) == 0)
                    return false;
            return true;
        },
        30s));
    std::set<int> instances;
    for (TestProcess* r : recorders)
        instances.insert(ConnectedInstance(*r));
    EXPECT_EQ(instances, (std::set<int>{1, 2, 3, 4}));
    const std::string sessions = Snmp("snmpget", "2c", "public", {"1.3.6.1.4.1.52917"}).output;
    for (int i = 1; i <= 4; ++i)
        EXPECT_THAT(sessions, ::testing::HasSubstr("ApInst(" + std::to_string(i) + ")")) << sessions;
    // Each one answers under its own instance.
    const CommandResult get = Snmp("snmpget", "2c", "public",
                                   {"1.3.6.1.4.1.47251.4.1.2.7", "1.3.6.1.4.1.47251.4.2.2.7",
                                    "1.3.6.1.4.1.47251.4.3.2.7", "1.3.6.1.4.1.47251.4.4.2.7"});
    EXPECT_EQ(CountOccurrences(get.output, "Version 2.38.24 Build 385"), 4) << get.output;
}

} // namespace
