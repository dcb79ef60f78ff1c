// Tuning by channel, as the tuner settings dialogs do it through the main
// window's tuning controls, and the channel list's own selection.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "support/SimTrace.h"
#include "MainTuningControls.h"
#include "controls/VzCombo.h"
#include "controls/VzEdit.h"
#include "window_logic/InputLayout.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzResult.h>
#include <vorez/VzSim.h>

#include <QLabel>

using namespace testsupport;

// Checks that choosing a channel by its list position tunes the device, fills the frequency field
// and stores the result, and that a refusal or a bad position does not. Tests that tune first give
// the band to the settings store and fill the channel list for it, then choose a position through
// SelectChannel or OnSelchangeChannel. Results are read back from the device call trace, the
// captured reports, the controls and the stores. The trace and reports accumulate, so they are
// cleared before a step whose exact calls or report count matter.
class ChannelTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4700235000_01"; }
    static constexpr int kEuropaWest = 3; // band: region position + 1
    // A zero-based list position, not a channel number: three entries take 0 to 2, " 5" to "12"
    // take 3 to 10, so "21" is at 11.
    static constexpr int kChannel21 = 11; // " 2" " 3" " 4", " 5" to "12", then "21"
};

TEST_F(ChannelTest, TheTunerDialogsDriveTheWindowsOwnTuningControls)
{
    // The two sets of ids must stay equal, since a control is looked up by its number and a
    // mismatch would reach a different one.
    EXPECT_EQ(MainTuningControls::kModulation, IDC_MODULATION);
    EXPECT_EQ(MainTuningControls::kChannel, IDC_CHANNEL);
    EXPECT_EQ(MainTuningControls::kFrequency, IDC_FREQUENCY);
    EXPECT_EQ(MainTuningControls::kMhzLabel, IDC_MHZ_LABEL);
    EXPECT_EQ(MainTuningControls::kFreqLabel, IDC_PORT_LABEL);
    EXPECT_EQ(MainTuningControls::kChannelLabel, IDC_CHANNEL_LABEL);
    EXPECT_EQ(dlg->Item<QLabel>(IDC_PORT_LABEL)->text(), QStringLiteral("Freq:"));
    EXPECT_EQ(dlg->Item<QLabel>(IDC_MHZ_LABEL)->text(), QStringLiteral("Mhz"));
}

TEST_F(ChannelTest, AChosenChannelIsTunedShownAndStored)
{
    GetSettingsStore().SetBand(kEuropaWest);
    dlg->FillChannelCombo(kEuropaWest);
    auto* channel = dlg->Item<VzCombo>(IDC_CHANNEL);
    auto* frequency = dlg->Item<VzEdit>(IDC_FREQUENCY);
    // The steps below go one position past kChannel21, so position 12 must exist.
    ASSERT_GT(channel->count(), kChannel21 + 1);

    // The dialog's way: select the channel, then tune to it.
    reports.clear();
    vzsim::ClearTrace();
    dlg->ComboSetCurSel(IDC_CHANNEL, kChannel21);
    dlg->SelectChannel(kChannel21);
    // The whole trace is compared, so this also proves that selecting and tuning together make one
    // device call, not two.
    EXPECT_EQ(TracedCalls("VzInpChannel::SetTunerFrequency"), "VzInpChannel::SetTunerFrequency(474000000, -1) ");
    EXPECT_EQ(frequency->text(), QStringLiteral("474.000"));
    EXPECT_EQ(frequency->GetBkColor(), kInputNormalBk);
    EXPECT_TRUE(GetSettingsStore().GetTuneByChannel());
    EXPECT_EQ(GetSettingsStore().GetChannel(), kChannel21);
    // The store keeps kHz while the device takes Hz: 474000 here, 474000000 in the call, 474.000
    // in the field.
    EXPECT_EQ(GetSettingsStore().GetFrequencyKHz(), 474000);
    EXPECT_EQ(ProfileSection::ReadInt("Channel"), kChannel21);
    EXPECT_EQ(ProfileSection::ReadInt("Frequency"), 474000);
    EXPECT_EQ(Reported(LOG_INFO, "Channel 21 has been selected. Frequency: 474.0 Mhz"), 1);

    // In channel mode the list's own selection tunes as well.
    vzsim::ClearTrace();
    dlg->ComboSetCurSel(IDC_CHANNEL, kChannel21 + 1);
    // This tunes because SelectChannel above left tuning by channel switched on.
    dlg->OnSelchangeChannel();
    EXPECT_EQ(TracedCalls("VzInpChannel::SetTunerFrequency"), "VzInpChannel::SetTunerFrequency(482000000, -1) ");
    EXPECT_EQ(GetSettingsStore().GetFrequencyKHz(), 482000);

    // A refused frequency is shown red and not stored.
    reports.clear();
    vzsim::InjectFailure("VzInpChannel::SetTunerFrequency", VOREZ_E_INVALID_FREQ);
    dlg->SelectChannel(kChannel21);
    EXPECT_EQ(frequency->GetBkColor(), kInputRejectedBk);
    // 482000 is left from the step before; storing the refused channel would have put 474000 here.
    EXPECT_EQ(GetSettingsStore().GetFrequencyKHz(), 482000);
    EXPECT_EQ(Reported(LOG_WARN, "Wrong frequency setting\n"), 1);
}

