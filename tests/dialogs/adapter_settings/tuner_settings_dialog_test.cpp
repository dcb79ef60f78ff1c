// The tuner settings dialogs against a settings store, a stand-in main window
// with the six tuning controls, and recorded calls of the window's tuning.
#include "../support/MainTuningStandIn.h"
#include "window_logic/ChannelPlan.h"
#include "DvbtAdapterSettingsDlg.h"
#include "Dtu234AdapterSettingsDlg.h"
#include "res/HouseColors.h"
#include "controls/ProgramResources.h"
#include "controls/VzEdit.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "support/QtTestApp.h"
#include "ui/DialogTemplate.h"

#include <vorez/VzStatistic.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

using M = MainTuningControls;

// Takes the place of the user interface's services and notes how often a window was asked to
// flash. It registers itself when built and withdraws when destroyed, so that the global pointer
// does not outlive it.
class FlashRecorder : public ui::Services {
public:
    FlashRecorder() { ui::SetServices(this); }
    ~FlashRecorder() override { ui::SetServices(nullptr); }
    void FlashWindow(QWidget*, int count) override { flashes.push_back(count); }
    std::vector<int> flashes;
};

// One call of the reporter: the text, its level, and whether it was meant for the status bar, the
// log or both.
struct Report {
    LogLevel level;
    std::string text;
    bool toStatusBar, toLog;
};

class TunerSettingsDialogTest : public testsupport::QtTest {
protected:
    TunerSettingsDialogTest() { InstallProgramResources(); }

    // The callbacks refer to the fixture's members, so a test may change an answer after the
    // dialog has been built.
    CTunerSettingsDlg::Collaborators Host()
    {
        CTunerSettingsDlg::Collaborators c;
        c.main.window = &main;
        // The text is read from the main window's field at the moment of the call. The entry
        // therefore also proves that the dialog filled that field before it asked for tuning.
        c.applyTunerFrequency = [this] {
            calls.push_back("tune " + main.GetDlgItemText(M::kFrequency).toStdString());
            return tunes;
        };
        c.selectChannel = [this](int k) { calls.push_back("channel " + std::to_string(k)); };
        c.configureReception = [this] {
            calls.push_back("configure");
            return true;
        };
        // A refused modulation is still recorded but leaves the main window's lists unchanged. An
        // accepted one is selected there, so that later reads see the new choice.
        c.selectModulation = [this](const std::string& m, const std::string& k) {
            calls.push_back("modulation " + m + " " + k);
            if (m == refusedModulation)
                return false;
            main.Select(m.c_str(), k.c_str());
            return true;
        };
        c.fillChannelCombo = [this](int band) { calls.push_back("fill " + std::to_string(band)); };
        c.fillAtscChannelCombo = [this](int band) { calls.push_back("fill atsc " + std::to_string(band)); };
        // Not entered in calls; the tests look at the last table and count directly.
        c.setChannelTable = [this](const ChannelPlanEntry* t, std::int32_t n) {
            table = t;
            count = n;
        };
        // A missing id answers false and leaves v untouched, which is how a test makes a statistic
        // unavailable: it removes the entry from the map.
        c.statisticBool = [this](std::int32_t id, bool& v) {
            const auto it = flags.find(id);
            if (it == flags.end())
                return false;
            v = it->second;
            return true;
        };
        c.statisticInt = [this](std::int32_t id, std::int32_t& v) {
            const auto it = ints.find(id);
            if (it == ints.end())
                return false;
            v = it->second;
            return true;
        };
        c.settings = &store;
        // The text arrives as a view and is copied, because the characters need not live longer
        // than the call.
        c.reporter = [this](LogLevel l, std::string_view t, bool s, bool g) {
            reports.push_back({l, std::string(t), s, g});
        };
        return c;
    }
    // The text and both destinations must match exactly, including a line break at the end of the
    // text.
    bool Reported(const std::string& text, bool toStatusBar, bool toLog) const
    {
        for (const Report& r : reports)
            if (r.text == text && r.toStatusBar == toStatusBar && r.toLog == toLog)
                return true;
        return false;
    }
    bool MainShows(int id) const { return main.IsWindowVisible(id); }

