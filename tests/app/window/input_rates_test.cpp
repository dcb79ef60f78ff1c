// The rate field in its two other roles: the T2-MI output rate with the
// output PID beside it, and the IQ sample rate with its "Default" button.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "support/SimTrace.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzSim.h>
#include <vorez/VzVerify.h>

#include <filesystem>
#include <string>

using namespace testsupport;

// Drives the window's rate field the way an operator would and checks both ends of the path: the
// text the field shows and the call traced at the simulated device. The base fixture supplies the
// shared steps, each of which sets a control and then calls the window's handler for it, since the
// tests expect the effect from the handler. The T2-MI and IQ tests clear the trace before each
// step, so that a check sees the calls of that step alone. The IQ test goes on to a recording and
// verifies the file, and the parameterized test checks that the field keeps its look after a
// bandwidth change.
class RateFieldTest : public WindowFixture {
protected:
    // The entry is found by its exact text. A text not in the list fails the test and leaves the
    // former selection, without a call to the handler.
    void ChooseModulation(const char* text)
    {
        const int index = dlg->ComboFindStringExact(IDC_MODULATION, QString::fromLatin1(text));
        ASSERT_GE(index, 0) << text;
        dlg->ComboSetCurSel(IDC_MODULATION, index);
        dlg->OnSelchangeModulation();
    }
    // Called after ChooseModulation, because a change of modulation can select another option.
    void ChooseOption(const char* text)
    {
        const int index = dlg->ComboFindStringExact(IDC_MODULATION_OPTION, QString::fromLatin1(text));
        ASSERT_GE(index, 0) << text;
        dlg->ComboSetCurSel(IDC_MODULATION_OPTION, index);
        dlg->OnSelchangeModulationOption();
    }
    // The text counts as entered when the field loses focus, so the handler runs after it is set.
    // Text that is no number is allowed, and the steps below use it.
    void EnterRate(const char* text)
    {
        dlg->SetDlgItemText(IDC_BIT_RATE, QString::fromLatin1(text));
        dlg->OnKillfocusBitRate();
    }
};

class T2miTest : public RateFieldTest {
protected:
    std::string PortKey() const override { return "4702131000_01"; }
};

TEST_F(T2miTest, OutputRateAndPidReachTheDevice)
{
    ChooseModulation("T2-MI");
    ASSERT_TRUE(Inside().receptionReady) << StatusText().toStdString();
    EXPECT_TRUE(GetSettingsStore().GetT2miMode());
    EXPECT_EQ(dlg->GetDlgItemText(IDC_PLP_LABEL), QStringLiteral("Output TS PID:"));
    // This PID and the "Auto" rate are the state the first step builds on: it enters a rate only
    // and still expects 4096 in the selection.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_PLP_EDIT), QStringLiteral("4096"));
    EXPECT_EQ(dlg->GetDlgItemText(IDC_BIT_RATE), QStringLiteral("Auto"));
    EXPECT_TRUE(dlg->IsWindowVisible(IDC_AUTO));
    EXPECT_FALSE(dlg->IsWindowVisible(IDC_BIT_RATE_UNIT));
    // The refresh applies the output once the signal is there.
    ASSERT_TRUE(Until([&] { return Inside().t2miPlpApplied; }));

    struct Step {
        const char* field; // "rate", "pid" or "auto"
        const char* text;
        const char* selection; // T2-MI selection given to the device: pid, rate
        const char* shown;     // what the field shows afterwards
    };
    // The rows depend on their order, as each changes one value and expects the other to remain.
    // The rate 5000000 of the first row is still there in both PID rows, and the PID 0 of the
    // third stays to the end. A rate of -1 goes with "Auto", reached by text that is no number or
    // by the button.
    const Step steps[] = {
        {"rate", "5000000", "3, 4096, 5000000,", "5000000"},
        {"pid", "9000", "3, 8190, 5000000,", "9000"}, // clamped, the text kept
        {"pid", "", "3, 0, 5000000,", "0"},
        {"rate", "abc", "3, 0, -1,", "Auto"},
        {"rate", "7000000", "3, 0, 7000000,", "7000000"},
        {"auto", "", "3, 0, -1,", "Auto"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.field) + " " + s.text);
        vzsim::ClearTrace();
        const std::string field = s.field;
        if (field == "rate") {
            EnterRate(s.text);
        } else if (field == "pid") {
            dlg->SetDlgItemText(IDC_PLP_EDIT, QString::fromLatin1(s.text));
            dlg->OnKillfocusPlp();
        } else {
            dlg->RouteCommand(IDC_AUTO);
        }
        // Compared as a whole, so a step must cause exactly one selection call; a second call
        // would lengthen the string and fail.
        EXPECT_EQ(TracedCalls("VzInpChannel::SetStreamSelection"),
                  std::string("VzInpChannel::SetStreamSelection(") + s.selection + " 0, 0, 0, 0) ");
        EXPECT_EQ(dlg->GetDlgItemText(field == "pid" ? IDC_PLP_EDIT : IDC_BIT_RATE).toStdString(), s.shown);
    }
}

class IqTest : public RateFieldTest {
protected:
    std::string PortKey() const override { return "4702138000_03"; }
};

