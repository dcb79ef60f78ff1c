/*
 * Feeds DiskMonitor scripted free-space readings and checks what each check returns: colours,
 * notices, the stop flag, the whole-megabyte figure and the display text. The fixture holds the
 * settings and a DiskMonitorState that is handed back in on each check, so what was already
 * announced and the last figure told carry over from one step to the next, and the step tables
 * depend on their order. Further tests cover the size formatting, the choice of the folder to ask,
 * the statvfs source used when none is injected, and the record file read from the profile.
 */
#include "window_logic/DiskMonitor.h"
#include "common/ChildProcess.h"
#include "common/TempDir.h"
#include "engine/profile/ProfileSection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

// The cast drops any fraction of a byte. Halves are exact, so 98.5 becomes 103284736 bytes and
// still reads back as 98.5 MB.
std::uint64_t Mb(double mb) { return static_cast<std::uint64_t>(mb * 1048576.0); }

// The injected lambda captures this, so a Monitor has to stay where it was built: a copy would
// carry a lambda that still reads and writes the first object. Each test therefore creates its own
// as a local and passes it on by member access.
struct Monitor {
    std::optional<std::uint64_t> freeBytes = Mb(5000);
    std::vector<std::string> asked;
    // The source records the folder it was asked for and returns freeBytes, where an empty
    // optional plays a failed reading. The second argument is the folder that an empty record file
    // resolves to.
    DiskMonitor monitor{{[this](const std::string& folder) {
                             asked.push_back(folder);
                             return freeBytes;
                         },
                         "/home/operator"}};
    MainSettings settings;
    DiskMonitorState state;

    // Runs one check with the given space. Settings and state are the members, so notices
    // announced by an earlier call stay announced for this one. The path can be a fixed "/"
    // because the injected source answers the same for any folder.
    DiskCheck At(double mb, AppState appState = APP_READY)
    {
        freeBytes = Mb(mb);
        return monitor.Check("/", appState, settings, state);
    }
};

TEST(DiskMonitor, ThresholdsColoursTextsOnceAndTheStopFollowTheFreeSpace)
{
    const std::string info = "Information: Less than 2000 MB remaining on local Disk";
    const std::string warn = "WARNING! less than 200 MB remaining on local Disk";
    const std::string danger = "DANGEROUS! Recording stopped due to unsufficient Hard-Disk space";
    struct Step {
        double freeMb;
        AppState state;
        DigitColours colours;
        std::vector<DiskNotice> notices;
        bool stop;
    };
    // The rows run in order against one state. The information text appears at 1999 and stays
    // silent at 1500, 200 and 250; the warning repeats at 150 only because 250 lay above its
    // level. The danger text is not held back in that way: it comes at 98.5 and again at 10 while
    // recording, although the space never rose in between. In the last row one drop from 1000 to
    // 20 gives the warning first and then the alarm.
    const Step steps[] = {
        {5000, APP_READY, kDiskNormalColours, {}, false},
        {2000, APP_READY, kDiskNormalColours, {}, false},   // exactly at the level is still normal
        {1999.5, APP_READY, kDiskNormalColours, {}, false}, // compared against the level minus one
        {1999, APP_READY, kDiskLowColours, {{LOG_INFO, info}}, false},
        {1500, APP_RECORDING, kDiskLowColours, {}, false},
        {200, APP_RECORDING, kDiskLowColours, {}, false},
        {199, APP_RECORDING, kDiskCriticalColours, {{LOG_WARN, warn}}, false},
        {150, APP_RECORDING, kDiskCriticalColours, {}, false},
        {250, APP_RECORDING, kDiskLowColours, {}, false}, // between the levels: the warning re-arms
        {150, APP_RECORDING, kDiskCriticalColours, {{LOG_WARN, warn}}, false},
        {99, APP_RECORDING, kDiskCriticalColours, {}, false}, // error level 100: stop below 99
        {98.5, APP_RECORDING, kDiskCriticalColours, {{LOG_ALARM, danger}}, true},
        {98.5, APP_READY, kDiskCriticalColours, {}, false},
        {50, APP_STOPPING, kDiskCriticalColours, {}, false},
        {10, APP_RECORDING, kDiskCriticalColours, {{LOG_ALARM, danger}}, true},
        {3000, APP_READY, kDiskNormalColours, {}, false}, // above the information level: both re-arm
        {1000, APP_READY, kDiskLowColours, {{LOG_INFO, info}}, false},
        {20, APP_RECORDING, kDiskCriticalColours, {{LOG_WARN, warn}, {LOG_ALARM, danger}}, true},
    };
    Monitor m;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.freeMb);
        const DiskCheck r = m.At(s.freeMb, s.state);
        // The assertion ends the test before an empty optional would be dereferenced; the size
        // assertion below protects the indexing in the same way.
        ASSERT_TRUE(r.colours.has_value());
        EXPECT_EQ(*r.colours, s.colours);
        ASSERT_EQ(r.notices.size(), s.notices.size());
        for (std::size_t i = 0; i < s.notices.size(); ++i) {
            EXPECT_EQ(r.notices[i].level, s.notices[i].level);
            EXPECT_EQ(r.notices[i].text, s.notices[i].text);
        }
        EXPECT_EQ(r.stopRecording, s.stop);
        // The reported figure is cut to whole megabytes, but the levels are compared with the
        // fraction kept: 1999.5 and 1999 both report 1999, yet only the second turns the colours
        // low.
        EXPECT_EQ(r.freeMb, static_cast<int>(s.freeMb));
        EXPECT_EQ(m.state.freeDiskMb, r.freeMb);
    }
}