    ScopedMemoryProfile profile;
    SettingsStore store;
    MainStandIn main;
    FlashRecorder services;
    std::vector<std::string> calls;
    std::vector<Report> reports;
    std::map<std::int32_t, bool> flags{{VZ_STAT_FEC_LOCK, true}, {VZ_STAT_LOCK, true}};
    // The value is in tenths of a decibel: 352 is shown as 35.2dB.
    std::map<std::int32_t, std::int32_t> ints{{VZ_STAT_MER, 352}};
    bool tunes = true;
    std::string refusedModulation; // one the port does not offer
    const ChannelPlanEntry* table = nullptr;
    // Starts at -1, so a dialog that never hands over a table differs from one that hands over an
    // empty one.
    std::int32_t count = -1;
};

using D235 = CDtu235AdapterSettingsDlg;
using D2135 = CDta2135AdapterSettingsDlg;
using D234 = CDtu234AdapterSettingsDlg;

TEST_F(TunerSettingsDialogTest, DvbtOpensWithTheStoredRegionChannelAndFrequency)
{
    store.SetBand(4);
    // For the DVB-T dialogs the stored channel is a place in the list, counted from 0. Place 5 of
    // region 3 is the line " 6: 178.000 Mhz".
    store.SetChannel(5);
    store.SetFrequencyKHz(474000);
    D235 dlg(nullptr, Host());
    dlg.InitDialog();
    EXPECT_EQ(dlg.GetWindowText(), QStringLiteral("VZU-235 Adapter Settings"));
    EXPECT_FALSE(dlg.IsWindowEnabled(D235::IDC_MODULATION));
    EXPECT_EQ(dlg.ComboGetCount(D235::IDC_MODULATION), 1);
    EXPECT_EQ(dlg.ComboGetLBText(D235::IDC_MODULATION, 0), QStringLiteral("DVB-T"));
    ASSERT_EQ(dlg.ComboGetCount(D235::IDC_BAND), 9);
    EXPECT_EQ(dlg.ComboGetLBText(D235::IDC_BAND, 3), QStringLiteral("3: Europa East"));
    EXPECT_EQ(dlg.ComboGetCurSel(D235::IDC_BAND), 3);
    EXPECT_EQ(dlg.ComboGetCount(D235::IDC_CHANNEL), 60);
    EXPECT_EQ(dlg.ComboGetCurSel(D235::IDC_CHANNEL), 5);
    EXPECT_EQ(dlg.ComboGetLBText(D235::IDC_CHANNEL, 5), QStringLiteral(" 6: 178.000 Mhz"));
    EXPECT_EQ(dlg.GetDlgItemText(D235::IDC_FREQUENCY), QStringLiteral("474000"));
    EXPECT_EQ(count, 60);
    // Compares pointers: the main window must get the plan's own table for the region, not a copy
    // of it.
    EXPECT_EQ(table, GetChannelPlan().tables[3].data());
    EXPECT_EQ(calls, (std::vector<std::string>{"fill 4"})) << "frequency mode tunes nothing at opening";
    EXPECT_EQ(store.GetBand(), 4);
    // Frequency mode: the frequency entry here and in the main window.
    EXPECT_EQ(dlg.IsDlgButtonChecked(D235::IDC_BY_CHANNEL), ui::BST_UNCHECKED);
    EXPECT_TRUE(dlg.IsWindowEnabled(D235::IDC_FREQUENCY));
    EXPECT_FALSE(dlg.IsWindowEnabled(D235::IDC_CHANNEL));
    EXPECT_FALSE(dlg.IsWindowEnabled(D235::IDC_BAND));
    EXPECT_TRUE(MainShows(M::kFrequency));
    EXPECT_FALSE(MainShows(M::kChannel));
    EXPECT_FALSE(MainShows(M::kChannelLabel));
    EXPECT_EQ(main.GetDlgItemText(M::kFreqLabel), QStringLiteral("Freq:"));
    EXPECT_EQ(main.GetDlgItemText(M::kMhzLabel), QStringLiteral("Mhz"));
    // The statistics as the hidden labels hold them.
    EXPECT_TRUE(dlg.StatisticsRead());
    EXPECT_EQ(dlg.GetDlgItemText(D235::IDC_LOCK), QStringLiteral("Receiver Lock Status: Locked"));
    EXPECT_EQ(dlg.GetDlgItemText(D235::IDC_MER), QStringLiteral("Estimated MER: 35.2dB"));
    // The label gets its text although it is not visible, so the texts above can be checked all
    // the same.
    EXPECT_FALSE(dlg.IsWindowVisible(D235::IDC_LOCK));
    EXPECT_TRUE(services.flashes.empty());
}

