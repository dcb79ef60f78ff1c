// The satellite ports of a VZA-2137 from the window: the LNB options on both
// ports, the APSK switch of port 1 with its constellations, and the L.3
// constellation choice.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "support/DescribedAdapters.h"
#include "support/SimTrace.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzResult.h>
#include <vorez/VzSim.h>

#include <string>
#include <vector>

namespace {

using namespace testsupport;

// Reads the texts in list order, so comparing the result with an expected vector checks number,
// wording and order of the entries at once. An empty combo gives an empty vector.
std::vector<std::string> Entries(const CKelvraDlg& dlg, int id)
{
    std::vector<std::string> all;
    for (int i = 0; i < dlg.ComboGetCount(id); ++i)
        all.push_back(dlg.ComboGetLBText(id, i).toStdString());
    return all;
}

// The order counts as well as the wording: index 0, "LNB Disabled", is the entry the test below
// expects to be selected at the start.
const std::vector<std::string> kLnbOptions = {"LNB Disabled", "Horizontal", "H + 22 kHz", "Vertical", "V + 22 kHz"};

} // namespace

class SatellitePortTest : public WindowFixture, public testing::WithParamInterface<const char*> {
protected:
    std::string PortKey() const override { return GetParam(); }
};

TEST_P(SatellitePortTest, BothPortsListTheLnbOptions)
{
    EXPECT_TRUE(dlg->IsWindowVisible(IDC_MODULATION_OPTION));
    EXPECT_EQ(Entries(*dlg, IDC_MODULATION_OPTION), kLnbOptions);
    EXPECT_EQ(dlg->ComboGetCurSel(IDC_MODULATION_OPTION), 0);
}

TEST_P(SatellitePortTest, TheApskBoxActsOnPort1Only)
{
    // The part of the key after the underscore is the port number, so "4702137000_01" gives true
    // and "4702137000_02" false.
    const bool port1 = std::string(GetParam()).ends_with("_01");
    EXPECT_EQ(dlg->IsWindowVisible(IDC_APSK), port1);
    // On port 1 the handler would start a real switch, which ApskTest follows step by step; the
    // rest applies to port 2.
    if (port1)
        return;
    vzsim::ClearTrace();
    // The box is hidden on this port, so the handler is called directly: it has to ignore the
    // click by itself, without configuring a port or leaving a switch pending.
    dlg->CheckDlgButton(IDC_APSK, 1);
    dlg->OnApskCheck();
    EXPECT_EQ(TracedCalls("VzDevice::SetIoConfig"), "");
    EXPECT_FALSE(Inside().apskSwitchPending);
}

// Two keys for two tests make four runs, each with a window opened on its own port.
INSTANTIATE_TEST_SUITE_P(Vza2137, SatellitePortTest, testing::Values("4702137000_01", "4702137000_02"));

class ApskTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702137000_01"; }

    // Sets the box and then calls its handler by hand. The switch may end later than the handler,
    // so the helper waits for apskSwitchPending to fall; expectations placed after it see the
    // finished state. A failed ASSERT here ends only the helper, not the calling test.
    void ClickApsk(bool check)
    {
        dlg->CheckDlgButton(IDC_APSK, check ? 1 : 0);
        dlg->OnApskCheck();
        ASSERT_TRUE(Until([&] { return !Inside().apskSwitchPending; }));
    }
    // Selects by exact text, so the tests do not depend on the position in the list. A text that
    // is not listed stops the helper before a negative index reaches the combo.
    void ChooseModulation(const char* text)
    {
        const int index = dlg->ComboFindStringExact(IDC_MODULATION, QString::fromLatin1(text));
        ASSERT_GE(index, 0) << text;
        dlg->ComboSetCurSel(IDC_MODULATION, index);
        dlg->OnSelchangeModulation();
    }
    // The index is not checked. It refers to the list as it stands at the moment, which has two
    // entries with APSK off and four with it on.
    void ChooseConstellation(int index)
    {
        dlg->ComboSetCurSel(IDC_CONSTELLATION, index);
        dlg->OnSelchangeConstellation();
    }
};

