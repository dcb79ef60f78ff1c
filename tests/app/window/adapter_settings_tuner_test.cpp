// The tuner settings dialogs in the real window: tuning by frequency and by
// channel reaching the simulated tuner through the main window's controls,
// the lock and MER from the simulated statistics, and the five tuning values
// written when the dialog ends by "Close" or Escape.
#include "support/AdapterSettingsFixture.h"
#include "support/OperatorInput.h"
#include "support/SimTrace.h"

#include "DvbtAdapterSettingsDlg.h"
#include "Dtu234AdapterSettingsDlg.h"
#include "res/HouseColors.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzStatistic.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

namespace {

using namespace testsupport;

std::vector<std::string> Tuned()
{
    std::vector<std::string> hz;
    for (const vzsim::TraceEntry& e : vzsim::Trace())
        if (e.op == "VzInpChannel::SetTunerFrequency")
            hz.push_back(e.args.substr(0, e.args.find(',')));
    return hz;
}

bool StatisticsCached()
{
    bool lock = false;
    std::int32_t mer = 0, result = 0;
    AdapterManager& m = AdapterManager::GetInstance();
    return m.GetStatisticBool(VZ_STAT_LOCK, lock, result) && m.GetStatisticBool(VZ_STAT_FEC_LOCK, lock, result) &&
           m.GetStatisticInt(VZ_STAT_MER, mer, result);
}

struct TunerValues {
    int byChannel, band, channel, frequency, modulation;
    friend bool operator==(const TunerValues&, const TunerValues&) = default;
};
std::ostream& operator<<(std::ostream& o, const TunerValues& v)
{
    return o << v.byChannel << " " << v.band << " " << v.channel << " " << v.frequency << " " << v.modulation;
}
TunerValues Written()
{
    return {ProfileSection::ReadIntDefault("Frequency of Channel tuning", -7),
            ProfileSection::ReadIntDefault("Band for channel computing", -7),
            ProfileSection::ReadIntDefault("Channel", -7), ProfileSection::ReadIntDefault("Frequency", -7),
            ProfileSection::ReadIntDefault("MODULATION", -7)};
}

} // namespace

class AdapterSettingsVzu235Test : public AdapterSettingsWindow {
protected:
    std::string PortKey() const override { return "4700235000_01"; }
};