TEST_F(TunerSettingsDialogTest, ABandWithoutAPlanShowsTheDefaultRegion)
{
    for (int band : {0, 10, -2, 400}) {
        SCOPED_TRACE(band);
        store.SetBand(band);
        D2135 dlg(nullptr, Host());
        dlg.InitDialog();
        EXPECT_EQ(dlg.ComboGetCurSel(D2135::IDC_BAND), 2);
        // Opening also corrects the stored band. The default region is position 2, which is stored
        // as band 3.
        EXPECT_EQ(store.GetBand(), 3);
        EXPECT_EQ(dlg.ComboGetCount(D2135::IDC_CHANNEL), 59);
        EXPECT_EQ(count, 59);
    }
}

TEST_F(TunerSettingsDialogTest, EachRegionListsTheChannelsItOffers)
{
    D235 dlg(nullptr, Host());
    dlg.InitDialog();
    const int offered[] = {56, 57, 59, 60, 56, 57, 58, 56, 58};
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        // Cleared in each round, so that a text or call left from the region before cannot satisfy
        // the checks.
        reports.clear();
        calls.clear();
        dlg.ComboSetCurSel(D235::IDC_BAND, k);
        // Called by hand after the selection, in place of the event a choice in the list would
        // bring.
        dlg.OnSelchangeBand();
        EXPECT_EQ(store.GetBand(), k + 1);
        EXPECT_EQ(count, offered[k]);
        EXPECT_EQ(table, GetChannelPlan().tables[size_t(k)].data());
        EXPECT_EQ(dlg.ComboGetCount(D235::IDC_CHANNEL), offered[k]);
        // Only the main window's list is filled again. In frequency mode a change of region does
        // not tune.
        EXPECT_EQ(calls, (std::vector<std::string>{"fill " + std::to_string(k + 1)}));
        const std::string text = "Channel List for " + GetChannelPlan().regions[size_t(k)].regionName + " is selected";
        EXPECT_TRUE(Reported(text, true, true)) << text;
    }
}

TEST_F(TunerSettingsDialogTest, TheVza2135LogsTheRegionWithoutTheStatusBar)
{
    D2135 dlg(nullptr, Host());
    dlg.InitDialog();
    reports.clear();
    // Takes the position, so 6 is Italy, which is stored as band 7 and offers 58 channels.
    dlg.OnBandChanged(6);
    EXPECT_TRUE(Reported("Channel List for Italy is selected", false, true));
    EXPECT_EQ(dlg.ComboGetCount(D2135::IDC_CHANNEL), 58);
}