// With levels 500, 50 and 20 the limits become 499, 49 and 19. So 400 gives the information text,
// 30 the warning without a stop, and 18 the stop. The text at 30 stands alone because the
// information was already given at 400.
TEST(DiskMonitor, TheLevelsComeFromTheSettingsAndNameThemselvesInTheTexts)
{
    Monitor m;
    m.settings.diskInfoMb = 500;
    m.settings.diskWarnMb = 50;
    m.settings.diskErrorMb = 20;
    EXPECT_EQ(*m.At(600).colours, kDiskNormalColours);
    const DiskCheck low = m.At(400);
    ASSERT_EQ(low.notices.size(), 1u);
    EXPECT_EQ(low.notices[0].text, "Information: Less than 500 MB remaining on local Disk");
    const DiskCheck critical = m.At(30, APP_RECORDING);
    ASSERT_EQ(critical.notices.size(), 1u);
    EXPECT_EQ(critical.notices[0].text, "WARNING! less than 50 MB remaining on local Disk");
    EXPECT_FALSE(critical.stopRecording);
    EXPECT_TRUE(m.At(18, APP_RECORDING).stopRecording);

    // Levels at the ends of their range are compared without overflow.
    m.settings.diskInfoMb = m.settings.diskWarnMb = m.settings.diskErrorMb = INT32_MIN;
    // The limit is the level minus one, which does not fit in 32 bits for INT32_MIN. Wrapped round
    // to INT32_MAX it would make even 0 MB look critical and stop the recording, hence the
    // expected normal colours.
    EXPECT_EQ(*m.At(0, APP_RECORDING).colours, kDiskNormalColours);
    m.settings.diskInfoMb = m.settings.diskWarnMb = m.settings.diskErrorMb = INT32_MAX;
    // At the other end a million megabytes still lies below INT32_MAX, so the recording must stop.
    EXPECT_TRUE(m.At(1e6, APP_RECORDING).stopRecording);
}

// With monitoring off the colours are an empty optional, which is different from the normal
// colours. The readings go down to 10 MB while recording, which would stop it under the default
// levels, yet the figure and the display keep following.
TEST(DiskMonitor, WithMonitoringOffOnlyTheDisplayAndTheFreeSpaceFollow)
{
    Monitor m;
    m.settings.diskMonitorEnabled = false;
    for (double mb : {5000.0, 1500.0, 150.0, 10.0}) {
        const DiskCheck r = m.At(mb, APP_RECORDING);
        EXPECT_FALSE(r.colours.has_value());
        EXPECT_TRUE(r.notices.empty());
        EXPECT_FALSE(r.stopRecording);
        EXPECT_EQ(m.state.freeDiskMb, static_cast<int>(mb));
        EXPECT_EQ(r.display.value, FormatFreeMb(mb).value);
    }
    // All default levels were crossed in the loop, but nothing was announced, so neither flag may
    // be set.
    EXPECT_FALSE(m.state.diskInfoShown);
    EXPECT_FALSE(m.state.diskWarnShown);
}

