/*
 * Checks how record file names are built and which index a series of files starts with. The first
 * tests call the naming and path helpers directly with a fixed time, so no clock, folder or writer
 * is involved. The later ones start a writer on a test folder with a set clock, and compare the
 * names it opens, the messages it sends and the index left in the profile. That stored index is
 * the state that links one run to the next: a run reads it at its start and moves it on as files
 * follow each other, so the order of starting, feeding and closing decides the names expected.
 */
#include "engine/recording/PathParts.h"
#include "engine/recording/RecordFileNames.h"
#include "engine/threads/ThreadMessages.h"
#include "support/WriterFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

// Takes the calendar year and a month from 1 to 12, and shifts them to what std::tm holds: 2024
// and 3 become tm_year 124 and tm_mon 2. The weekday, the day of the year and the daylight saving
// flag stay zero.
std::tm At(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(RecordFileNames, TimePlaceholdersExpandEveryOccurrence)
{
    // Month, day, hour, minute and second all differ, so a placeholder filled from the wrong field
    // shows up in the result.
    const std::tm t = At(2024, 3, 5, 7, 8, 9);
    struct Case {
        const char* in;
        const char* out;
    };
    // Case matters for the letter M alone: %M is the month (03) and %m the minute (08), while
    // year, day, hour and second accept either case. An unknown %x and a doubled %% stay as they
    // are.
    const Case cases[] = {
        {"/rec/cap_%Y%M%D_%H%m%S", "/rec/cap_20240305_070809"},
        {"%y-%d-%h-%s", "2024-05-07-09"},
        {"%Y%Y/%m%m", "20242024/0808"},
        {"plain %x %% name", "plain %x %% name"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string name = c.in;
        ExpandTimePlaceholders(name, t);
        EXPECT_EQ(name, c.out) << c.in;
    }
}

TEST(RecordFileNames, IndexAndTwoDigitTexts)
{
    // The index text has exactly five digits: shorter numbers are padded with zeros and longer
    // ones keep their last five, so 123456 gives 23456 and 100000 looks like 0.
    EXPECT_EQ(FormatFileIndex(42), "00042");
    EXPECT_EQ(FormatFileIndex(0), "00000");
    EXPECT_EQ(FormatFileIndex(99999), "99999");
    EXPECT_EQ(FormatFileIndex(100000), "00000");
    EXPECT_EQ(FormatFileIndex(123456), "23456");
    EXPECT_EQ(FormatTwoDigits(7), "07");
    EXPECT_EQ(FormatTwoDigits(0), "00");
    EXPECT_EQ(FormatTwoDigits(42), "42");
    // Unlike the index, two digits are only a minimum width here: 100 is not cut to 00.
    EXPECT_EQ(FormatTwoDigits(100), "100");
}

TEST(RecordFileNames, ExtensionFollowsTheInputKind)
{
    struct Case {
        RecordInputKind kind;
        const char* ext;
    };
    // The format number counts only together with dab. A dab format beyond the known ones gives no
    // extension at all, whereas an input with no kind set falls back to .ts.
    const Case cases[] = {
        {{.sdi = true}, ".sdi"},
        {{.iq = true}, ".iq"},
        {{.dab = true, .dabFormat = 0}, ".eti"},
        {{.dab = true, .dabFormat = 1}, ".m2a"},
        {{.dab = true, .dabFormat = 2}, ".aac"},
        {{.dab = true, .dabFormat = 3}, ".ts"},
        {{.dab = true, .dabFormat = 4}, ""},
        {{.l3 = true}, ".l3"},
        {{}, ".ts"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordFileExtension(c.kind), c.ext)
            << c.kind.sdi << c.kind.iq << c.kind.dab << c.kind.dabFormat << c.kind.l3;
}

TEST(RecordFileNames, SingleAndSeriesNames)
{
    const std::tm t = At(2024, 1, 31, 12, 0, 0);
    EXPECT_EQ(SeriesFileName("/rec/", "news", t, 7, ".iq"), "/rec/news_20240131_120000_00007.iq");
    EXPECT_EQ(SeriesFileName("/rec/", "news", t, 100000, ".ts"), "/rec/news_20240131_120000_00000.ts");
    // A folder given without its closing slash gets one, so /rec and /rec/ lead to the same place.
    EXPECT_EQ(SeriesFileName("/rec", "news", t, 1, ""), "/rec/news_20240131_120000_00001");
    // The single-file name expands placeholders only in Manual Recording mode.
    EXPECT_EQ(SingleFileName("/rec/cap_%H", ".ts", true, t), "/rec/cap_12.ts");
    EXPECT_EQ(SingleFileName("/rec/cap_%H", ".ts", false, t), "/rec/cap_%H.ts");
}

TEST(PathParts, SplitsIntoFolderNameAndExtension)
{
    struct Case {
        const char* path;
        const char* dir;
        const char* fname;
        const char* ext;
    };
    // The folder keeps its closing slash and the extension its dot, so dir, fname and ext put
    // together give the path again. Only the last dot after the last slash starts the extension:
    // b.tar.gz splits into b.tar and .gz, and .hidden is all extension with an empty name.
    const Case cases[] = {
        {"/home/u/rec/news.ts", "/home/u/rec/", "news", ".ts"},
        {"/home/u/rec.d/news", "/home/u/rec.d/", "news", ""}, // a folder's dot is no extension
        {"/a/b.tar.gz", "/a/", "b.tar", ".gz"},
        {"name.sdi", "", "name", ".sdi"},
        {"/rec/", "/rec/", "", ""},
        {"/rec/.hidden", "/rec/", "", ".hidden"},
    };
    for (const auto& c : cases) {
        PathParts parts(c.path);
        EXPECT_EQ(parts.path, c.path);
        EXPECT_EQ(parts.drive, "");
        EXPECT_EQ(parts.dir, c.dir) << c.path;
        EXPECT_EQ(parts.fname, c.fname) << c.path;
        EXPECT_EQ(parts.ext, c.ext) << c.path;
    }
}

TEST(PathParts, RefusesNullAndOverlongPathsInsteadOfCuttingThem)
{
    // Starts from a path that was split successfully, so the empty fields below prove that a
    // refused split clears the old parts rather than leaving them.
    PathParts parts("/x/y.ts");
    EXPECT_FALSE(PathParts::Split(parts, nullptr));
    EXPECT_EQ(parts.path, "");
    // Six characters over the limit: the slash, kMaxPath letters and the five characters of /b.ts.
    const std::string longPath = "/" + std::string(PathParts::kMaxPath, 'a') + "/b.ts";
    EXPECT_FALSE(PathParts::Split(parts, longPath.c_str()));
    EXPECT_EQ(parts.dir, "");
    // Exactly kMaxPath characters, 1 + (kMaxPath - 6) + 5, which shows that the limit itself is
    // still accepted.
    const std::string fits = "/" + std::string(PathParts::kMaxPath - 6, 'a') + "/b.ts";
    EXPECT_TRUE(PathParts::Split(parts, fits.c_str()));
    EXPECT_EQ(parts.fname, "b");
}

// --- Opening files through the writer -----------------------------------------

using testsupport::TsPackets;
using testsupport::WriterFixture;

// One start of the writer and the name it must open. The text in what appears only in failure
// messages, so it may hold spaces.
struct OpenCase {
    const char* what;
    std::int32_t mode;
    std::int32_t option;
    const char* recordFile; // below the test directory
    bool iq;
    int profileIndex; // -1: absent
    const char* expected;
};

class FirstFileName : public WriterFixture, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(FirstFileName, FollowsModeOptionAndIndex)
{
    const auto c = GetParam();
    // The count of seconds is this time in UTC, so the expected names hold only when the writer
    // breaks the time down without a zone offset.
    clock.Set(1709622489); // 2024-03-05 07:08:09
    s.SetRecordMode(c.mode);
    s.SetRecordOption(c.option);
    s.SetRecordFile(dir.file(c.recordFile));
    s.SetIqMode(c.iq);
    if (c.profileIndex >= 0)
        SetProfileIndex(c.profileIndex);
    ASSERT_TRUE(Begin()) << c.what;
    EXPECT_EQ(writer->CurrentFileName(), dir.file(c.expected)) << c.what;
    // Comparing the whole list also catches an extra file made beside the expected one.
    EXPECT_EQ(RecordFiles(), std::vector<std::string>{c.expected}) << c.what;
}

// Manual mode wins over the multiple files option: the stored index 7 does not appear in
// cap_2024.ts. Outside manual mode a single file keeps %Y literally. A series takes time and
// index, and starts at 00000 when no index is stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstFileName,
    ::testing::Values(OpenCase{"manual with placeholders", RECORD_MODE_MANUAL, RECORD_OPTION_SINGLE_FILE,
                               "cap_%Y%M%D_%H%m%S", false, -1, "cap_20240305_070809.ts"},
                      OpenCase{"manual, multiple files", RECORD_MODE_MANUAL, RECORD_OPTION_MULTIPLE_FILES, "cap_%y",
                               false, 7, "cap_2024.ts"},
                      OpenCase{"single file keeps its name", RECORD_MODE_FILE_SIZE, RECORD_OPTION_SINGLE_FILE, "rec_%Y",
                               false, -1, "rec_%Y.ts"},
                      OpenCase{"series with index and time", RECORD_MODE_FILE_DURATION, RECORD_OPTION_MULTIPLE_FILES,
                               "rec", true, 7, "rec_20240305_070809_00007.iq"},
                      OpenCase{"first series ever", RECORD_MODE_FILE_SIZE, RECORD_OPTION_MULTIPLE_FILES, "rec", false,
                               -1, "rec_20240305_070809_00000.ts"}));

TEST_F(WriterFixture, OpeningAnnouncesSeriesFilesAndEmptiesTheBuffer)
{
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    SetProfileIndex(3);
    // Data committed before the start must not reach the new file, so the buffer is filled first
    // and has to be empty once the run has begun.
    const auto stale = TsPackets(100, 188);
    testsupport::Commit(Buffer(), stale.data(), stale.size(), stale.size());
    ASSERT_TRUE(Begin());
    std::int32_t length = 0;
    EXPECT_EQ(Buffer().Peek(length), nullptr); // read before the run: dropped
    const auto created = window.Of(WM_NEW_FILE_CREATED);
    ASSERT_EQ(created.size(), 1u);
    // The message carries the index of the file just opened, the same 3 that was stored.
    EXPECT_EQ(created[0].lValue, 3u);
    const auto progress = window.Of(WM_FILE_PROGRESS);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].wValue, 0u);
    EXPECT_EQ(progress[0].lValue, 0u);
    EXPECT_EQ(s.GetLoopStartOffset(), 0);
}

