/*
 * Checks saving the stored schedules to an XML-like list file and loading them back. The fixture
 * fills a profile with one entry of each kind; tests then save, load or damage a file and compare
 * both the file's bytes and the profile. A load replaces the whole set of entries and the counter,
 * or refuses the file and changes nothing, which is why refusals are followed by ExpectUnchanged.
 * Saves are also run against full disks, special files, links and files of other users. The last
 * test needs no profile and feeds altered lists straight to ParseScheduleList.
 */
#include "window_logic/ScheduleListFile.h"
#include "window_logic/ScheduleEntry.h"
#include "window_logic/ScheduleStore.h"
#include "common/FileSizeLimit.h"
#include "common/Files.h"
#include "common/PlantedLinks.h"
#include "common/TempDir.h"
#include "engine/profile/ProfileSection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

constexpr const char* kOnce = "3|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|D:\\rec\\match|0";
constexpr const char* kWeekly = "4|1149|21|0|0|23|0|0|3600|0|0|0|0|600|D:\\rec\\news|0";
constexpr const char* kPeriodic = "5|1150|2025|7|1|6|0|0|1800|6|30|0|172800|0|E:\\cap\\morning|0";

// The form ends its lines in CR LF, the last one included, so each line gets both characters here.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string out;
    for (const char* line : lines)
        out += std::string(line) + "\r\n";
    return out;
}

std::string Element(const std::string& n, const std::string& mode, const std::string& path,
                    const std::string& every = "0")
{
    // The Year line is written whatever the mode is, so a weekly element needs it replaced by
    // SelectedWeekday to be sound. The start 20:30, the length 5400 and the stop 22:00 agree with
    // each other, which leaves the arguments as the only source of a fault.
    return "<Schedule Schedule=\"" + n + "\">\r\n<Mode val=\"" + mode +
           "\"/>\r\n<Year val=\"2030\"/>\r\n<Month val=\"6\"/>\r\n<Day val=\"14\"/>\r\n<StartHour val=\"20\"/>\r\n"
           "<StartMin val=\"30\"/>\r\n<StartSec val=\"0\"/>\r\n<TotalSec val=\"5400\"/>\r\n<StopHour val=\"22\"/>\r\n"
           "<StopMin val=\"0\"/>\r\n<StopSec val=\"0\"/>\r\n<EveryDuration val=\"" +
           every + "\"/>\r\n<MultipleSec val=\"0\"/>\r\n<FilePath val=\"" + path + "\"/>\r\n</Schedule>\r\n";
}

std::string List(const std::string& elements)
{
    return "<ScheduleSettings>\r\n" + elements + "</ScheduleSettings>\r\n";
}

// Every line but the first and the last of a list (or of an element, with
// wholeList false) indented by one level, two for the field lines.
std::string Indented(const std::string& text, const std::string& indent, bool wholeList = true)
{
    std::string out;
    std::size_t from = 0;
    // Each step takes one line with its CR LF, at + 2 - from characters, and goes on behind it.
    // Text after the last CR LF would be dropped, so the input has to end in one.
    for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2) {
        const std::string line = text.substr(from, at + 2 - from);
        const bool outer =
            wholeList && (line.starts_with("<ScheduleSettings") || line.starts_with("</ScheduleSettings"));
        // The blank in "<Schedule " matters: without it the test would also match
        // "<ScheduleSettings>". Lines that are neither outer nor element lines are fields and get
        // the indent twice.
        const bool element = line.starts_with("<Schedule ") || line.starts_with("</Schedule>");
        out += (outer ? "" : element ? indent : indent + indent) + line;
    }
    return out;
}

class ScheduleList : public ::testing::Test {
protected:
    // This runs before each test and is also called again inside one, to put the three entries and
    // the counter back after a load has removed them. It only writes values and clears none.
    void SetUp() override
    {
        ProfileSection::Set("4711_01");
        ProfileSection::WriteScheduleEntry(3, kOnce);
        ProfileSection::WriteScheduleEntry(4, kWeekly);
        ProfileSection::WriteScheduleEntry(5, kPeriodic);
        // The counter equals the number of entries stored above. A load that goes through sets it
        // anew, so a 3 that stays shows that a refused load did not reach it.
        WriteScheduleCounter(3);
    }
    void ExpectUnchanged()
    {
        EXPECT_EQ(ProfileSection::ReadScheduleEntry(3), kOnce);
        EXPECT_EQ(ProfileSection::ReadScheduleEntry(4), kWeekly);
        EXPECT_EQ(ProfileSection::ReadScheduleEntry(5), kPeriodic);
        EXPECT_EQ(ReadScheduleCounter(), 3);
    }
    ScopedMemoryProfile profile;
    TempDir dir;
};