TEST(DiskMonitor, FreeSpaceThatCannotBeToldIsTheLastToldWhileRecordingAndNoneOtherwise)
{
    struct Step {
        std::optional<double> freeMb; // empty: the reading fails
        AppState state;
        int shownMb;
        bool stop;
    };
    // The figure kept in the state bridges failed readings while recording: after 5000 two
    // failures still report 5000. In the ready state a failure reports 0 and also overwrites the
    // kept figure. The first row has nothing kept, so it counts as 0, which is below the error
    // level and stops.
    const Step steps[] = {
        {std::nullopt, APP_RECORDING, 0, true}, // never told: none
        {5000, APP_RECORDING, 5000, false},
        {std::nullopt, APP_RECORDING, 5000, false}, // a passing failure does not stop the recording
        {std::nullopt, APP_RECORDING, 5000, false},
        {std::nullopt, APP_READY, 0, false}, // before a start: none, so that the start is refused
        {150, APP_RECORDING, 150, false},
        {std::nullopt, APP_RECORDING, 150, false},
    };
    Monitor m;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.freeMb ? std::to_string(*s.freeMb) : "unknown") << " " << s.state);
        // Check is called directly because At takes a plain double and could not express a reading
        // that fails.
        m.freeBytes = s.freeMb ? std::optional<std::uint64_t>(Mb(*s.freeMb)) : std::nullopt;
        const DiskCheck r = m.monitor.Check("/", s.state, m.settings, m.state);
        EXPECT_EQ(r.freeMb, s.shownMb);
        EXPECT_EQ(m.state.freeDiskMb, s.shownMb);
        EXPECT_EQ(r.stopRecording, s.stop);
        EXPECT_EQ(r.display.value, FormatFreeMb(s.shownMb).value);
    }
}

TEST(DiskMonitor, SizeAndFreeSpaceLaddersDiffer)
{
    struct Case {
        double mb;
        SizeText size, free;
    };
    // File sizes change to GB at 9000 MB, free space already at 1000 MB; both divide by 1024, so
    // 1000 becomes 0.98. From 90000 MB on one decimal is left: 89999 gives 87.89 and 90000 gives
    // 87.9. The leading blanks are part of the expected text.
    const Case cases[] = {
        {0, {"  0.0", "MB"}, {"  0.0", "MB"}},     {999.94, {"999.9", "MB"}, {"999.9", "MB"}},
        {1000, {"1000", "MB"}, {" 0.98", "GB"}},   {8999.4, {"8999", "MB"}, {" 8.79", "GB"}},
        {9000, {" 8.79", "GB"}, {" 8.79", "GB"}},  {89999, {"87.89", "GB"}, {"87.89", "GB"}},
        {90000, {" 87.9", "GB"}, {" 87.9", "GB"}}, {2000000, {"1953.1", "GB"}, {"1953.1", "GB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mb);
        EXPECT_EQ(FormatSizeMb(c.mb).value, c.size.value);
        EXPECT_EQ(FormatSizeMb(c.mb).unit, c.size.unit);
        EXPECT_EQ(FormatFreeMb(c.mb).value, c.free.value);
        EXPECT_EQ(FormatFreeMb(c.mb).unit, c.free.unit);
    }
}

TEST(DiskMonitor, ShownSizesCountTheCurrentFileAndTheWholeRun)
{
    // The second argument is the space used besides the current file. The sum is 9120.7 MB, cut to
    // 9120 for the number and shown as 8.91 GB (9120.7 / 1024), while the current file keeps its
    // decimal in the text.
    const ShownSizes s = ShowSizesFor(Mb(120.7), Mb(9000));
    EXPECT_EQ(s.fileSizeMb, 120);
    EXPECT_EQ(s.usedSpaceMb, 9120);
    EXPECT_EQ(s.file.value, "120.7");
    EXPECT_EQ(s.file.unit, "MB");
    EXPECT_EQ(s.used.value, " 8.91");
    EXPECT_EQ(s.used.unit, "GB");
    const ShownSizes none = ShowSizesFor(0, 0);
    EXPECT_EQ(none.fileSizeMb, 0);
    EXPECT_EQ(none.file.value, "  0.0");
}

TEST(DiskMonitor, TheFolderAskedIsTheNearestExistingFolderOfTheRecordFile)
{
    testsupport::TempDir dir("kelvra-disk");
    std::filesystem::create_directories(dir.file("rec/day"));
    std::ofstream(dir.file("rec/plain")) << "x";
    struct Case {
        std::string recordFile;
        std::string folder;
    };
    // Whatever follows the last slash is taken as the file name, even when it is an existing
    // folder: "rec/day/" gives rec/day, but "rec/day" gives rec. Folders that do not exist are
    // climbed out of until one does, ending at "/" for absolute paths and "." for relative ones.
    const Case cases[] = {
        {dir.file("rec/day/show"), dir.file("rec/day")},
        {dir.file("rec/day/"), dir.file("rec/day")},
        {dir.file("rec/missing/deeper/show"), dir.file("rec")},
        {dir.file("rec/plain/show"), dir.file("rec")}, // a file is not a folder
        {dir.file("rec/day"), dir.file("rec")},
        {"/nonexistent-kelvra-folder/show", "/"},
        {"show", "."},
        {"nonexistent-kelvra-folder/show", "."},
        {"", "/home/operator"},
    };
    Monitor m;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordFile);
        EXPECT_EQ(m.monitor.FolderOf(c.recordFile), c.folder);
        // Clearing the list first makes the count below prove that one check asks the source
        // exactly once.
        m.asked.clear();
        const DiskCheck r = m.monitor.Check(c.recordFile, APP_READY, m.settings, m.state);
        EXPECT_EQ(r.folder, c.folder);
        ASSERT_EQ(m.asked.size(), 1u);
        EXPECT_EQ(m.asked[0], c.folder);
    }
}