TEST_F(WriterFixture, IndexContinuesAcrossRunsUnlessResetAtRestart)
{
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    SetProfileIndex(12);
    ASSERT_TRUE(Begin());
    EXPECT_EQ(writer->CurrentFileName(), dir.file("rec_20240131_120000_00012.ts"));
    // Ending the writer with the file still open moves the stored index past it, from 12 to 13.
    // CloseFile, in contrast, leaves the index of the last file stored.
    writer->Shutdown(); // the program ends during the run
    EXPECT_EQ(ProfileIndex(), 13);

    // A fresh writer has no memory of the earlier run, so 13 can only come from the profile.
    NewWriter();
    ASSERT_TRUE(Begin());
    EXPECT_EQ(writer->CurrentFileName(), dir.file("rec_20240131_120000_00013.ts"));
    ASSERT_EQ(writer->CloseFile(), 0);

    struct Reset {
        int maxFiles;
        const char* name;
    };
    // The index reached so far is dropped at each of these starts. With a maximum number of files
    // the count begins at 1, without one at 0.
    for (const Reset r : {Reset{10, "rec_20240131_120000_00001.ts"}, Reset{0, "rec_20240131_120000_00000.ts"}}) {
        s.SetResetIndexAtRestart(true);
        s.SetMaxFiles(r.maxFiles);
        ASSERT_TRUE(Begin());
        EXPECT_EQ(writer->CurrentFileName(), dir.file(r.name));
        // While a file is open, the profile holds that file's own index, not the next one.
        EXPECT_EQ(ProfileIndex(), r.maxFiles ? 1 : 0);
        ASSERT_EQ(writer->CloseFile(), 0);
    }
}

