/*
 * Builds and tears down the private surroundings of one SNMP end-to-end test and starts the
 * processes that run in it. SetUp makes the temp directory first, because the world is constructed
 * from it and the recorder logs are written there. Tests then start the service and add recorders,
 * which the fixture owns until TearDown. Client commands are sorted into options and names here
 * and handed to the world to run.
 */
#include "support/SnmpServiceFixture.h"

#include <unistd.h>

namespace testsupport {

using namespace std::chrono_literals;

void SnmpServiceFixture::SetUp()
{
    dir = std::make_unique<testsupport::TempDir>("kelvra-snmp");
    // The process id keeps the names of test programs running at the same time apart.
    world = std::make_unique<testsupport::SnmpWorld>(*dir, "/TWt" + std::to_string(getpid()) + "_");
}

void SnmpServiceFixture::TearDown()
{
    // Teardown runs in the reverse order of set-up, so no recorder is still writing its log when
    // the directory object goes.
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

void SnmpServiceFixture::StartServiceWithRecorders(const std::string& config, int count)
{
    StartService(config);
    for (int i = 0; i < count; ++i)
        StartRecorder();
}

TestProcess& SnmpServiceFixture::StartRecorder(const std::vector<std::string>& args, bool waitConnected)
{
    auto p = std::make_unique<TestProcess>();
    std::vector<std::string> cmd{ToolPath("fake-recorder")};
    cmd.insert(cmd.end(), args.begin(), args.end());
    // The counter rises before use, so the first log is recorder1.log and later recorders get
    // files of their own.
    const std::string log = Path("recorder" + std::to_string(++recorderCount) + ".log");
    EXPECT_TRUE(p->Start(cmd, log));
    if (waitConnected) {
        EXPECT_TRUE(p->WaitForOutput("connected instance")) << p->Output();
    }
    recorders.push_back(std::move(p));
    // The vector holds pointers, so this reference stays valid when more recorders are added,
    // until TearDown clears them.
    return *recorders.back();
}

CommandResult SnmpServiceFixture::Snmp(const std::string& tool, const std::string& version,
                                       const std::string& community, const std::vector<std::string>& rest,
                                       const std::string& target)
{
    std::vector<std::string> options, names;
    // A lone "-" counts as a name, since an option needs at least one character after the dash.
    for (const std::string& a : rest)
        (a.size() > 1 && a[0] == '-' ? options : names).push_back(a);
    return world->Run(tool, version, community, names, options, target);
}

std::string RecorderWalk(int instance)
{
    const std::string i = ".1.3.6.1.4.1.47251.4." + std::to_string(instance);
    return i + ".2.1.1.1 = STRING: \"Simulated adapter #1 \"\n" + i + ".2.2.1 = STRING: \"/tmp/kelvra/record.ts\"\n" +
           i + ".2.2.3 = INTEGER: 3600\n" + i + ".2.5.1 = INTEGER: 0\n" + i +
           ".2.7 = STRING: \"Version 2.38.24 Build 385\"\n";
}

} // namespace testsupport
