// test-label: snmp threads
// The recorder's own variables through the whole chain: snmp-service with
// the agent, the SNMP processing thread, the real window on the real engine
// and the simulated adapters, net-snmp's tools as the manager.
#include "support/SnmpWindowTest.h"

#include "KelvraDlgIds.h"
#include "controls/ProgramResources.h"
#include "window_logic/ScheduleStore.h"
#include "common/FakeClock.h"
#include "common/Files.h"
#include "common/Tools.h"
#include "core/KelvraApp.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "snmp_link/SnmpProcessingThread.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using namespace testsupport;

// Refused values answer the error of the manager's version: v2c's own
// codes, and v1's older ones as the agent maps them.
struct RefusedCase {
    const char* path;
    char type;
    const char* value;
    const char* v2c;
    const char* v1;
};

class SnmpMibTest : public SnmpWindowTest {
protected:
    void ExpectRefused(const std::vector<RefusedCase>& cases)
    {
        for (const RefusedCase& c : cases) {
            for (const char* version : {"2c", "1"}) {
                SCOPED_TRACE(std::string("v") + version + " " + c.path + " = " + c.value);
                const testsupport::CommandResult r = Set(c.path, c.type, c.value, version);
                EXPECT_NE(r.exitCode, 0);
                EXPECT_THAT(r.output, ::testing::HasSubstr(std::string(version) == "1" ? c.v1 : c.v2c));
            }
        }
    }
};

// One line of the walk: the variable's path, its type and its value (a
// regular expression where the value depends on the machine or the moment).
struct WalkLine {
    std::string path;
    std::string rest;
};

