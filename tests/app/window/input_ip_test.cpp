// test-label: ip
// TS over IP from the window: the address and port typed into the controls,
// a stream sent over loopback recorded byte for byte, the per-source profile
// section, bad entries refused with the red field, and Record offered only
// for a source the device took.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "window_logic/InputLayout.h"
#include "support/OperatorInput.h"
#include "support/SimTrace.h"
#include "common/FreePort.h"
#include "common/LoopbackTsSender.h"
#include "core/KelvraApp.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzSim.h>

#include <QKeyEvent>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

using testsupport::Sender;

namespace {

using namespace testsupport;

int CallsOf(const std::string& op)
{
    int n = 0;
    for (const vzsim::TraceEntry& e : vzsim::Trace())
        n += e.op == op ? 1 : 0;
    return n;
}

std::string CountersText()
{
    vzsim::PortCounters c;
    vzsim::Counters(4799999000, 1, c);
    return "produced " + std::to_string(c.produced) + " delivered " + std::to_string(c.delivered) + " dropped " +
           std::to_string(c.dropped);
}

std::string Listing(const std::string& d)
{
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(d))
        all += e.path().filename().string() + "=" + std::to_string(e.is_regular_file() ? e.file_size() : 0) + " ";
    return all;
}

std::uintmax_t FileSize(const std::string& file)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

} // namespace

class InputIpTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4799999000_01"; }

    void Type(const std::array<const char*, 4>& address, const QString& port)
    {
        for (int i = 0; i < 4; ++i)
            Inside().controls.ipAddress->Field(i)->setText(QString::fromLatin1(address[size_t(i)]));
        dlg->SetDlgItemText(IDC_FREQUENCY, port);
    }

    void RecordThenStopShowsNoSignalWithNothingSent();
};

TEST_F(InputIpTest, AStreamSentToTheTypedPortIsRecordedByteForByte)
{
    if (!vzsim::NetworkReception())
        GTEST_SKIP() << "IP ports generate in this build";
    ASSERT_EQ(dlg->GetDlgItemText(IDC_IP_LABEL), QStringLiteral("IP Addr:"));
    const int port = testsupport::FreeUdpPort();
    ASSERT_GT(port, 0);
    Type({"127", "0", "0", "1"}, QString::number(port));
    // Enter in the port field applies the entry.
    Inside().controls.frequencyEdit->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    if (Inside().controls.frequencyEdit->hasFocus())
        EXPECT_TRUE(dlg->PreTranslateMessage(&enter));
    else
        dlg->UpdateIpSettings();
    EXPECT_EQ(StatusText(), QStringLiteral("TS over IP parameters successfully set"));
    const std::string section = ProfileSection::Get();
    EXPECT_TRUE(section.ends_with("_127.0.0.1:" + std::to_string(port))) << section;
    EXPECT_TRUE(section.starts_with(PortKey())) << section;

    // The new source's section starts from the defaults: name the file again.
    const std::string file = RecordFile() + ".ts";
    dlg->SetDlgItemText(IDC_RECORD_FILE, QString::fromStdString(file));
    dlg->OnKillfocusRecordFile();
    CKelvraApp& app = GetKelvraApp();
    {
        Sender sender(port);
        ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
        dlg->RouteCommand(IDC_RECORD);
        ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
        ASSERT_TRUE(Until([&] { return FileSize(file) > 200u * 188; }, 30000))
            << StatusText().toStdString() << " " << Listing(dir.path()) << CountersText();
        dlg->RouteCommand(IDC_STOP);
        ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 200u * 188);
    EXPECT_EQ(testsupport::WrongBytes(bytes), 0u);
}

// Between recordings a network port delivers only what arrives: once the
// sender is quiet after Stop, no signal, no rate, and no "Input Signal
// Detected", on the network device and on an adapter's IP port alike.
class AdapterIpTest : public InputIpTest {
protected:
    std::string PortKey() const override { return "4702160000_04"; }
};