TEST_F(TunerSettingsDialogTest, ChoosingAChannelTunesItThroughTheMainWindow)
{
    store.SetBand(3);
    D2135 dlg(nullptr, Host());
    dlg.InitDialog();
    dlg.Item<QAbstractButton>(D2135::IDC_BY_CHANNEL)->click();
    EXPECT_TRUE(store.GetTuneByChannel());
    // Channel mode: the lists here and in the main window.
    EXPECT_FALSE(dlg.IsWindowEnabled(D2135::IDC_FREQUENCY));
    EXPECT_TRUE(dlg.IsWindowEnabled(D2135::IDC_CHANNEL));
    EXPECT_TRUE(dlg.IsWindowEnabled(D2135::IDC_BAND));
    EXPECT_TRUE(MainShows(M::kChannel));
    EXPECT_TRUE(main.IsWindowEnabled(M::kChannel));
    EXPECT_FALSE(MainShows(M::kFrequency));
    EXPECT_FALSE(main.IsWindowEnabled(M::kFrequency));
    EXPECT_FALSE(MainShows(M::kFreqLabel));
    EXPECT_FALSE(MainShows(M::kMhzLabel));
    EXPECT_TRUE(MainShows(M::kChannelLabel));
    EXPECT_EQ(main.GetDlgItemText(M::kChannelLabel), QStringLiteral("Channel:"));

    calls.clear();
    reports.clear();
    // The fill callback only records its call, so the main window's list is still empty here.
    // These 21 entries make place 10 exist for the selection to land on.
    main.ComboAddString(M::kChannel, QStringLiteral("x"));
    for (int i = 0; i < 20; ++i)
        main.ComboAddString(M::kChannel, QStringLiteral("y"));
    // Place 10 of this region is channel 12, because its list starts at channel 2. The main window
    // and the store get the place, while the message names the channel.
    dlg.ComboSetCurSel(D2135::IDC_CHANNEL, 10);
    dlg.OnSelchangeChannel();
    EXPECT_EQ(calls, (std::vector<std::string>{"channel 10"}));
    EXPECT_EQ(main.ComboGetCurSel(M::kChannel), 10);
    EXPECT_EQ(store.GetChannel(), 10);
    EXPECT_EQ(dlg.GetDlgItemText(D2135::IDC_FREQUENCY), QStringLiteral("0"));
    EXPECT_TRUE(Reported("Channel 12 has been selected\n", true, true));

    // Back to the frequency.
    dlg.Item<QAbstractButton>(D2135::IDC_BY_CHANNEL)->click();
    EXPECT_FALSE(store.GetTuneByChannel());
    EXPECT_TRUE(MainShows(M::kFrequency));
    EXPECT_FALSE(MainShows(M::kChannel));
}

TEST_F(TunerSettingsDialogTest, InChannelModeABandChangeTunesTheStoredChannel)
{
    store.SetTuneByChannel(true);
    store.SetBand(9);
    store.SetChannel(2);
    D235 dlg(nullptr, Host());
    dlg.InitDialog();
    // The order counts: the main window's list must be filled for the region before a channel of
    // it is chosen.
    EXPECT_EQ(calls, (std::vector<std::string>{"fill 9", "channel 2"}));
    // Band 9 is position 8, whose list starts at channel 4, so place 2 is channel 6. The two
    // blanks come from the number being padded to two characters.
    EXPECT_TRUE(Reported("Channel  6 has been selected", true, true));
    EXPECT_EQ(dlg.IsDlgButtonChecked(D235::IDC_BY_CHANNEL), ui::BST_CHECKED);
}

TEST_F(TunerSettingsDialogTest, AChannelOutsideTheListIsRefused)
{
    store.SetTuneByChannel(true);
    // Band 0 has no plan and falls back to band 3, whose list is then the one the stored channel
    // is measured against.
    store.SetBand(0);
    store.SetChannel(70); // past the 59 of the default region
    D235 dlg(nullptr, Host());
    dlg.InitDialog();
    EXPECT_EQ(dlg.ComboGetCurSel(D235::IDC_CHANNEL), -1);
    EXPECT_TRUE(Reported("Selected channel out of channel list range !", true, true));
    // The list is filled but no channel is tuned, since the place was refused before the main
    // window was asked.
    EXPECT_EQ(calls, (std::vector<std::string>{"fill 3"}));
    // The stored place is kept as it was, neither cut to the end of the list nor reset.
    EXPECT_EQ(store.GetChannel(), 70);
}