TEST_F(ScheduleList, SaveWritesTheExactForm)
{
    // Turns the last character, the run flag, into 1. The expected text below has no line for it:
    // the flag is not part of a saved list.
    ProfileSection::WriteScheduleEntry(4, std::string(kWeekly).replace(std::string(kWeekly).size() - 1, 1, "1"));
    const auto result = SaveScheduleList(dir.file("list.xml"));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.message, "Schedule File is Saved.");
    EXPECT_EQ(result.caption, "Save");
    // Elements come in the order of their numbers, and every line is compared, so order, quoting
    // and the missing indent are all fixed. The weekly element has SelectedWeekday where the
    // others have Year, but still writes Month and Day as 0.
    const std::string expected = Lines({"<ScheduleSettings>",
                                        "<Schedule Schedule=\"3\">",
                                        "<Mode val=\"1148\"/>",
                                        "<Year val=\"2025\"/>",
                                        "<Month val=\"6\"/>",
                                        "<Day val=\"14\"/>",
                                        "<StartHour val=\"20\"/>",
                                        "<StartMin val=\"30\"/>",
                                        "<StartSec val=\"0\"/>",
                                        "<TotalSec val=\"5400\"/>",
                                        "<StopHour val=\"22\"/>",
                                        "<StopMin val=\"0\"/>",
                                        "<StopSec val=\"0\"/>",
                                        "<EveryDuration val=\"0\"/>",
                                        "<MultipleSec val=\"0\"/>",
                                        "<FilePath val=\"D:\\rec\\match\"/>",
                                        "</Schedule>",
                                        "<Schedule Schedule=\"4\">",
                                        "<Mode val=\"1149\"/>",
                                        "<SelectedWeekday val=\"21\"/>",
                                        "<Month val=\"0\"/>",
                                        "<Day val=\"0\"/>",
                                        "<StartHour val=\"23\"/>",
                                        "<StartMin val=\"0\"/>",
                                        "<StartSec val=\"0\"/>",
                                        "<TotalSec val=\"3600\"/>",
                                        "<StopHour val=\"0\"/>",
                                        "<StopMin val=\"0\"/>",
                                        "<StopSec val=\"0\"/>",
                                        "<EveryDuration val=\"0\"/>",
                                        "<MultipleSec val=\"600\"/>",
                                        "<FilePath val=\"D:\\rec\\news\"/>",
                                        "</Schedule>",
                                        "<Schedule Schedule=\"5\">",
                                        "<Mode val=\"1150\"/>",
                                        "<Year val=\"2025\"/>",
                                        "<Month val=\"7\"/>",
                                        "<Day val=\"1\"/>",
                                        "<StartHour val=\"6\"/>",
                                        "<StartMin val=\"0\"/>",
                                        "<StartSec val=\"0\"/>",
                                        "<TotalSec val=\"1800\"/>",
                                        "<StopHour val=\"6\"/>",
                                        "<StopMin val=\"30\"/>",
                                        "<StopSec val=\"0\"/>",
                                        "<EveryDuration val=\"172800\"/>",
                                        "<MultipleSec val=\"0\"/>",
                                        "<FilePath val=\"E:\\cap\\morning\"/>",
                                        "</Schedule>",
                                        "</ScheduleSettings>"});
    // The size is a check of the expected text itself: it would change if Lines() stopped adding
    // both characters of a line end.
    EXPECT_EQ(expected.size(), 1093u);
    EXPECT_EQ(ReadFile(dir.file("list.xml")), expected);
}