void InputIpTest::RecordThenStopShowsNoSignalWithNothingSent()
{
    const int port = testsupport::FreeUdpPort();
    ASSERT_GT(port, 0);
    Type({"127", "0", "0", "1"}, QString::number(port));
    dlg->UpdateIpSettings();
    ASSERT_EQ(StatusText(), QStringLiteral("TS over IP parameters successfully set"));
    const std::string file = RecordFile() + ".ts";
    dlg->SetDlgItemText(IDC_RECORD_FILE, QString::fromStdString(file));
    dlg->OnKillfocusRecordFile();
    CKelvraApp& app = GetKelvraApp();
    {
        Sender sender(port);
        ASSERT_TRUE(Until([&] { return dlg->IsWindowEnabled(IDC_RECORD); }));
        dlg->RouteCommand(IDC_RECORD);
        ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
        ASSERT_TRUE(Until([&] { return FileSize(file) > 200u * 188; }, 30000)) << StatusText().toStdString();
        // Seen while it arrives, so that a refresh after Stop cannot be the
        // first to see the port's lock, which outlasts the last datagram.
        ASSERT_TRUE(Until([&] { return Reported(LOG_INFO, "Input Signal Detected") > 0; }));
    }
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    ASSERT_TRUE(Until([&] {
        return dlg->GetDlgItemText(IDC_BIT_RATE) == QStringLiteral("-") && Inside().controls.signalLed->GetCheck() == 1;
    })) << dlg->GetDlgItemText(IDC_BIT_RATE).toStdString();
    // A few more refreshes see the same.
    const int detected = Reported(LOG_INFO, "Input Signal Detected");
    vzsim::ClearTrace();
    ASSERT_TRUE(Until([&] { return CallsOf("VzInpChannel::GetTsRateBps") >= 3; }));
    EXPECT_EQ(dlg->GetDlgItemText(IDC_BIT_RATE), QStringLiteral("-"));
    EXPECT_EQ(Inside().controls.signalLed->GetCheck(), 1);
    EXPECT_EQ(Reported(LOG_INFO, "Input Signal Detected"), detected);
}

TEST_F(InputIpTest, AfterStopWithNothingSentThePortShowsNoSignal) { RecordThenStopShowsNoSignalWithNothingSent(); }

TEST_F(AdapterIpTest, AfterStopWithNothingSentThePortShowsNoSignal) { RecordThenStopShowsNoSignalWithNothingSent(); }

TEST_F(InputIpTest, EachSourceKeepsItsOwnSection)
{
    Type({"239", "1", "2", "3"}, QStringLiteral("5000"));
    dlg->OnKillfocusIpAddress();
    EXPECT_EQ(ProfileSection::Get(), PortKey() + "_239.1.2.3:5000");
    ProfileSection::WriteString("Record File", dir.file("first") + ".ts");
    Type({"239", "1", "2", "4"}, QStringLiteral("5000"));
    dlg->OnKillfocusIpAddress();
    EXPECT_EQ(ProfileSection::Get(), PortKey() + "_239.1.2.4:5000");
    // Back to the first source: its own record file comes back.
    Type({"239", "1", "2", "3"}, QStringLiteral("5000"));
    dlg->OnKillfocusIpAddress();
    EXPECT_EQ(ProfileSection::Get(), PortKey() + "_239.1.2.3:5000");
    EXPECT_EQ(ProfileSection::ReadString("Record File"), dir.file("first") + ".ts");
}

struct BadIpCase {
    std::array<const char*, 4> address;
    const char* port;
    bool addressRed;
    bool portRed;
};

TEST_F(InputIpTest, BadEntriesAreRefusedWithTheRedFieldAndNothingApplied)
{
    const BadIpCase cases[] = {
        {{"256", "0", "0", "1"}, "5000", true, false},  {{"127", "0", "", "1"}, "5000", true, false},
        {{"127", "0", "0", "1"}, "70000", false, true}, {{"127", "0", "0", "1"}, "65536", false, true},
        {{"127", "0", "0", "1"}, "50x0", false, true},  {{"300", "0", "0", "1"}, "99999", true, true},
    };
    for (const BadIpCase& c : cases) {
        SCOPED_TRACE(std::string(c.address[0]) + "." + c.address[2] + ":" + c.port);
        const VzTsIpPars before = *GetSettingsStore().GetIpParameters();
        vzsim::ClearTrace();
        Type(c.address, QString::fromLatin1(c.port));
        dlg->OnKillfocusIpAddress();
        EXPECT_EQ(CallsOf("VzInpChannel::SetIpPars"), 0);
        EXPECT_EQ(Inside().controls.ipAddress->GetBkColor(), c.addressRed ? kInputRejectedBk : kInputNormalBk);
        EXPECT_EQ(Inside().controls.frequencyEdit->GetBkColor(), c.portRed ? kInputRejectedBk : kInputNormalBk);
        EXPECT_EQ(GetSettingsStore().GetIpParameters()->port, before.port);
        EXPECT_TRUE(std::equal(before.ip, before.ip + 4, GetSettingsStore().GetIpParameters()->ip));
        // The source shown is not the one set.
        EXPECT_FALSE(dlg->IsWindowEnabled(IDC_RECORD));
    }
    // A good entry afterwards is applied and the fields turn normal again.
    vzsim::ClearTrace();
    Type({"127", "0", "0", "1"}, QStringLiteral("65535"));
    dlg->OnKillfocusIpAddress();
    EXPECT_EQ(CallsOf("VzInpChannel::SetIpPars"), 1);
    // The record as the device gets it: the typed address and port, protocol automatic.
    EXPECT_NE(TracedCalls("VzInpChannel::SetIpPars").find("SetIpPars(127.0.0.1:65535, src 0.0.0.0:0, proto 2,"),
              std::string::npos)
        << TracedCalls("VzInpChannel::SetIpPars");
    EXPECT_EQ(Inside().controls.ipAddress->GetBkColor(), kInputNormalBk);
    EXPECT_EQ(Inside().controls.frequencyEdit->GetBkColor(), kInputNormalBk);
    EXPECT_EQ(GetSettingsStore().GetIpParameters()->port, 65535);
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
}

