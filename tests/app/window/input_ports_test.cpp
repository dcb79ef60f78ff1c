// test-label: ip
// Every input kind of the built-in simulated set, selected and set up from
// the window: the controls shown as the layout says, the receiver configured
// with what the controls hold, and a recording that holds what the port
// delivers for the tuned frequency and standard (for a network port, what a
// source on loopback sends it).
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "support/InputLayoutCheck.h"
#include "support/SimTrace.h"
#include "common/FreePort.h"
#include "common/LoopbackTsSender.h"
#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzSim.h>
#include <vorez/VzVerify.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

struct PortCase {
    const char* key;       // serial_port
    const char* frequency; // typed into the frequency field; "" for none
    const char* tunedHz;   // expected in the tuner call; "" for none
    const char* modLabel;  // label 1133 when shown
    const char* demod;     // the demodulation record the set-up at start gave; "" for none
    const char* rxMode;    // the receive mode the set-up at start gave; "" for none
    vzsim::StreamKind recorded;
    int unitSize; // packet size of a transport stream; 0 when not checked
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << c.key; }

// A port that receives transport stream over IP shows its address field.
bool ReceivesFromTheNetwork(const PortCase& c) { return std::string(c.modLabel) == "IP Addr:"; }

std::string TraceDump() { return TracedCalls(""); }

// The recording of the run: the one file the window wrote into the folder.
std::string RecordedFile(const std::string& folder)
{
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file() && e.path().filename().string().rfind("rec", 0) == 0)
            return e.path().string();
    return {};
}

} // namespace

class InputPortTest : public WindowFixture, public testing::WithParamInterface<PortCase> {
protected:
    std::string PortKey() const override { return GetParam().key; }
    // A network port records what a source on loopback sends it.
    std::string PortSectionLines() const override
    {
        if (!ReceivesFromTheNetwork(GetParam()))
            return {};
        return "VZIP Multicast Address (BYTE0)=i:127\nVZIP Multicast Address (BYTE1)=i:0\n"
               "VZIP Multicast Address (BYTE2)=i:0\nVZIP Multicast Address (BYTE3)=i:1\nVZIP Multicast Port=i:" +
               std::to_string(udpPort) + "\n";
    }
    const int udpPort = testsupport::FreeUdpPort();
};

TEST_P(InputPortTest, ShowsTheLayoutAndConfiguresTheReceiver)
{
    const PortCase& c = GetParam();
    AdapterManager& manager = AdapterManager::GetInstance();
    ASSERT_TRUE(manager.IsAttached());
    ASSERT_EQ(AdapterManager::PortKey(*manager.GetSelectedFunction()), c.key);
    const std::string atStart = TraceDump();

    ExpectControlsFollowTheLayout(*dlg);
    if (*c.modLabel != '\0') {
        EXPECT_EQ(dlg->GetDlgItemText(IDC_IP_LABEL).toStdString(), c.modLabel);
    }
    // The set-up at start succeeded with the values of the controls.
    EXPECT_TRUE(Inside().receptionReady)
        << dlg->ComboGetLBText(IDC_MODULATION, dlg->ComboGetCurSel(IDC_MODULATION)).toStdString() << "/"
        << dlg->ComboGetCurSel(IDC_MODULATION_OPTION) << " " << StatusText().toStdString() << " " << atStart;
    // An SDI port offers Record once the status refresh has seen its signal.
    EXPECT_TRUE(Until([&] { return dlg->IsWindowEnabled(IDC_RECORD); }));
    if (*c.rxMode != '\0') {
        EXPECT_NE(atStart.find(std::string("VzInpChannel::SetRxMode(") + c.rxMode + ")"), std::string::npos) << atStart;
    }
    if (*c.demod != '\0') {
        EXPECT_NE(atStart.find(std::string("VzInpChannel::SetDemodControl(") + c.demod), std::string::npos) << atStart;
    }

    // A frequency typed into the field reaches the tuner in Hz.
    if (*c.frequency != '\0') {
        vzsim::ClearTrace();
        dlg->SetDlgItemText(IDC_FREQUENCY, QString::fromLatin1(c.frequency));
        dlg->OnKillfocusFrequency();
        EXPECT_EQ(TracedCalls("VzInpChannel::SetTunerFrequency"),
                  std::string("VzInpChannel::SetTunerFrequency(") + c.tunedHz + ", -1) ")
            << TraceDump();
        EXPECT_EQ(GetSettingsStore().GetFrequencyKHz() * std::int64_t{1000}, std::stoll(c.tunedHz));
    }
}