// A case sets stored or text, or neither when the profile has no value yet. The text in what
// becomes part of the test's name, so it must be letters and digits without spaces.
struct StoredIndexCase {
    const char* what;
    std::optional<std::int32_t> stored; // the profile value, when a number
    const char* text;                   // the profile value, when a text
    std::int32_t maxFiles;
    bool refused; // said in the log
};

void PrintTo(const StoredIndexCase& c, std::ostream* os) { *os << c.what; }

class StoredIndexAtAStart : public WriterFixture, public ::testing::WithParamInterface<StoredIndexCase> {
protected:
    // Replaces the writer made by the base fixture with one whose reporter collects what is said.
    // Informational messages are left out, so an empty list means that nothing worth a warning was
    // reported.
    void SetUp() override
    {
        WriterFixture::SetUp();
        auto parts = Parts();
        parts.reporter = Reporter([this](LogLevel level, std::string_view text, bool toStatusBar, bool toLog) {
            if (level != LOG_INFO)
                said.push_back({std::string(text), toStatusBar, toLog});
        });
        writer = std::make_unique<CFileWritingThread>(parts);
        ASSERT_TRUE(writer->Prepare(3, &worker));
    }
    struct Said {
        std::string text;
        bool toStatusBar, toLog;
        bool operator==(const Said&) const = default;
    };
    std::vector<Said> said;
};

