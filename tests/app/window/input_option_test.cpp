// The modulation option list: the LNB supply of a satellite port, the DAB
// service choice and a cable tuner's constellation, applied to the device
// from the window.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "support/OperatorInput.h"
#include "support/SimTrace.h"
#include "window_logic/InputLayout.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzSim.h>

#include <QTest>

using namespace testsupport;

namespace {

// The constellation code of the demodulator's last set-up; "" when none.
std::string LastConstellation()
{
    std::string code;
    for (const vzsim::TraceEntry& e : vzsim::Trace())
        if (e.op == "VzInpChannel::SetDemodControl")
            code = e.args.substr(0, e.args.find(','));
    return code;
}

} // namespace

class LnbOptionTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702137000_02"; }
};

TEST_F(LnbOptionTest, EachOptionSetsTheLnbSupply)
{
    ASSERT_EQ(dlg->ComboGetCount(IDC_MODULATION_OPTION), 5);
    struct Case {
        int option;
        const char* enable;
        const char* voltage; // the device's codes: 0 for 13 V, 1 for 18 V; "" when not set
        const char* tone;
    };
    const Case cases[] = {
        {3, "LnbEnable(1,", "LnbSetVoltage(0)", "LnbEnableTone(0)"},
        {2, "LnbEnable(1,", "LnbSetVoltage(1)", "LnbEnableTone(1)"},
        {0, "LnbEnable(0,", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        vzsim::ClearTrace();
        dlg->ComboSetCurSel(IDC_MODULATION_OPTION, c.option);
        dlg->OnSelchangeModulationOption();
        const std::string calls = TracedCalls("VzInpChannel::Lnb");
        EXPECT_NE(calls.find(c.enable), std::string::npos) << calls;
        EXPECT_NE(calls.find(c.voltage), std::string::npos) << calls;
        EXPECT_NE(calls.find(c.tone), std::string::npos) << calls;
        EXPECT_EQ(Inside().modulationEx, c.option);
    }
}

TEST_F(LnbOptionTest, TheLnbChoiceOutlivesASetUpAgain)
{
    dlg->ComboSetCurSel(IDC_MODULATION_OPTION, 4);
    dlg->OnSelchangeModulationOption();
    // The modulation chosen again sets the port up again, with the same LNB supply.
    vzsim::ClearTrace();
    dlg->ComboSetCurSel(IDC_MODULATION, 0);
    dlg->OnSelchangeModulation();
    const std::string calls = TracedCalls("VzInpChannel::Lnb");
    EXPECT_NE(calls.find("LnbEnable(1,"), std::string::npos) << calls;
    EXPECT_NE(calls.find("LnbSetVoltage(0)"), std::string::npos) << calls;
    EXPECT_NE(calls.find("LnbEnableTone(1)"), std::string::npos) << calls;
    EXPECT_EQ(Inside().modulationEx, 4);
    EXPECT_EQ(dlg->ComboGetCurSel(IDC_MODULATION_OPTION), 4);
}

// The LNB choice stored for the port is what the port is set up with at start.
class StoredLnbTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702137000_01"; }
    std::string PortSectionLines() const override { return "MODULATION EX=i:3\n"; }
};

TEST_F(StoredLnbTest, TheStoredChoiceIsShownAndApplied)
{
    EXPECT_EQ(dlg->ComboGetCurSel(IDC_MODULATION_OPTION), 3);
    EXPECT_EQ(Inside().modulationEx, 3);
    const std::string calls = TracedCalls("VzInpChannel::Lnb");
    EXPECT_NE(calls.find("LnbEnable(1,"), std::string::npos) << calls;
    EXPECT_NE(calls.find("LnbSetVoltage(0)"), std::string::npos) << calls;
    EXPECT_NE(calls.find("LnbEnableTone(0)"), std::string::npos) << calls;
}

class DabOptionTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702138000_04"; }
    std::string PortSectionLines() const override { return "Frequency=i:223936\n"; }
};