// Record follows the set-up the channel list makes: a refused channel takes
// it away, the next channel tuned brings it back, and the list still tunes.
TEST_F(ChannelTest, RecordFollowsTheLastChannelChosen)
{
    GetSettingsStore().SetBand(kEuropaWest);
    dlg->FillChannelCombo(kEuropaWest);
    // OnSelchangeChannel is used without a SelectChannel before it, so channel mode has to be set
    // by hand.
    GetSettingsStore().SetTuneByChannel(true);
    ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    struct Step {
        int channel;
        bool refused;
        bool recordOffered;
    };
    // Refused and accepted channels alternate to show Record going and returning; the last two are
    // both accepted, so it must also stay.
    const Step steps[] = {
        {kChannel21, true, false},     {kChannel21 + 1, false, true}, {kChannel21 + 2, true, false},
        {kChannel21 + 3, false, true}, {kChannel21 + 4, false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.channel);
        // One injected failure covers one call, which is why the next step succeeds without any
        // reset.
        if (step.refused)
            vzsim::InjectFailure("VzInpChannel::SetTunerFrequency", VOREZ_E_INVALID_FREQ);
        dlg->ComboSetCurSel(IDC_CHANNEL, step.channel);
        dlg->OnSelchangeChannel();
        EXPECT_EQ(Inside().receptionReady, step.recordOffered);
        EXPECT_EQ(dlg->IsWindowEnabled(IDC_RECORD), step.recordOffered);
        EXPECT_TRUE(GetSettingsStore().GetTuneByChannel());
    }
}

TEST_F(ChannelTest, AChoiceOutsideTheListTunesNothing)
{
    GetSettingsStore().SetBand(kEuropaWest);
    dlg->FillChannelCombo(kEuropaWest);
    const int count = Inside().currentChannelCount;
    // Valid positions run from 0 to count - 1, so these are just below, just past and well past
    // the list.
    for (const int channel : {-1, count, count + 5}) {
        SCOPED_TRACE(channel);
        reports.clear();
        vzsim::ClearTrace();
        dlg->SelectChannel(channel);
        EXPECT_EQ(TracedCalls("VzInpChannel::SetTunerFrequency"), "");
        EXPECT_EQ(Reported(LOG_ALARM, "Selected channel out of channel list range !"), 1);
    }
    // No list offered at all.
    Inside().currentChannelTable = nullptr;
    Inside().currentChannelCount = 0;
    reports.clear();
    // Position 0 is valid in a filled list, but with a count of 0 it must be rejected before the
    // null table is read.
    dlg->SelectChannel(0);
    EXPECT_EQ(Reported(LOG_ALARM, "Selected channel out of channel list range !"), 1);
}