std::vector<WalkLine> ExpectedWalk(const std::string& recordFile)
{
    std::vector<WalkLine> walk{
        {"2.1.1.1", R"(STRING: "1: ASI-Input \(VZA-2145 port 1\) 2: .* 21: IP-Input \(Network\) ")"},
        {"2.1.1.2", "INTEGER: 1"},
        {"2.1.1.3", R"(STRING: "Adapter Info: Type: VZA-2145 .*\. Location: .*\. Firmware: V\d+\. Serial#: .*\. ")"},
        {"2.1.2.1", "INTEGER: [01]"},
        {"2.1.2.2", "INTEGER: [01]"},
        {"2.1.2.3", "INTEGER: (188|0)"},
        {"2.1.2.4", R"(STRING: "\d+")"},
        {"2.1.3.1", "INTEGER: 0"},
        {"2.1.3.2", "INTEGER: 0"},
        {"2.1.3.3", "INTEGER: 1"},
        {"2.1.3.4", "INTEGER: 1"},
        {"2.1.3.5", "INTEGER: 0"},
        {"2.1.3.6", "INTEGER: 0"},
        {"2.1.3.7", "INTEGER: 0"},
        {"2.1.3.8", R"(STRING: "\d+")"},
        {"2.1.4.1", "INTEGER: 2"},
        {"2.1.4.2", R"(STRING: "0\.0\.0\.0")"},
        {"2.1.4.3", "INTEGER: 0"},
        {"2.1.4.4", "INTEGER: 0"},
        {"2.1.4.5", R"(STRING: "0\.0\.0\.0")"},
        {"2.1.4.6", "INTEGER: 0"},
        {"2.2.1", "STRING: \"" + recordFile + "\""},
        {"2.2.2", "INTEGER: 2"},
        {"2.2.3", "INTEGER: 30"},
        {"2.2.4", "INTEGER: 10"},
        {"2.2.5", "INTEGER: 0"},
        {"2.2.6", "INTEGER: 0"},
        {"2.2.7", "INTEGER: 0"},
        {"2.2.8", "INTEGER: 0"},
        {"2.2.9", "INTEGER: 24"},
        {"2.2.10", R"(INTEGER: \d+)"},
        {"2.2.11", "INTEGER: 0"},
        {"2.2.12", "INTEGER: 0"},
        {"2.2.13", R"(STRING: "00:00:00")"},
    };
    for (int n = 1; n <= 100; ++n)
        walk.push_back({"2.3.1." + std::to_string(n), "\"\""});
    std::string list;
    for (int n = 1; n <= 100; ++n)
        list += std::to_string(n) + ":  ";
    walk.push_back({"2.3.2", "STRING: \"" + list + "\""});
    walk.insert(walk.end(), {
                                {"2.3.3", "INTEGER: 1"},
                                {"2.4.1", "INTEGER: 0"},
                                {"2.4.2", "INTEGER: 0"},
                                {"2.4.3", "\"\""},
                                {"2.4.4", "INTEGER: 0"},
                                {"2.5.1", "INTEGER: 0"},
                                {"2.5.2", "INTEGER: 0"},
                                {"2.5.3", "INTEGER: 1"},
                                {"2.5.4", R"(STRING: "00:00:00")"},
                                {"2.6", R"(STRING: "No Option available yet")"},
                                {"2.7", R"(STRING: "Version 2\.38\.24 Build 385")"},
                            });
    return walk;
}

std::string Escaped(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

TEST_F(SnmpMibTest, AWalkAnswersEveryVariableInTableOrderWithItsTypeAndEndsCleanly)
{
    const std::vector<WalkLine> expected = ExpectedWalk(Escaped(RecordFile()));
    for (const char* version : {"2c", "1"}) {
        const testsupport::CommandResult walk = world->Run("snmpwalk", version, "public", {"1.3.6.1.4.1.47251.4.1"});
        ASSERT_EQ(walk.exitCode, 0) << walk.output;
        std::istringstream lines(walk.output);
        std::string line;
        std::size_t i = 0;
        while (std::getline(lines, line)) {
            ASSERT_LT(i, expected.size()) << "more than the table: " << line;
            const std::regex want(Escaped(kBase + expected[i].path) + " = " + expected[i].rest);
            EXPECT_TRUE(std::regex_match(line, want)) << "v" << version << " line " << i << ": " << line;
            ++i;
        }
        EXPECT_EQ(i, expected.size()) << walk.output;
    }
}

// A manager that goes on from a name between variables (a gap in a group,
// past the last schedule entry) gets the next variable of the walk and
// stays in the recorder's subtree.
TEST_F(SnmpMibTest, AGetNextFromBetweenVariablesAnswersTheNextOne)
{
    struct Case {
        const char* from;
        const char* next;
    };
    const Case cases[] = {{"2.1.1.4", "2.1.2.1 = INTEGER: "},
                          {"2.1.5", "2.2.1 = STRING: "},
                          {"2.3.1.150", "2.3.2 = STRING: "},
                          {"2.5.9", "2.6 = STRING: "}};
    for (const Case& c : cases) {
        for (const char* version : {"2c", "1"}) {
            const testsupport::CommandResult r =
                world->Run("snmpgetnext", version, "public", {kBase + std::string(c.from)});
            EXPECT_EQ(r.exitCode, 0) << c.from << " v" << version << ": " << r.output;
            EXPECT_THAT(r.output, ::testing::StartsWith(kBase + std::string(c.next))) << c.from << " v" << version;
        }
    }
}

// What the operator's control does, done by a SET: the control, the store
// and the profile afterwards.
struct SetCase {
    const char* path;
    char type;
    const char* value;
    std::function<void(CKelvraDlg&)> check;
};

TEST_F(SnmpMibTest, SetsOfReadWriteVariablesDoWhatTheControlsDo)
{
    SettingsStore& s = GetSettingsStore();
    // A UTF-8 name: stored, shown and answered byte for byte.
    const std::string file = dir.file("remote/Aufnahme \xC3\x84\xE2\x82\xAC");
    fs::create_directories(dir.file("remote"));
    const std::vector<SetCase> cases{
        {"2.2.1", 's', file.c_str(),
         [&](CKelvraDlg& d) {
             EXPECT_EQ(s.GetRecordFile(), file);
             EXPECT_EQ(d.GetDlgItemText(IDC_RECORD_FILE).toStdString(), file);
             EXPECT_EQ(ProfileSection::ReadStringIn(kPortSection, "Record File"), file);
         }},
        {"2.2.2", 'i', "1",
         [&](CKelvraDlg& d) {
             EXPECT_EQ(s.GetRecordMode(), IDC_MODE_SIZE);
             EXPECT_EQ(d.IsDlgButtonChecked(IDC_MODE_SIZE), ui::BST_CHECKED);
             EXPECT_EQ(d.IsDlgButtonChecked(IDC_MODE_MANUAL), ui::BST_UNCHECKED);
             EXPECT_EQ(Profile("Record Mode"), IDC_MODE_SIZE);
         }},
        {"2.2.3", 'i', "120",
         [&](CKelvraDlg& d) {
             EXPECT_EQ(testsupport::WindowInside(d).fileDurationSec, 120u);
             EXPECT_EQ(testsupport::WindowInside(d).controls.fileDurationEdit->GetSeconds(), 120u);
             EXPECT_EQ(Profile("Max Time"), 120);
         }},
        {"2.2.4", 'i', "25",
         [&](CKelvraDlg& d) {
             EXPECT_EQ(testsupport::WindowInside(d).maxSizeMb, 25);
             EXPECT_EQ(d.GetDlgItemText(IDC_FILE_SIZE).trimmed().toStdString(), "25");
             EXPECT_EQ(Profile("Max Size"), 25);
         }},
        {"2.2.5", 'i', "1",
         [&](CKelvraDlg& d) {
             EXPECT_EQ(s.GetRecordOption(), IDC_OPTION_MULTIPLE);
             EXPECT_EQ(d.IsDlgButtonChecked(IDC_OPTION_MULTIPLE), ui::BST_CHECKED);
             EXPECT_EQ(Profile("Record Option (Single/Multi)"), IDC_OPTION_MULTIPLE);
         }},
        {"2.2.7", 'i', "7",
         [&](CKelvraDlg& d) {
             EXPECT_EQ(s.GetMaxFiles(), 7);
             EXPECT_EQ(d.GetDlgItemText(IDC_MAX_FILES).trimmed().toStdString(), "7");
             EXPECT_EQ(Profile("Maximum Number of files"), 7);
         }},
        {"2.2.8", 'i', "1",
         [&](CKelvraDlg& d) {
             EXPECT_EQ(s.GetDeletionMethod(), DELETION_BY_COUNT);
             EXPECT_EQ(d.IsDlgButtonChecked(IDC_ERASE_MAX_FILES), ui::BST_CHECKED);
             EXPECT_EQ(Profile("File Deletion method"), DELETION_BY_COUNT);
         }},
        {"2.2.9", 'i', "5",
         [&](CKelvraDlg& d) {
             EXPECT_EQ(s.GetEraseAgeHours(), 5);
             EXPECT_EQ(d.GetDlgItemText(IDC_ERASE_HOURS).trimmed().toStdString(), "5");
             EXPECT_EQ(Profile("Old Files deletion condition (in hours)"), 5);
         }},
        {"2.2.5", 'i', "0",
         [&](CKelvraDlg& d) {
             EXPECT_EQ(s.GetRecordOption(), IDC_OPTION_SINGLE);
             EXPECT_EQ(d.IsDlgButtonChecked(IDC_OPTION_SINGLE), ui::BST_CHECKED);
         }},
        {"2.2.6", 'i', "1",
         [&](CKelvraDlg& d) {
             EXPECT_TRUE(s.GetLoopFile());
             EXPECT_EQ(d.IsDlgButtonChecked(IDC_LOOP_FILE), ui::BST_CHECKED);
             EXPECT_EQ(Profile("Loop File activated"), 1);
         }},
        {"2.4.3", 's', "100-200 300",
         [&](CKelvraDlg&) {
             EXPECT_EQ(s.GetPidFilterString(), "100-200 300");
             EXPECT_EQ(ProfileSection::ReadStringIn(kPortSection, "PID Filter String"), "100-200 300");
         }},
        {"2.4.1", 'i', "1",
         [&](CKelvraDlg& d) {
             EXPECT_TRUE(s.GetPidFilterActive());
             // lit, in either phase of its blinking
             const int icon = testsupport::WindowInside(d).controls.pidFilterButton->GetIconId();
             EXPECT_TRUE(icon == IDI_PID_ON || icon == IDI_PID_ON_DIM) << icon;
             EXPECT_EQ(d.IsDlgButtonChecked(IDC_PID_FILTER), ui::BST_CHECKED);
             EXPECT_EQ(Profile("PID Filter Activated"), 1);
         }},
        {"2.4.2", 'i', "1",
         [&](CKelvraDlg&) {
             EXPECT_TRUE(s.GetPidFilterPositive());
             EXPECT_EQ(Profile("PID Filter Positive"), 1);
         }},
        {"2.4.4", 'i', "1",
         [&](CKelvraDlg&) {
             EXPECT_TRUE(s.GetPidFilterDropNull());
             EXPECT_EQ(Profile("PID Filter Dropping Activated"), 1);
         }},
        // An empty expression while filtering is on switches it off.
        {"2.4.3", 's', "",
         [&](CKelvraDlg& d) {
             EXPECT_FALSE(s.GetPidFilterActive());
             EXPECT_EQ(testsupport::WindowInside(d).controls.pidFilterButton->GetIconId(), IDI_PID_OFF);
             EXPECT_EQ(d.IsDlgButtonChecked(IDC_PID_FILTER), ui::BST_UNCHECKED);
             EXPECT_EQ(Profile("PID Filter Activated"), 0);
         }},
        {"2.2.5", 'i', "1", [&](CKelvraDlg&) { EXPECT_EQ(s.GetRecordOption(), IDC_OPTION_MULTIPLE); }},
        {"2.2.8", 'i', "2",
         [&](CKelvraDlg& d) {
             EXPECT_EQ(s.GetDeletionMethod(), DELETION_BY_AGE);
             EXPECT_EQ(d.IsDlgButtonChecked(IDC_ERASE_AFTER), ui::BST_CHECKED);
             EXPECT_EQ(d.IsDlgButtonChecked(IDC_ERASE_MAX_FILES), ui::BST_UNCHECKED);
         }},
        {"2.2.8", 'i', "0",
         [&](CKelvraDlg& d) {
             EXPECT_EQ(s.GetDeletionMethod(), DELETION_NONE);
             EXPECT_EQ(d.IsDlgButtonChecked(IDC_ERASE_AFTER), ui::BST_UNCHECKED);
             EXPECT_EQ(Profile("File Deletion method"), DELETION_NONE);
         }},
        // Last: another adapter port brings its own settings.
        {"2.1.1.2", 'i', "2",
         [&](CKelvraDlg& d) {
             EXPECT_EQ(d.ComboGetCurSel(IDC_ADAPTER), 1);
             EXPECT_EQ(ProfileSection::ReadStringIn("SelectedDevice", "Device Index"), "4702145000_02");
         }},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " = " + c.value);
        const testsupport::CommandResult r = Set(c.path, c.type, c.value);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        c.check(*dlg);
        // A GET reads back what was set.
        if (c.type == 'i')
            EXPECT_THAT(Get(c.path), ::testing::HasSubstr(std::string("INTEGER: ") + c.value));
        else
            EXPECT_EQ(GetText(c.path), c.value);
    }
}

TEST_F(SnmpMibTest, RefusedSetsAnswerTheErrorOfEachVersionAndChangeNothing)
{
    // The longest text a SET carries, longer than a GET gives back.
    const std::string longFile = dir.file(std::string(959 - dir.file("").size(), 'r'));
    const std::vector<RefusedCase> cases{
        {"2.2.10", 'i', "5", "notWritable", "readOnly"},     // read-only
        {"2.7", 's', "x", "notWritable", "readOnly"},        // read-only
        {"2.2.1", 'i', "1", "wrongValue", "badValue"},       // an INTEGER for a text
        {"2.2.3", 's', "30", "wrongValue", "badValue"},      // a text for an INTEGER
        {"2.2.2", 'i', "3", "wrongValue", "badValue"},       // no such record mode
        {"2.1.1.2", 'i', "0", "wrongValue", "badValue"},     // no adapter 0
        {"2.1.1.2", 'i', "99", "wrongValue", "badValue"},    // more than the list holds
        {"2.2.3", 'i', "0", "wrongValue", "badValue"},       // a duration of 0
        {"2.2.4", 'i', "-5", "wrongValue", "badValue"},      // a negative size
        {"2.2.9", 'i', "0", "wrongValue", "badValue"},       // an age of 0
        {"2.2.7", 'i', "-1", "wrongValue", "badValue"},      // a negative count
        {"2.4.3", 's', "abc", "wrongValue", "badValue"},     // not a PID expression
        {"2.4.3", 's', "9000", "wrongValue", "badValue"},    // a PID above 8191
        {"2.1.4.3", 'i', "70000", "wrongValue", "badValue"}, // a port above 65535
        {"2.1.4.2", 's', "1.2.3.4.5", "wrongValue", "badValue"},
        {"2.1.4.2", 's', "300.1.1.1", "wrongValue", "badValue"},
        {"2.5.1", 'i', "2", "wrongValue", "badValue"},
        {"2.3.1.5", 's', "not,a,schedule", "wrongValue", "badValue"},
        // An entry is stored under its own number.
        {"2.3.1.7", 's', "5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0,\"/data/x\"", "wrongValue", "badValue"},
        {"2.3.1.7", 's', "5|1148|2031|6|15|10|0|0|3600|11|0|0|0|0|/data/x|0", "wrongValue", "badValue"},
        {"2.2.1", 's', longFile.c_str(), "wrongValue", "badValue"},
        {"2.2.1", 'x', "2F746D70002F78", "wrongValue", "badValue"}, // "/tmp", a 0 byte, "/x"
    };
    SettingsStore& s = GetSettingsStore();
    const std::string recordFile = s.GetRecordFile();
    ExpectRefused(cases);
    EXPECT_EQ(s.GetRecordFile(), recordFile);
    EXPECT_EQ(s.GetRecordMode(), IDC_MODE_MANUAL);
    EXPECT_EQ(Inside().fileDurationSec, 30u);
    EXPECT_EQ(s.GetPidFilterString(), "");
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(5), "");
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(7), "");
    // Nothing was put before the operator.
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_READY);
}