TEST_F(ApskTest, SwitchingApskOnAndOffReconfiguresBothPortsAndTheConstellations)
{
    ASSERT_EQ(dlg->IsDlgButtonChecked(IDC_APSK), 0);
    EXPECT_EQ(Entries(*dlg, IDC_CONSTELLATION), (std::vector<std::string>{"DVB-S2 QPSK", "DVB-S2 8PSK"}));

    // Forgets the calls made while the window was set up, so that the exact comparisons below see
    // the switch alone.
    vzsim::ClearTrace();
    ClickApsk(true);
    // Port 2 out of use first, then port 1 in APSK mode; the port attached again.
    EXPECT_EQ(TracedCalls("VzDevice::SetIoConfig"),
              "VzDevice::SetIoConfig(2, 0, 20, -1, -1, -1) VzDevice::SetIoConfig(1, 17, 18, -1, -1, -1) ");
    // rfind with position 0 can match only at the start of the string, so a result of 0 means
    // "begins with". Further detach calls after the one with argument 1 are allowed.
    EXPECT_EQ(TracedCalls("VzInpChannel::Detach").rfind("VzInpChannel::Detach(1)", 0), 0u)
        << TracedCalls("VzInpChannel::Detach");
    EXPECT_NE(TracedCalls("VzInpChannel::AttachToPort"), "");
    EXPECT_TRUE(GetSettingsStore().GetApskEnabled());
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_APSK), 1);
    EXPECT_EQ(Entries(*dlg, IDC_CONSTELLATION),
              (std::vector<std::string>{"DVB-S2 QPSK", "DVB-S2 8PSK", "DVB-S2 16APSK", "DVB-S2 32APSK"}));
    EXPECT_TRUE(Inside().receptionReady) << StatusText().toStdString();

    // An APSK constellation is taken now.
    ChooseModulation("L.3 BB frames");
    // Cleared after the modulation change, so the demodulator calls checked next belong to the
    // constellation choice.
    vzsim::ClearTrace();
    // Index 2 is DVB-S2 16APSK, which exists only in the longer list. It is expected as 34, one
    // above the 33 that index 1 gives in the L.3 test below.
    ChooseConstellation(2);
    EXPECT_EQ(TracedCalls("VzInpChannel::SetDemodControl").rfind("VzInpChannel::SetDemodControl(34,", 0), 0u)
        << TracedCalls("VzInpChannel::SetDemodControl");
    // Searched for anywhere in the trace, as the place of this call among other SetRxMode calls
    // does not matter here.
    EXPECT_NE(TracedCalls("VzInpChannel::SetRxMode").find("SetRxMode(21)"), std::string::npos);

    vzsim::ClearTrace();
    ClickApsk(false);
    // The way back runs in the opposite order: port 1 leaves APSK mode first, and only then is
    // port 2 configured for use again.
    EXPECT_EQ(TracedCalls("VzDevice::SetIoConfig"),
              "VzDevice::SetIoConfig(1, 17, 19, -1, -1, -1) VzDevice::SetIoConfig(2, 0, 21, 21, -1, -1) ");
    EXPECT_FALSE(GetSettingsStore().GetApskEnabled());
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_APSK), 0);
    // The list shrinks to two entries although index 2 of the longer one was the last choice.
    EXPECT_EQ(Entries(*dlg, IDC_CONSTELLATION), (std::vector<std::string>{"DVB-S2 QPSK", "DVB-S2 8PSK"}));
}

