// test-label: threads
// Scan of the adapters, the adapter list, selection with its stored key,
// attach and detach, and the ordered shutdown.
#include "support/AdapterFixture.h"
#include "support/TestSupport.h"

#include "engine/adapters/AdapterInfoThread.h"
#include "engine/adapters/AdapterListModel.h"

#include <vorez/VzConstants.h>

#include <gmock/gmock.h>

#include <dirent.h>
#include <fstream>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using namespace testsupport;

using AdapterScanTest = AdapterManagerTest;

// Each test loads a set of simulated adapters, builds an AdapterManager with Make(), scans, and
// lets a selection attach one port. The outcome is then read in several places that have to agree:
// the manager's getters, the shared app state, the stored profile and the captured reports. Driver
// failures are injected by function name, and the moment of injection matters, because the scan
// attaches to ports as well. The later tests read the simulator's call trace to prove the order of
// detaching, and that the polling thread ends for good.
const char* const kTwoAdapters = R"(
[device 1234]
type = 2145
location = PCIe bus 1, slot 0
port 1 = ASI asi
port 2 = SDI sdi

[device 77]
type = 5
category = network
name = Network
port 1 = IP ip
)";

// Names of the threads of this process, as the system shows them.
std::vector<std::string> ThreadNames()
{
    // Reads one comm entry per task of the process. A thread that ends between readdir and the
    // open gives no line and is left out, and without /proc the result is empty.
    std::vector<std::string> names;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* e = readdir(dir)) {
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            if (std::getline(comm, name))
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// The key of the last successful selection as the profile holds it. Tests compare it with
// ProfileSection::Get(), since a selection also makes the port's key the current section.
std::string DeviceIndex() { return ProfileSection::ReadStringIn("SelectedDevice", "Device Index"); }

TEST_F(AdapterScanTest, BuiltInSetListsEveryInputPortAndSelectsTheFirst)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(m.ScanAdapters());
    // The expected count comes from the simulator itself, so a port added to the built-in set does
    // not break this check.
    const auto ports = vzsim::ListInputPorts();
    ASSERT_EQ(m.GetInputPortCount(), static_cast<int>(ports.size()));
    EXPECT_THAT(reports.Texts(), IsEmpty());

    AdapterListModel list;
    // Filling the list also selects: the attach, the status and the stored key checked below all
    // result from this one call.
    ASSERT_TRUE(m.FillAdapterCombo(list));
    ASSERT_EQ(list.Count(), m.GetInputPortCount());
    EXPECT_EQ(list.Lines()[0], "1: ASI-Input (VZA-2145 port 1)");
    // Entries are numbered from 1 while indexes start at 0, so index 3 shows as "4:".
    EXPECT_EQ(list.Lines()[3], "4: SDI-Input (VZA-2154 port 1)");
    EXPECT_EQ(list.Selected(), 0);
    EXPECT_EQ(m.GetStatus(), ADAPTER_STATUS_OK);
    EXPECT_TRUE(m.IsAttached());
    EXPECT_EQ(app.adapterIndex.load(), 0);
    EXPECT_EQ(DeviceIndex(), "4702145000_01");
    EXPECT_EQ(ProfileSection::Get(), "4702145000_01");
}

