// test-label: snmp ip threads
// Every writable variable set by a manager through snmp-service while the
// real window records from its IP port, and again once it is Ready: while
// a recording is requested a SET does no more than the operator's
// controls, and what they keep is refused (the value in force is taken and
// changes nothing), so the running recording goes on as it was. A SET
// check handed to the recorder as the agent hands it is answered as the
// SET would be, and changes nothing.
#include "support/SnmpWindowTest.h"

#include "KelvraDlgIds.h"
#include "common/FreePort.h"
#include "common/LoopbackTsSender.h"
#include "window_logic/MibTable.h"
#include "core/KelvraApp.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "twsnmp/SnmpArea.h"
#include "twsnmp/SnmpRecord.h"
#include "twsnmp/SnmpRing.h"
#include "twsnmp/SnmpSession.h"
#include "twsnmp/SnmpWake.h"

#include <vorez/VzTsIpPars.h>

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace testsupport;
using ::testing::HasSubstr;

std::uintmax_t SizeOf(const std::string& file)
{
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(file, ec);
    return ec ? 0 : n;
}

std::string ReadAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The network port, its source 127.0.0.1 stored in its section: a stream
// sent there is recorded.
class SnmpWhileRecordingTest : public SnmpWindowTest {
protected:
    std::string PortKey() const override { return "4799999000_01"; }
    std::string PortSectionLines() const override
    {
        return "VZIP Multicast Address (BYTE0)=i:127\nVZIP Multicast Address (BYTE1)=i:0\n"
               "VZIP Multicast Address (BYTE2)=i:0\nVZIP Multicast Address (BYTE3)=i:1\nVZIP Multicast Port=i:" +
               std::to_string(port) + "\n" + SnmpWindowTest::PortSectionLines();
    }

    std::int32_t GetInteger(const std::string& path)
    {
        const std::string out = Get(path);
        const std::size_t at = out.find("INTEGER: ");
        return at == std::string::npos ? -1 : std::stoi(out.substr(at + 9));
    }
    void StartRecording()
    {
        ASSERT_EQ(Set("2.5.1", 'i', "1").exitCode, 0);
        ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_RECORDING; }, 20000))
            << StatusText().toStdString();
        ASSERT_TRUE(Until([&] { return SizeOf(RecordFile() + ".ts") > 188 * 1000; }, 20000))
            << StatusText().toStdString();
    }
    void StopRecording()
    {
        ASSERT_EQ(Set("2.5.1", 'i', "0").exitCode, 0);
        ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_READY; }, 20000));
    }
    // The running file grows on.
    bool Grows()
    {
        const std::uintmax_t now = SizeOf(RecordFile() + ".ts");
        return Until([&] { return SizeOf(RecordFile() + ".ts") > now + 188 * 1000; }, 20000);
    }

    // A record handed to the recorder as the agent hands a request (into
    // the session's OUT ring), and the recorder's answer from its IN ring.
    SnmpLinkRecord AskRecorder(SnmpLinkRecord request)
    {
        static std::uint16_t seq = 40000;
        request.seq = ++seq;
        request.pen = SNMP_RECORDER_PEN;
        request.oidSuffix[0] = SNMP_RECORDER_APP_ID;
        request.oidSuffix[1] = 1;
        SnmpLinkRecord answer{};
        const int session = SnmpSession::GetCurrentSnmpSessionId(SNMP_RECORDER_PEN, SNMP_RECORDER_APP_ID, 1);
        os::SharedMemory in, out;
        if (session < 0 || SnmpArea::OpenExisting(in, SnmpArea::InAreaPath(unsigned(session))) != 0 ||
            SnmpArea::OpenExisting(out, SnmpArea::OutAreaPath(unsigned(session))) != 0 ||
            SnmpRing::Write(out.Data(), request) != SnmpRing::RingResult::Ok) {
            ADD_FAILURE() << "no session to hand the record to: " << session;
            return answer;
        }
        SnmpWake wake;
        if (wake.OpenExisting(SnmpWake::NameFor(out.Name())) == 0)
            wake.Notify();
        EXPECT_TRUE(Until([&] {
            while (SnmpRing::Read(in.Data(), answer) == SnmpRing::RingResult::Ok)
                if (answer.seq == request.seq)
                    return true;
            return false;
        }));
        return answer;
    }
    static SnmpLinkRecord CheckOf(const std::vector<std::uint8_t>& path)
    {
        SnmpLinkRecord r{};
        r.recType = SNMP_REC_SET_CHECK;
        std::copy(path.begin(), path.end(), r.oidSuffix + 2);
        return r;
    }
    SnmpLinkRecord Check(const std::vector<std::uint8_t>& path, std::int32_t value)
    {
        SnmpLinkRecord r = CheckOf(path);
        SnmpRecord::SetInteger(r, value);
        return AskRecorder(r);
    }
    SnmpLinkRecord Check(const std::vector<std::uint8_t>& path, const std::string& text)
    {
        SnmpLinkRecord r = CheckOf(path);
        SnmpRecord::SetText(r, text);
        return AskRecorder(r);
    }

    // Its FEC columns beside it (2 and 4 above) are free as well.
    const int port = FreeUdpPorts(3, 2);
    std::unique_ptr<Sender> sender = std::make_unique<Sender>(port);
};