TEST_F(AdapterSettingsVzu235Test, TunesByFrequencyAndByChannelAndShowsLockAndMer)
{
    ASSERT_TRUE(Until(StatisticsCached));
    using D = CDtu235AdapterSettingsDlg;
    const QString title = RunSettings([&](ui::Dialog& modal) {
        auto& d = dynamic_cast<D&>(modal);
        EXPECT_TRUE(d.StatisticsRead());
        EXPECT_EQ(d.GetDlgItemText(D::IDC_LOCK), QStringLiteral("Receiver Lock Status: Locked"));
        EXPECT_EQ(d.GetDlgItemText(D::IDC_MER), QStringLiteral("Estimated MER: 28.7dB"));

        // By frequency: the kHz typed here, tuned from the main window's field.
        vzsim::ClearTrace();
        d.SetDlgItemText(D::IDC_FREQUENCY, QStringLiteral("474000"));
        d.OnKillfocusFrequency();
        EXPECT_EQ(Tuned(), (std::vector<std::string>{"474000000"}));
        EXPECT_EQ(dlg->GetDlgItemText(IDC_FREQUENCY), QStringLiteral("474.000"));
        EXPECT_EQ(GetSettingsStore().GetFrequencyKHz(), 474000);
        EXPECT_EQ(d.Item<VzEdit>(D::IDC_FREQUENCY)->GetBkColor(), house::kNormalBk);

        // Above the tuner's range: the main window's parser takes its maximum.
        vzsim::ClearTrace();
        d.SetDlgItemText(D::IDC_FREQUENCY, QStringLiteral("2000000"));
        d.OnKillfocusFrequency();
        EXPECT_EQ(Tuned(), (std::vector<std::string>{"860000000"}));
        EXPECT_EQ(Reported(LOG_WARN, "Frequency setting is too high. Using maximum: 860 MHz"), 1);

        // A tuner that refuses: the field turns red.
        vzsim::InjectFailure("VzInpChannel::SetTunerFrequency", VOREZ_E_INVALID_FREQ);
        d.SetDlgItemText(D::IDC_FREQUENCY, QStringLiteral("500000"));
        d.OnKillfocusFrequency();
        EXPECT_EQ(d.Item<VzEdit>(D::IDC_FREQUENCY)->GetBkColor(), house::kRejectedBk);
        EXPECT_EQ(Reported(LOG_INFO, "Wrong frequency setting\n"), 1);
        EXPECT_FALSE(dlg->IsWindowEnabled(IDC_RECORD));

        // By channel: region 2 ("Europa West"), channel "12" at 226.500 MHz.
        d.Item<QAbstractButton>(D::IDC_BY_CHANNEL)->click();
        EXPECT_FALSE(dlg->IsWindowVisible(IDC_FREQUENCY));
        EXPECT_TRUE(dlg->IsWindowVisible(IDC_CHANNEL));
        EXPECT_EQ(dlg->GetDlgItemText(IDC_CHANNEL_LABEL), QStringLiteral("Channel:"));
        d.ComboSetCurSel(D::IDC_BAND, 2);
        d.OnSelchangeBand();
        EXPECT_EQ(dlg->ComboGetCount(IDC_CHANNEL), 59);
        EXPECT_EQ(Inside().currentChannelCount, 59);
        vzsim::ClearTrace();
        d.ComboSetCurSel(D::IDC_CHANNEL, 10);
        d.OnSelchangeChannel();
        EXPECT_EQ(Tuned(), (std::vector<std::string>{"226500000"}));
        EXPECT_EQ(dlg->ComboGetCurSel(IDC_CHANNEL), 10);
        EXPECT_EQ(dlg->GetDlgItemText(IDC_FREQUENCY), QStringLiteral("226.500"));
        EXPECT_EQ(Reported(LOG_INFO, "Channel 12 has been selected. Frequency: 226.500 Mhz"), 1);
        EXPECT_EQ(Reported(LOG_INFO, "Channel 12 has been selected"), 1);
        EXPECT_EQ(GetSettingsStore().GetChannel(), 10);
        EXPECT_TRUE(GetSettingsStore().GetTuneByChannel());
        // The channel tuned brings Record back.
        EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
        d.Item<QAbstractButton>(D::IDC_CLOSE)->click();
    });
    EXPECT_EQ(title, QStringLiteral("VZU-235 Adapter Settings"));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_EQ(Written(), (TunerValues{1, 2, 10, 226500, 0}));
}

// What the dialog reports reaches the status bar as the log writes it: the
// text's own line end is no "\n" there.
class AdapterSettingsVzu235StatusTest : public AdapterSettingsVzu235Test {
protected:
    AdapterSettingsVzu235StatusTest() { reportsReachTheProgram = true; }
};

TEST_F(AdapterSettingsVzu235StatusTest, ARefusedFrequencyIsShownWithoutItsLineEnd)
{
    using D = CDtu235AdapterSettingsDlg;
    RunSettings([&](ui::Dialog& modal) {
        auto& d = dynamic_cast<D&>(modal);
        vzsim::InjectFailure("VzInpChannel::SetTunerFrequency", VOREZ_E_INVALID_FREQ);
        d.SetDlgItemText(D::IDC_FREQUENCY, QStringLiteral("500000"));
        d.OnKillfocusFrequency();
        EXPECT_EQ(Reported(LOG_INFO, "Wrong frequency setting\n"), 1);
        EXPECT_TRUE(Until([&] { return StatusText() == QStringLiteral("Wrong frequency setting"); }))
            << StatusText().toStdString();
        d.Item<QAbstractButton>(D::IDC_CLOSE)->click();
    });
}

