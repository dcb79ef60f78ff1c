// The device types the window treats apart, on adapters described for the
// test: a VZU-238 (its own option lists and bandwidth code, the PLP and
// data-slice lists of its first port, a settle time after its PLP list that
// never stops the window, a second port that ignores modulation changes), a
// VZA-122, a VZA-2132, a VZU-236, and a VZU-235 that also demodulates DVB-C.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "support/DescribedAdapters.h"
#include "support/InputLayoutCheck.h"
#include "window_logic/InputLayout.h"
#include "support/SimTrace.h"
#include "common/Files.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzSim.h>

#include <QTimer>

#include <string>

namespace {

using namespace testsupport;

struct DescribedCase {
    const char* key;
    const char* demod;     // the demodulation record of the set-up at start; "" for none
    const char* frequency; // typed; "" for none
    const char* tunedHz;
};

void PrintTo(const DescribedCase& c, std::ostream* os) { *os << c.key; }

} // namespace

class DescribedPortTest : public WindowFixture, public testing::WithParamInterface<DescribedCase> {
protected:
    std::string PortKey() const override { return GetParam().key; }
    std::string AdapterDescription() const override { return DescribedAdapters(); }
};

TEST_P(DescribedPortTest, ShowsTheLayoutAndConfiguresTheReceiver)
{
    const DescribedCase& c = GetParam();
    AdapterManager& manager = AdapterManager::GetInstance();
    ASSERT_TRUE(manager.IsAttached());
    ASSERT_EQ(AdapterManager::PortKey(*manager.GetSelectedFunction()), c.key);
    const std::string atStart = TracedCalls("");
    ExpectControlsFollowTheLayout(*dlg);
    EXPECT_TRUE(Inside().receptionReady) << StatusText().toStdString() << " " << atStart;
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    if (*c.demod != '\0') {
        EXPECT_NE(atStart.find(std::string("VzInpChannel::SetDemodControl(") + c.demod), std::string::npos) << atStart;
    }
    if (*c.frequency != '\0') {
        vzsim::ClearTrace();
        dlg->SetDlgItemText(IDC_FREQUENCY, QString::fromLatin1(c.frequency));
        dlg->OnKillfocusFrequency();
        EXPECT_EQ(TracedCalls("VzInpChannel::SetTunerFrequency"),
                  std::string("VzInpChannel::SetTunerFrequency(") + c.tunedHz + ", -1) ");
    }
}

INSTANTIATE_TEST_SUITE_P(DescribedSet, DescribedPortTest,
                         testing::Values(
                             // DVB-C2 "6 Mhz".
                             DescribedCase{"4700238000_01", "52, 6,", "1002.000", "1002000000"},
                             DescribedCase{"4700238000_02", "9, 15, 1,", "45.000", "45000000"},
                             DescribedCase{"4700122000_01", "", "", ""},
                             // DVB-S2 with the symbol rate field empty: -1, the device finds it.
                             DescribedCase{"4702132000_01", "37, 15, 3, 48, 12, -1", "1200.000", "1200000000"},
                             // QAM-A: the symbol rate from the field's default.
                             DescribedCase{"4700236000_01", "4, 2, 15, 6875000,", "330.000", "330000000"}));

class Type238Test : public WindowFixture {
protected:
    std::string PortKey() const override { return "4700238000_01"; }
    std::string AdapterDescription() const override { return DescribedAdapters(); }

    void ChooseModulation(const char* text)
    {
        const int index = dlg->ComboFindStringExact(IDC_MODULATION, QString::fromLatin1(text));
        ASSERT_GE(index, 0) << text;
        dlg->ComboSetCurSel(IDC_MODULATION, index);
        dlg->OnSelchangeModulation();
    }
};

TEST_F(Type238Test, IsdbTOffersSixMhzOnlyWithItsOwnBandwidthCode)
{
    vzsim::ClearTrace();
    ChooseModulation("ISDB-T");
    ASSERT_EQ(dlg->ComboGetCount(IDC_MODULATION_OPTION), 1);
    EXPECT_EQ(dlg->ComboGetLBText(IDC_MODULATION_OPTION, 0), QStringLiteral("6 Mhz"));
    EXPECT_TRUE(Inside().receptionReady);
    EXPECT_NE(TracedCalls("VzInpChannel::SetDemodControl").find("SetDemodControl(12, 32, 0, 13,"), std::string::npos)
        << TracedCalls("VzInpChannel::SetDemodControl");
}

TEST_F(Type238Test, DvbT2ListsOffer17MhzAndNo10Mhz)
{
    ChooseModulation("DVB-T2");
    std::vector<std::string> options;
    for (int i = 0; i < dlg->ComboGetCount(IDC_MODULATION_OPTION); ++i)
        options.push_back(dlg->ComboGetLBText(IDC_MODULATION_OPTION, i).toStdString());
    EXPECT_EQ(options, (std::vector<std::string>{"1.7 Mhz", "5 Mhz", "6 Mhz", "7 Mhz", "8 Mhz"}));
    EXPECT_GE(dlg->ComboFindStringExact(IDC_MODULATION, QStringLiteral("DVB-T2 Lite")), 0);
}