// A SET of several variables checks each one against what the ones before
// it would leave: one that fails at a later binding is answered with that
// binding's error and changes nothing, not even what the earlier ones name.
struct Binding {
    const char* path;
    char type;
    std::string value;
};
struct SeveralCase {
    const char* what;
    std::vector<Binding> bindings; // the last one fails
};

TEST_F(SnmpMibTest, ASetOfSeveralVariablesThatFailsAtALaterOneChangesNothing)
{
    // The record file of an earlier Manual take.
    const std::string earlier = dir.file("earlier");
    ASSERT_EQ(Set("2.2.1", 's', earlier).exitCode, 0);
    {
        std::ofstream take(earlier + ".ts");
        take << "the earlier take";
    }
    const std::vector<SeveralCase> cases{
        {"a start, then another record file", {{"2.5.1", 'i', "1"}, {"2.2.1", 's', dir.file("other")}}},
        {"a file count, then an IP port on the ASI port", {{"2.2.7", 'i', "5"}, {"2.1.4.3", 'i', "5000"}}},
        {"a start, then File Size mode", {{"2.5.1", 'i', "1"}, {"2.2.2", 'i', "1"}}},
        {"the loop file, a start, then Multiple Files",
         {{"2.2.6", 'i', "1"}, {"2.5.1", 'i', "1"}, {"2.2.5", 'i', "1"}}},
        {"a start, then the duration of the Manual mode's disabled edit", {{"2.5.1", 'i', "1"}, {"2.2.3", 'i', "60"}}},
        {"a start, then an erase age", {{"2.5.1", 'i', "1"}, {"2.2.9", 'i', "5"}}},
    };
    SettingsStore& s = GetSettingsStore();
    const std::string profileFile = dir.file("profile.conf");
    const std::string profileBefore = testsupport::ReadFile(profileFile);
    for (const SeveralCase& c : cases) {
        for (const std::string version : {"2c", "1"}) {
            SCOPED_TRACE(std::string("v") + version + ": " + c.what);
            std::vector<std::string> args;
            for (const Binding& b : c.bindings)
                args.insert(args.end(), {kBase + std::string(b.path), std::string(1, b.type), b.value});
            const testsupport::CommandResult r = world->Run("snmpset", version, "private", args);
            EXPECT_NE(r.exitCode, 0);
            EXPECT_THAT(r.output, ::testing::HasSubstr(version == "1" ? "badValue" : "wrongValue"));
            EXPECT_THAT(r.output,
                        ::testing::HasSubstr(std::string("Failed object: ") + kBase + c.bindings.back().path));
            EXPECT_EQ(GetKelvraApp().appState.load(), APP_READY);
            EXPECT_FALSE(Inside().recordRequested);
            EXPECT_EQ(s.GetRecordFile(), earlier);
            EXPECT_EQ(s.GetMaxFiles(), 0);
            EXPECT_FALSE(s.GetLoopFile());
            EXPECT_EQ(testsupport::ReadFile(profileFile), profileBefore);
            EXPECT_EQ(testsupport::ReadFile(earlier + ".ts"), "the earlier take");
        }
    }
    // What the earlier bindings leave is what the later ones are taken
    // against: a start, then the record file in force.
    const testsupport::CommandResult r =
        world->Run("snmpset", "2c", "private",
                   {kBase + std::string("2.5.1"), "i", "1", kBase + std::string("2.2.1"), "s", earlier});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_RECORDING; }, 20000));
    ASSERT_EQ(Set("2.5.1", 'i', "0").exitCode, 0);
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_READY; }, 20000));
}

