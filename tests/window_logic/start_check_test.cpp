/*
 * Checks the decisions taken around the start of a recording: whether it is refused, which notices
 * appear in which order, and which fields are coloured or reset. BeforeStart judges the situation
 * and the settings, while OnTarget probes the record file and compares the free space with what
 * RequiredBytes asks for. Table rows alter a valid StartSituation and compare the complete result
 * with an Expect, so an unwanted side effect fails as well as a missing one. Most rows replace the
 * disk access by lambdas; the ProbeRecordTarget tests work on real files, links and permissions in
 * a temporary folder.
 */
#include "window_logic/StartCheck.h"
#include "common/Files.h"
#include "common/PlantedLinks.h"
#include "common/TempDir.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

constexpr std::uint64_t kMb = 1048576;

// The baseline passes both checks without a notice, so whatever a row reports comes from the
// fields that row changes. Manual mode matters here: it needs no space and skips the deletion
// values, so rows about those have to set another record mode first.
StartSituation Ready()
{
    StartSituation s;
    s.recordFile = "/rec/show";
    s.freeDiskMb = 5000;
    s.recordMode = RECORD_MODE_MANUAL;
    s.recordOption = RECORD_OPTION_SINGLE_FILE;
    s.deletionMethod = DELETION_NONE;
    s.eraseAgeHours = 24;
    s.maxFiles = 10;
    return s;
}

// A default Expect means that the start goes ahead and nothing is shown or changed. The chained
// setters each return the same object, so a row names just its deviations; the chain is copied
// into the row before the temporary it began with is destroyed.
struct Expect {
    bool refused = false;
    std::vector<StartNotice> notices;
    bool diskColours = false;
    bool undo = false;
    // Three states are needed: true marks the value as bad, false clears the mark, and no value
    // means the check did not come to it. Manual recording, for example, expects hoursRed to be
    // absent, not false.
    std::optional<bool> sdiInvalid;
    bool applySdi = false;
    std::optional<bool> hoursRed;
    std::optional<bool> maxFilesRed;
    bool recordFileRed = false;
    bool clearPeriod = false;

    Expect& Refused()
    {
        refused = true;
        return *this;
    }
    Expect& Notice(LogLevel level, const char* text, bool flash)
    {
        return notices.push_back({level, text, flash}), *this;
    }
    Expect& DiskColours()
    {
        diskColours = true;
        return *this;
    }
    Expect& Undo()
    {
        undo = true;
        return *this;
    }
    Expect& SdiInvalid(bool v)
    {
        sdiInvalid = v;
        return *this;
    }
    Expect& ApplySdi()
    {
        applySdi = true;
        return *this;
    }
    Expect& HoursRed(bool v)
    {
        hoursRed = v;
        return *this;
    }
    Expect& MaxFilesRed(bool v)
    {
        maxFilesRed = v;
        return *this;
    }
    Expect& RecordFileRed()
    {
        recordFileRed = true;
        return *this;
    }
    Expect& ClearPeriod()
    {
        clearPeriod = true;
        return *this;
    }
};

// Compares every field of Expect, also those a row left at their default. The size assertion
// protects the indexing in the loop; when it fails it leaves this helper only, and the calling
// test goes on with its next row.
void Check(const StartCheckResult& r, const Expect& e)
{
    EXPECT_EQ(r.refused, e.refused);
    ASSERT_EQ(r.notices.size(), e.notices.size());
    for (std::size_t i = 0; i < e.notices.size(); ++i) {
        EXPECT_EQ(r.notices[i].level, e.notices[i].level) << i;
        EXPECT_EQ(r.notices[i].text, e.notices[i].text) << i;
        EXPECT_EQ(r.notices[i].flash, e.notices[i].flash) << i;
    }
    EXPECT_EQ(r.diskAlarmColours, e.diskColours);
    EXPECT_EQ(r.undoScheduledStart, e.undo);
    EXPECT_EQ(r.sdiSignalInvalid, e.sdiInvalid);
    EXPECT_EQ(r.applySdiSetup, e.applySdi);
    EXPECT_EQ(r.eraseHoursRed, e.hoursRed);
    EXPECT_EQ(r.maxFilesRed, e.maxFilesRed);
    EXPECT_EQ(r.recordFileRed, e.recordFileRed);
    EXPECT_EQ(r.clearPeriodElapsed, e.clearPeriod);
}