class AdapterSettingsVza2135Test : public AdapterSettingsWindow {
protected:
    std::string PortKey() const override { return "4702135000_01"; }
};

TEST_F(AdapterSettingsVza2135Test, EscapeWritesTheTuningValuesAsCloseDoes)
{
    using D = CDta2135AdapterSettingsDlg;
    const QString title = RunSettings([&](ui::Dialog& modal) {
        auto& d = dynamic_cast<D&>(modal);
        d.Item<QAbstractButton>(D::IDC_BY_CHANNEL)->click();
        d.OnBandChanged(6); // "Italy"
        vzsim::ClearTrace();
        d.ComboSetCurSel(D::IDC_CHANNEL, 9); // "H2" at 226.500 MHz
        d.OnSelchangeChannel();
        EXPECT_EQ(Tuned(), (std::vector<std::string>{"226500000"}));
        EXPECT_EQ(Reported(LOG_INFO, "Channel H2 has been selected\n"), 1);
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(title, QStringLiteral("VZA-2135 Adapter Settings"));
    EXPECT_EQ(Written(), (TunerValues{1, 6, 9, 226500, 0}));
}

TEST_F(AdapterSettingsVza2135Test, AChannelOutsideTheListIsRefusedAtOpening)
{
    GetSettingsStore().SetTuneByChannel(true);
    GetSettingsStore().SetBand(5); // "Indonesia": 56 of its 58 channels offered
    GetSettingsStore().SetChannel(57);
    vzsim::ClearTrace();
    RunSettings();
    EXPECT_TRUE(Tuned().empty());
    EXPECT_GE(Reported(LOG_ALARM, "Selected channel out of channel list range !"), 1);
}

class AdapterSettingsVzu234Test : public AdapterSettingsWindow {
protected:
    std::string PortKey() const override { return "4700234000_01"; }
};

TEST_F(AdapterSettingsVzu234Test, ModulationAndFrequencyReachTheTunerAndCloseWritesThem)
{
    using D = CDtu234AdapterSettingsDlg;
    ASSERT_TRUE(Until([] {
        bool lock = false;
        std::int32_t result = 0;
        return AdapterManager::GetInstance().GetStatisticBool(VZ_STAT_LOCK, lock, result);
    }));
    const QString title = RunSettings([&](ui::Dialog& modal) {
        auto& d = dynamic_cast<D&>(modal);
        EXPECT_TRUE(d.StatisticsRead());
        EXPECT_EQ(d.GetDlgItemText(D::IDC_LOCK).left(22), QStringLiteral("Receiver Lock Status: "));
        // The choice reaches the main window's modulation and reconfigures the
        // reception; "ATSC" is the one the main window's lists hold alike.
        d.ComboSetCurSel(D::IDC_MODULATION, 1);
        d.OnSelchangeModulation();
        EXPECT_EQ(GetSettingsStore().GetModulation(), 1);
        EXPECT_EQ(dlg->ComboGetCurSel(IDC_MODULATION), 1);
        vzsim::ClearTrace();
        d.ComboSetCurSel(D::IDC_MODULATION, 0);
        d.OnSelchangeModulation();
        EXPECT_EQ(GetSettingsStore().GetModulation(), 0);
        EXPECT_EQ(dlg->ComboGetCurSel(IDC_MODULATION), 0);
        EXPECT_NE(TracedCalls("VzInpChannel::SetDemodControl"), "") << TracedCalls("");
        vzsim::ClearTrace();
        d.SetDlgItemText(D::IDC_FREQUENCY, QStringLiteral("575000"));
        d.OnKillfocusFrequency();
        EXPECT_EQ(Tuned(), (std::vector<std::string>{"575000000"}));
        // The channel labels tune nothing.
        d.SelectBand(1);
        EXPECT_EQ(dlg->ComboGetCount(IDC_CHANNEL), 133);
        EXPECT_EQ(Tuned().size(), 1u);
        d.Item<QAbstractButton>(D::IDC_CLOSE)->click();
    });
    EXPECT_EQ(title, QStringLiteral("VZU-234 Adapter Settings"));
    const TunerValues w = Written();
    EXPECT_EQ(w.modulation, 0);
    EXPECT_EQ(w.frequency, 575000);
    EXPECT_EQ(w.band, 1);
    EXPECT_EQ(w.byChannel, 0);
}

// The dialog's three entries are two modulations of the main window, the
// annex-B one with the constellation chosen beside it; each must reach a
// set-up the tuner takes.
TEST_F(AdapterSettingsVzu234Test, EachModulationEntryReachesTheTunerWithItsConstellation)
{
    using D = CDtu234AdapterSettingsDlg;
    struct Case {
        int entry;
        const char* modulation;
        const char* constellation;
        const char* demod; // the demodulation record's first fields
    };
    const Case cases[] = {
        {1, "QAM-B", "64-QAM", "VzInpChannel::SetDemodControl(6, 3, 15, -1,"},
        {2, "QAM-B", "256-QAM", "VzInpChannel::SetDemodControl(8, 3, 15, -1,"},
        {0, "ATSC", "8-VSB", "VzInpChannel::SetDemodControl(10, 0,"},
    };
    auto shown = [&](int id) { return dlg->ComboGetLBText(id, dlg->ComboGetCurSel(id)).toStdString(); };
    RunSettings([&](ui::Dialog& modal) {
        auto& d = dynamic_cast<D&>(modal);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.entry);
            vzsim::ClearTrace();
            d.ComboSetCurSel(D::IDC_MODULATION, c.entry);
            d.OnSelchangeModulation();
            EXPECT_EQ(shown(IDC_MODULATION), c.modulation);
            EXPECT_EQ(shown(IDC_MODULATION_OPTION), c.constellation);
            EXPECT_NE(TracedCalls("VzInpChannel::SetDemodControl").find(c.demod), std::string::npos)
                << TracedCalls("VzInpChannel::SetDemodControl");
            EXPECT_EQ(dlg->Item<VzCombo>(IDC_MODULATION)->GetBkColor(), house::kNormalBk);
            EXPECT_EQ(dlg->Item<VzCombo>(IDC_MODULATION_OPTION)->GetBkColor(), house::kNormalBk);
            // The frequency field and the channel labels stay the dialog's.
            EXPECT_TRUE(dlg->IsWindowVisible(IDC_FREQUENCY));
            EXPECT_EQ(dlg->ComboGetCount(IDC_CHANNEL), 68);
        }
        // Opened again, the dialog shows the main window's choice as its entry.
        d.ComboSetCurSel(D::IDC_MODULATION, 2);
        d.OnSelchangeModulation();
        d.Item<QAbstractButton>(D::IDC_CLOSE)->click();
    });
    int again = -1;
    RunSettings([&](ui::Dialog& modal) { again = modal.ComboGetCurSel(D::IDC_MODULATION); });
    EXPECT_EQ(again, 2);
    for (const auto& r : reports)
        EXPECT_EQ(r.second.find("Invalid combination"), std::string::npos) << r.second;
}