// A record option the recorder does not know is taken and changes no option.
TEST_F(SnmpMibTest, AnUnknownRecordOptionIsTakenAndChangesNoOption)
{
    ASSERT_EQ(Set("2.2.5", 'i', "1").exitCode, 0);
    const testsupport::CommandResult r = Set("2.2.5", 'i', "7");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(GetSettingsStore().GetRecordOption(), IDC_OPTION_MULTIPLE);
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_OPTION_MULTIPLE), ui::BST_CHECKED);
    EXPECT_EQ(Profile("Record Option (Single/Multi)"), IDC_OPTION_MULTIPLE);
    EXPECT_THAT(Get("2.2.5"), ::testing::HasSubstr("INTEGER: 1"));
}

TEST_F(SnmpMibTest, ARecordingIsStartedAndStoppedBySetAfterItsFileModeAndSizeWereSet)
{
    const std::string file = dir.file("snmp-take");
    ASSERT_EQ(Set("2.2.1", 's', file).exitCode, 0);
    ASSERT_EQ(Set("2.2.4", 'i', "2").exitCode, 0);
    ASSERT_EQ(Set("2.2.2", 'i', "1").exitCode, 0); // File Size
    const testsupport::CommandResult start = Set("2.5.1", 'i', "1");
    ASSERT_EQ(start.exitCode, 0) << start.output;
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_RECORDING; }, 20000));
    EXPECT_THAT(Get("2.5.1"), ::testing::HasSubstr("INTEGER: 1"));
    const std::string recorded = file + ".ts";
    ASSERT_TRUE(Until([&] { return fs::exists(recorded) && fs::file_size(recorded) > 188 * 1000; }, 20000));
    const testsupport::CommandResult stop = Set("2.5.1", 'i', "0");
    ASSERT_EQ(stop.exitCode, 0) << stop.output;
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_READY; }, 20000));
    EXPECT_THAT(Get("2.5.1"), ::testing::HasSubstr("INTEGER: 0"));
    // File Size mode: one file of at most 2 MB.
    EXPECT_LE(fs::file_size(recorded), 2u * 1024 * 1024 + 188);
    const std::string report = testsupport::VerifyReport(recorded);
    EXPECT_THAT(report, ::testing::HasSubstr("result: intact")) << report;
    EXPECT_THAT(report, ::testing::HasSubstr("duplicates: 0")) << report;
}