// These strings are compared character by character with the notices, so a change of wording,
// spelling included, has to be made on both sides.
const char* const kReorder = "Recording aborted because target file is being reordered. Wait or set another file name";
const char* const kDiskCancel = "Recording cancelled due to insufficient disk space. Check your disk or Kelvra options";
const char* const kShort = "Recording started although there is not sufficient disk space for the overall recording";
const char* const kSdi = "Invalid input SDI signal. Recording aborted!";
const char* const kAge = "Value must be 1 or greater. Recording aborted!";
const char* const kUnlimited = "Multiple Value \"0\" is set of unlimited recording. must to monitor drive free space.";
// The part in brackets is the record file of Ready() followed by the system's text for EACCES, the
// error the unwritable row makes its probe return.
const char* const kTarget = "Saving File/Directory is not valid, or in use! (/rec/show: Permission denied)";
const char* const kNoSpace = "Not enough disk space! Change your settings or Free some space";

// The order of the checks shows in what a row does not expect. The re-order row also has no free
// space and an active scheduled start, yet it expects neither the disk colours nor the undo,
// because that refusal ends the checks first. Undo is expected for the disk, folder and SDI
// refusals under a scheduled start, but not for the re-order or the 0 hours refusal. A maximum of
// 0 files raises an alarm and still lets the recording start.
TEST(StartCheck, ChecksBeforeTheStartRefuseOrWarnInTheirOrder)
{
    struct Case {
        const char* name;
        std::function<void(StartSituation&)> set;
        Expect expect;
    };
    // The disk rows sit around a limit of one below the error level: 98 MB is short, 99 MB is not.
    // Taking 1 from an error level of INT32_MIN would overflow in 32 bits, hence the row at the
    // end of the range. With cancel off a shortage only warns, but an unwritable folder with 0 MB
    // free still refuses the start, and then the record file is marked instead of the disk. The
    // last row fixes the order of two notices, disk before maximum of files.
    const Case cases[] = {
        {"nothing to say", [](auto&) {}, {}},
        {"the target is being re-ordered",
         [](auto& s) {
             s.reorderInProgress = true;
             s.reorderFile = "/rec/show";
             s.scheduledStartActive = true;
             s.freeDiskMb = 0;
         },
         Expect().Refused().Notice(LOG_ALARM, kReorder, true)},
        {"another file is being re-ordered",
         [](auto& s) {
             s.reorderInProgress = true;
             s.reorderFile = "/rec/other";
         },
         {}},
        {"disk below the error level, cancel on",
         [](auto& s) {
             s.freeDiskMb = 98;
             s.scheduledStartActive = true;
         },
         Expect().Refused().Notice(LOG_ALARM, kDiskCancel, false).DiskColours().Undo()},
        {"disk below the error level, cancel off",
         [](auto& s) {
             s.freeDiskMb = 98;
             s.cancelStartIfShort = false;
         },
         Expect().Notice(LOG_WARN, kShort, false).DiskColours()},
        {"no space because the folder cannot be written",
         [](auto& s) {
             s.recordFile = "/proc/show";
             s.freeDiskMb = 0;
             s.cancelStartIfShort = false;
             s.scheduledStartActive = true;
         },
         Expect()
             .Refused()
             .Notice(LOG_ALARM,
                     "Saving File/Directory is not valid, or in use! (/proc/show: No such file or directory)", true)
             .Undo()
             .RecordFileRed()},
        {"disk below the error level, monitor and cancel off",
         [](auto& s) {
             s.freeDiskMb = 0;
             s.cancelStartIfShort = false;
             s.diskMonitorEnabled = false;
         },
         {}},
        {"disk at the error level minus one", [](auto& s) { s.freeDiskMb = 99; }, {}},
        {"an error level at the end of its range",
         [](auto& s) {
             s.freeDiskMb = INT32_MIN;
             s.diskErrorMb = INT32_MIN;
         },
         {}},
        {"SDI without a signal",
         [](auto& s) {
             s.sdiMode = true;
             s.scheduledStartActive = true;
         },
         Expect().Refused().Notice(LOG_ALARM, kSdi, true).Undo().SdiInvalid(true)},
        {"SDI with a signal",
         [](auto& s) {
             s.sdiMode = true;
             s.sdiSignalValid = true;
         },
         Expect().SdiInvalid(false).ApplySdi()},
        {"deletion by age of 0 hours",
         [](auto& s) {
             s.recordMode = RECORD_MODE_FILE_DURATION;
             s.recordOption = RECORD_OPTION_MULTIPLE_FILES;
             s.deletionMethod = DELETION_BY_AGE;
             s.eraseAgeHours = 0;
             s.scheduledStartActive = true;
         },
         Expect().Refused().Notice(LOG_ALARM, kAge, true).HoursRed(true)},
        {"deletion by age of 1 hour",
         [](auto& s) {
             s.recordMode = RECORD_MODE_FILE_SIZE;
             s.recordOption = RECORD_OPTION_MULTIPLE_FILES;
             s.deletionMethod = DELETION_BY_AGE;
             s.eraseAgeHours = 1;
         },
         Expect().HoursRed(false)},
        {"deletion by count without a maximum",
         [](auto& s) {
             s.recordMode = RECORD_MODE_FILE_SIZE;
             s.recordOption = RECORD_OPTION_MULTIPLE_FILES;
             s.deletionMethod = DELETION_BY_COUNT;
             s.maxFiles = 0;
         },
         Expect().Notice(LOG_ALARM, kUnlimited, true).MaxFilesRed(true)},
        {"no deletion with a maximum",
         [](auto& s) {
             s.recordMode = RECORD_MODE_FILE_DURATION;
             s.recordOption = RECORD_OPTION_MULTIPLE_FILES;
             s.maxFiles = 3;
         },
         Expect().MaxFilesRed(false)},
        {"manual recording has no deletion values",
         [](auto& s) {
             s.recordOption = RECORD_OPTION_MULTIPLE_FILES;
             s.deletionMethod = DELETION_BY_AGE;
             s.eraseAgeHours = 0;
         },
         {}},
        {"a single file has no deletion values",
         [](auto& s) {
             s.recordMode = RECORD_MODE_FILE_SIZE;
             s.deletionMethod = DELETION_BY_AGE;
             s.eraseAgeHours = 0;
         },
         {}},
        {"a warning and an alarm in order",
         [](auto& s) {
             s.freeDiskMb = 10;
             s.cancelStartIfShort = false;
             s.recordMode = RECORD_MODE_FILE_SIZE;
             s.recordOption = RECORD_OPTION_MULTIPLE_FILES;
             s.deletionMethod = DELETION_NONE;
             s.maxFiles = 0;
         },
         Expect().Notice(LOG_WARN, kShort, false).Notice(LOG_ALARM, kUnlimited, true).DiskColours().MaxFilesRed(true)},
    };
    // The probe is a stub, so the answers do not depend on the machine: /proc/show fails with
    // ENOENT, which produces the "No such file or directory" of its row, and other paths count as
    // writable.
    const StartCheck check(
        {nullptr, [](const std::string& path) { return path == "/proc/show" ? ENOENT : 0; }, "/home/op"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh baseline for each row keeps the changes of one row out of the next.
        StartSituation s = Ready();
        c.set(s);
        Check(check.BeforeStart(s), c.expect);
    }
}

TEST(StartCheck, TheDetailedReportFlagFollowsTheRecordFile)
{
    // The flag depends on the full path, made of the home folder given as third argument and the
    // name TW_DetailedReport. It has to be worked out before any check can refuse the start, which
    // the last expectation covers.
    const StartCheck check({nullptr, nullptr, "/home/op"});
    StartSituation s = Ready();
    EXPECT_FALSE(check.BeforeStart(s).detailedReport);
    s.recordFile = "/home/op/TW_DetailedReport";
    EXPECT_TRUE(check.BeforeStart(s).detailedReport);
    s.freeDiskMb = 0; // refused later in the checks: the flag is still set
    EXPECT_TRUE(check.BeforeStart(s).detailedReport);
}

// OnTarget has two stages. An unwritable target is refused whatever space there is, and marks the
// record file; after that the free bytes are compared with RequiredBytes, where an exact fit is
// enough. A shortage refuses the start or, with cancel off, only warns, and colours the disk
// display in both cases. Where RequiredBytes gives no value, even 0 bytes free are accepted.
TEST(StartCheck, TheTargetMustBeWritableAndHoldWhatTheRecordModeNeeds)
{
    struct Case {
        const char* name;
        std::function<void(StartSituation&)> set;
        // In bytes, unlike freeDiskMb. No value stands for a query that failed, and it has to be
        // treated like a full disk, not like a disk without limit.
        std::optional<std::uint64_t> free;
        bool writable;
        Expect expect;
    };
    // Sets maxFileSizeBytes by hand to 10 MB, since these tests do not go through the calculation
    // that derives it from the settings. The figures in the rows below are multiples of it.
    const auto sizeMode = [](StartSituation& s, std::int32_t option, std::int32_t method) {
        s.recordMode = RECORD_MODE_FILE_SIZE;
        s.recordOption = option;
        s.deletionMethod = method;
        s.maxFileSizeBytes = 10 * kMb;
    };
    // A loop file needs 2 x 10 = 20 MB, so 15 MB are too little. By count with a maximum of 5 the
    // need is (5 + 1) x 10 = 60 MB: 59 refuse, 60 pass. By age, 1 h at 8 Mbit/s needs 3600 x 8 x
    // 131072 = 3774873600 bytes, 131072 being the bytes in one Mbit of 1048576 bits, and the row
    // offers one byte less. The period is cleared in the loop file rows but not in the other
    // shortages.
    const Case cases[] = {
        {"the target cannot be written", [](auto& s) { s.scheduledStartActive = true; }, 5000 * kMb, false,
         Expect().Refused().Notice(LOG_ALARM, kTarget, true).Undo().RecordFileRed()},
        {"manual recording needs no space", [](auto&) {}, 0, true, {}},
        {"a single file that fits",
         [&](auto& s) { sizeMode(s, RECORD_OPTION_SINGLE_FILE, DELETION_NONE); },
         10 * kMb,
         true,
         {}},
        {"a loop file needs twice its size",
         [&](auto& s) {
             sizeMode(s, RECORD_OPTION_SINGLE_FILE, DELETION_NONE);
             s.loopFile = true;
             s.scheduledStartActive = true;
         },
         15 * kMb, true, Expect().Refused().Notice(LOG_ALARM, kNoSpace, true).DiskColours().Undo().ClearPeriod()},
        {"too little space with cancel off only warns",
         [&](auto& s) {
             sizeMode(s, RECORD_OPTION_SINGLE_FILE, DELETION_NONE);
             s.loopFile = true;
             s.cancelStartIfShort = false;
         },
         15 * kMb, true, Expect().Notice(LOG_WARN, kShort, false).DiskColours().ClearPeriod()},
        {"by count needs one file more than the maximum",
         [&](auto& s) {
             sizeMode(s, RECORD_OPTION_MULTIPLE_FILES, DELETION_BY_COUNT);
             s.maxFiles = 5;
         },
         59 * kMb, true, Expect().Refused().Notice(LOG_ALARM, kNoSpace, true).DiskColours()},
        {"by count with room for it",
         [&](auto& s) {
             sizeMode(s, RECORD_OPTION_MULTIPLE_FILES, DELETION_BY_COUNT);
             s.maxFiles = 5;
         },
         60 * kMb,
         true,
         {}},
        {"by count without limit is not checked",
         [&](auto& s) {
             sizeMode(s, RECORD_OPTION_MULTIPLE_FILES, DELETION_BY_COUNT);
             s.maxFiles = -1;
         },
         0,
         true,
         {}},
        {"no deletion is not checked",
         [&](auto& s) { sizeMode(s, RECORD_OPTION_MULTIPLE_FILES, DELETION_NONE); },
         0,
         true,
         {}},
        {"by age: the age at the input rate",
         [&](auto& s) {
             sizeMode(s, RECORD_OPTION_MULTIPLE_FILES, DELETION_BY_AGE);
             s.eraseAgeHours = 1;
             s.tsRateMbps = 8;
         },
         3600ULL * 8 * 131072 - 1, true, Expect().Refused().Notice(LOG_ALARM, kNoSpace, true).DiskColours()},
        {"File Duration files have no size limit",
         [](auto& s) {
             s.recordMode = RECORD_MODE_FILE_DURATION;
             s.maxFileSizeBytes = 0;
         },
         0,
         true,
         {}},
        {"space that cannot be told counts as none",
         [&](auto& s) { sizeMode(s, RECORD_OPTION_SINGLE_FILE, DELETION_NONE); }, std::nullopt, true,
         Expect().Refused().Notice(LOG_ALARM, kNoSpace, true).DiskColours()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop because the lambdas append to them; shared between rows, the
        // paths of earlier rows would pile up.
        std::vector<std::string> asked, probed;
        const StartCheck check({[&](const std::string& folder) {
                                    asked.push_back(folder);
                                    return c.free;
                                },
                                [&](const std::string& path) {
                                    probed.push_back(path);
                                    return c.writable ? 0 : EACCES;
                                },
                                "/home/op"});
        StartSituation s = Ready();
        c.set(s);
        Check(check.OnTarget(s), c.expect);
        // Exactly one probe per call, on the record file itself and not on its folder, also in the
        // rows that are refused.
        EXPECT_EQ(probed, std::vector<std::string>{"/rec/show"});
    }
}

// The record file's folder may not exist yet, and a missing folder has no free space to report.
// The search therefore climbs from missing/ to the temporary folder above it. The space is asked
// for once, even though Ready() is in manual mode and needs none.
TEST(StartCheck, FreeSpaceIsAskedOfTheNearestExistingFolder)
{
    TempDir dir("kelvra-start");
    std::vector<std::string> asked;
    const StartCheck check({[&](const std::string& folder) {
                                asked.push_back(folder);
                                // Spelled out so that the lambda returns an optional, the type in
                                // which a failed query can be told from 0 bytes.
                                return std::optional<std::uint64_t>(kMb);
                            },
                            [](const std::string&) { return 0; }, "/home/op"});
    StartSituation s = Ready();
    s.recordFile = dir.file("missing/show");
    check.OnTarget(s);
    EXPECT_EQ(asked, std::vector<std::string>{dir.path()});
}

// ProbeRecordTarget returns 0 or an errno value. It has to open the file for writing to learn the
// answer, so the risk lies in its traces: a file it created must go again, and one that was there
// must be neither truncated nor deleted.
TEST(StartCheck, TheProbeLeavesExistingFilesAsTheyWereAndRemovesOnlyItsOwn)
{
    TempDir dir("kelvra-probe");
    // A new file is created and removed again.
    EXPECT_EQ(ProbeRecordTarget(dir.file("show")), 0);
    EXPECT_FALSE(FileExists(dir.file("show")));
    // An existing file keeps its contents and stays.
    WriteFile(dir.file("kept"), "recorded data");
    EXPECT_EQ(ProbeRecordTarget(dir.file("kept")), 0);
    EXPECT_EQ(ReadFile(dir.file("kept")), "recorded data");
    // A folder that is not there, a folder itself, an empty path.
    EXPECT_EQ(ProbeRecordTarget(dir.file("missing/show")), ENOENT);
    // A failed probe must not create the missing folder on its way.
    EXPECT_FALSE(FileExists(dir.file("missing")));
    EXPECT_EQ(ProbeRecordTarget(dir.path()), EISDIR);
    EXPECT_EQ(ProbeRecordTarget(""), ENOENT);
    // A link to someone's file is not followed into a truncation.
    ASSERT_EQ(::symlink(dir.file("kept").c_str(), dir.file("link").c_str()), 0);
    // The link is followed and its target found writable, but the target keeps its contents and
    // the link itself is not removed as if the probe had made it.
    EXPECT_EQ(ProbeRecordTarget(dir.file("link")), 0);
    EXPECT_EQ(ReadFile(dir.file("kept")), "recorded data");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
    // Root may write to a file despite mode 0444, so the EACCES below can be expected only of an
    // ordinary user.
    if (::geteuid() != 0) {
        ::chmod(dir.file("kept").c_str(), 0444);
        EXPECT_EQ(ProbeRecordTarget(dir.file("kept")), EACCES);
        EXPECT_EQ(ReadFile(dir.file("kept")), "recorded data");
    }
}

// In a group folder the probe follows only links of the program's user or
// of the folder's owner, as the writer does: another member's link neither
// takes its test file into another folder nor passes a file there as writable.
TEST(StartCheck, TheProbeFollowsOnlyLinksOfThisUserOrOfTheFoldersOwner)
{
    // Giving a link to another user takes privileges, so an ordinary test run skips this test
    // instead of failing.
    if (!testsupport::CanPlantForOthers())
        GTEST_SKIP() << "links of other users need root";
    TempDir dir("kelvra-probe");
    const std::string team = dir.file("team");
    const std::string secret = dir.file("private");
    ASSERT_TRUE(testsupport::MakeGroupFolder(team));
    // The links lead into this folder, outside the group folder. The test runs as root and could
    // write here despite mode 0700, so an EACCES below comes from the rule about link owners and
    // not from the folder's permissions.
    ASSERT_EQ(::mkdir(secret.c_str(), 0700), 0);
    WriteFile(secret + "/kept", "recorded data");
    struct Case {
        const char* what;
        std::string link, target;
        uid_t owner;
        std::string probed;
        int result;
    };
    // The first and third rows differ only in who owns the link. The same path gives EACCES for
    // another member's link and 0 for the folder owner's, which shows that the owner decides and
    // not the target. The second row puts the link in the place of the file itself, so checking
    // only the folders on the way would not be enough.
    const Case cases[] = {
        {"another member's link in place of the folder", team + "/rec", secret, testsupport::kNobodyUid,
         team + "/rec/show", EACCES},
        {"another member's link in place of the file", team + "/show", secret + "/kept", testsupport::kNobodyUid,
         team + "/show", EACCES},
        {"the folder owner's link in place of the folder", team + "/rec", secret, testsupport::kFolderOwnerUid,
         team + "/rec/show", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::PlantLink(c.target, c.link, c.owner));
        EXPECT_EQ(ProbeRecordTarget(c.probed), c.result);
        EXPECT_EQ(ReadFile(secret + "/kept"), "recorded data");
        // Holds for the permitted link too: there the probe does create its file in the private
        // folder, and has to remove it again.
        EXPECT_FALSE(FileExists(secret + "/show"));
        // Removes the link, not what it points to. The first and third rows use the same link
        // path, so a link left behind would be in the way of the later one.
        std::filesystem::remove(c.link);
    }
}

// The steps build on one situation, so their order matters: each expectation relies on the fields
// set before it. No value means that the need is unknown or unlimited, and OnTarget then does not
// check the space.
TEST(StartCheck, RequiredBytesByModeAndOption)
{
    StartSituation s = Ready();
    s.maxFileSizeBytes = 10 * kMb;
    EXPECT_FALSE(RequiredBytes(s).has_value());
    s.recordMode = RECORD_MODE_FILE_SIZE;
    EXPECT_EQ(RequiredBytes(s), 10.0 * kMb);
    s.loopFile = true;
    EXPECT_EQ(RequiredBytes(s), 20.0 * kMb);
    s.recordOption = RECORD_OPTION_MULTIPLE_FILES;
    s.deletionMethod = DELETION_BY_COUNT;
    s.maxFiles = 0;
    // With a maximum of 0 the need is (0 + 1) x 10 MB. The loop flag is still set from the step
    // above, so this also shows that doubling applies to a single file only.
    EXPECT_EQ(RequiredBytes(s), 10.0 * kMb);
    s.maxFiles = -1;
    EXPECT_FALSE(RequiredBytes(s).has_value());
    s.deletionMethod = DELETION_BY_AGE;
    s.eraseAgeHours = 2;
    s.tsRateMbps = 1.5;
    // 2 h at 1.5 Mbit/s come to 1415577600 bytes; the 10 MB file size has no part in it.
    EXPECT_EQ(RequiredBytes(s), 2 * 3600.0 * 1.5 * 131072);
    s.deletionMethod = DELETION_NONE;
    EXPECT_FALSE(RequiredBytes(s).has_value());
}

// The report prints the stored values unprocessed: modes and options as their numbers, the loop
// flag as 0 and the directory with its closing slash. The whole text is compared, line breaks
// included.
TEST(StartCheck, TheDetailedReportListsTheFileSettings)
{
    SettingsStore st;
    st.SetRecordMode(1039);
    st.SetRecordOption(1042);
    st.SetLoopFile(false);
    st.SetEraseAgeHours(24);
    st.SetMaxFiles(5);
    st.SetDeletionMethod(1044);
    st.SetBaseFileName("show");
    st.SetRecordDirectory("/rec/");
    EXPECT_EQ(DetailedReportText(st), "Registry setting detailed info <START>:\nRecord Mode: 1039\nRecord Option: "
                                      "1042\nLoop: 0\nOld Erase: 24\nMax files: 5\nErase option: 1044\nFile Name "
                                      "Multiple: show\nFile Directory: /rec/\n<STOP> for Reg. settings infos\n");
    StartSituation s;
    // Starts from a default StartSituation, so the values checked below can only have come from
    // the store.
    FillFromStore(s, st);
    EXPECT_EQ(s.recordMode, 1039);
    EXPECT_EQ(s.maxFiles, 5);
    EXPECT_EQ(s.deletionMethod, 1044);
}

} // namespace
