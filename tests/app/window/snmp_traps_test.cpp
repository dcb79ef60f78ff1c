// test-label: snmp threads
// The running window's log lines as traps: snmp-service with the agent sends
// them to a snmptrapd of the test as v1 and v2c traps, as long as the stored
// trap switch and the options sheet's switch say so.
#include "support/WindowSnmpWorld.h"
#include "common/Files.h"
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "dialogs/options/OptionSwitchPages.h"
#include "engine/profile/ProfileSection.h"
#include "engine/threads/LoggingThread.h"
#include "engine/threads/ReportMessage.h"
#include "engine/threads/ThreadMessages.h"
#include "snmp_link/SnmpProcessingThread.h"
#include "ui/PropertySheet.h"

#include <QApplication>
#include <QTimer>

#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using namespace testsupport;

constexpr const char* kConnectedLine = "Connected to SNMP service, instance #1";

class SnmpTrapsTest : public WindowFixture {
protected:
    virtual bool TrapsStoredOn() const { return true; }
    std::string PortSectionLines() const override
    {
        return std::string("[SnmpEnable]\nRemote Control Status=i:1\nEnable of Trap Sending=i:") +
               (TrapsStoredOn() ? "1" : "0") + "\n";
    }
    void SetUp() override
    {
        world = MakeWindowSnmpWorld(dir);
        ASSERT_TRUE(world->StartTrapReceiver());
        ASSERT_TRUE(world->StartService("rocommunity public 127.0.0.1\n" + world->TrapSinkLines()));
        WindowFixture::SetUp();
        ASSERT_TRUE(Until([] { return CSnmpProcessingThread::GetInstance().Connected(); }, 30000)) << world->Sessions();
        // Log lines are forwarded once the link is connected.
        ASSERT_TRUE(Until([] { return CLoggingThread::GetInstance().ForwardToSnmp(); }));
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        world.reset();
    }
    // Both copies of a trap (v1 and v2c) of a line ending with text.
    bool TrapArrived(const std::string& text)
    {
        return Until([&] { return testsupport::CountOccurrences(world->Traps(), text + "\"") >= 2; }, 20000);
    }
    // Sets the trap switch of the options sheet's SNMP page and closes the
    // sheet with OK, as the operator does.
    void SwitchTrapsInOptionsSheet(bool on)
    {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* sheet = dynamic_cast<ui::PropertySheet*>(QApplication::activeModalWidget());
            if (sheet == nullptr)
                return;
            poll.stop();
            for (int i = 0; i < sheet->GetPageCount(); ++i) {
                if (auto* page = dynamic_cast<COptionSnmpPropertyPage*>(sheet->GetPage(i))) {
                    sheet->SetActivePage(i);
                    page->CheckDlgButton(COptionSnmpPropertyPage::IDC_TRAP_SENDING,
                                         on ? ui::BST_CHECKED : ui::BST_UNCHECKED);
                    page->RouteCommand(COptionSnmpPropertyPage::IDC_TRAP_SENDING);
                }
            }
            sheet->PressOK();
        });
        poll.start();
        ASSERT_TRUE(dlg->RouteCommand(ID_TOOLS_OPTIONS));
    }
    // Waits until the SNMP thread has dealt with every log line reported so
    // far, its own among them: a thread that answers a send has handled
    // what was posted to it before. The SNMP thread is asked first (its own
    // lines are then with the logging thread), then the logging thread (the
    // traps of all lines are then posted), then the SNMP thread again. The
    // sends to it repeat its own trap switch.
    void LogLinesHandledBySnmpThread()
    {
        CSnmpProcessingThread& link = CSnmpProcessingThread::GetInstance();
        auto ask = [&] { link.SendToThread(WM_TRAP_SENDING, 0, NewPayload<std::uint8_t>(link.TrapSending() ? 1 : 0)); };
        ask();
        CLoggingThread::GetInstance().SendToThread(WM_TRAP_SENDING, 0, 0);
        ask();
    }
    std::unique_ptr<testsupport::SnmpWorld> world;
};

