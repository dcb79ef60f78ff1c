#include "support/SnmpServiceFixture.h"

#include <unistd.h>

namespace testsupport {

using namespace std::chrono_literals;

void SnmpServiceFixture::SetUp()
{
    dir = std::make_unique<testsupport::TempDir>("kelvra-snmp");
    world = std::make_unique<testsupport::SnmpWorld>(*dir, "/TWt" + std::to_string(getpid()) + "_");
}

void SnmpServiceFixture::TearDown()
{
    for (auto& r : recorders)
        r->Stop();
    recorders.clear();
    world.reset();
    dir.reset();
}

void SnmpServiceFixture::StartService(const std::string& config)
{
    ASSERT_TRUE(world->StartService(config)) << Service().Output();
}

TestProcess& SnmpServiceFixture::StartRecorder(const std::vector<std::string>& args, bool waitConnected)
{
    auto p = std::make_unique<TestProcess>();
    std::vector<std::string> cmd{ToolPath("fake-recorder")};
    cmd.insert(cmd.end(), args.begin(), args.end());
    const std::string log = Path("recorder" + std::to_string(++recorderCount) + ".log");
    EXPECT_TRUE(p->Start(cmd, log));
    if (waitConnected) {
        EXPECT_TRUE(p->WaitForOutput("connected instance")) << p->Output();
    }
    recorders.push_back(std::move(p));
    return *recorders.back();
}

CommandResult SnmpServiceFixture::Snmp(const std::string& tool, const std::string& version,
                                       const std::string& community, const std::vector<std::string>& rest,
                                       const std::string& target)
{
    std::vector<std::string> options, names;
    for (const std::string& a : rest)
        (a.size() > 1 && a[0] == '-' ? options : names).push_back(a);
    return world->Run(tool, version, community, names, options, target);
}

} // namespace testsupport