TEST_F(TunerSettingsDialogTest, TheFrequencyIsTunedThroughTheMainWindowsField)
{
    D235 dlg(nullptr, Host());
    dlg.InitDialog();
    struct Row {
        const char* typed;
        // What the store holds afterwards; a text that is not a number is read as 0.
        std::int32_t kHz;
        // The same frequency in megahertz with three decimals and at least three digits in front:
        // 99999 kHz becomes 099.999.
        const char* mainText;
        // What the main window answers. "0" and "abc" both arrive as 000.000 but get different
        // answers here, so the dialog's verdict must come from the answer and not from the text.
        bool tunes;
    };
    for (const Row& r : {Row{"474000", 474000, "474.000", true}, Row{" 557143", 557143, "557.143", true},
                         Row{"0", 0, "000.000", true}, Row{"99999", 99999, "099.999", false},
                         Row{"abc", 0, "000.000", false}, Row{"1500000", 1500000, "1500.000", false}}) {
        SCOPED_TRACE(r.typed);
        calls.clear();
        reports.clear();
        tunes = r.tunes;
        dlg.SetDlgItemText(D235::IDC_FREQUENCY, QString::fromLatin1(r.typed));
        dlg.OnKillfocusFrequency();
        // The frequency is stored even when tuning it is refused, as with 99999.
        EXPECT_EQ(store.GetFrequencyKHz(), r.kHz);
        EXPECT_EQ(calls, (std::vector<std::string>{std::string("tune ") + r.mainText}));
        EXPECT_EQ(dlg.Item<VzEdit>(D235::IDC_FREQUENCY)->GetBkColor(), r.tunes ? house::kNormalBk : house::kRejectedBk);
        // A refusal is shown in the status bar only, not written to the log.
        EXPECT_EQ(Reported("Wrong frequency setting\n", true, false), !r.tunes);
    }
}

TEST_F(TunerSettingsDialogTest, MissingStatisticsFlashTheWindowTwiceAndTheDialogWorksOn)
{
    // Takes away the MER alone; the lock statistics can still be read.
    ints.clear();
    D2135 dlg(nullptr, Host());
    dlg.InitDialog();
    EXPECT_FALSE(dlg.StatisticsRead());
    EXPECT_EQ(services.flashes, (std::vector<int>{2}));
    // One missing statistic is enough to leave the lock label without its value as well.
    EXPECT_EQ(dlg.GetDlgItemText(D2135::IDC_LOCK), QStringLiteral("Receiver Lock Status:"));
    flags[VZ_STAT_LOCK] = false;
    // Minus half a decibel needs care with the sign: -5 / 10 is 0 in whole numbers, which alone
    // would print as 0.5.
    ints[VZ_STAT_MER] = -5;
    // A second dialog, because the labels are filled when a dialog opens.
    D2135 again(nullptr, Host());
    again.InitDialog();
    EXPECT_EQ(again.GetDlgItemText(D2135::IDC_LOCK), QStringLiteral("Receiver Lock Status: Unlocked"));
    EXPECT_EQ(again.GetDlgItemText(D2135::IDC_MER), QStringLiteral("Estimated MER: -0.5dB"));
}