TEST_F(ScheduleList, SaveThenLoadGivesTheSameEntriesWithoutRunFlags)
{
    // An empty path together with a set run flag. After the load the path is still empty and the
    // flag is 0.
    ProfileSection::WriteScheduleEntry(7, "7|1148|2025|6|14|20|30|0|5400|22|0|0|0|0||1");
    ProfileSection::WriteScheduleEntry(8, "8|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|/räc/ü|0");
    ASSERT_TRUE(SaveScheduleList(dir.file("a.xml")).ok);
    // Written after the save, so the file does not know number 9. Its absence after the load shows
    // that stored entries are replaced and not merged.
    ProfileSection::WriteScheduleEntry(9, kOnce);
    const auto loaded = LoadScheduleList(dir.file("a.xml"));
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(loaded.loaded, 5);
    // The counter goes from 3 to 5, the entries 3, 4, 5, 7 and 8 of the file.
    EXPECT_EQ(ReadScheduleCounter(), 5);
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(3), kOnce);
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(4), kWeekly);
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(5), kPeriodic);
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(7), "7|1148|2025|6|14|20|30|0|5400|22|0|0|0|0||0");
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(8), "8|1148|2025|6|14|20|30|0|5400|22|0|0|0|0|/räc/ü|0");
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(9), "");
    // Saving what was loaded has to give the same bytes, so nothing is lost or rewritten on the
    // way through the file.
    ASSERT_TRUE(SaveScheduleList(dir.file("b.xml")).ok);
    EXPECT_EQ(ReadFile(dir.file("a.xml")), ReadFile(dir.file("b.xml")));
}

TEST_F(ScheduleList, LoadQuirksOfTheFormAreKept)
{
    // Weekly month and day become 0; a later element of the same number wins
    // and the counter counts the entries stored; a missing FilePath takes the
    // one before it.
    std::string weekly = Element("7", "1149", "/rec/w");
    // The Year tag is 18 characters long, and its CR LF stays in place. Month 6 and day 14 are
    // left in the element on purpose: entry 7 must come out with 0 for both.
    weekly.replace(weekly.find("<Year val=\"2030\"/>"), 18, "<SelectedWeekday val=\"21\"/>");
    std::string second = Element("6", "1148", "x");
    // Cuts from the FilePath tag up to the closing tag, so this element has no path line at all.
    // It stands behind the one with "/rec/one" and takes that path; the "x" given above is gone.
    second.erase(second.find("<FilePath"), second.find("</Schedule>") - second.find("<FilePath"));
    const std::string file = List(weekly + Element("6", "1148", "/rec/one") + second);
    WriteFile(dir.file("q.xml"), file);
    const auto loaded = LoadScheduleList(dir.file("q.xml"));
    ASSERT_TRUE(loaded.ok) << loaded.message;
    // Three elements, but two of them have the number 6, so two entries are stored.
    EXPECT_EQ(loaded.loaded, 2);
    EXPECT_EQ(ReadScheduleCounter(), 2);
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(6), "6|1148|2030|6|14|20|30|0|5400|22|0|0|0|0|/rec/one|0");
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(7), "7|1149|21|0|0|20|30|0|5400|22|0|0|0|0|/rec/w|0");
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(3), "");

    // LF-only lines read the same.
    std::string lf = List(Element("2", "1148", "/p"));
    // Removing the CR destroys the match just found, so the search moves on to the next one and
    // the loop ends when no CR LF is left.
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.erase(at, 1);
    const auto parsed = ParseScheduleList(lf);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    ASSERT_EQ(parsed.entries.size(), 1u);
    // The parser hands back each number with its finished 16-field text, path and run flag 0
    // included.
    EXPECT_EQ(parsed.entries[0].second, "2|1148|2030|6|14|20|30|0|5400|22|0|0|0|0|/p|0");
}