TEST_F(ApskTest, AFailedStepEndsTheSwitchWithItsAlarm)
{
    struct Case {
        int skip; // successful IO configurations before the failing one
        const char* alarm;
        const char* calls;
    };
    // The trace includes the failing call itself. With skip 0 the first configuration fails and
    // one call is listed; with skip 1 port 2 is configured, port 1 fails and two are listed.
    const Case cases[] = {
        {0, "Error: could not disable port 2 of VZA-2137 [VOREZ_E_INVALID_ARG]",
         "VzDevice::SetIoConfig(2, 0, 20, -1, -1, -1) "},
        {1, "Error: could not enable APSK mode [VOREZ_E_INVALID_ARG]",
         "VzDevice::SetIoConfig(2, 0, 20, -1, -1, -1) VzDevice::SetIoConfig(1, 17, 18, -1, -1, -1) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alarm);
        reports.clear();
        vzsim::ClearTrace();
        vzsim::InjectFailure("VzDevice::SetIoConfig", VOREZ_E_INVALID_ARG, 1, c.skip);
        // The wait inside also proves that a failed step ends the switch: apskSwitchPending must
        // fall here too.
        ClickApsk(true);
        EXPECT_EQ(Reported(LOG_ALARM, c.alarm), 1);
        // ClickApsk checked the box, so the failure has to uncheck it again. This also gives the
        // next case the same starting point.
        EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_APSK), 0);
        EXPECT_FALSE(GetSettingsStore().GetApskEnabled());
        // Nothing after the failed step.
        EXPECT_EQ(TracedCalls("VzDevice::SetIoConfig"), c.calls);
        // Keeps a failure left over from this case from reaching the next one.
        vzsim::ClearFailures();
    }
}

TEST_F(ApskTest, L3ShowsTheConstellationListAndTakesItsChoice)
{
    EXPECT_FALSE(dlg->IsWindowVisible(IDC_CONSTELLATION));
    ChooseModulation("L.3 Full");
    EXPECT_TRUE(dlg->IsWindowVisible(IDC_CONSTELLATION));
    EXPECT_FALSE(dlg->IsWindowVisible(IDC_HIDDEN_EDIT));
    EXPECT_TRUE(GetSettingsStore().GetL3Mode());
    vzsim::ClearTrace();
    ChooseConstellation(1);
    EXPECT_EQ(TracedCalls("VzInpChannel::SetDemodControl").rfind("VzInpChannel::SetDemodControl(33,", 0), 0u)
        << TracedCalls("VzInpChannel::SetDemodControl");
    // L.3 Full is expected to set mode 22, where the L.3 BB frames choice in the test above sets
    // 21.
    EXPECT_NE(TracedCalls("VzInpChannel::SetRxMode").find("SetRxMode(22)"), std::string::npos);
    EXPECT_TRUE(Inside().receptionReady);

    // Back to a plain satellite standard: the list is hidden and its choice does nothing.
    ChooseModulation("DVB-S(2)");
    EXPECT_FALSE(dlg->IsWindowVisible(IDC_CONSTELLATION));
    EXPECT_FALSE(GetSettingsStore().GetL3Mode());
    vzsim::ClearTrace();
    ChooseConstellation(0);
    EXPECT_EQ(TracedCalls("VzInpChannel::SetDemodControl"), "");
}

TEST_F(ApskTest, TheSwitchIsRefusedWhileRecording)
{
    CKelvraApp& app = GetKelvraApp();
    dlg->RouteCommand(IDC_RECORD);
    // The recording starts asynchronously. Without this wait the click could come before the state
    // that refuses it.
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; })) << StatusText().toStdString();
    vzsim::ClearTrace();
    // Emptied so that the single flash value expected below can only come from the refusal.
    boxes.flashes.clear();
    dlg->CheckDlgButton(IDC_APSK, 1);
    // ClickApsk is not used because nothing should become pending: the checks follow at once,
    // without a wait that could hide a switch begun and ended.
    dlg->OnApskCheck();
    EXPECT_EQ(TracedCalls("VzDevice::SetIoConfig"), "");
    EXPECT_EQ(TracedCalls("VzInpChannel::Detach"), "");
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_APSK), 0);
    EXPECT_EQ(boxes.flashes, std::vector<int>{3});
    EXPECT_FALSE(Inside().apskSwitchPending);
    EXPECT_EQ(app.appState.load(), APP_RECORDING);
    // The recording is stopped and Ready awaited, so the fixture is not taken down in the middle
    // of it.
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
}