// One writable variable: a value other than the one in force, and what a
// SET of it answers while a recording is requested.
struct Row {
    const char* path;
    char type;
    std::string value;
    bool keptWhileRecording;
    std::string readyValue = {}; // when Ready; empty: the same value
};

TEST_F(SnmpWhileRecordingTest, EveryWritableVariableAnswersWhileRecordingAsTheControlsAllowAndWhileReadyTakesTheSet)
{
    SettingsStore& s = GetSettingsStore();
    // A File Size recording, one file of 1000 MB at the most.
    const CommandResult size = Set("2.2.4", 'i', "1000");
    ASSERT_EQ(size.exitCode, 0) << size.output;
    ASSERT_EQ(Set("2.2.2", 'i', "1").exitCode, 0);
    StartRecording();

    const std::string schedule = "5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,\"" + dir.file("later") + "\"";
    const std::vector<Row> rows{
        {"2.1.3.1", 'i', "1", true}, // a port without SDI: changes nothing when Ready
        {"2.1.3.2", 'i', "1", false},
        {"2.1.3.3", 'i', "0", true},
        {"2.1.3.4", 'i', "1", false},
        {"2.1.4.1", 'i', "1", true},
        {"2.1.4.2", 's', "0.0.0.0", true},
        {"2.1.4.3", 'i', std::to_string(FreeUdpPorts(3, 2)), true},
        {"2.1.4.4", 'i', "1", true},
        {"2.1.4.5", 's', "10.0.0.9", true},
        {"2.1.4.6", 'i', "7000", true},
        {"2.2.1", 's', dir.file("elsewhere/other"), true},
        {"2.2.2", 'i', "2", true},
        {"2.2.3", 'i', "120", true},   // its edit serves File Duration only
        {"2.2.4", 'i', "2000", false}, // within the operator's limits
        {"2.2.5", 'i', "1", true},
        {"2.2.6", 'i', "1", true},
        {"2.2.7", 'i', "3", true},
        {"2.2.8", 'i', "1", true},
        {"2.2.9", 'i', "5", true},
        {"2.3.1.5", 's', schedule, false},
        {"2.4.1", 'i', "1", false},
        {"2.4.2", 'i', "1", false},
        {"2.4.3", 's', "8000", false}, // replaces a PID the stream does not hold
        {"2.4.4", 'i', "1", false},
        {"2.5.1", 'i', "1", false, "0"}, // the recording goes on; when Ready, none is stopped
        {"2.5.2", 'i', "1", false},
        {"2.5.3", 'i', "1", false},
        {"2.1.1.2", 'i', "1", true}, // last: when Ready, another port brings its own settings
    };
    std::size_t writable = 0;
    for (const MibVariable& v : PrivateMibTable())
        writable += v.access == SNMP_ACCESS_READWRITE;
    ASSERT_EQ(rows.size(), writable);

    const std::string profileFile = dir.file("profile.conf");
    const std::string profileBefore = ReadAll(profileFile);
    const VzTsIpPars ipBefore = *s.GetIpParameters();
    const std::string section = ProfileSection::Get();
    const std::string recordFile = s.GetRecordFile();
    const QString recordFileShown = dlg->GetDlgItemText(IDC_RECORD_FILE);
    for (const Row& row : rows) {
        if (!row.keptWhileRecording)
            continue;
        SCOPED_TRACE(std::string("while recording: ") + row.path + " = " + row.value);
        const std::string inForce = row.type == 'i' ? std::to_string(GetInteger(row.path)) : GetText(row.path);
        ASSERT_NE(inForce, row.value);
        const CommandResult refused = Set(row.path, row.type, row.value);
        EXPECT_NE(refused.exitCode, 0);
        EXPECT_THAT(refused.output, HasSubstr("wrongValue"));
        const CommandResult taken = Set(row.path, row.type, inForce);
        EXPECT_EQ(taken.exitCode, 0) << taken.output;
    }
    // Nothing changed: the port's reception, the file, the settings.
    EXPECT_EQ(ReadAll(profileFile), profileBefore);
    EXPECT_EQ(std::memcmp(s.GetIpParameters(), &ipBefore, sizeof ipBefore), 0);
    EXPECT_EQ(ProfileSection::Get(), section);
    EXPECT_EQ(s.GetRecordFile(), recordFile);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_RECORD_FILE), recordFileShown);
    EXPECT_EQ(s.GetRecordMode(), IDC_MODE_SIZE);
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_RECORDING);
    EXPECT_TRUE(Grows()) << StatusText().toStdString();

    for (const Row& row : rows) {
        if (row.keptWhileRecording)
            continue;
        SCOPED_TRACE(std::string("while recording: ") + row.path + " = " + row.value);
        const CommandResult taken = Set(row.path, row.type, row.value);
        EXPECT_EQ(taken.exitCode, 0) << taken.output;
    }
    EXPECT_EQ(Inside().maxSizeMb, 2000);
    EXPECT_TRUE(s.GetPidFilterActive());
    EXPECT_TRUE(Grows()) << StatusText().toStdString();
    StopRecording();
    std::vector<std::string> takes;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("rec"))
            takes.push_back(e.path().filename().string());
    EXPECT_EQ(takes, std::vector<std::string>{"rec.ts"});

    fs::create_directories(dir.file("elsewhere"));
    for (const Row& row : rows) {
        const std::string value = row.readyValue.empty() ? row.value : row.readyValue;
        SCOPED_TRACE(std::string("Ready: ") + row.path + " = " + value);
        const CommandResult taken = Set(row.path, row.type, value);
        EXPECT_EQ(taken.exitCode, 0) << taken.output;
    }
    EXPECT_EQ(dlg->ComboGetCurSel(IDC_ADAPTER), 0);
}

