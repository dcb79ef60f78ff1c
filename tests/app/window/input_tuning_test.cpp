// The frequency field of a tuner input: what the operator types, what the
// field then shows, what the tuner is given and what the operator is told.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "support/OperatorInput.h"
#include "support/SimTrace.h"
#include "window_logic/TuningFrequency.h"
#include "window_logic/InputLayout.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzResult.h>
#include <vorez/VzSim.h>

#include <QTest>

using namespace testsupport;

class InputTuningTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4700235000_01"; }
};

TEST_F(InputTuningTest, TypedFrequenciesAreClampedOrRefusedAndTunedInHz)
{
    const FrequencyRange range = *FrequencyRangeFor(235);
    const std::int32_t minKHz = range.minMhz * 1000;
    const std::int32_t maxKHz = range.maxMhz * 1000;
    struct Case {
        std::string typed;
        std::int32_t kHz;
        std::string message; // one of the reports; "" for none checked
    };
    const Case cases[] = {
        {"474.000", 474000, "Setting frequency to 474.000 MHz"},
        {"506.5", 506500, "Setting frequency to 506.500 MHz"},
        {"474.1234", 474123, "Maximum 3 decimals can be entered for frequency. Truncating set value."},
        {"9999", maxKHz, "Frequency setting is too high. Using maximum: " + std::to_string(range.maxMhz) + " MHz"},
        {"1", minKHz, "Frequency setting is too low. Using minimum: " + std::to_string(range.minMhz) + " MHz"},
        {"abc", minKHz, "Wrong frequency setting. Using minimum: " + std::to_string(range.minMhz) + " MHz"},
        {"4.7.4", minKHz,
         "Error: the frequency setting can only contain one '.' character. Using the minimum frequency " +
             std::to_string(range.minMhz) + " MHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        reports.clear();
        vzsim::ClearTrace();
        dlg->SetDlgItemText(IDC_FREQUENCY, QString::fromStdString(c.typed));
        dlg->OnKillfocusFrequency();
        EXPECT_EQ(dlg->GetDlgItemText(IDC_FREQUENCY).toStdString(), FormatFrequencyKHz(c.kHz));
        EXPECT_EQ(GetSettingsStore().GetFrequencyKHz(), c.kHz);
        EXPECT_EQ(TracedCalls("VzInpChannel::SetTunerFrequency"),
                  "VzInpChannel::SetTunerFrequency(" + std::to_string(FrequencyHz(c.kHz)) + ", -1) ");
        bool told = false;
        for (const auto& [level, text] : reports)
            told = told || text == c.message;
        EXPECT_TRUE(told) << c.message;
        EXPECT_EQ(Inside().controls.frequencyEdit->GetBkColor(), kInputNormalBk);
    }
}

TEST_F(InputTuningTest, TheCaptionForARecordFileNamesTheFileOnly)
{
    QWidget other;
    CKelvraDlg::SetTitleFromFile(&other, QStringLiteral("/data/rec/morning.ts"));
    EXPECT_EQ(other.windowTitle(), QStringLiteral("0. KELVRA - morning.ts"));
}

// Record follows the set-up the frequency field makes, typed and left as
// the operator does: a refused frequency takes Record away and leaves the
// tuner where it was; an accepted one brings it back at once.
class TypedFrequencyRecordTest : public WindowFixture {
protected:
    // Band III only: 500 MHz lies inside the window's range, not the tuner's.
    std::string PortKey() const override { return "4702138000_04"; }
    std::string PortSectionLines() const override { return "Frequency=i:500000\n"; }

    void TypeFrequency(const char* text) { TypeAndLeave(Inside().controls.frequencyEdit, text); }
    // The frequency the tuner holds: the last one it took.
    static std::string TunerHz()
    {
        std::string hz;
        for (const vzsim::TraceEntry& e : vzsim::Trace())
            if (e.op == "VzInpChannel::SetTunerFrequency" && e.result == VOREZ_OK)
                hz = e.args.substr(0, e.args.find(','));
        return hz;
    }
};

TEST_F(TypedFrequencyRecordTest, RecordFollowsTheLastFrequencyTyped)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    // The stored frequency is outside band III: no set-up, no Record.
    ASSERT_FALSE(Inside().receptionReady);
    ASSERT_FALSE(dlg->IsWindowEnabled(IDC_RECORD));
    struct Step {
        const char* typed;
        bool accepted;
        const char* tunerHz; // where the tuner is afterwards
    };
    const Step steps[] = {
        {"174.928", true, "174928000"}, {"500", false, "174928000"}, {"223.936", true, "223936000"},
        {"239.200", true, "239200000"}, {"100", false, "239200000"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        TypeFrequency(step.typed);
        EXPECT_EQ(Inside().receptionReady, step.accepted);
        EXPECT_EQ(dlg->IsWindowEnabled(IDC_RECORD), step.accepted);
        EXPECT_EQ(Inside().controls.frequencyEdit->GetBkColor(), step.accepted ? kInputNormalBk : kInputRejectedBk);
        EXPECT_EQ(TunerHz(), step.tunerHz);
    }
}

class PlpTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702131000_01"; }
};