TEST_F(IqTest, TheSampleRateFollowsTheBandwidthAndTheFieldAndIsRecorded)
{
    ChooseModulation("IQ / OFDM");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_BIT_RATE_LABEL), QStringLiteral("Sample Rate:"));
    EXPECT_TRUE(dlg->IsWindowVisible(IDC_DEFAULT));
    EXPECT_FALSE(Inside().controls.bitRateEdit->isReadOnly());
    // The rate follows from the bandwidth: 8000000 x 8 / 7 = 9142857.14, shown as 9142857.
    ChooseOption("8 Mhz");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_BIT_RATE), QStringLiteral("9142857"));
    ASSERT_TRUE(Inside().receptionReady) << StatusText().toStdString();
    EXPECT_TRUE(GetSettingsStore().GetIqMode());

    struct Step {
        const char* typed;  // nullptr: the "Default" button
        const char* record; // IQ record: bandwidth in Hz, 0, sample rate
        const char* shown;
    };
    const Step steps[] = {
        {"5000000", "15, 8000000, 0, 5000000,", "5000000"},
        {"abc", "15, 8000000, 0, 9142857,", "9142857"}, // no number: bandwidth x 8 / 7
        {"6000000", "15, 8000000, 0, 6000000,", "6000000"},
        {nullptr, "15, 8000000, 0, 9142857,", "9142857"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed ? s.typed : "Default");
        vzsim::ClearTrace();
        if (s.typed) {
            EnterRate(s.typed);
        } else {
            // Text put in without the focus handler, so that the value shown afterwards can only
            // come from the button.
            dlg->SetDlgItemText(IDC_BIT_RATE, QStringLiteral("123"));
            dlg->RouteCommand(IDC_DEFAULT);
        }
        EXPECT_NE(TracedCalls("VzInpChannel::SetDemodControl").find(std::string("SetDemodControl(") + s.record),
                  std::string::npos)
            << TracedCalls("VzInpChannel::SetDemodControl");
        EXPECT_EQ(dlg->GetDlgItemText(IDC_BIT_RATE).toStdString(), s.shown);
    }

    // What is recorded is the samples of that rate.
    CKelvraApp& app = GetKelvraApp();
    ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; })) << StatusText().toStdString();
    // The wait also ends when the recording stops by itself, so a failed one does not use up the
    // whole time.
    ASSERT_TRUE(Until([&] { return Inside().fileSizeMb > 0 || app.appState.load() != APP_RECORDING; }, 30000));
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    std::string file;
    // Only names starting with "rec" count, and with none the name stays empty and the next check
    // fails.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("rec", 0) == 0)
            file = e.path().string();
    ASSERT_FALSE(file.empty());
    vzsim::VerifyReport report;
    std::string error;
    ASSERT_TRUE(vzsim::VerifyFile(file, report, &error)) << error;
    EXPECT_EQ(report.kind, vzsim::StreamKind::Iq) << vzsim::FormatReport(report);
    EXPECT_TRUE(report.intact) << vzsim::FormatReport(report);
}

// A bandwidth chosen for an input whose rate is entered keeps the field's
// look: editable, its own label, no "Mbps" beside it.
struct RateLookCase {
    const char* port;
    const char* modulation;
    const char* option;
    const char* label;
    const char* rate; // what the field shows afterwards
};

// GoogleTest finds this overload by the argument's type and uses it to print the case in its
// messages.
void PrintTo(const RateLookCase& c, std::ostream* os) { *os << c.port << " " << c.modulation << " " << c.option; }

class RateLookTest : public RateFieldTest, public testing::WithParamInterface<RateLookCase> {
protected:
    std::string PortKey() const override { return GetParam().port; }
};

TEST_P(RateLookTest, AnOptionChangeKeepsTheLookOfTheEnteredRate)
{
    const RateLookCase& c = GetParam();
    ChooseModulation(c.modulation);
    ChooseOption(c.option);
    ASSERT_TRUE(Inside().receptionReady) << StatusText().toStdString();
    EXPECT_EQ(dlg->GetDlgItemText(IDC_BIT_RATE_LABEL).toStdString(), c.label);
    EXPECT_FALSE(Inside().controls.bitRateEdit->isReadOnly());
    EXPECT_FALSE(dlg->IsWindowVisible(IDC_BIT_RATE_UNIT));
    EXPECT_EQ(dlg->GetDlgItemText(IDC_BIT_RATE).toStdString(), c.rate);
    // The status refresh leaves it so.
    dlg->OnTimer(2);
    EXPECT_FALSE(Inside().controls.bitRateEdit->isReadOnly());
    EXPECT_FALSE(dlg->IsWindowVisible(IDC_BIT_RATE_UNIT));
    EXPECT_EQ(dlg->GetDlgItemText(IDC_BIT_RATE).toStdString(), c.rate);
}

// T2-MI keeps "Auto" whatever bandwidth is chosen here, while the IQ rates are derived from it:
// 7000000 x 8 / 7 = 8000000, and 6000000 x 8 / 7 = 6857142.86, where the fraction is dropped and
// not rounded up.
INSTANTIATE_TEST_SUITE_P(MultiStandardTuners, RateLookTest,
                         testing::Values(RateLookCase{"4702131000_01", "T2-MI", "7 Mhz", "Bit Rate:", "Auto"},
                                         RateLookCase{"4702138000_03", "IQ / OFDM", "7 Mhz", "Sample Rate:", "8000000"},
                                         RateLookCase{"4702138000_03", "IQ / QAM", "6 Mhz",
                                                      "Sample Rate:", "6857142"}));
