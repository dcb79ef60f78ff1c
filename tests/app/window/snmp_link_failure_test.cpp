// Remote control on while the SNMP service cannot be reached: the failure
// is shown once, not again every two seconds over whatever the status bar
// shows since.
#include "support/WindowSnmpWorld.h"
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "engine/threads/ThreadMessages.h"
#include "snmp_link/SnmpProcessingThread.h"

#include <QCoreApplication>

#include <memory>

namespace {

using namespace testsupport;

constexpr int kSync = WM_APP + 0x7F0; // unhandled: a send of it waits for the queue

} // namespace

class SnmpLinkFailureTest : public WindowFixture {
protected:
    std::string PortSectionLines() const override { return "[SnmpEnable]\nRemote Control Status=i:1\n"; }
    void SetUp() override
    {
        // Private names, and no service behind them.
        world = MakeWindowSnmpWorld(dir);
        WindowFixture::SetUp();
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        world.reset();
    }
    // One pass of the link's 2-second timer, handled to its end: the
    // thread's answer to a send comes after it has handled the tick, and
    // whatever the tick posted to the window is then handled too.
    void Tick()
    {
        dlg->OnTimer(5);
        ASSERT_EQ(CSnmpProcessingThread::GetInstance().SendToThread(kSync, 0, 0), -1);
        ASSERT_TRUE(Until([&] { return dlg->Port()->Pending() == 0; }));
        QCoreApplication::processEvents();
    }

    std::unique_ptr<testsupport::SnmpWorld> world;
};

TEST_F(SnmpLinkFailureTest, TheFailureIsShownOnceAndLaterTextsStay)
{
    ASSERT_TRUE(Inside().remoteControl);
    Tick();
    ASSERT_EQ(StatusText().toStdString(), "Failed to connect to SNMP service");
    // The operator goes on; the link keeps failing alike.
    dlg->RouteCommand(IDC_PID_FILTER);
    const std::string shown = StatusText().toStdString();
    ASSERT_EQ(shown, "PID Filtering Activated");
    for (int tick = 0; tick < 3; ++tick)
        Tick();
    EXPECT_EQ(StatusText().toStdString(), shown);
    EXPECT_FALSE(CSnmpProcessingThread::GetInstance().Connected());
}