TEST_F(PlpTest, ThePlpListComesFromTheSignalAndANumberAbove255Is255)
{
    const int t2 = dlg->ComboFindStringExact(IDC_MODULATION, QStringLiteral("DVB-T2"));
    ASSERT_GE(t2, 0);
    dlg->ComboSetCurSel(IDC_MODULATION, t2);
    dlg->OnSelchangeModulation();
    ASSERT_TRUE(Inside().receptionReady);
    ASSERT_TRUE(Until([&] { return dlg->ComboGetCount(IDC_PLP) == 3; })) << dlg->ComboGetCount(IDC_PLP);
    EXPECT_EQ(dlg->ComboGetLBText(IDC_PLP, 2), QStringLiteral("2"));
    EXPECT_EQ(dlg->ComboGetCurSel(IDC_PLP), 0);
    // A PLP chosen from the list is selected on the device.
    vzsim::ClearTrace();
    dlg->ComboSetCurSel(IDC_PLP, 2);
    dlg->OnSelchangePlp();
    EXPECT_EQ(TracedCalls("VzInpChannel::SetStreamSelection").rfind("VzInpChannel::SetStreamSelection(1, 2,", 0), 0u)
        << TracedCalls("VzInpChannel::SetStreamSelection");
    // A typed number above 255 is shown and asked for as 255.
    vzsim::ClearTrace();
    dlg->SetDlgItemText(IDC_PLP_EDIT, QStringLiteral("300"));
    dlg->OnKillfocusPlp();
    EXPECT_EQ(dlg->GetDlgItemText(IDC_PLP_EDIT), QStringLiteral("255"));
    EXPECT_EQ(TracedCalls("VzInpChannel::SetStreamSelection").rfind("VzInpChannel::SetStreamSelection(1, 255,", 0), 0u)
        << TracedCalls("VzInpChannel::SetStreamSelection");
}

class C2PlpTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702138000_01"; }
};

// The PLP number field takes empty (automatic) or a number; anything else
// turns it red and nothing reaches the device.
TEST_F(C2PlpTest, OnlyANumberOrNothingIsAppliedAsThePlp)
{
    ASSERT_EQ(dlg->SelectedModulationText(), "DVB-C2");
    ASSERT_TRUE(dlg->IsWindowVisible(IDC_PLP_EDIT));
    struct Case {
        const char* typed;
        bool applied;
        const char* shownAfter;
    };
    const Case cases[] = {{"-7", false, "-7"},       {"2", true, "2"},    {"abc", false, "abc"},
                          {"12abc", false, "12abc"}, {"+1", false, "+1"}, {"1", true, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        vzsim::ClearTrace();
        dlg->SetDlgItemText(IDC_PLP_EDIT, QString::fromLatin1(c.typed));
        dlg->OnKillfocusPlp();
        const std::string calls = TracedCalls("VzInpChannel::SetStreamSelection");
        if (c.applied)
            EXPECT_EQ(calls.rfind(std::string("VzInpChannel::SetStreamSelection(2, -2, ") + c.typed + ",", 0), 0u)
                << calls;
        else
            EXPECT_EQ(calls, "");
        EXPECT_EQ(Inside().controls.plpEdit->GetBkColor(), c.applied ? kInputNormalBk : kInputRejectedBk);
        EXPECT_EQ(dlg->GetDlgItemText(IDC_PLP_EDIT).toStdString(), c.shownAfter);
    }
}