TEST_F(AdapterScanTest, DescribedSetGivesKeysTypesAndCapabilities)
{
    LoadAdapters(kTwoAdapters);
    AdapterManager& m = Make();
    // Before a scan nothing is selected, and both getters answer -1 instead of a stale or zero
    // value.
    EXPECT_EQ(m.GetDeviceType(), -1);
    EXPECT_EQ(m.GetPortNumber(), -1);
    ASSERT_TRUE(m.ScanAdapters());
    ASSERT_EQ(m.GetInputPortCount(), 3);

    struct Case {
        int index;
        const char* key;
        int type;
        int port;
        bool asi, sdi, demod;
    };
    const Case cases[] = {
        {0, "1234_01", 2145, 1, true, false, false},
        {1, "1234_02", 2145, 2, false, true, false},
        {2, "77_01", DEVICE_TYPE_NETWORK, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        VzHwFuncDesc d;
        ASSERT_TRUE(m.GetInputPort(c.index, d));
        // The key is the serial, an underscore and the port in two digits: serial 1234 with port 2
        // gives 1234_02.
        EXPECT_EQ(AdapterManager::PortKey(d), c.key);
        EXPECT_TRUE(AdapterManager::IsInputPort(d));
        ASSERT_TRUE(m.SelectAdapter(c.index));
        EXPECT_EQ(m.GetDeviceType(), c.type);
        EXPECT_EQ(m.GetPortNumber(), c.port);
        EXPECT_EQ(m.PortHasAsi(), c.asi);
        EXPECT_EQ(m.PortHasSdi(), c.sdi);
        EXPECT_EQ(m.PortHasDemod(), c.demod);
        EXPECT_EQ(DeviceIndex(), c.key);
        EXPECT_EQ(ProfileSection::Get(), c.key);
    }
    // Capabilities count only while the device is attached.
    ASSERT_TRUE(m.SelectAdapter(0));
    ASSERT_TRUE(m.Detach());
    EXPECT_FALSE(m.PortHasAsi());

    VzHwFuncDesc output;
    // A descriptor whose only capability is LNB is no input port, so having some capability is not
    // enough.
    output.caps.Add(VZ_CAP_LNB);
    EXPECT_FALSE(AdapterManager::IsInputPort(output));
}

TEST_F(AdapterScanTest, StoredPortIsFoundAndSelected)
{
    LoadAdapters(kTwoAdapters);
    // The key has to be in place before the scan, because the scan looks for it. The two checks
    // right after the scan show that the match is made there, before the list is filled.
    app.selectedDevice = "1234_02";
    AdapterManager& m = Make();
    ASSERT_TRUE(m.ScanAdapters());
    EXPECT_TRUE(app.selectedDeviceFound.load());
    EXPECT_EQ(app.adapterIndex.load(), 1);

    AdapterListModel list;
    ASSERT_TRUE(m.FillAdapterCombo(list));
    EXPECT_EQ(list.Selected(), 1);
    EXPECT_EQ(m.GetPortNumber(), 2);
    EXPECT_EQ(ProfileSection::Get(), "1234_02");
}

TEST_F(AdapterScanTest, StoredPortMissingOrUnattachableFallsBackToTheFirstAttachable)
{
    struct Case {
        const char* stored;
        bool failFirstAdapter; // the first adapter (and so the stored 1234_02) cannot be attached
        int expectedIndex;
        const char* expectedKey;
    };
    const Case cases[] = {
        {"9999_01", false, 0, "1234_01"},
        {"1234_02", true, 2, "77_01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        vzsim::Reset(false);
        LoadAdapters(kTwoAdapters);
        // Gives each case an empty profile, so a key stored by the case before cannot satisfy the
        // checks.
        ScopedMemoryProfile freshProfile;
        app.selectedDevice = c.stored;
        app.selectedDeviceFound = false;
        app.adapterIndex = 0;
        reports.Clear();
        AdapterManager& m = Make();
        ASSERT_TRUE(m.ScanAdapters());
        // Injected after the scan, whose own attach would otherwise add reports to the count.
        // Three failures fit this path: the stored port at index 1 is tried first, then the list
        // from its start, 0 and 1, until index 2 attaches.
        if (c.failFirstAdapter)
            vzsim::InjectFailure("VzDevice::AttachToSerial", VOREZ_E_NO_SUCH_DEVICE, -1, 0, 1234);

        AdapterListModel list;
        ASSERT_TRUE(m.FillAdapterCombo(list));
        EXPECT_EQ(list.Selected(), c.expectedIndex);
        EXPECT_EQ(app.adapterIndex.load(), c.expectedIndex);
        EXPECT_EQ(DeviceIndex(), c.expectedKey);
        EXPECT_EQ(ProfileSection::Get(), c.expectedKey);
        EXPECT_EQ(m.GetStatus(), ADAPTER_STATUS_OK);
        EXPECT_EQ(reports.Count("Error: failed to attach to serial (VOREZ_E_NO_SUCH_DEVICE)"),
                  c.failFirstAdapter ? 3 : 0);
        // The manager belongs to the fixture and would outlive the loop body. It is destroyed
        // here, while this case's profile still exists and before the next pass resets the
        // simulator.
        manager.reset();
    }
}

TEST_F(AdapterScanTest, NoInputPortLeavesTheListEmptyWithStatusTwo)
{
    // A driver without devices is a successful scan with no ports, unlike the failed scan in the
    // next test.
    LoadAdapters("[simulator]\ndriver-compatible = yes\n");
    AdapterManager& m = Make();
    ASSERT_TRUE(m.ScanAdapters());
    AdapterListModel list;
    EXPECT_FALSE(m.FillAdapterCombo(list));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Selected(), -1);
    EXPECT_EQ(m.GetStatus(), ADAPTER_STATUS_NO_PORT);
    EXPECT_FALSE(m.SelectAdapter(0));
    EXPECT_EQ(m.GetDeviceType(), -1);
}

TEST_F(AdapterScanTest, FailedScanIsReportedAndListsNothing)
{
    vzsim::InjectFailure("VzScanHwFuncs", VOREZ_E_INTERNAL);
    // Polling is allowed here, so the last check shows that the failed scan is what keeps the
    // thread from starting.
    AdapterManager& m = Make(true);
    EXPECT_FALSE(m.ScanAdapters());
    EXPECT_EQ(m.GetInputPortCount(), 0);
    EXPECT_THAT(reports.Texts(), ElementsAre("Error: failed to scan input adapters (VOREZ_E_INTERNAL)"));
    EXPECT_FALSE(reports.All()[0].toStatusBar);
    EXPECT_EQ(reports.All()[0].level, LOG_ALARM);
    EXPECT_FALSE(m.InfoThread().IsRunning());
}

TEST_F(AdapterScanTest, PortFailingTheTestAttachStaysListedAndFailsSelection)
{
    LoadAdapters(kTwoAdapters);
    // Injected before the scan this time, so that the scan's own attach to serial 77 fails. The
    // scan still succeeds and keeps the port in the list.
    vzsim::InjectFailure("VzDevice::AttachToSerial", VOREZ_E_NO_SUCH_DEVICE, -1, 0, 77);
    AdapterManager& m = Make();
    ASSERT_TRUE(m.ScanAdapters());
    EXPECT_EQ(m.GetInputPortCount(), 3);
    EXPECT_THAT(reports.Texts(), ElementsAre("Error: failed to attach to serial (VOREZ_E_NO_SUCH_DEVICE)"));

    // Drops the scan's report, so the one expected below can only come from the selection.
    reports.Clear();
    EXPECT_FALSE(m.SelectAdapter(2));
    EXPECT_EQ(m.GetStatus(), ADAPTER_STATUS_ATTACH_FAILED);
    EXPECT_FALSE(m.IsAttached());
    EXPECT_THAT(reports.Texts(), ElementsAre("Error: failed to attach to serial (VOREZ_E_NO_SUCH_DEVICE)"));
    EXPECT_EQ(DeviceIndex(), "");

    // An index outside the list is refused, not followed.
    EXPECT_FALSE(m.SelectAdapter(3));
    // Three ports make 0 to 2 the valid indexes. The status moves from
    // ADAPTER_STATUS_ATTACH_FAILED to ADAPTER_STATUS_NO_PORT, so a refused index replaces the
    // earlier result.
    EXPECT_FALSE(m.SelectAdapter(-1));
    EXPECT_EQ(m.GetStatus(), ADAPTER_STATUS_NO_PORT);
}

TEST_F(AdapterScanTest, ReselectionDetachesBeforeAttachingAgain)
{
    LoadAdapters(kTwoAdapters);
    AdapterManager& m = Make();
    ASSERT_TRUE(m.ScanAdapters());
    ASSERT_TRUE(m.SelectAdapter(0));
    // Leaves only the calls of the second selection in the trace. Even the same index is detached
    // and attached anew, in that order.
    vzsim::ClearTrace();
    ASSERT_TRUE(m.SelectAdapter(0));
    EXPECT_THAT(Calls("VzDevice::"), ElementsAre("VzDevice::Detach()", "VzDevice::AttachToSerial(1234)"));
    EXPECT_TRUE(m.IsAttached());

    // When the driver refuses the detach, the manager must go on counting the device as attached,
    // since it still holds it.
    vzsim::InjectFailure("VzDevice::Detach", VOREZ_E_INTERNAL);
    reports.Clear();
    EXPECT_FALSE(m.Detach());
    EXPECT_TRUE(m.IsAttached());
    EXPECT_THAT(reports.Texts(), ElementsAre("Error: failed to detach device (VOREZ_E_INTERNAL)"));
}

TEST_F(AdapterScanTest, ShutdownStopsPollingThenDeletesTheReceiverThenDetaches)
{
    AdapterManager& m = Make(true, std::chrono::milliseconds(5));
    ASSERT_TRUE(Select("asi"));
    ASSERT_TRUE(m.InfoThread().IsRunning());
    // Linux keeps at most 15 characters of a thread name, hence the cut form.
    EXPECT_THAT(ThreadNames(), testing::Contains("AdapterInfoThre"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_ASI));

    vzsim::ClearTrace();
    m.Shutdown();
    EXPECT_FALSE(m.InfoThread().IsRunning());
    EXPECT_FALSE(m.IsAttached());
    const auto ops = vzsim::TraceOps();
    // Searches from the end, so it finds the last channel detach if there are several.
    auto channelDetach = std::find(ops.rbegin(), ops.rend(), "VzInpChannel::Detach");
    ASSERT_NE(channelDetach, ops.rend());
    EXPECT_EQ(ops.back(), "VzDevice::Detach");
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "VzDevice::Detach"), 1);
    // Nothing was asked of the port after it was let go.
    EXPECT_EQ(channelDetach - ops.rbegin(), 1);

    // The receiver is gone; a second shutdown does nothing.
    EXPECT_EQ(m.StartReception(false), false);
    // Counted after the refused StartReception, so that only calls made by the second shutdown
    // could change it.
    const auto count = vzsim::TraceOps().size();
    m.Shutdown();
    EXPECT_EQ(vzsim::TraceOps().size(), count);
}

TEST_F(AdapterScanTest, PollingThreadStartsOnceAndNotAgainAfterItsStop)
{
    AdapterManager& m = Make(true, std::chrono::milliseconds(2));
    ASSERT_TRUE(Select("asi"));
    CAdapterInfoThread& poller = m.InfoThread();
    ASSERT_TRUE(poller.IsRunning());
    EXPECT_FALSE(poller.Start()) << "a second start while it runs";
    // Waits for a finished pass, so that the stop below meets a thread that has really polled.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return poller.Passes() > 0; }));

    poller.Stop();
    EXPECT_FALSE(poller.IsRunning());
    EXPECT_FALSE(poller.Start()) << "a start after the stop";
    EXPECT_FALSE(poller.IsRunning());
    // A new scan does not bring it back either.
    ASSERT_TRUE(m.ScanAdapters());
    EXPECT_FALSE(poller.IsRunning());
    // The stop is final: neither Start() nor a new scan may revive the thread, and IsStarted()
    // must not report an earlier start.
    EXPECT_FALSE(poller.IsStarted());
}

} // namespace