// A value out of range or no number is refused, not wrapped: the series
// starts at its first index, and the log says why once. A series with a
// maximum starts at 1 also on its first run, so that it has as many files
// as the maximum.
TEST_P(StoredIndexAtAStart, StartsTheSeriesAtItsFirstIndex)
{
    const auto c = GetParam();
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetDeletionMethod(DELETION_BY_COUNT);
    s.SetMaxFiles(c.maxFiles);
    s.SetMaxFileSizeBytes(10 * 188);
    if (c.stored)
        SetProfileIndex(*c.stored);
    if (c.text) {
        ASSERT_TRUE(ProfileSection::WriteString(FileIndexValue(), c.text));
    }
    const std::string first = c.maxFiles ? "1" : "0";
    ASSERT_TRUE(Begin());
    EXPECT_EQ(writer->CurrentFileName(), dir.file("rec_20240131_120000_0000" + first + ".ts"));
    // Ten packets fill a file, so 15 packets give two files: one of ten packets and one of five.
    Feed(TsPackets(15, 188), 5000);
    ASSERT_EQ(writer->CloseFile(), 0);
    // The next run goes on from the index now stored, and says nothing.
    clock.Advance(60);
    // CloseFile left the index of the second file stored, so this run uses the same index again.
    // Only the clock, one minute further on, gives its file a name of its own.
    ASSERT_TRUE(Begin());
    ASSERT_EQ(writer->CloseFile(), 0);
    const std::string second = std::to_string(std::stoi(first) + 1);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"rec_20240131_120000_0000" + first + ".ts",
                                                     "rec_20240131_120000_0000" + second + ".ts",
                                                     "rec_20240131_120100_0000" + second + ".ts"}));
    if (!c.refused) {
        EXPECT_TRUE(said.empty());
        return;
    }
    const std::string shown = c.text ? c.text : std::to_string(*c.stored);
    const std::string text =
        FileIndexValue() + " " + shown + " is out of range (0 to 99999): the series starts at " + first;
    // A single entry after two runs proves that the refusal was reported once. It goes to the log
    // and not to the status bar.
    EXPECT_EQ(said, (std::vector<Said>{{text, false, true}}));
}

// 100000 is the first value above the range. A stored 0 lies within it, so with a maximum the
// series moves to 1 without a message, as it does when nothing is stored.
INSTANTIATE_TEST_SUITE_P(Cases, StoredIndexAtAStart,
                         ::testing::Values(StoredIndexCase{"NegativeWithAMaximum", -5, nullptr, 10, true},
                                           StoredIndexCase{"NegativeWithoutAMaximum", -5, nullptr, 0, true},
                                           StoredIndexCase{"Lowest", INT32_MIN, nullptr, 10, true},
                                           StoredIndexCase{"AboveTheHighest", 100000, nullptr, 0, true},
                                           StoredIndexCase{"Highest", INT32_MAX, nullptr, 10, true},
                                           StoredIndexCase{"TextWithAMaximum", std::nullopt, "abc", 10, true},
                                           StoredIndexCase{"TextWithoutAMaximum", std::nullopt, "abc", 0, true},
                                           StoredIndexCase{"ZeroWithAMaximum", 0, nullptr, 10, false},
                                           StoredIndexCase{"NoneWithAMaximum", std::nullopt, nullptr, 10, false},
                                           StoredIndexCase{"ZeroWithoutAMaximum", 0, nullptr, 0, false},
                                           StoredIndexCase{"NoneWithoutAMaximum", std::nullopt, nullptr, 0, false}),
                         [](const ::testing::TestParamInfo<StoredIndexCase>& i) { return std::string(i.param.what); });

class IndexWrap : public WriterFixture, public ::testing::WithParamInterface<int> {};

TEST_P(IndexWrap, SeriesAfterIndex99999StartsAgain)
{
    const int maxFiles = GetParam();
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetDeletionMethod(DELETION_BY_COUNT); // a series that never completes
    s.SetMaxFiles(maxFiles);
    s.SetMaxFileSizeBytes(10 * 188);
    SetProfileIndex(99999);
    ASSERT_TRUE(Begin());
    // File 99999 takes the first ten packets, and the remaining five force the step past the
    // highest index that five digits can show.
    Feed(TsPackets(15, 188), 15 * 188);
    // The wrap leads to the same first index as a new series: 1 with a maximum, 0 without. In the
    // list below the newer file therefore stands before the older one.
    const std::string next = maxFiles ? "00001" : "00000";
    EXPECT_EQ(RecordFiles(),
              (std::vector<std::string>{"rec_20240131_120000_" + next + ".ts", "rec_20240131_120000_99999.ts"}));
    EXPECT_EQ(ProfileIndex(), maxFiles ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(MaxFiles, IndexWrap, ::testing::Values(10, 0));

} // namespace
