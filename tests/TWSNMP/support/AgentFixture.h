#pragma once
// The agent loaded as inside the SNMP service, in this test process, with
// its passes driven by the test, and a recorder's handles on the areas.
#include "Agent.h"
#include "support/TestArea.h"
#include "twsnmp/SnmpExtension.h"

#include <gtest/gtest.h>

#include <optional>

namespace testsupport {

class AgentFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder of the areas made as the service would, for areas a test
    // puts there before the agent loads.
    void MakeAreaFolder();
    // Attach as the service, Init (the worker only when asked), InitEx x3.
    void LoadAgent(bool startWorker = false);
    CAgent& Agent() { return CAgent::Instance(); }
    TWSNMP_COMBufferHeaderLine* Header() { return Agent().Header(); }
    void Passes(int n);

    // The recorder side.
    void Write(const SnmpLinkRecord& record);
    void Connect(std::uint8_t inst, std::uint8_t id = 4);
    // Connect, one pass, acknowledge as the recorder does; returns the session.
    int ConnectAndAck(std::uint8_t inst);
    void* RecorderIn(int s) { return inAreas[s].Data(); }
    void* RecorderOut(int s) { return outAreas[s].Data(); }
    void DropRecorderViews(int s)
    {
        inAreas[s].Close();
        outAreas[s].Close();
    }

    std::optional<PrivateAreaFolder> areas;
    FakeClock clock;
    os::SharedMemory mainArea;
    os::SharedMemory inAreas[SNMP_MAX_SESSIONS];
    os::SharedMemory outAreas[SNMP_MAX_SESSIONS];
};

} // namespace testsupport