// While a recording is requested a manager gets no more than the
// operator: the options whose controls refuse a change are refused (the
// value in force is taken and changes nothing), in a Manual recording the
// file size and duration as well (their edits are disabled), and a second
// start changes nothing. The running Manual recording goes on as one whole
// file.
TEST_F(SnmpMibTest, WhileRecordingASetGetsNoMoreThanTheOperatorsControls)
{
    const std::string take = dir.file("one-take");
    ASSERT_EQ(Set("2.2.1", 's', take).exitCode, 0);
    ASSERT_EQ(Set("2.5.1", 'i', "1").exitCode, 0);
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_RECORDING; }, 20000));
    const std::string recorded = take + ".ts";
    ASSERT_TRUE(Until([&] { return fs::exists(recorded) && fs::file_size(recorded) > 188 * 1000; }, 20000));

    SettingsStore& s = GetSettingsStore();
    const std::vector<std::string> names{"Loop File activated",
                                         "Record Mode",
                                         "Record Option (Single/Multi)",
                                         "File Deletion method",
                                         "Maximum Number of files",
                                         "Old Files deletion condition (in hours)",
                                         "Max Size",
                                         "Max Time"};
    auto profile = [&] {
        std::vector<int> values;
        for (const std::string& name : names)
            values.push_back(Profile(name));
        return values;
    };
    const std::vector<int> profileBefore = profile();
    const std::int64_t fileStart = Inside().fileStartTime, recordStart = GetKelvraApp().recordStartTime.load();
    const std::vector<RefusedCase> refused{
        {"2.2.6", 'i', "1", "wrongValue", "badValue"},    // loop file
        {"2.2.2", 'i', "1", "wrongValue", "badValue"},    // File Size mode
        {"2.2.5", 'i', "1", "wrongValue", "badValue"},    // Multiple Files
        {"2.2.5", 'i', "7", "wrongValue", "badValue"},    // no option, but the adapter would be chosen again
        {"2.2.4", 'i', "1000", "wrongValue", "badValue"}, // file size
        {"2.2.3", 'i', "3600", "wrongValue", "badValue"}, // file duration
        {"2.2.7", 'i', "1", "wrongValue", "badValue"},    // maximum files
        {"2.2.8", 'i', "1", "wrongValue", "badValue"},    // auto-erase by count
        {"2.2.8", 'i', "2", "wrongValue", "badValue"},    // auto-erase by age
        {"2.2.9", 'i', "1", "wrongValue", "badValue"},    // erase age
    };
    ExpectRefused(refused);
    // The values in force, and a start of the recording that runs.
    for (const auto& [path, value] : std::vector<std::pair<const char*, const char*>>{{"2.2.2", "2"},
                                                                                      {"2.2.3", "30"},
                                                                                      {"2.2.4", "10"},
                                                                                      {"2.2.5", "0"},
                                                                                      {"2.2.6", "0"},
                                                                                      {"2.2.7", "0"},
                                                                                      {"2.2.8", "0"},
                                                                                      {"2.5.1", "1"}}) {
        const testsupport::CommandResult r = Set(path, 'i', value);
        EXPECT_EQ(r.exitCode, 0) << path << " = " << value << ": " << r.output;
    }
    EXPECT_EQ(Inside().fileStartTime, fileStart);
    EXPECT_EQ(GetKelvraApp().recordStartTime.load(), recordStart);

    EXPECT_EQ(s.GetRecordMode(), IDC_MODE_MANUAL);
    EXPECT_EQ(s.GetRecordOption(), IDC_OPTION_SINGLE);
    EXPECT_FALSE(s.GetLoopFile());
    EXPECT_EQ(s.GetDeletionMethod(), DELETION_NONE);
    EXPECT_EQ(s.GetMaxFiles(), 0);
    EXPECT_EQ(s.GetEraseAgeHours(), 24);
    EXPECT_EQ(Inside().maxSizeMb, 10);
    EXPECT_EQ(Inside().fileDurationSec, 30u);
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_OPTION_SINGLE), ui::BST_CHECKED);
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_LOOP_FILE), ui::BST_UNCHECKED);
    EXPECT_EQ(profile(), profileBefore);

    const std::uintmax_t atEnd = fs::file_size(recorded);
    ASSERT_TRUE(Until([&] { return fs::file_size(recorded) > atEnd + 188 * 1000; }, 20000));
    ASSERT_EQ(Set("2.5.1", 'i', "0").exitCode, 0);
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_READY; }, 20000));
    std::vector<std::string> takes;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("one-take"))
            takes.push_back(e.path().filename().string());
    EXPECT_EQ(takes, std::vector<std::string>{"one-take.ts"});
    const std::string report = testsupport::VerifyReport(recorded);
    EXPECT_THAT(report, ::testing::HasSubstr("result: intact")) << report;

    // Ready again: the same SETs do what the controls do.
    for (const auto& [path, value] :
         std::vector<std::pair<const char*, const char*>>{{"2.2.6", "1"}, {"2.2.7", "3"}, {"2.2.9", "2"}}) {
        const testsupport::CommandResult r = Set(path, 'i', value);
        EXPECT_EQ(r.exitCode, 0) << path << " = " << value << ": " << r.output;
    }
    EXPECT_TRUE(s.GetLoopFile());
    EXPECT_EQ(s.GetMaxFiles(), 3);
    EXPECT_EQ(s.GetEraseAgeHours(), 2);
}

