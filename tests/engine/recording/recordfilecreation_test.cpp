// test-label: threads
// How the writer takes a file name: a name the program made (a file of a
// series, a time-stamped one-file name) is created anew, never over a file
// that is there and never through a link, with the next index for a series
// and the next numbered name for a one-file name; a name the operator gave
// is replaced; what is neither a file nor a device is refused at once.
#include "support/WriterFixture.h"

#include "common/PlantedLinks.h"
#include "common/WaitUntil.h"
#include "engine/threads/ThreadMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace testsupport;
using namespace std::chrono_literals;

const std::vector<std::uint8_t> kEarlier = TsPackets(5, 188, 7000); // what files already there hold

class RecordFileCreation : public WriterFixture {
protected:
    void SetUp() override
    {
        WriterFixture::SetUp();
        auto parts = Parts();
        parts.reporter = Reporter([this](LogLevel level, std::string_view text, bool, bool) {
            std::lock_guard guard(lock);
            if (level == LOG_ALARM)
                alarms.emplace_back(text);
        });
        writer = std::make_unique<CFileWritingThread>(parts);
        ASSERT_TRUE(writer->Prepare(3, &worker));
    }

    void UseSizeSeries()
    {
        s.SetRecordMode(RECORD_MODE_FILE_SIZE);
        s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
        s.SetMaxFileSizeBytes(50 * 188);
        s.SetMaxFiles(10); // numbered from 1
        SetProfileIndex(1);
    }

    std::vector<std::string> Alarms()
    {
        std::lock_guard guard(lock);
        return alarms;
    }

    std::vector<std::uint64_t> Announced() const
    {
        std::vector<std::uint64_t> indexes;
        for (const auto& m : window.Of(WM_NEW_FILE_CREATED))
            indexes.push_back(m.lValue);
        return indexes;
    }

    std::mutex lock;
    std::vector<std::string> alarms;
};

std::string Series(int index) { return "rec_20240131_120000_0000" + std::to_string(index) + ".ts"; }

struct TakenCase {
    const char* what;
    bool resetIndex;                                           // the index starts again at each run
    std::function<void(const testsupport::TempDir&)> putThere; // what lies in the folder before the run
    std::vector<std::string> files;                            // in the folder afterwards, besides "victim"
    std::vector<std::uint64_t> announced;
    int profileIndex;
};

void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.what; }

// A file of an earlier run under a name of the series.
std::function<void(const testsupport::TempDir&)> EarlierFile(int index)
{
    return [index](const testsupport::TempDir& dir) { WriteAll(dir.file(Series(index)), kEarlier); };
}

// A link under a name of the series, pointing at a file of someone else's.
std::function<void(const testsupport::TempDir&)> PlantedLink(int index)
{
    return [index](const testsupport::TempDir& dir) {
        WriteAll(dir.file("victim"), kEarlier);
        ASSERT_EQ(::symlink(dir.file("victim").c_str(), dir.file(Series(index)).c_str()), 0);
    };
}

class SeriesNameTaken : public RecordFileCreation, public ::testing::WithParamInterface<TakenCase> {};

