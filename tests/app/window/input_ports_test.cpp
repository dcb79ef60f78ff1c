// Every input kind of the built-in simulated set, selected and set up from
// the window: the controls shown as the layout says, the receiver configured
// with what the controls hold, and the live status of the port.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "support/SimTrace.h"
#include "app/logic/InputLayout.h"
#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzSim.h>

#include <string>

namespace {

struct PortCase {
    const char* key;          // serial_port
    const char* frequency;    // typed into the frequency field; "" for none
    const char* tunedHz;      // expected in the tuner call; "" for none
    const char* modLabel;     // label 1133 when shown
    const char* profile = ""; // lines of the port's section
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << c.key; }

std::string TraceDump() { return TracedCalls(""); }

} // namespace

class InputPortTest : public WindowFixture, public testing::WithParamInterface<PortCase> {
protected:
    std::string PortKey() const override { return GetParam().key; }
    std::string PortSectionLines() const override { return GetParam().profile; }
};

TEST_P(InputPortTest, ShowsTheLayoutAndConfiguresTheReceiver)
{
    const PortCase& c = GetParam();
    AdapterManager& manager = AdapterManager::GetInstance();
    ASSERT_TRUE(manager.IsAttached());
    ASSERT_EQ(AdapterManager::PortKey(*manager.GetSelectedFunction()), c.key);

    // The window shows what the layout says for this port.
    InputPortInfo port{manager.GetDeviceType(), manager.GetPortNumber(), manager.GetSelectedFunction()->caps, {}};
    InputLayoutSettings settings;
    settings.modulation = GetSettingsStore().GetModulation();
    settings.modulationOption = GetSettingsStore().GetModulationOption();
    settings.frequencyKHz = GetSettingsStore().GetFrequencyKHz();
    settings.sdiMode = GetSettingsStore().GetSdiMode();
    const InputLayout layout = LayOutInputControls(port, settings, 0, true);
    for (const auto& [id, control] : layout.controls) {
        if (control.visible) {
            EXPECT_EQ(dlg->IsWindowVisible(id), *control.visible) << "control " << id;
        }
        if (control.items && id != IDC_MODULATION_OPTION) {
            ASSERT_EQ(dlg->ComboGetCount(id), int(control.items->size())) << "control " << id;
            for (size_t i = 0; i < control.items->size(); ++i)
                EXPECT_EQ(dlg->ComboGetLBText(id, int(i)).toStdString(), (*control.items)[i]) << "control " << id;
        }
        if (control.text && id != IDC_FREQUENCY && id != IDC_BIT_RATE) {
            EXPECT_EQ(dlg->GetDlgItemText(id).toStdString(), *control.text) << "control " << id;
        }
    }
    if (*c.modLabel != '\0') {
        EXPECT_EQ(dlg->GetDlgItemText(IDC_IP_LABEL).toStdString(), c.modLabel);
    }

    // The set-up at start succeeded: Record through the state table.
    EXPECT_TRUE(dlg->receptionReady)
        << dlg->ComboGetLBText(IDC_MODULATION, dlg->ComboGetCurSel(IDC_MODULATION)).toStdString() << "/"
        << dlg->ComboGetCurSel(IDC_MODULATION_OPTION) << " " << StatusText().toStdString() << " " << TraceDump();
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));

    // A frequency typed into the field reaches the tuner in Hz.
    if (*c.frequency != '\0') {
        vzsim::ClearTrace();
        dlg->SetDlgItemText(IDC_FREQUENCY, QString::fromLatin1(c.frequency));
        dlg->OnKillfocusFrequency();
        EXPECT_NE(TracedCalls("VzInpChannel::SetTunerFrequency").find(c.tunedHz), std::string::npos) << TraceDump();
        EXPECT_EQ(GetSettingsStore().GetFrequencyKHz() * std::int64_t{1000}, std::stoll(c.tunedHz));
    }
}

TEST_P(InputPortTest, RecordingFromThePortWritesData)
{
    CKelvraApp& app = GetKelvraApp();
    ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD)) << TraceDump();
    // An SDI recording starts only once the status refresh has seen a valid signal.
    ASSERT_TRUE(Until([&] { return !GetSettingsStore().GetSdiMode() || dlg->sdiSignalValid; }));
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; })) << StatusText().toStdString();
    ASSERT_TRUE(Until([&] { return dlg->fileSizeMb > 0 || app.appState.load() != APP_RECORDING; }, 30000));
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
}

INSTANTIATE_TEST_SUITE_P(
    BuiltInSet, InputPortTest,
    testing::Values(PortCase{"4702145000_01", "", "", ""}, PortCase{"4702145000_03", "", "", ""},
                    PortCase{"4702154000_01", "", "", ""}, PortCase{"4700235000_01", "474.000", "474000000", "Mod:"},
                    PortCase{"4702131000_01", "506.5", "506500000", "Mod:"},
                    PortCase{"4702138000_01", "330.000", "330000000", "Mod:"},
                    PortCase{"4702138000_02", "557.143", "557143000", "Mod:"}, PortCase{"4702138000_03", "", "", ""},
                    PortCase{"4702138000_04", "223.936", "223936000", "", "Frequency=i:223936\n"},
                    PortCase{"4702139000_01", "330.000", "330000000", "Mod:"}, PortCase{"4700234000_01", "", "", ""},
                    PortCase{"4702137000_01", "1450.000", "1450000000", "Mod:"},
                    PortCase{"4702160000_04", "", "", "IP Addr:"}));