TEST_F(ApskTest, TheTopOfTheBandIsTunedBeyond32Bits)
{
    // 2150 MHz in Hz does not fit a 32-bit integer.
    struct Case {
        const char* typed;
        const char* hz;
        const char* shown;
    };
    // The largest signed 32-bit value is 2147483647, so 2149999000 Hz is beyond it too. The typed
    // 3000 lies above the band and is clamped to 2150 MHz, both in the field and in the tuner
    // call.
    for (const Case& c : {Case{"2150.000", "2150000000", "2150.000"}, Case{"2149.999", "2149999000", "2149.999"},
                          Case{"3000", "2150000000", "2150.000"}}) {
        SCOPED_TRACE(c.typed);
        vzsim::ClearTrace();
        dlg->SetDlgItemText(IDC_FREQUENCY, QString::fromLatin1(c.typed));
        // Setting the text does not tune; leaving the field does. The exact comparison below also
        // demands that the tuner is set just once.
        dlg->OnKillfocusFrequency();
        EXPECT_EQ(TracedCalls("VzInpChannel::SetTunerFrequency"),
                  std::string("VzInpChannel::SetTunerFrequency(") + c.hz + ", -1) ");
        EXPECT_EQ(dlg->GetDlgItemText(IDC_FREQUENCY).toStdString(), c.shown);
    }
}

TEST_F(ApskTest, TheSpareFrequencyFieldTakesOnly80To248Mhz)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    // The field is in Hz and both limits belong to the range: 248000000 is kept, while 248000001
    // becomes -1, as do a value below 80000000 and a text that is no number.
    for (const Case& c : {Case{"50000000", "-1"}, Case{"80000000", "80000000"}, Case{"248000000", "248000000"},
                          Case{"248000001", "-1"}, Case{"abc", "-1"}}) {
        SCOPED_TRACE(c.typed);
        dlg->SetDlgItemText(IDC_HIDDEN_EDIT, QString::fromLatin1(c.typed));
        dlg->OnKillfocusHiddenEdit();
        EXPECT_EQ(dlg->GetDlgItemText(IDC_HIDDEN_EDIT).toStdString(), c.shown);
    }
}

// Takes over the helpers of ApskTest for another adapter. The tests written for ApskTest are not
// run again for this class.
class Vza2132Test : public ApskTest {
protected:
    std::string PortKey() const override { return "4702132000_01"; }
    std::string AdapterDescription() const override { return DescribedAdapters(); }
};

TEST_F(Vza2132Test, L3TakesTheS2xConstellationsOfItsTwelveEntryList)
{
    // Checked first because index 11 below has to be the last entry.
    ASSERT_EQ(dlg->ComboGetCount(IDC_CONSTELLATION), 12);
    EXPECT_EQ(dlg->ComboGetLBText(IDC_CONSTELLATION, 11), QStringLiteral("DVB-S2X  256APSK_L"));
    // The constellation choice reaches the demodulator only in an L.3 mode, so one is selected
    // before the cases.
    ChooseModulation("L.3 BB frames");
    struct Case {
        int index;
        const char* modType;
    };
    // No single offset turns an index into its modulation type: 0 gives 32, while 4 gives 60 and
    // 11 gives 67, both 56 above the index. The comma in each text keeps a longer number from
    // matching.
    for (const Case& c : {Case{0, "32,"}, Case{4, "60,"}, Case{11, "67,"}}) {
        SCOPED_TRACE(c.index);
        vzsim::ClearTrace();
        ChooseConstellation(c.index);
        EXPECT_EQ(TracedCalls("VzInpChannel::SetDemodControl")
                      .rfind(std::string("VzInpChannel::SetDemodControl(") + c.modType, 0),
                  0u)
            << TracedCalls("VzInpChannel::SetDemodControl");
    }
}