TEST_F(Type238Test, ThePlpListHoldsTheRefreshWhileTheWindowGoesOn)
{
    ChooseModulation("DVB-T2");
    ASSERT_TRUE(Inside().receptionReady);
    vzsim::ClearTrace();
    ASSERT_TRUE(Until([&] { return dlg->ComboGetCount(IDC_PLP) == 2; })) << dlg->ComboGetCount(IDC_PLP);
    EXPECT_EQ(dlg->ComboGetLBText(IDC_PLP, 1), QStringLiteral("3"));
    // The first PLP of the list was chosen on the device.
    EXPECT_NE(TracedCalls("VzInpChannel::SetStreamSelection").find("SetStreamSelection(1, 0,"), std::string::npos)
        << TracedCalls("VzInpChannel::SetStreamSelection");
    // The refresh now waits for the device, and the window's events still run.
    EXPECT_TRUE(Inside().statusHeld);
    bool ran = false;
    QTimer::singleShot(0, dlg.get(), [&] { ran = true; });
    ASSERT_TRUE(Until([&] { return ran; }));
    ASSERT_TRUE(Until([&] { return !Inside().statusHeld; }));
    // The rest of the refresh came: the rate of the signal.
    EXPECT_TRUE(Until([&] { return dlg->GetDlgItemText(IDC_BIT_RATE) == QStringLiteral("30.000"); }))
        << dlg->GetDlgItemText(IDC_BIT_RATE).toStdString();
}

TEST_F(Type238Test, DvbC2OnTheFirstPortListsTheDataSlicesAndTheirPlps)
{
    ASSERT_EQ(dlg->ComboGetLBText(IDC_MODULATION, dlg->ComboGetCurSel(IDC_MODULATION)), QStringLiteral("DVB-C2"));
    ASSERT_TRUE(Until([&] { return dlg->ComboGetCount(IDC_DATA_SLICE) == 1 && dlg->ComboGetCount(IDC_PLP) == 2; }));
    EXPECT_EQ(dlg->ComboGetLBText(IDC_DATA_SLICE, 0), QStringLiteral("4"));
    EXPECT_EQ(dlg->ComboGetLBText(IDC_PLP, 0), QStringLiteral("5"));
    EXPECT_EQ(dlg->ComboGetLBText(IDC_PLP, 1), QStringLiteral("6"));
}

class Type238SecondPortTest : public Type238Test {
protected:
    std::string PortKey() const override { return "4700238000_02"; }
};

TEST_F(Type238SecondPortTest, AModulationChangeIsNotAppliedOnTheSecondPort)
{
    vzsim::ClearTrace();
    ChooseModulation("DVB-T2");
    EXPECT_EQ(TracedCalls("VzInpChannel::SetDemodControl"), "");
    EXPECT_EQ(GetSettingsStore().GetModulation(), 0);
}

// A DVB-T tuner that also demodulates DVB-C: chosen in the list, the cable
// standard is set up with the bandwidth the option list still offers, which
// is no constellation. The message log says so; the status bar does not.
class InvalidCombinationTest : public WindowFixture {
protected:
    InvalidCombinationTest() { reportsReachTheProgram = true; }
    std::string PortKey() const override { return "4700235000_01"; }
    std::string AdapterDescription() const override
    {
        return "[device 4700235000]\ntype = 235\ncategory = usb\nport 1 = DVB-T rf DVB-T QAM-A\n"
               "port 1 tuner = 47000000 862000000\n";
    }
};

TEST_F(InvalidCombinationTest, IsLoggedAsAnAlarm)
{
    vzsim::ClearTrace();
    dlg->ComboSetCurSel(IDC_MODULATION, dlg->ComboFindStringExact(IDC_MODULATION, QStringLiteral("DVB-C(QAM-A)")));
    dlg->OnSelchangeModulation();
    const std::string said = "Invalid combination of constellation " +
                             dlg->ComboGetLBText(IDC_MODULATION_OPTION, 0).toStdString() +
                             " and modulation type DVB-C(QAM-A)";
    EXPECT_TRUE(Until([&] {
        return ReadUtf16LeFile(dir.file("KelvraLog.txt")).find("ALAR : " + said) != std::string::npos;
    })) << ReadUtf16LeFile(dir.file("KelvraLog.txt"));
    EXPECT_EQ(TracedCalls("VzInpChannel::SetDemodControl"), "");
    EXPECT_EQ(dlg->Item<VzCombo>(IDC_MODULATION)->GetBkColor(), kInputRejectedBk);
    EXPECT_EQ(dlg->Item<VzCombo>(IDC_MODULATION_OPTION)->GetBkColor(), kInputRejectedBk);
    EXPECT_NE(StatusText().toStdString(), said);
}