TEST_P(SeriesNameTaken, TheNextFreeIndexIsUsedAndWhatIsThereStaysUntouched)
{
    const TakenCase& c = GetParam();
    UseSizeSeries();
    s.SetResetIndexAtRestart(c.resetIndex);
    c.putThere(dir);
    const auto stream = TsPackets(75, 188); // two files: 50 and 25 packets
    ASSERT_TRUE(Begin());
    Feed(stream, 5000);
    ASSERT_EQ(writer->CloseFile(), 0);

    std::vector<std::string> files = dir.Files();
    std::erase(files, "victim");
    EXPECT_EQ(files, c.files);
    std::vector<std::uint8_t> recorded;
    for (const std::string& name : files) {
        if (std::filesystem::is_symlink(dir.file(name))) {
            EXPECT_EQ(std::filesystem::read_symlink(dir.file(name)), dir.file("victim")) << name;
            continue;
        }
        const auto bytes = ReadAll(dir.file(name));
        if (bytes != kEarlier)
            recorded.insert(recorded.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(recorded, stream);
    if (std::filesystem::exists(dir.file("victim"))) {
        EXPECT_EQ(ReadAll(dir.file("victim")), kEarlier);
    }
    EXPECT_EQ(Announced(), c.announced);
    EXPECT_EQ(s.GetFileIndex(), c.profileIndex);
    EXPECT_EQ(ProfileIndex(), c.profileIndex);
    EXPECT_TRUE(Alarms().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesNameTaken,
    ::testing::Values(
        // An index reset at restart, or a second run in the same second.
        TakenCase{"FirstFileAfterAnIndexReset", true, EarlierFile(1), {Series(1), Series(2), Series(3)}, {2, 3}, 3},
        TakenCase{"FirstFileUnderAPlantedLink", true, PlantedLink(1), {Series(1), Series(2), Series(3)}, {2, 3}, 3},
        // Another recorder on the same base name took the next file's name.
        TakenCase{"NextFileOfTheSeries", false, EarlierFile(2), {Series(1), Series(2), Series(3)}, {1, 3}, 3},
        TakenCase{"NextFileUnderAPlantedLink", false, PlantedLink(2), {Series(1), Series(2), Series(3)}, {1, 3}, 3}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(RecordFileCreation, ANextFileOnRequestPassesOverATakenName)
{
    NewWriter(true);
    s.SetRecordMode(RECORD_MODE_FILE_DURATION);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    SetProfileIndex(1);
    ASSERT_TRUE(Begin());
    // Another recorder wrote the name the request would take.
    WriteAll(dir.file(Series(2)), kEarlier);
    writer->RequestNextFile();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return writer->CurrentFileName() == dir.file(Series(3)); }, 20s))
        << writer->CurrentFileName();
    s.SetRecordingActive(false);
    std::uint64_t current = 0;
    std::uint64_t earlier = 0;
    ASSERT_TRUE(writer->StopRecording(&current, &earlier));
    EXPECT_EQ(ReadAll(dir.file(Series(2))), kEarlier);
    EXPECT_EQ(Announced(), (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(ProfileIndex(), 4); // the stop counts on from the file created
}

struct StampedCase {
    const char* what;
    std::function<void(const testsupport::TempDir&, const std::string& stamped)> putThere;
    std::vector<std::string> untouched; // names below the folder that keep what they hold
    const char* suffix;                 // of the name recorded into, after the stamped name
};

void PrintTo(const StampedCase& c, std::ostream* os) { *os << c.what; }

class StampedNameTaken : public RecordFileCreation, public ::testing::WithParamInterface<StampedCase> {};

// The time-stamped name of a one-file schedule is the program's: when it is
// taken, the recording goes into the first free name numbered after it.
TEST_P(StampedNameTaken, TheRecordingGoesIntoTheFirstFreeNumberedName)
{
    const StampedCase& c = GetParam();
    const std::string stamped = dir.file("sched_20240131_120000");
    c.putThere(dir, stamped);
    s.SetRecordFile(stamped);
    s.SetProgramNamedRecordFile(stamped);
    const auto stream = TsPackets(20, 188);
    ASSERT_TRUE(Begin());
    EXPECT_EQ(writer->CurrentFileName(), stamped + c.suffix);
    Feed(stream, 5000);
    ASSERT_EQ(writer->CloseFile(), 0);
    EXPECT_EQ(ReadAll(stamped + c.suffix), stream);
    for (const std::string& name : c.untouched)
        EXPECT_EQ(ReadAll(dir.file(name)), kEarlier) << name;
    EXPECT_TRUE(Alarms().empty());
    EXPECT_FALSE(app.HasFlag(APP_FLAG_FILE_ERROR));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StampedNameTaken,
    ::testing::Values(StampedCase{"AnEarlierFile",
                                  [](const auto&, const std::string& stamped) { WriteAll(stamped + ".ts", kEarlier); },
                                  {"sched_20240131_120000.ts"},
                                  "_2.ts"},
                      StampedCase{"APlantedLink",
                                  [](const auto& dir, const std::string& stamped) {
                                      WriteAll(dir.file("victim"), kEarlier);
                                      ASSERT_EQ(::symlink(dir.file("victim").c_str(), (stamped + ".ts").c_str()), 0);
                                  },
                                  {"victim"},
                                  "_2.ts"},
                      StampedCase{"TheNumberedNameToo",
                                  [](const auto&, const std::string& stamped) {
                                      WriteAll(stamped + ".ts", kEarlier);
                                      WriteAll(stamped + "_2.ts", kEarlier);
                                  },
                                  {"sched_20240131_120000.ts", "sched_20240131_120000_2.ts"},
                                  "_3.ts"}),
    [](const auto& info) { return std::string(info.param.what); });

// Every numbered name is taken as well: the start is refused, and the
// refusal says so with the folder where the names are taken.
TEST_F(RecordFileCreation, AStampedNameWithAllItsNumberedNamesTakenIsRefusedNamingTheFolder)
{
    const std::string stamped = dir.file("sched_20240131_120000");
    WriteAll(stamped + ".ts", kEarlier);
    for (int number = 2; number <= 1 + CFileWritingThread::kTakenNameAttempts; ++number)
        WriteAll(stamped + "_" + std::to_string(number) + ".ts", kEarlier);
    s.SetRecordFile(stamped);
    s.SetProgramNamedRecordFile(stamped);
    EXPECT_FALSE(Begin());
    EXPECT_EQ(writer->OpenFailure(),
              "cannot open " + stamped + ".ts (File exists, as do its numbered names _2 to _17 in " + dir.path() + ")");
    EXPECT_EQ(ReadAll(stamped + ".ts"), kEarlier);
    EXPECT_EQ(ReadAll(stamped + "_17.ts"), kEarlier);
}

TEST_F(RecordFileCreation, TheOperatorsNameIsReplacedAlsoWhenItIsALink)
{
    // The same name as the operator's own record file: the file it names is
    // recorded into, as the operator asked.
    const std::string named = dir.file("sched_20240131_120000");
    WriteAll(dir.file("victim"), kEarlier);
    ASSERT_EQ(::symlink(dir.file("victim").c_str(), (named + ".ts").c_str()), 0);
    s.SetRecordFile(named);
    s.SetProgramNamedRecordFile(dir.file("other"));
    const auto stream = TsPackets(20, 188);
    ASSERT_TRUE(Begin());
    Feed(stream, 5000);
    ASSERT_EQ(writer->CloseFile(), 0);
    EXPECT_EQ(ReadAll(dir.file("victim")), stream);
}

// In a folder a team shares (setgid, where the kernel's own rule does not
// hold), a link another member planted at the record file's name is not
// followed; one the folder's owner made is.
TEST_F(RecordFileCreation, ALinkAnotherUserPlantedIsNotFollowed)
{
    if (!CanPlantForOthers())
        GTEST_SKIP() << "links of other users need root";
    const std::string team = dir.file("team");
    ASSERT_TRUE(MakeGroupFolder(team));
    struct Case {
        uid_t owner; // of the link
        bool followed;
    };
    for (const Case& c : {Case{kNobodyUid, false}, Case{kFolderOwnerUid, true}}) {
        SCOPED_TRACE(c.owner);
        WriteAll(dir.file("victim"), kEarlier);
        ASSERT_TRUE(PlantLink(dir.file("victim"), team + "/rec.ts", c.owner));
        s.SetRecordFile(team + "/rec");
        const auto stream = TsPackets(20, 188);
        if (c.followed) {
            ASSERT_TRUE(Begin());
            Feed(stream, 5000);
            ASSERT_EQ(writer->CloseFile(), 0);
        } else {
            EXPECT_FALSE(Begin());
            EXPECT_EQ(writer->OpenFailure(), "cannot open " + team + "/rec.ts (the link " + team +
                                                 "/rec.ts belongs to user nobody (uid 65534), who neither runs the "
                                                 "program nor owns the folder it is in)");
            EXPECT_EQ(Alarms(), std::vector<std::string>{"Failed to access or open the file: " + team + "/rec.ts"});
        }
        EXPECT_EQ(ReadAll(dir.file("victim")), c.followed ? stream : kEarlier);
        EXPECT_TRUE(std::filesystem::is_symlink(team + "/rec.ts"));
        std::filesystem::remove(team + "/rec.ts");
    }
}

// A FIFO waits for a reader, and a reader need not read: the opening must
// not wait for either.
class FifoAsRecordFile : public RecordFileCreation, public ::testing::WithParamInterface<bool> {};

TEST_P(FifoAsRecordFile, IsRefusedAtOnceAsAFileThatCannotBeOpened)
{
    const bool withReader = GetParam();
    const std::string fifo = dir.file("rec.ts");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = withReader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (withReader) {
        ASSERT_GE(reader, 0);
    }
    auto started = std::async(std::launch::async, [&] { return writer->StartRecording(); });
    const bool answered =
        testsupport::WaitUntil([&] { return started.wait_for(0s) == std::future_status::ready; }, 20s);
    if (!answered) {
        // Let a hanging opening go on, so that the test can end.
        const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        started.wait();
        ::close(release);
    }
    EXPECT_TRUE(answered) << "the opening waited for the FIFO";
    EXPECT_FALSE(started.get());
    EXPECT_FALSE(writer->HasOpenFile());
    EXPECT_EQ(Alarms(), std::vector<std::string>{"Failed to access or open the file: " + fifo});
    EXPECT_TRUE(app.HasFlag(APP_FLAG_FILE_ERROR));
    if (reader >= 0)
        ::close(reader);
}

INSTANTIATE_TEST_SUITE_P(Readers, FifoAsRecordFile, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "WithAReader" : "WithoutAReader"); });

} // namespace