TEST_F(TunerSettingsDialogTest, AtscListsItsModulationsSchemesAndChannelLabels)
{
    // The dialog opens on what the main window has selected; QAM-B with 256-QAM is its entry 2.
    main.Select("QAM-B", "256-QAM");
    store.SetBand(2);
    // Here the stored channel is a channel number, not a place as in the DVB-T dialogs. Channel 2
    // is therefore place 0 in scheme 2.
    store.SetChannel(2);
    store.SetFrequencyKHz(-1);
    D234 dlg(nullptr, Host());
    dlg.InitDialog();
    EXPECT_EQ(dlg.GetWindowText(), QStringLiteral("VZU-234 Adapter Settings"));
    EXPECT_TRUE(dlg.IsWindowEnabled(D234::IDC_MODULATION));
    ASSERT_EQ(dlg.ComboGetCount(D234::IDC_MODULATION), 3);
    EXPECT_EQ(dlg.ComboGetLBText(D234::IDC_MODULATION, 1), QStringLiteral("64-QAM (B)"));
    EXPECT_EQ(dlg.ComboGetCurSel(D234::IDC_MODULATION), 2);
    ASSERT_EQ(dlg.ComboGetCount(D234::IDC_BAND), 4);
    EXPECT_EQ(dlg.ComboGetLBText(D234::IDC_BAND, 0), QStringLiteral("1. Broadcast / OnAir "));
    EXPECT_EQ(dlg.ComboGetCurSel(D234::IDC_BAND), 1);
    EXPECT_EQ(dlg.ComboGetCount(D234::IDC_CHANNEL), 133);
    EXPECT_EQ(dlg.ComboGetCurSel(D234::IDC_CHANNEL), 0) << "scheme 2 begins at channel 2";
    // Nothing tuned yet: shown as 0, which the main window takes as its default.
    EXPECT_EQ(dlg.GetDlgItemText(D234::IDC_FREQUENCY), QStringLiteral("0"));
    EXPECT_EQ(calls, (std::vector<std::string>{"fill atsc 2"}));
    // The band, channel and mode choices are hidden in this dialog.
    EXPECT_FALSE(dlg.IsWindowVisible(D234::IDC_BAND));
    EXPECT_FALSE(dlg.IsWindowVisible(D234::IDC_CHANNEL));
    EXPECT_FALSE(dlg.IsWindowVisible(D234::IDC_BY_CHANNEL));
    EXPECT_EQ(dlg.GetDlgItemText(D234::IDC_LOCK), QStringLiteral("Receiver Lock Status: Locked"));

    calls.clear();
    // Takes the position 2 and stores it as band 3. The stored channel stays 2, but its place
    // moves from 0 to 1 because this scheme starts at channel 1.
    dlg.SelectBand(2);
    EXPECT_EQ(store.GetBand(), 3);
    EXPECT_EQ(dlg.ComboGetCount(D234::IDC_CHANNEL), 134);
    EXPECT_EQ(dlg.ComboGetCurSel(D234::IDC_CHANNEL), 1);
    EXPECT_EQ(dlg.ComboGetLBText(D234::IDC_CHANNEL, 0), QStringLiteral("01: CATV A-8 4+"));
    EXPECT_EQ(calls, (std::vector<std::string>{"fill atsc 3"}));

    // Each entry is a modulation and a constellation of the main window.
    calls.clear();
    dlg.ComboSetCurSel(D234::IDC_MODULATION, 1);
    dlg.OnSelchangeModulation();
    dlg.ComboSetCurSel(D234::IDC_MODULATION, 0);
    dlg.OnSelchangeModulation();
    dlg.ComboSetCurSel(D234::IDC_MODULATION, 2);
    dlg.OnSelchangeModulation();
    // Each entry stands for a pair of choices in the main window, and all three pairs are tried,
    // ending on the one that was selected at first.
    EXPECT_EQ(calls, (std::vector<std::string>{"modulation QAM-B 64-QAM", "modulation ATSC 8-VSB",
                                               "modulation QAM-B 256-QAM"}));
    EXPECT_EQ(main.ComboGetLBText(M::kConstellation, main.ComboGetCurSel(M::kConstellation)),
              QStringLiteral("256-QAM"));
}

TEST_F(TunerSettingsDialogTest, AtscEntryTheMainWindowRefusesShowsTheMainWindowsChoiceAgain)
{
    main.Select("QAM-B", "64-QAM");
    refusedModulation = "ATSC";
    D234 dlg(nullptr, Host());
    dlg.InitDialog();
    ASSERT_EQ(dlg.ComboGetCurSel(D234::IDC_MODULATION), 1);
    dlg.ComboSetCurSel(D234::IDC_MODULATION, 0);
    dlg.OnSelchangeModulation();
    // The operator's pick of entry 0 is taken back, so the dialog does not show a modulation that
    // the main window is not using.
    EXPECT_EQ(dlg.ComboGetCurSel(D234::IDC_MODULATION), 1);
    // The request did reach the main window; the refusal came from there and not from the dialog.
    EXPECT_EQ(calls.back(), "modulation ATSC 8-VSB");
}

TEST_F(TunerSettingsDialogTest, AtscShowsABandOutsideTheSchemesAsTheFirst)
{
    store.SetBand(0);
    D234 dlg(nullptr, Host());
    dlg.InitDialog();
    EXPECT_EQ(dlg.ComboGetCurSel(D234::IDC_BAND), 0);
    // The stored band is corrected on opening here too, but to scheme 1, while the DVB-T dialogs
    // fall back to band 3.
    EXPECT_EQ(store.GetBand(), 1);
    EXPECT_EQ(dlg.ComboGetCount(D234::IDC_CHANNEL), 68);
}

TEST_F(TunerSettingsDialogTest, AtscWithoutTheLockStatisticFlashes)
{
    // Removes both lock entries and leaves the MER in place, the reverse of the case tested for
    // the DVB-T dialog.
    flags.clear();
    D234 dlg(nullptr, Host());
    dlg.InitDialog();
    EXPECT_EQ(services.flashes, (std::vector<int>{2}));
}

} // namespace