// A profile may hold a record file of any length: its folder is found in
// time in proportion to the length (a megabyte of folder names here, which
// a search from the bottom up takes hours over), in a process of its own so
// that a search that never ends cannot hold the test.
TEST(DiskMonitor, TheFolderOfAPathOfAnyLengthIsFoundInLinearTime)
{
    testsupport::TempDir dir("kelvra-disk");
    std::string path = dir.slash();
    // No folder named d exists under the temporary one, so the expected answer is the temporary
    // folder itself, however many names follow it.
    while (path.size() < (1u << 20))
        path += "d/";
    path += "show";
    testsupport::TestProcess search;
    // The comparison runs in the child and comes back as its exit code, 0 for the right folder.
    // The wait is bounded to 60 seconds, so a search that is too slow fails here.
    ASSERT_TRUE(
        search.Start([&] { return Monitor().monitor.FolderOf(path) == dir.path() ? 0 : 1; }, dir.file("search.log")));
    EXPECT_TRUE(search.WaitForExit(std::chrono::seconds(60)));
    EXPECT_EQ(search.Stop(), 0);
}

TEST(DiskMonitor, WithoutAnInjectedSourceTheFolderIsAskedThroughStatvfs)
{
    testsupport::TempDir dir("kelvra-disk");
    const DiskMonitor monitor;
    MainSettings settings;
    // Monitoring is off so that the levels play no part with the real disk. The test needs at
    // least one whole megabyte free where the temporary folder lives.
    settings.diskMonitorEnabled = false;
    DiskMonitorState state;
    const DiskCheck r = monitor.Check(dir.file("missing/show"), APP_READY, settings, state);
    EXPECT_EQ(r.folder, dir.path());
    EXPECT_GT(r.freeMb, 0);
    EXPECT_EQ(state.freeDiskMb, r.freeMb);
}

TEST(DiskMonitor, TheProfileCheckAsksTheFolderOfTheSectionsRecordFile)
{
    testsupport::TempDir dir("kelvra-disk");
    ScopedMemoryProfile profile;
    // The section has to be chosen first, since WriteString below names only the key. Before the
    // key is written the record file is empty and the fallback folder is asked.
    ProfileSection::Set("4711_01");
    Monitor m;
    EXPECT_EQ(m.monitor.CheckProfileRecordFile(APP_READY, m.settings, m.state).folder, "/home/operator");
    ProfileSection::WriteString("Record File", dir.file("show"));
    EXPECT_EQ(m.monitor.CheckProfileRecordFile(APP_READY, m.settings, m.state).folder, dir.path());
}

} // namespace