TEST_F(SnmpMibTest, AScheduleSetInCommaFormIsStoredAsItsProfileTextAndReadBackAsAValidSet)
{
    const std::string path = dir.file("sched, with comma");
    const std::string fields = "5,1148,2031,6,15,10,0,0,3600,11,0,0,0,0";
    const testsupport::CommandResult r = Set("2.3.1.5", 's', fields + ",\"" + path + "\"");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string stored = fields;
    std::replace(stored.begin(), stored.end(), ',', '|');
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(5), stored + "|" + path + "|0");
    // Read back with the path in quotes, as it can be sent again.
    const std::string read = GetText("2.3.1.5");
    EXPECT_EQ(read, fields + ",\"" + path + "\",\"0\"");
    ASSERT_EQ(Set("2.3.1.5", 's', read).exitCode, 0);
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(5), stored + "|" + path + "|0");
    EXPECT_THAT(Get("2.3.3"), ::testing::HasSubstr("INTEGER: 1"));
    EXPECT_EQ(ReadScheduleCounter(), 1);
    // An empty text removes the entry, and the counter counts what is stored.
    ASSERT_EQ(Set("2.3.1.5", 's', "").exitCode, 0);
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(5), "");
    EXPECT_EQ(ReadScheduleCounter(), 0);
}

