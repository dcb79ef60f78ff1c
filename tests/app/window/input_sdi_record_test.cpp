// The Record button of an ASI/SDI port switched to SDI: it follows whether
// the set-up succeeded, the signal and the application state, never the SDI
// set-up alone; a start refused for the signal leaves the window Ready, and
// the SDI refresh leaves the status text alone.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "common/Files.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"

#include <vorez/VzResult.h>
#include <vorez/VzSim.h>

#include <string>

namespace {

using namespace testsupport;

constexpr std::int64_t kSerial = 4702145000;
constexpr int kPort = 2;
constexpr int kSdStandard = 89; // 625 lines; 0: the wire carries ASI

} // namespace

class SdiRecordButtonTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702145000_02"; }
    bool RecordEnabled() const { return dlg->IsWindowEnabled(IDC_RECORD); }

    void SwitchSdi(bool on)
    {
        dlg->CheckDlgButton(IDC_SDI_CHECK, on ? 1 : 0);
        dlg->OnSdiCheck();
    }
};

TEST_F(SdiRecordButtonTest, RecordFollowsTheSetUpAndTheStateNotTheSdiBranch)
{
    CKelvraApp& app = GetKelvraApp();
    ASSERT_TRUE(vzsim::SetVideoStandard(kSerial, kPort, kSdStandard));
    ASSERT_EQ(app.appState.load(), APP_READY);
    ASSERT_FALSE(GetSettingsStore().GetSdiMode());
    ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));

    // The device refuses the SDI reception mode: no reception, no Record.
    vzsim::InjectFailure("VzInpChannel::SetRxMode", VOREZ_E_INVALID_ARG);
    SwitchSdi(true);
    EXPECT_TRUE(GetSettingsStore().GetSdiMode());
    EXPECT_FALSE(Inside().receptionReady);
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_EQ(Inside().controls.channelCombo->GetBkColor(), 0x0000FFu);

    // Set up again with the device willing: Record comes back with the signal.
    vzsim::ClearFailures();
    SwitchSdi(true);
    EXPECT_TRUE(Inside().receptionReady);
    EXPECT_TRUE(Until([&] { return RecordEnabled(); }));

    // Without a record file the window is unusable: a successful SDI set-up
    // does not enable Record behind the state's back.
    GetSettingsStore().SetRecordFile("");
    dlg->ApplyRecordFile();
    ASSERT_EQ(app.appState.load(), APP_UNUSABLE);
    SwitchSdi(false);
    SwitchSdi(true);
    EXPECT_TRUE(Inside().receptionReady);
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_EQ(app.appState.load(), APP_UNUSABLE);
}

TEST_F(SdiRecordButtonTest, RecordIsOfferedOnlyWhileTheSignalIsThere)
{
    ASSERT_TRUE(vzsim::SetVideoStandard(kSerial, kPort, kSdStandard));
    SwitchSdi(true);
    ASSERT_TRUE(Inside().receptionReady);
    EXPECT_TRUE(Until([&] { return RecordEnabled(); }));
    // The wire carries ASI again: no SDI signal to record.
    ASSERT_TRUE(vzsim::SetVideoStandard(kSerial, kPort, 0));
    EXPECT_TRUE(Until([&] { return !RecordEnabled(); }));
    EXPECT_TRUE(Inside().receptionReady);
    ASSERT_TRUE(vzsim::SetVideoStandard(kSerial, kPort, kSdStandard));
    EXPECT_TRUE(Until([&] { return RecordEnabled(); }));
}

TEST_F(SdiRecordButtonTest, TheRefreshLeavesTheStatusTextAlone)
{
    ASSERT_TRUE(vzsim::SetVideoStandard(kSerial, kPort, kSdStandard));
    SwitchSdi(true);
    ASSERT_TRUE(Until([&] { return Inside().sdiSignalValid; }));
    PostAndHandle(WM_NEW_FILE_CREATED, 0, NewPayload<std::int32_t>(3));
    const std::string text = StatusText().toStdString();
    ASSERT_EQ(text, "New File Created / File Index : 00003");
    // Two passes of the status timer, as every 500 ms.
    dlg->OnTimer(2);
    dlg->OnTimer(2);
    EXPECT_TRUE(Inside().sdiSignalValid);
    EXPECT_EQ(StatusText().toStdString(), text);
}

TEST_F(SdiRecordButtonTest, AStartRefusedForTheSignalLeavesTheWindowReadyForTheNext)
{
    CKelvraApp& app = GetKelvraApp();
    SwitchSdi(true); // the wire carries ASI: no SDI signal
    ASSERT_FALSE(Inside().sdiSignalValid);
    const std::string refused = "Invalid input SDI signal. Recording aborted!";
    // Three scheduled starts, each with its own target, as the scheduler makes them.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        GetSettingsStore().SetRecordFile(dir.file("sched" + std::to_string(n)));
        dlg->ApplyRecordFile();
        ASSERT_EQ(app.appState.load(), APP_READY);
        dlg->OnRecordButton();
        EXPECT_EQ(Reported(LOG_ALARM, refused), n);
        EXPECT_EQ(StatusText().toStdString(), refused);
        EXPECT_EQ(app.appState.load(), APP_READY);
        for (int id : {IDC_SCHEDULE, IDC_REMOTE_CONTROL, IDC_PID_FILTER})
            EXPECT_TRUE(dlg->IsWindowEnabled(id)) << id;
    }
}

TEST_F(SdiRecordButtonTest, TheSdiSetUpNamesTheModeItSets)
{
    SwitchSdi(true);
    ASSERT_TRUE(Inside().receptionReady);
    const std::string log = dir.file("KelvraLog.txt");
    const std::string named = "SDI reception mode set: 10-bit full frame\r\n";
    EXPECT_TRUE(Until([&] { return testsupport::CountOccurrences(testsupport::ReadUtf16LeFile(log), named) == 1; }))
        << testsupport::ReadUtf16LeFile(log);
    EXPECT_EQ(testsupport::CountOccurrences(testsupport::ReadUtf16LeFile(log), "SDI reception mode set: \r\n"), 0);
}