// The main window's own modulation list: QAM-B brings its constellations.
TEST_F(AdapterSettingsVzu234Test, ChoosingQamBInTheWindowListsItsConstellations)
{
    vzsim::ClearTrace();
    dlg->ComboSetCurSel(IDC_MODULATION, dlg->ComboFindStringExact(IDC_MODULATION, QStringLiteral("QAM-B")));
    dlg->OnSelchangeModulation();
    ASSERT_EQ(dlg->ComboGetCount(IDC_MODULATION_OPTION), 2);
    EXPECT_EQ(dlg->ComboGetLBText(IDC_MODULATION_OPTION, 0), QStringLiteral("64-QAM"));
    EXPECT_EQ(dlg->ComboGetLBText(IDC_MODULATION_OPTION, 1), QStringLiteral("256-QAM"));
    EXPECT_NE(TracedCalls("VzInpChannel::SetDemodControl").find("SetDemodControl(6, 3, 15, -1,"), std::string::npos)
        << TracedCalls("VzInpChannel::SetDemodControl");
    EXPECT_EQ(dlg->Item<VzCombo>(IDC_MODULATION_OPTION)->GetBkColor(), house::kNormalBk);
    EXPECT_EQ(ProfileSection::ReadIntDefault("MODULATION", -7), 1);
    for (const auto& r : reports)
        EXPECT_EQ(r.second.find("Invalid combination"), std::string::npos) << r.second;
}