TEST_F(ScheduleList, DamagedAndHostileFilesAreRefusedAndChangeNothing)
{
    // Cases derived from this list change one thing in it, so the refusal comes from that change
    // and not from the rest of the file.
    const std::string good = List(Element("2", "1148", "/p"));
    // Cases that need more than one expression build their bytes in a lambda called on the spot.
    // The insert at 20 further down lands right behind the opening line, which is 18 characters
    // and CR LF.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"wrong first tag", "<Schedules>\r\n" + good},
        {"indented first line", " " + good},
        {"truncated", good.substr(0, good.size() / 2)},
        {"no closing line", "<ScheduleSettings>\r\n" + Element("2", "1148", "/p")},
        {"no closing >", good.substr(0, good.size() - 3)},
        {"open quote", "<ScheduleSettings>\r\n<Schedule Schedule=\"2>\r\n</ScheduleSettings>\r\n"},
        {"number 0", List(Element("0", "1148", "/p"))},
        {"number 101", List(Element("101", "1148", "/p"))},
        {"number text", List(Element("x", "1148", "/p"))},
        {"huge number", List(Element("99999999999999999999", "1148", "/p"))},
        {"unknown mode", List(Element("2", "1", "/p"))},
        {"bar in path", List(Element("2", "1148", "/a|b"))},
        {"quote in path", List(Element("2", "1148", "/a\"b"))},
        {"period 0", List(Element("2", "1150", "/p", "0"))},
        {"hour out of range",
         [&] {
             std::string s = good;
             // Replaces the 17 characters up to the digits of the hour and leaves the closing
             // quote alone, so the line stays well formed and only the value 25 is out of range.
             return s.replace(s.find("StartHour val=\"20"), 17, "StartHour val=\"25");
         }()},
        {"indented lines", List("  " + Element("2", "1148", "/p"))},
        // As an XML editor re-indents a list: every element would be lost.
        {"children indented with blanks",
         Indented(List(Element("2", "1148", "/p") + Element("6", "1149", "/q")), "  ")},
        {"children indented with tabs", Indented(List(Element("2", "1148", "/p")), "\t")},
        {"one element of two indented",
         List(Element("2", "1148", "/p")).insert(20, Indented(Element("6", "1148", "/q"), " ", false))},
        {"long value", List(Element("2", "1148", std::string(5000, 'a')))},
        {"101 elements",
         [] {
             std::string e;
             // All of these have the number 2 and would end as one entry. The limit of 100 is
             // therefore on the elements in the file, not on the different numbers.
             for (int i = 0; i < 101; ++i)
                 e += Element("2", "1148", "/p");
             return List(e);
         }()},
        {"no >", "<ScheduleSettings" + std::string(200000, 'a')},
        // Nothing loaded from a list that is not the empty one as saved:
        // every stored schedule would go without a word.
        {"elements in lower case",
         [] {
             std::string e = Element("2", "1148", "/p") + Element("6", "1149", "/q");
             for (const std::string from : {"<Schedule ", "</Schedule>"})
                 for (std::size_t at; (at = e.find(from)) != std::string::npos;)
                     e[at + (from[1] == '/' ? 2 : 1)] = 's';
             return List(e);
         }()},
        {"a megabyte of unknown elements",
         [] {
             std::string e;
             // Stops at most 98 bytes short of the limit, and List() adds 41 more. The file thus
             // stays below the limit and has to be refused for its content, not for its size.
             while (e.size() < kMaxScheduleListBytes - 100)
                 e += "<a>";
             return List(e);
         }()},
        {"a blank line between the opening and the closing line", "<ScheduleSettings>\r\n\r\n</ScheduleSettings>\r\n"},
    };
    for (const Case& c : cases) {
        WriteFile(dir.file("bad.xml"), c.bytes);
        const auto result = LoadScheduleList(dir.file("bad.xml"));
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.caption, "Error") << c.what;
        // The beginning of the message is common to all cases; what follows it is free and only
        // shown on a failure.
        EXPECT_TRUE(result.message.starts_with("Incorrect XML format")) << c.what << ": " << result.message;
        // Inside the loop, because all cases share one profile: a file that got partly stored is
        // then reported in its own round.
        ExpectUnchanged();
    }
}