class SnmpTrapsOffTest : public SnmpTrapsTest {
protected:
    bool TrapsStoredOn() const override { return false; }
};

TEST_F(SnmpTrapsTest, TheProgramsLogLinesArriveAsV1AndV2cTraps)
{
    // The link's own line, logged right after it connected.
    ASSERT_TRUE(TrapArrived(kConnectedLine)) << world->Traps();
    ReportWarning("Disk nearly full on the record drive", false);
    ASSERT_TRUE(TrapArrived("WARN : Disk nearly full on the record drive")) << world->Traps();
    const std::string traps = world->Traps();
    // v2c: the enterprise's trap OID; v1: enterprise-specific trap 1.
    EXPECT_THAT(traps, HasSubstr(".1.3.6.1.4.1.47251.0.1"));
    EXPECT_THAT(traps, HasSubstr("Enterprise Specific Trap (1)"));
    EXPECT_THAT(traps, HasSubstr(".1.3.6.1.4.1.47251.4.1.1.2 = STRING: \""));
}

TEST_F(SnmpTrapsOffTest, WithTrapSendingStoredOffNoneIsSentFromTheStartOn)
{
    ReportWarning("must not be sent", false);
    // Remote control goes off and on: its lines are logged, no trap follows.
    dlg->OnRemoteControlButton();
    ASSERT_TRUE(Until([] { return !CSnmpProcessingThread::GetInstance().Connected(); }));
    dlg->OnRemoteControlButton();
    ASSERT_TRUE(Until([] { return CSnmpProcessingThread::GetInstance().Connected(); }, 30000));
    ReportWarning("must not be sent either", false);
    LogLinesHandledBySnmpThread();
    EXPECT_FALSE(CSnmpProcessingThread::GetInstance().TrapSending());

    // The options sheet's switch turns them on; the lines after it arrive.
    SwitchTrapsInOptionsSheet(true);
    EXPECT_TRUE(Inside().trapSending);
    EXPECT_EQ(ProfileSection::ReadIntIn("SnmpEnable", "Enable of Trap Sending"), 1);
    ASSERT_TRUE(Until([] { return CSnmpProcessingThread::GetInstance().TrapSending(); }));
    ReportWarning("sent after the switch", false);
    ASSERT_TRUE(TrapArrived("sent after the switch")) << world->Traps();
    // Traps keep their order: none of the earlier lines went out.
    const std::string traps = world->Traps();
    EXPECT_THAT(traps, Not(HasSubstr("must not be sent")));
    EXPECT_THAT(traps, Not(HasSubstr(kConnectedLine)));
}

TEST_F(SnmpTrapsTest, TheOptionsSheetSwitchesTrapsOffAndOnAgain)
{
    ASSERT_TRUE(TrapArrived(kConnectedLine)) << world->Traps();
    SwitchTrapsInOptionsSheet(false);
    EXPECT_FALSE(Inside().trapSending);
    EXPECT_EQ(ProfileSection::ReadIntIn("SnmpEnable", "Enable of Trap Sending"), 0);
    ASSERT_TRUE(Until([] { return !CSnmpProcessingThread::GetInstance().TrapSending(); }));
    ReportWarning("sent while the switch is off", false);
    LogLinesHandledBySnmpThread();

    SwitchTrapsInOptionsSheet(true);
    ASSERT_TRUE(Until([] { return CSnmpProcessingThread::GetInstance().TrapSending(); }));
    ReportWarning("sent once the switch is on again", false);
    ASSERT_TRUE(TrapArrived("sent once the switch is on again")) << world->Traps();
    // Traps keep their order: the line logged while off never went out.
    EXPECT_THAT(world->Traps(), Not(HasSubstr("sent while the switch is off")));
}

} // namespace