// mibScheduleMode runs the Schedule button: the same icon, status text and
// stored switch as a press of it; a SET of the mode it already has changes
// nothing.
TEST_F(SnmpMibTest, AScheduleModeSetSwitchesScheduleModeAsTheButtonDoes)
{
    ASSERT_TRUE(ProfileSection::WriteScheduleEntry(1, "1|1148|2030|12|18|12|0|0|3|12|0|3|0|0|" + RecordFile() + "|0"));
    const QString activated = QStringLiteral("Schedule Mode activated.  Next schedule : 2030/12/18 at 12:00:00");
    struct Seen {
        bool mode;
        int icon;
        int pressed;
        QString status;
        int stored;
    };
    auto seen = [&] {
        return Seen{Inside().scheduleMode, Inside().controls.scheduleButton->GetIconId(),
                    dlg->IsDlgButtonChecked(IDC_SCHEDULE), StatusText(),
                    ProfileSection::ReadIntIn(kPortSection, "Shedule Status")};
    };
    auto expectSame = [](const Seen& a, const Seen& b) {
        EXPECT_EQ(a.mode, b.mode);
        EXPECT_EQ(a.icon, b.icon);
        EXPECT_EQ(a.pressed, b.pressed);
        EXPECT_EQ(a.status.toStdString(), b.status.toStdString());
        EXPECT_EQ(a.stored, b.stored);
    };

    ASSERT_EQ(Set("2.5.2", 'i', "1").exitCode, 0);
    const Seen bySetOn = seen();
    EXPECT_TRUE(bySetOn.mode);
    EXPECT_EQ(bySetOn.status, activated);
    EXPECT_EQ(bySetOn.stored, 1);
    EXPECT_THAT(Get("2.5.2"), ::testing::HasSubstr("INTEGER: 1"));
    // Set again to what it is: not switched back.
    ASSERT_EQ(Set("2.5.2", 'i', "1").exitCode, 0);
    EXPECT_TRUE(Inside().scheduleMode);

    ASSERT_EQ(Set("2.5.2", 'i', "0").exitCode, 0);
    const Seen bySetOff = seen();
    EXPECT_FALSE(bySetOff.mode);
    EXPECT_EQ(bySetOff.status.toStdString(), "Schedule control deactivated");
    EXPECT_EQ(bySetOff.stored, 0);
    EXPECT_THAT(Get("2.5.2"), ::testing::HasSubstr("INTEGER: 0"));
    EXPECT_NE(bySetOn.icon, bySetOff.icon);

    // The operator's button gives the same as the two SETs.
    dlg->RouteCommand(IDC_SCHEDULE);
    expectSame(seen(), bySetOn);
    dlg->RouteCommand(IDC_SCHEDULE);
    expectSame(seen(), bySetOff);
}

