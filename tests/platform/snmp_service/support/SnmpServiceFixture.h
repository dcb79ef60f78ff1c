#pragma once
// A private world for one end-to-end test: a temp directory, the SNMP world
// in it (with shared-memory names of its own), snmp-service on a free
// loopback port and fake recorders.
#include "common/ChildProcess.h"
#include "common/Files.h"
#include "common/FreePort.h"
#include "common/SnmpWorld.h"
#include "common/TempDir.h"
#include "common/Tools.h"
#include "common/WaitUntil.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class SnmpServiceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::string AgentLibrary() { return testsupport::SnmpWorld::AgentLibrary(); }
    std::string Path(const std::string& name) const { return dir->file(name); }

    // Starts snmp-service standalone with this configuration and waits until
    // it answers.
    void StartService(const std::string& config);
    TestProcess& Service() { return world->Service(); }
    // The service, then this many fake recorders (instances 1, 2, ...).
    void StartServiceWithRecorders(const std::string& config, int count);
    // Starts a fake recorder; waits for "connected instance N" when wait is set.
    TestProcess& StartRecorder(const std::vector<std::string>& args = {}, bool waitConnected = true);

    // net-snmp client tool against the service (or target): tool, version
    // ("1"/"2c"), community, then the rest, options first.
    CommandResult Snmp(const std::string& tool, const std::string& version, const std::string& community,
                       const std::vector<std::string>& rest, const std::string& target = "");

    std::unique_ptr<testsupport::TempDir> dir;
    std::unique_ptr<testsupport::SnmpWorld> world;
    std::vector<std::unique_ptr<TestProcess>> recorders;
    int recorderCount = 0;
};

constexpr const char* kRecorder = "1.3.6.1.4.1.47251.4.1";

// What a walk shows of a fake recorder instance's variables (-On).
std::string RecorderWalk(int instance);

} // namespace testsupport