// The empty list as a save writes it is a list of no schedules; elements
// the program does not know are passed over in a list that gives schedules.
TEST_F(ScheduleList, TheEmptyListEmptiesTheScheduleSetAndUnknownElementsArePassedOver)
{
    // The unknown elements stand before and after the schedule, one of them over two lines, and
    // neither may disturb it or be counted.
    WriteFile(dir.file("known.xml"),
              List("<Comment val=\"mine\"/>\r\n" + Element("2", "1148", "/p") + "<Other>\r\n</Other>\r\n"));
    const auto known = LoadScheduleList(dir.file("known.xml"));
    ASSERT_TRUE(known.ok) << known.message;
    EXPECT_EQ(known.loaded, 1);
    EXPECT_EQ(ProfileSection::ReadScheduleEntry(2), "2|1148|2030|6|14|20|30|0|5400|22|0|0|0|0|/p|0");

    // A save writes CR LF. The copy without CR checks that the empty list is recognised with plain
    // LF as well.
    std::string lf = FormatScheduleList({});
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    for (const std::string& empty : {FormatScheduleList({}), lf}) {
        // The load before this, of either file, has replaced the entries. Without putting them
        // back the second round would start from an empty set and prove nothing.
        SetUp();
        WriteFile(dir.file("empty.xml"), empty);
        const auto loaded = LoadScheduleList(dir.file("empty.xml"));
        ASSERT_TRUE(loaded.ok) << loaded.message;
        EXPECT_EQ(loaded.loaded, 0);
        EXPECT_EQ(CountStoredSchedules(), 0);
        EXPECT_EQ(ReadScheduleCounter(), 0);
    }
}