// Channel mode, chosen in the dialog, stays in force when reception is set
// up again as a field of the window is left: the channel then chosen in the
// window's list is tuned and stored.
TEST_F(AdapterSettingsVzu235Test, AChannelChosenInTheWindowIsTunedAfterTheSetUpRanAgain)
{
    using D = CDtu235AdapterSettingsDlg;
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    struct Case {
        const char* name;
        int focusedBefore; // the window's field the focus is in while the dialog is open; 0 for any
        int clickedAfter;  // the one clicked into once it is closed; 0 for none
    };
    const Case cases[] = {
        {"symbol rate clicked", 0, IDC_SYMBOL_RATE},
        {"frequency field hidden with the focus", IDC_FREQUENCY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetSettingsStore().SetTuneByChannel(false);
        dlg->ShowWindow(IDC_FREQUENCY, true);
        if (c.focusedBefore != 0) {
            QWidget* before = dlg->GetDlgItem(c.focusedBefore);
            QTest::mouseClick(before, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return before->hasFocus(); }));
        }
        RunSettings([&](ui::Dialog& modal) {
            auto& d = dynamic_cast<D&>(modal);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            // On the box, at the start of the wide control.
            auto* byChannel = d.Item<QAbstractButton>(D::IDC_BY_CHANNEL);
            QTest::mouseClick(byChannel, Qt::LeftButton, {}, QPoint(8, byChannel->height() / 2));
            ASSERT_TRUE(d.IsDlgButtonChecked(D::IDC_BY_CHANNEL));
            ClickEntry(d.Item<QComboBox>(D::IDC_CHANNEL), QStringLiteral("30:"), Qt::MatchStartsWith);
            QTest::mouseClick(d.Item<QAbstractButton>(D::IDC_CLOSE), Qt::LeftButton);
        });
        ASSERT_TRUE(GetSettingsStore().GetTuneByChannel());
        if (c.clickedAfter != 0) {
            QWidget* after = dlg->GetDlgItem(c.clickedAfter);
            QTest::mouseClick(after, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return after->hasFocus(); }));
        }
        vzsim::ClearTrace();
        auto* channels = dlg->Item<QComboBox>(IDC_CHANNEL);
        ClickEntry(channels, QStringLiteral("33:"), Qt::MatchStartsWith);
        const int chosen = channels->findText(QStringLiteral("33:"), Qt::MatchStartsWith);
        EXPECT_EQ(channels->currentIndex(), chosen);
        // "33: 564.500 Mhz"
        const int kHz = qRound(channels->currentText().section(' ', 1, 1).toDouble() * 1000);
        ASSERT_FALSE(Tuned().empty());
        EXPECT_EQ(Tuned().back(), std::to_string(std::int64_t(kHz) * 1000));
        EXPECT_EQ(GetSettingsStore().GetFrequencyKHz(), kHz);
        EXPECT_TRUE(GetSettingsStore().GetTuneByChannel());
        EXPECT_EQ(GetSettingsStore().GetChannel(), chosen);
        EXPECT_EQ(ProfileSection::ReadIntDefault("Channel", -7), chosen);
        EXPECT_EQ(ProfileSection::ReadIntDefault("Frequency", -7), kHz);
    }
}