// An IP port whose section already names a source: the fields show that
// source at start, so that the set-up applies it and the source's own
// section starts from the port's settings instead of the defaults.
class StoredIpSourceTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702160000_04"; }
    std::string PortSectionLines() const override
    {
        return "VZIP Multicast Address (BYTE0)=i:239\nVZIP Multicast Address (BYTE1)=i:1\n"
               "VZIP Multicast Address (BYTE2)=i:2\nVZIP Multicast Address (BYTE3)=i:3\n"
               "VZIP Multicast Port=i:5000\n";
    }
};

TEST_F(StoredIpSourceTest, TheFieldsShowTheStoredSourceAndItsSectionKeepsTheRecordFile)
{
    EXPECT_EQ(Inside().controls.ipAddress->GetWindowText(), QStringLiteral("239.1.2.3"));
    EXPECT_EQ(dlg->GetDlgItemText(IDC_FREQUENCY), QStringLiteral("5000"));
    EXPECT_EQ(Inside().controls.ipAddress->GetBkColor(), kInputNormalBk);
    EXPECT_EQ(ProfileSection::Get(), PortKey() + "_239.1.2.3:5000");
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), RecordFile());
    EXPECT_TRUE(ProfileSection::ReadString("Record File").starts_with(RecordFile()))
        << ProfileSection::ReadString("Record File");
    EXPECT_NE(StatusText(), QStringLiteral("Error: invalid TS over IP address or port"));
}

// A source the device refuses (port 0): the port shows no signal and no
// rate, as a real adapter's would, not a generated stream.
class RefusedIpSourceTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702160000_04"; }
    std::string PortSectionLines() const override
    {
        return "VZIP Multicast Address (BYTE0)=i:127\nVZIP Multicast Address (BYTE1)=i:0\n"
               "VZIP Multicast Address (BYTE2)=i:0\nVZIP Multicast Address (BYTE3)=i:1\nVZIP Multicast Port=i:0\n";
    }
};

TEST_F(RefusedIpSourceTest, ShowsNoSignalAndNoRate)
{
    ASSERT_TRUE(Until([&] { return StatusText() == "Error: failed to set IP parameters (VOREZ_E_INVALID_PORT)"; }))
        << StatusText().toStdString();
    // The lights and the rate follow what the device says at its next refreshes.
    vzsim::ClearTrace();
    ASSERT_TRUE(Until([&] { return CallsOf("VzInpChannel::GetTsRateBps") >= 2; }));
    EXPECT_TRUE(Until([&] { return dlg->GetDlgItemText(IDC_BIT_RATE) == QStringLiteral("-"); }))
        << dlg->GetDlgItemText(IDC_BIT_RATE).toStdString();
    EXPECT_EQ(Inside().controls.signalLed->GetCheck(), 1);
    EXPECT_EQ(Inside().controls.tsSyncLed->GetCheck(), 1);
}

// A source seen before brings back its own recording options, and the
// controls that follow the option show them: Loop File for one file, the
// erase controls and their fields for a series.
struct KnownSourceOptionCase {
    const char* name;
    int portOption, portDeletion;     // what the port's section holds
    int sourceOption, sourceDeletion; // what the source's section holds
};

void PrintTo(const KnownSourceOptionCase& c, std::ostream* os) { *os << c.name; }

class KnownSourceOptionTest : public WindowFixture, public testing::WithParamInterface<KnownSourceOptionCase> {
protected:
    std::string PortKey() const override { return "4702160000_04"; }
    std::string PortSectionLines() const override
    {
        const KnownSourceOptionCase& c = GetParam();
        return "Record Mode=i:1039\nRecord Option (Single/Multi)=i:" + std::to_string(c.portOption) +
               "\nFile Deletion method=i:" + std::to_string(c.portDeletion) + "\n[" + PortKey() +
               "_239.1.2.3:5000]\nRecord File=s:" + dir.file("source") +
               "\nRecord Mode=i:1039\nRecord Option (Single/Multi)=i:" + std::to_string(c.sourceOption) +
               "\nFile Deletion method=i:" + std::to_string(c.sourceDeletion) + "\n";
    }
};