TEST_F(ScheduleList, OversizedMissingAndSpecialFilesAreRefused)
{
    {
        // 100 << 20 is 104857600 bytes. The 20 characters put at the front replace as many blanks,
        // so the size stays the same and the file begins like a real list. The block frees the
        // string before the load.
        std::string big(100u << 20, ' ');
        big.replace(0, 20, "<ScheduleSettings>\r\n");
        WriteFile(dir.file("big.xml"), big);
    }
    const auto big = LoadScheduleList(dir.file("big.xml"));
    EXPECT_FALSE(big.ok);
    EXPECT_NE(big.message.find("too large"), std::string::npos);
    // Nothing but a regular file is opened: a FIFO without a writer would
    // hold the window forever.
    ASSERT_EQ(::mkfifo(dir.file("fifo.xml").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder.xml"));
    for (const char* name : {"none.xml", "fifo.xml", "folder.xml"}) {
        const auto refused = LoadScheduleList(dir.file(name));
        EXPECT_FALSE(refused.ok) << name;
        // A missing file, a FIFO and a folder give the same message, with the path in it.
        EXPECT_EQ(refused.message, "The schedule list '" + dir.file(name) + "' could not be opened.");
        EXPECT_EQ(refused.caption, "Error");
    }
    ExpectUnchanged();
}

// A save that fails leaves what was there whole: the earlier list, a FIFO
// (which would block), a device; the list goes to the file a link leads to.
TEST_F(ScheduleList, AFailedSaveIsAFailureAndLeavesWhatWasThere)
{
    // One entry only, while the profile holds three, so the earlier list and a newly saved one can
    // be told apart.
    const std::string earlier = FormatScheduleList({kOnce});
    WriteFile(dir.file("link-target.xml"), earlier);
    // The target is a relative name, which the system resolves from the folder the link is in and
    // not from the working directory.
    std::filesystem::create_symlink("link-target.xml", dir.file("link.xml"));
    ASSERT_EQ(::mkfifo(dir.file("fifo.xml").c_str(), 0600), 0);
    struct Case {
        std::string path;
        rlim_t room; // bytes a file may grow to; 0: no limit
        bool ok;
        const char* said; // in the message of a failure
    };
    // The full list is 1093 bytes, so a limit of 600 stops the write partway. The link case has to
    // stay last: it alone changes link-target.xml, which is written once before the loop and
    // expected to be unchanged after each failure.
    const Case cases[] = {
        {dir.file("list.xml"), 600, false, "File too large"}, // a disk that fills
        {dir.file("missing/list.xml"), 0, false, "No such file or directory"},
        {dir.file("fifo.xml"), 0, false, "it is a FIFO"},
        {"/dev/full", 0, false, "it is a character device"},
        {dir.file("link.xml"), 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WriteFile(dir.file("list.xml"), earlier);
        ScheduleListResult result;
        {
            // Optional, so that the limit is set only for cases that have one, and ends with this
            // block. The comparisons and the next WriteFile must run without it.
            std::optional<testsupport::FileSizeLimit> full;
            if (c.room)
                full.emplace(c.room);
            result = SaveScheduleList(c.path);
        }
        EXPECT_EQ(result.ok, c.ok) << result.message;
        if (!c.ok) {
            EXPECT_NE(result.message.find(c.said), std::string::npos) << result.message;
            EXPECT_EQ(result.caption, "Error");
        }
        EXPECT_EQ(ReadFile(dir.file("list.xml")), earlier);
        // The saved list shows up in the target, and the link is still a link afterwards: the save
        // replaced the file behind it and not the link.
        EXPECT_EQ(ReadFile(dir.file("link-target.xml")),
                  c.ok ? FormatScheduleList({kOnce, kWeekly, kPeriodic}) : earlier);
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.xml")));
        // The exact list of names shows that no temporary file is left behind, whether the save
        // went through or failed, and that the missing folder was not created.
        EXPECT_EQ(dir.Files(), (std::vector<std::string>{"fifo.xml", "link-target.xml", "link.xml", "list.xml"}));
    }
}

// A link another user planted in a sticky folder does not lead a save of
// root's over root's own file.
TEST_F(ScheduleList, ASaveFollowsNoLinkOfAnotherUser)
{
    if (!testsupport::CanPlantForOthers())
        GTEST_SKIP() << "links of other users need root";
    const std::string shared = dir.file("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    // mkdir takes the umask off its mode, so the open rights and the sticky bit are set in a
    // second step.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string earlier = FormatScheduleList({kOnce});
    WriteFile(dir.file("mine.xml"), earlier);
    const std::string link = shared + "/list.xml";
    ASSERT_TRUE(testsupport::PlantLink(dir.file("mine.xml"), link, testsupport::kNobodyUid));
    const auto result = SaveScheduleList(link);
    EXPECT_FALSE(result.ok);
    // The message names the link and its owner, so the user can tell why a path that looks fine
    // was refused.
    EXPECT_EQ(result.message, "The schedule list could not be saved to '" + link + "' (the link " + link +
                                  " belongs to user nobody (uid 65534), who neither runs the program nor owns the "
                                  "folder it is in).");
    EXPECT_EQ(ReadFile(dir.file("mine.xml")), earlier);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// A save over another's list replaces it with the saver's own: in the
// list's group and mode where the saver is in the group (a list a team
// shares), else in the saver's group with no rights beyond others'.
TEST_F(ScheduleList, ASaveOverAnotherUsersListKeepsItsGroupAndModeWhereItCan)
{
    if (!testsupport::CanPlantForOthers())
        GTEST_SKIP() << "files of other users need root";
    // Search permission without read permission lets the other user reach the folders below by
    // name.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    const std::string team = dir.file("team");
    ASSERT_TRUE(testsupport::MakeGroupFolder(team));
    const std::string home = dir.file("home");
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    // The saver must own this folder to be able to create a file in it and put it in the place of
    // the list.
    ASSERT_EQ(::chown(home.c_str(), testsupport::kNobodyUid, testsupport::kNobodyGid), 0);
    struct Case {
        const char* what;
        std::string list;
        uid_t owner;
        gid_t group;
        // The mode the list has before the save and the one it must have after it.
        mode_t mode, savedMode;
        gid_t savedGroup;
    };
    // In the second case the saver is not in group 0, so the new list gets the saver's own group.
    // That group may do no more than others could: 0640 gives others nothing, so 0600 is left. In
    // the third case others may read, so the group may too and 0644 stays.
    const Case cases[] = {
        {"a team member's list", team + "/list.xml", testsupport::kFolderOwnerUid, testsupport::kTeamGid, 0664, 0664,
         testsupport::kTeamGid},
        {"an own list of root's group", home + "/list.xml", testsupport::kNobodyUid, 0, 0640, 0600,
         testsupport::kNobodyGid},
        {"an own list of root's group that others may read", home + "/open.xml", testsupport::kNobodyUid, 0, 0644, 0644,
         testsupport::kNobodyGid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.list, FormatScheduleList({kOnce}));
        ASSERT_EQ(::chown(c.list.c_str(), c.owner, c.group), 0);
        // WriteFile leaves the mode to its own defaults and the umask, so the case's mode is set
        // outright before the save looks at it.
        ASSERT_EQ(::chmod(c.list.c_str(), c.mode), 0);
        // The save runs as nobody with the team group added, which is what makes the saver a
        // member in the first case. An empty text stands for success, otherwise the save's message
        // is shown.
        EXPECT_EQ(testsupport::CheckAsNobody(
                      [&] {
                          const ScheduleListResult result = SaveScheduleList(c.list);
                          return result.ok ? std::string() : result.message;
                      },
                      {testsupport::kTeamGid}),
                  "");
        EXPECT_EQ(ReadFile(c.list), FormatScheduleList({kOnce, kWeekly, kPeriodic}));
        struct stat st {};
        ASSERT_EQ(::stat(c.list.c_str(), &st), 0);
        // The owner is the saver even where the list belonged to someone else: the file was
        // replaced, not written over in place.
        EXPECT_EQ(st.st_uid, testsupport::kNobodyUid);
        EXPECT_EQ(st.st_gid, c.savedGroup);
        EXPECT_EQ(st.st_mode & 07777, c.savedMode);
    }
}

TEST(ScheduleListName, XmlIsAppendedUnlessTheNameEndsInIt)
{
    EXPECT_EQ(ScheduleListFileName("list"), "list.xml");
    // The comparison is case-sensitive, so ".XML" does not count as the ending.
    EXPECT_EQ(ScheduleListFileName("list.XML"), "list.XML.xml");
    // Only the letters "xml" are looked for, without a dot, so this name is left as it is.
    EXPECT_EQ(ScheduleListFileName("myxml"), "myxml");
    EXPECT_EQ(ScheduleListFileName("/a.b/list.xml"), "/a.b/list.xml");
}

TEST(ScheduleListFuzz, MutatedAndRandomFilesNeverStoreUnsoundEntries)
{
    const std::string valid = FormatScheduleList({kOnce, kWeekly, kPeriodic});
    // The fixed seed gives the same sequence of numbers on each run, so a failing round can be
    // repeated.
    std::mt19937 random(20261218);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = valid;
        // Every fourth round is pure noise of up to 1999 bytes. The others make 1 to 8 edits in a
        // sound list, which gets past the first checks far more often.
        if (round % 4 == 0) {
            bytes.resize(random() % 2000);
            for (char& c : bytes)
                c = static_cast<char>(random());
        } else {
            const int edits = 1 + static_cast<int>(random() % 8);
            // The test for an empty string protects the remainder below from a division by zero
            // after an erase has taken everything.
            for (int i = 0; i < edits && !bytes.empty(); ++i) {
                const std::size_t at = random() % bytes.size();
                switch (random() % 4) {
                case 0:
                    bytes[at] = static_cast<char>(random());
                    break;
                case 1:
                    // The count may reach past the end; erase then stops there.
                    bytes.erase(at, 1 + random() % 16);
                    break;
                case 2:
                    // Puts in one of the eight characters that mean something in the list or in an
                    // entry text, at a place where they can split a tag, a value or a line.
                    bytes.insert(at, 1, "<>\"| \n\r/"[random() % 8]);
                    break;
                default:
                    // Copies up to 63 bytes of the list to another place, which can produce
                    // repeated or nested tags and doubled digits.
                    bytes.insert(at, bytes.substr(random() % bytes.size(), random() % 64));
                    break;
                }
            }
        }
        const ScheduleListParse parsed = ParseScheduleList(bytes);
        if (!parsed.ok) {
            // A refusal must come with a reason, since the load shows it to the user.
            EXPECT_FALSE(parsed.error.empty());
            continue;
        }
        ++accepted;
        EXPECT_LE(parsed.elementCount, 100);
        for (const auto& [n, text] : parsed.entries) {
            EXPECT_GE(n, 1);
            EXPECT_LE(n, 100);
            // What the parser accepts must also pass the entry check, whatever the bytes were. An
            // accepted list may differ from the original, but each of its entries has to be sound.
            EXPECT_FALSE(CheckScheduleText(text)) << text;
        }
    }
    // If every round were refused, the checks on accepted lists would not run and the test would
    // pass without having tested them.
    EXPECT_GT(accepted, 0) << "no mutation kept a file sound";
}

} // namespace