// A fresh profile holds no frequency (-1): the field shows the placeholder
// the parser takes as its default, and the start tunes that without alarms.
TEST_F(AdapterSettingsVzu235Test, AFreshProfileShowsAndTunesTheDefaultFrequency)
{
    EXPECT_EQ(dlg->GetDlgItemText(IDC_FREQUENCY), QStringLiteral("557.143"));
    EXPECT_EQ(GetSettingsStore().GetFrequencyKHz(), 557143);
    for (const auto& r : reports)
        EXPECT_NE(r.first, LOG_ALARM) << r.second;
    EXPECT_GE(Reported(LOG_INFO, "Setting frequency to 557.143 MHz"), 1);
    // The settings dialog shows the same: nothing typed yet.
    QString shown;
    RunSettings([&](ui::Dialog& modal) { shown = modal.GetDlgItemText(CDtu235AdapterSettingsDlg::IDC_FREQUENCY); });
    EXPECT_EQ(shown, QStringLiteral("557143"));
}

// The constellation chosen beside QAM-B in the window reaches the tuner.
TEST_F(AdapterSettingsVzu234Test, AConstellationChosenInTheWindowReachesTheTuner)
{
    dlg->ComboSetCurSel(IDC_MODULATION, dlg->ComboFindStringExact(IDC_MODULATION, QStringLiteral("QAM-B")));
    dlg->OnSelchangeModulation();
    vzsim::ClearTrace();
    dlg->ComboSetCurSel(IDC_MODULATION_OPTION, 1); // "256-QAM"
    dlg->OnSelchangeModulationOption();
    EXPECT_NE(TracedCalls("VzInpChannel::SetDemodControl").find("SetDemodControl(8, 3, 15, -1,"), std::string::npos)
        << TracedCalls("VzInpChannel::SetDemodControl");
    EXPECT_EQ(GetSettingsStore().GetModulationOption(), 1);
    EXPECT_EQ(ProfileSection::ReadIntDefault("MODULATION EX", -7), 1);
}

// A VZU-234 left on QAM-B with 256-QAM comes back with that constellation.
class AdapterSettingsVzu234StoredTest : public AdapterSettingsVzu234Test {
protected:
    std::string PortSectionLines() const override { return "MODULATION=i:1\nMODULATION EX=i:1\n"; }
};

TEST_F(AdapterSettingsVzu234StoredTest, TheStoredConstellationIsSetUpAtStart)
{
    EXPECT_EQ(dlg->ComboGetLBText(IDC_MODULATION, dlg->ComboGetCurSel(IDC_MODULATION)), QStringLiteral("QAM-B"));
    EXPECT_EQ(dlg->ComboGetLBText(IDC_MODULATION_OPTION, dlg->ComboGetCurSel(IDC_MODULATION_OPTION)),
              QStringLiteral("256-QAM"));
    EXPECT_TRUE(Inside().receptionReady);
    int entry = -1;
    RunSettings([&](ui::Dialog& modal) { entry = modal.ComboGetCurSel(CDtu234AdapterSettingsDlg::IDC_MODULATION); });
    EXPECT_EQ(entry, 2);
}

// A modulation chosen in the dialog that the tuner refuses takes Record away
// from the main window; one it takes gives Record back.
TEST_F(AdapterSettingsVzu234Test, AFailedSetUpFromTheDialogTakesRecordAway)
{
    using D = CDtu234AdapterSettingsDlg;
    ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    auto choose = [&](int entry) {
        RunSettings([&](ui::Dialog& modal) {
            auto& d = dynamic_cast<D&>(modal);
            d.ComboSetCurSel(D::IDC_MODULATION, entry);
            d.OnSelchangeModulation();
            d.Item<QAbstractButton>(D::IDC_CLOSE)->click();
        });
    };
    vzsim::InjectFailure("VzInpChannel::SetDemodControl", VOREZ_E_INVALID_ARG, -1);
    choose(1);
    EXPECT_FALSE(Inside().receptionReady);
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_RECORD));
    vzsim::ClearFailures();
    choose(2);
    EXPECT_TRUE(Inside().receptionReady);
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
}
