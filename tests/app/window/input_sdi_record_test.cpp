// The Record button of an ASI/SDI port switched to SDI: it follows whether
// the set-up succeeded and the application state, never the SDI set-up alone.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzResult.h>
#include <vorez/VzSim.h>

class SdiRecordButtonTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702145000_02"; }

    void SwitchSdi(bool on)
    {
        dlg->CheckDlgButton(IDC_SDI_CHECK, on ? 1 : 0);
        dlg->OnSdiCheck();
    }
};

TEST_F(SdiRecordButtonTest, RecordFollowsTheSetUpAndTheStateNotTheSdiBranch)
{
    CKelvraApp& app = GetKelvraApp();
    ASSERT_EQ(app.appState.load(), APP_READY);
    ASSERT_FALSE(GetSettingsStore().GetSdiMode());
    ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));

    // The device refuses the SDI reception mode: no reception, no Record.
    vzsim::InjectFailure("VzInpChannel::SetRxMode", VOREZ_E_INVALID_ARG);
    SwitchSdi(true);
    EXPECT_TRUE(GetSettingsStore().GetSdiMode());
    EXPECT_FALSE(dlg->receptionReady);
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_EQ(dlg->channelCombo->GetBkColor(), 0x0000FFu);

    // Set up again with the device willing: Record comes back.
    vzsim::ClearFailures();
    SwitchSdi(true);
    EXPECT_TRUE(dlg->receptionReady);
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));

    // Without a record file the window is unusable: a successful SDI set-up
    // does not enable Record behind the state's back.
    GetSettingsStore().SetRecordFile("");
    dlg->ApplyRecordFile();
    ASSERT_EQ(app.appState.load(), APP_UNUSABLE);
    SwitchSdi(false);
    SwitchSdi(true);
    EXPECT_TRUE(dlg->receptionReady);
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_EQ(app.appState.load(), APP_UNUSABLE);
}