TEST_P(InputPortTest, ARecordingHoldsWhatThePortDeliversAtTheTunedFrequency)
{
    const PortCase& c = GetParam();
    CKelvraApp& app = GetKelvraApp();
    if (*c.frequency != '\0') {
        vzsim::ClearTrace();
        dlg->SetDlgItemText(IDC_FREQUENCY, QString::fromLatin1(c.frequency));
        dlg->OnKillfocusFrequency();
        ASSERT_EQ(TracedCalls("VzInpChannel::SetTunerFrequency"),
                  std::string("VzInpChannel::SetTunerFrequency(") + c.tunedHz + ", -1) ");
    }
    // An SDI recording starts only once the status refresh has seen a valid signal.
    ASSERT_TRUE(Until([&] { return dlg->IsWindowEnabled(IDC_RECORD); })) << TraceDump();
    std::optional<testsupport::Sender> sender;
    if (ReceivesFromTheNetwork(c))
        sender.emplace(udpPort);
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; })) << StatusText().toStdString();
    ASSERT_TRUE(Until([&] { return Inside().fileSizeMb > 0 || app.appState.load() != APP_RECORDING; }, 30000));
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    sender.reset();

    const std::string file = RecordedFile(dir.path());
    ASSERT_FALSE(file.empty());
    if (ReceivesFromTheNetwork(c)) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 1u << 20);
        EXPECT_EQ(bytes.size() % 188, 0u);
        EXPECT_EQ(testsupport::WrongBytes(bytes), 0u);
        return;
    }
    vzsim::VerifyReport report;
    std::string error;
    ASSERT_TRUE(vzsim::VerifyFile(file, report, &error)) << error;
    EXPECT_EQ(report.kind, c.recorded) << vzsim::FormatReport(report);
    EXPECT_EQ(report.contentErrors, 0) << vzsim::FormatReport(report);
    EXPECT_EQ(report.syncErrors, 0) << vzsim::FormatReport(report);
    EXPECT_EQ(report.headerErrors, 0) << vzsim::FormatReport(report);
    EXPECT_GT(report.units, 0);
    if (c.unitSize != 0) {
        EXPECT_EQ(report.unitSize, c.unitSize);
    }
}

using vzsim::StreamKind;
INSTANTIATE_TEST_SUITE_P(
    BuiltInSet, InputPortTest,
    testing::Values(
        PortCase{"4702145000_01", "", "", "", "", "19", StreamKind::Ts, 188},
        // ASI of an ASI/SDI port, with 204-byte packets on the wire.
        PortCase{"4702145000_02", "", "", "", "", "19", StreamKind::Ts, 204},
        PortCase{"4702145000_03", "", "", "", "", "19", StreamKind::Ts, 188},
        // The encoder's output, through its own receiver.
        PortCase{"4702180000_01", "", "", "", "", "19", StreamKind::Ts, 188},
        PortCase{"4702154000_01", "", "", "", "", "20736", StreamKind::Sdi, 0},
        // 1080i50: a two-field header.
        PortCase{"4702154000_02", "", "", "", "", "20736", StreamKind::Sdi, 0},
        // DVB-T, "5 Mhz": code rate, bandwidth 1, constellation, guard, interleaving automatic.
        PortCase{"4700235000_01", "474.000", "474000000", "Mod:", "9, 15, 1, 240, 3840, 61440", "19", StreamKind::Ts,
                 188},
        PortCase{"4702131000_01", "506.5", "506500000", "Mod:", "9, 15, 1, 240, 3840, 61440", "19", StreamKind::Ts,
                 188},
        // DVB-C2 "6 Mhz".
        PortCase{"4702138000_01", "330.000", "330000000", "Mod:", "52, 6,", "19", StreamKind::Ts, 188},
        // ISDB-T "5 Mhz": bandwidth 16, third field 13.
        PortCase{"4702138000_02", "557.143", "557143000", "Mod:", "12, 16, 0, 13,", "19", StreamKind::Ts, 188},
        PortCase{"4702138000_03", "", "", "", "9, 15, 1,", "19", StreamKind::Ts, 188},
        // DAB: the ensemble as ETI, from a band III block; the DAB receiver reads raw.
        PortCase{"4702138000_04", "223.936", "223936000", "", "53,", "20", StreamKind::Eti, 0},
        // QAM-A "16-QAM": annex 2, interleaving 15, the symbol rate left to the device.
        PortCase{"4702139000_01", "330.000", "330000000", "Mod:", "4, 2, 15, -1,", "19", StreamKind::Ts, 188},
        PortCase{"4700234000_01", "", "", "", "10, 0,", "19", StreamKind::Ts, 188},
        // DVB-S2: code rate, pilots, spectral inversion, FEC frame automatic, symbol rate -1.
        PortCase{"4702137000_01", "1450.000", "1450000000", "Mod:", "37, 15, 3, 48, 12, -1", "19", StreamKind::Ts, 188},
        PortCase{"4702160000_04", "", "", "IP Addr:", "", "", StreamKind::Ts, 188}));