// The PID filter stays open to a manager during a Multiple Files
// recording; the erase boxes that the recording greys stay grey.
TEST_F(SnmpMibTest, APidExpressionSetWhileRecordingMultipleFilesLeavesTheEraseBoxesGrey)
{
    ASSERT_EQ(Set("2.2.1", 's', dir.file("series")).exitCode, 0);
    ASSERT_EQ(Set("2.2.4", 'i', "1000").exitCode, 0);
    ASSERT_EQ(Set("2.2.2", 'i', "1").exitCode, 0); // File Size
    ASSERT_EQ(Set("2.2.5", 'i', "1").exitCode, 0); // Multiple Files
    ASSERT_EQ(Set("2.5.1", 'i', "1").exitCode, 0);
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_RECORDING; }, 20000));
    const std::vector<int> boxes{IDC_ERASE_AFTER, IDC_ERASE_MAX_FILES};
    for (int id : boxes)
        ASSERT_FALSE(dlg->IsWindowEnabled(id)) << id;
    const testsupport::CommandResult r = Set("2.4.3", 's', "8000");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(GetSettingsStore().GetPidFilterString(), "8000");
    for (int id : boxes)
        EXPECT_FALSE(dlg->IsWindowEnabled(id)) << id;
    ASSERT_EQ(Set("2.5.1", 'i', "0").exitCode, 0);
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_READY; }, 20000));
    for (int id : boxes)
        EXPECT_TRUE(dlg->IsWindowEnabled(id)) << id;
}

// The window's clock set by the test.
class SnmpScheduleTest : public SnmpMibTest {
protected:
    SnmpScheduleTest()
    {
        clock.Set(testsupport::UtcSeconds(2026, 12, 18, 11, 58, 0));
        windowClock = &clock;
    }
    testsupport::FakeClock clock;
};

// The run flag is the scheduler's: an entry restored from what a GET gave
// for a running schedule is stored as not running, and starts at its time.
TEST_F(SnmpScheduleTest, AScheduleSetWithTheRunFlagOnIsStoredAsNotRunningAndRecordsAtItsStart)
{
    const std::string target = dir.file("sched");
    const std::string fields = "1,1148,2026,12,18,12,0,0,3,12,0,3,0,0";
    const testsupport::CommandResult r = Set("2.3.1.1", 's', fields + ",\"" + target + "\",\"1\"");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(1), "1|1148|2026|12|18|12|0|0|3|12|0|3|0|0|" + target + "|0");
    ASSERT_EQ(Set("2.5.2", 'i', "1").exitCode, 0);

    clock.Set(testsupport::UtcSeconds(2026, 12, 18, 12, 0, 0));
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_RECORDING; }, 30000))
        << StatusText().toStdString();
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(1).back(), '1');
    const std::string file = target + "_20261218_120000.ts";
    ASSERT_TRUE(Until([&] { return fs::exists(file) && fs::file_size(file) > 188 * 100; }, 30000));
    clock.ElapseTo(testsupport::UtcSeconds(2026, 12, 18, 12, 0, 3));
    ASSERT_TRUE(Until([] { return GetKelvraApp().appState.load() == APP_READY; }, 30000));
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(1).back(), '0');
}

TEST_F(SnmpMibTest, RemoteControlSetOffEndsTheSessionBeforeTheAnswer)
{
    const testsupport::CommandResult r = Set("2.5.3", 'i', "0");
    // The link is given up before the response could be written.
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_FALSE(Inside().remoteControl);
    EXPECT_EQ(ProfileSection::ReadIntIn("SnmpEnable", "Remote Control Status"), 0);
    ASSERT_TRUE(Until([] { return !CSnmpProcessingThread::GetInstance().Connecting(); }));
    // The operator's button brings it back.
    dlg->OnRemoteControlButton();
    ASSERT_TRUE(Until([] { return CSnmpProcessingThread::GetInstance().Connected(); }, 30000));
    EXPECT_THAT(Get("2.5.3"), ::testing::HasSubstr("INTEGER: 1"));
}

} // namespace