TEST_F(DabOptionTest, TheServiceListComesFromTheSignalAndAChoiceIsApplied)
{
    ASSERT_TRUE(Until([&] { return dlg->ComboGetCount(IDC_MODULATION_OPTION) == 5; }))
        << dlg->ComboGetCount(IDC_MODULATION_OPTION);
    EXPECT_EQ(dlg->ComboGetLBText(IDC_MODULATION_OPTION, 0), QStringLiteral("Ensemble"));
    EXPECT_EQ(dlg->ComboGetLBText(IDC_MODULATION_OPTION, 4), QStringLiteral("SubChID 5"));
    vzsim::ClearTrace();
    dlg->ComboSetCurSel(IDC_MODULATION_OPTION, 2);
    dlg->OnSelchangeModulationOption();
    EXPECT_NE(TracedCalls("VzInpChannel::SetStreamSelection").find("SetStreamSelection"), std::string::npos);
    EXPECT_EQ(GetSettingsStore().GetDabServiceIndex(), 2);
    EXPECT_EQ(GetSettingsStore().GetDabFormat(), Inside().dabServices[1].kind);
    vzsim::ClearTrace();
    dlg->ComboSetCurSel(IDC_MODULATION_OPTION, 0);
    dlg->OnSelchangeModulationOption();
    EXPECT_NE(TracedCalls("VzInpChannel::SetStreamSelection").find("SetStreamSelection"), std::string::npos);
    EXPECT_EQ(GetSettingsStore().GetDabFormat(), 0);
}

// A DAB input on a fresh profile starts inside its band and is set up.
class FreshDabTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702138000_04"; }
};

TEST_F(FreshDabTest, StartsOnTheFirstBandThreeBlock)
{
    EXPECT_EQ(dlg->GetDlgItemText(IDC_FREQUENCY), QStringLiteral("174.928"));
    EXPECT_EQ(GetSettingsStore().GetFrequencyKHz(), 174928);
    EXPECT_TRUE(Inside().receptionReady) << StatusText().toStdString();
    EXPECT_EQ(Inside().controls.frequencyEdit->GetBkColor(), kInputNormalBk);
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
}

// A cable tuner keeps the constellation the operator chose: the window
// started again on the profile, and a port change and back, show it and set
// the demodulator to it.
class CableConstellationTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702139000_01"; }
    // A tuner whose load sets its own option, so that nothing of the
    // constellation stays behind on the way back.
    static constexpr const char* kOtherTuner = "4702131000_01";
};

TEST_F(CableConstellationTest, TheChosenConstellationIsShownAndSetAgain)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    ASSERT_EQ(dlg->ComboGetLBText(IDC_MODULATION, dlg->ComboGetCurSel(IDC_MODULATION)), QStringLiteral("DVB-C(QAM-A)"));
    vzsim::ClearTrace();
    ClickEntry(dlg->Item<QComboBox>(IDC_MODULATION_OPTION), QStringLiteral("256-QAM"));
    ASSERT_EQ(LastConstellation(), "8");
    ASSERT_EQ(Inside().modulationEx, 4);

    const std::pair<const char*, std::function<void()>> ways[] = {
        {"port change and back",
         [&] {
             ASSERT_TRUE(SelectPort(kOtherTuner));
             ASSERT_TRUE(SelectPort(PortKey()));
         }},
        {"restart", [&] { RestartWindow(); }},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        vzsim::ClearTrace();
        way();
        EXPECT_EQ(dlg->ComboGetLBText(IDC_MODULATION_OPTION, dlg->ComboGetCurSel(IDC_MODULATION_OPTION)),
                  QStringLiteral("256-QAM"));
        EXPECT_EQ(Inside().modulationEx, 4);
        EXPECT_EQ(LastConstellation(), "8");
        EXPECT_TRUE(Inside().receptionReady);
    }
}

// Another modulation starts on its first constellation, as the option the
// window then writes says, not on the one loaded for the modulation before.
class StoredCableConstellationTest : public CableConstellationTest {
protected:
    std::string PortSectionLines() const override { return "MODULATION EX=i:4\n"; }
};

TEST_F(StoredCableConstellationTest, AnotherModulationStartsOnItsFirstConstellation)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    ASSERT_EQ(dlg->ComboGetLBText(IDC_MODULATION_OPTION, dlg->ComboGetCurSel(IDC_MODULATION_OPTION)),
              QStringLiteral("256-QAM"));
    vzsim::ClearTrace();
    ClickEntry(dlg->Item<QComboBox>(IDC_MODULATION), QStringLiteral("QAM-C"));
    EXPECT_EQ(dlg->ComboGetLBText(IDC_MODULATION_OPTION, dlg->ComboGetCurSel(IDC_MODULATION_OPTION)),
              QStringLiteral("16-QAM"));
    EXPECT_EQ(Inside().modulationEx, 0);
    EXPECT_EQ(LastConstellation(), "4");
}