// The checks the agent sends before the SETs of a request: each answered
// as its SET would be, nothing changed, a check's own answer type.
TEST_F(SnmpWhileRecordingTest, ASetCheckAnswersAsTheSetWouldAndChangesNothing)
{
    SettingsStore& s = GetSettingsStore();
    const std::vector<std::uint8_t> recordFile{2, 2, 1}, recording{2, 5, 1}, mode{2, 2, 2};
    const std::string before = s.GetRecordFile();

    SnmpLinkRecord answer = Check(recordFile, dir.file("checked"));
    EXPECT_EQ(answer.recType, SNMP_REC_SET_CHECK_RESPONSE);
    EXPECT_EQ(answer.status, SNMP_ST_OK);
    EXPECT_EQ(Check(recordFile, "/" + std::string(kMibMaxText, 'r')).status, SNMP_ST_BADVALUE);
    EXPECT_EQ(Check(mode, 3).status, SNMP_ST_BADVALUE);
    EXPECT_EQ(Check({2, 2, 10}, 5).status, SNMP_ST_READONLY);
    EXPECT_EQ(Check(recording, 1).status, SNMP_ST_OK);
    EXPECT_EQ(s.GetRecordFile(), before);
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_READY);
    EXPECT_FALSE(Inside().recordRequested);

    StartRecording();
    EXPECT_EQ(Check(recordFile, dir.file("checked")).status, SNMP_ST_BADVALUE);
    EXPECT_EQ(Check(recordFile, before).status, SNMP_ST_OK);
    EXPECT_EQ(Check(recording, 0).status, SNMP_ST_OK);
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_RECORDING);
    EXPECT_TRUE(Grows());
    StopRecording();
    EXPECT_EQ(s.GetRecordFile(), before);
}

} // namespace