TEST_P(KnownSourceOptionTest, TheControlsFollowTheSourcesOption)
{
    const KnownSourceOptionCase& c = GetParam();
    ASSERT_EQ(GetSettingsStore().GetRecordOption(), c.portOption);
    for (int i = 0; i < 4; ++i)
        Inside().controls.ipAddress->Field(i)->setText(QString::number(std::array{239, 1, 2, 3}[size_t(i)]));
    dlg->SetDlgItemText(IDC_FREQUENCY, QStringLiteral("5000"));
    dlg->OnKillfocusIpAddress();
    ASSERT_EQ(GetSettingsStore().GetRecordFile(), dir.file("source"));
    ASSERT_EQ(GetSettingsStore().GetRecordOption(), c.sourceOption);

    const bool series = c.sourceOption == IDC_OPTION_MULTIPLE;
    const bool byAge = c.sourceDeletion == IDC_ERASE_AFTER;
    EXPECT_EQ(dlg->IsWindowEnabled(IDC_LOOP_FILE), !series);
    EXPECT_EQ(dlg->IsWindowEnabled(IDC_ERASE_AFTER), series);
    EXPECT_EQ(dlg->IsWindowEnabled(IDC_ERASE_MAX_FILES), series);
    EXPECT_EQ(dlg->IsWindowEnabled(IDC_ERASE_HOURS), series && byAge);
    EXPECT_EQ(dlg->IsWindowEnabled(IDC_MAX_FILES), series && !byAge);
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_OPTION_MULTIPLE), series ? ui::BST_CHECKED : ui::BST_UNCHECKED);
}

INSTANTIATE_TEST_SUITE_P(Sources, KnownSourceOptionTest,
                         testing::Values(KnownSourceOptionCase{"OneFileToASeriesByAge", IDC_OPTION_SINGLE, 1045,
                                                               IDC_OPTION_MULTIPLE, IDC_ERASE_AFTER},
                                         KnownSourceOptionCase{"ASeriesToOneFile", IDC_OPTION_MULTIPLE,
                                                               IDC_ERASE_MAX_FILES, IDC_OPTION_SINGLE, 1045},
                                         KnownSourceOptionCase{"ByAgeToByCount", IDC_OPTION_MULTIPLE, IDC_ERASE_AFTER,
                                                               IDC_OPTION_MULTIPLE, IDC_ERASE_MAX_FILES}),
                         [](const testing::TestParamInfo<KnownSourceOptionCase>& info) {
                             return std::string(info.param.name);
                         });

// Record follows whether the device took the source in the controls, as
// after any set-up: a fresh port's UDP port 0 is refused, at start and after
// a port change, and a good port typed then is taken.
class FreshIpPortTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702160000_04"; }

    void TypePort(const char* text) { TypeAndLeave(Inside().controls.frequencyEdit, text); }
};

TEST_F(FreshIpPortTest, RecordFollowsWhetherTheSourceIsSet)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    const std::pair<const char*, std::function<void()>> arrivals[] = {
        {"start", [] {}},
        {"port change",
         [&] {
             ASSERT_TRUE(SelectPort(kPortSection));
             ASSERT_TRUE(SelectPort("4799999000_01"));
         }},
    };
    for (const auto& [name, arrive] : arrivals) {
        SCOPED_TRACE(name);
        arrive();
        EXPECT_EQ(dlg->GetDlgItemText(IDC_FREQUENCY), QStringLiteral("0"));
        EXPECT_EQ(Inside().controls.frequencyEdit->GetBkColor(), kInputRejectedBk);
        EXPECT_FALSE(Inside().receptionReady);
        EXPECT_FALSE(dlg->IsWindowEnabled(IDC_RECORD));
        struct Step {
            const char* typed;
            bool taken;
        };
        for (const Step& step : {Step{"5000", true}, Step{"0", false}, Step{"5002", true}}) {
            SCOPED_TRACE(step.typed);
            TypePort(step.typed);
            EXPECT_EQ(Inside().controls.frequencyEdit->GetBkColor(), step.taken ? kInputNormalBk : kInputRejectedBk);
            EXPECT_EQ(Inside().receptionReady, step.taken);
            EXPECT_EQ(dlg->IsWindowEnabled(IDC_RECORD), step.taken);
        }
    }
}
