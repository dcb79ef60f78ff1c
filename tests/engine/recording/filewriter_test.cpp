// test-label: threads
#include "support/WriterFixture.h"

#include "common/Files.h"
#include "common/WaitUntil.h"
#include "engine/recording/FileManagementThread.h"
#include "engine/recording/RecordFileNames.h"
#include "engine/threads/LoggingThread.h"
#include "engine/threads/ThreadMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <numeric>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace testsupport;

std::vector<std::uint8_t> Concat(const std::vector<std::vector<std::uint8_t>>& parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& v, std::size_t from, std::size_t n)
{
    return std::vector<std::uint8_t>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + n));
}

// Records what the writer hands to the file manager.
class ProbeFileManager : public CFileManagementThread {
public:
    bool PostToThread(int id, std::uint64_t, std::uint64_t) override
    {
        ids.push_back(id);
        return true;
    }
    std::vector<int> ids;
};

SdiStandardDescription SmallDescription(bool twoFields)
{
    SdiStandardDescription d;
    d.known = true;
    d.twoFields = twoFields;
    d.linesPerFrame = 16;
    d.symbolsPerLine = 100; // 1600 bytes a frame (2000 with 10-bit samples)
    d.segments[0] = 12;
    d.segments[1] = 88;
    d.link = -1;
    d.field1 = {1, 8, 2, 7};
    d.field2 = {9, 16, 10, 15};
    return d;
}

// Polls until the condition holds or 20 s have passed.
bool Eventually(const std::function<bool()>& condition)
{
    return testsupport::WaitUntil(condition, std::chrono::seconds(20));
}

std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// --- Packet sync ------------------------------------------------------------

TEST(TsSync, FindsTheFirstOffsetWherePacketsLineUp)
{
    struct Case {
        int lead; // bytes before the first packet
        int size; // packet size, 0 for no packets
        bool found;
        int offset;
        int packetSize;
    };
    const Case cases[] = {
        {100, 188, true, 100, 188}, {37, 204, true, 37, 204},  {0, 188, true, 0, 188},
        {203, 204, true, 203, 204}, {204, 188, false, 0, 188}, // beyond the search range
        {0, 0, false, 0, 188},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> data(static_cast<std::size_t>(c.lead), 0x11);
        if (c.lead > 10)
            data[5] = 0x47; // a lone sync byte that does not line up
        if (c.size) {
            const auto packets = TsPackets(8, c.size);
            data.insert(data.end(), packets.begin(), packets.end());
        } else {
            data.resize(2000, 0x00);
        }
        const TsSyncResult r = CFileWritingThread::FindTsSync(data.data(), static_cast<std::int64_t>(data.size()));
        EXPECT_EQ(r.found, c.found) << c.lead << "/" << c.size;
        EXPECT_EQ(r.offset, c.offset) << c.lead << "/" << c.size;
        EXPECT_EQ(r.packetSize, c.packetSize) << c.lead << "/" << c.size;
    }
    const auto shortPiece = TsPackets(5, 188);
    EXPECT_FALSE(CFileWritingThread::FindTsSync(shortPiece.data(), 1019).found);
}

using FileWriter = WriterFixture;

TEST_F(FileWriter, FileStartsAtTheSyncAndLaterBlocksAreWrittenWhole)
{
    std::vector<std::uint8_t> input(100, 0x11);
    input[3] = 0x47;
    const auto packets = TsPackets(400, 204);
    input.insert(input.end(), packets.begin(), packets.end());
    ASSERT_TRUE(Begin());
    Feed(input, 10000);
    EXPECT_EQ(writer->Unit(), 204);
    EXPECT_EQ(ReadAll(dir.file("rec.ts")), packets);
}

TEST_F(FileWriter, ShortFirstBlockIsDroppedAndTheFileSyncsOnTheNext)
{
    const auto stream = TsPackets(100, 188);
    ASSERT_TRUE(Begin());
    Commit(Buffer(), stream.data(), 500, 500);
    writer->WriteLoop();
    Feed(Slice(stream, 500, stream.size() - 500), 5000);
    // The second block begins 124 bytes into a packet: the file starts at
    // the next packet.
    EXPECT_EQ(ReadAll(dir.file("rec.ts")), Slice(stream, 564, stream.size() - 564));
}

// --- Size splits -------------------------------------------------------------

struct SplitCase {
    int packetSize;
    std::size_t block;
    bool filtering;
};

class SizeSplit : public WriterFixture, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SizeSplit, SeriesFilesEndOnPacketBoundariesAndTogetherHoldTheStream)
{
    const auto c = GetParam();
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetMaxFileSizeBytes(1000000);
    s.SetPidFilterActive(c.filtering); // an empty positive table keeps every packet
    SetProfileIndex(1);
    const auto stream = TsPackets(3760000 / c.packetSize, c.packetSize);
    ASSERT_TRUE(Begin());
    Feed(stream, c.block);
    ASSERT_EQ(writer->CloseFile(), 0);

    const std::size_t perFile = (1000000 + c.packetSize - 1) / c.packetSize * c.packetSize;
    const auto names = dir.Files();
    ASSERT_EQ(names.size(), (stream.size() + perFile - 1) / perFile);
    std::vector<std::vector<std::uint8_t>> files;
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], "rec_20240131_120000_0000" + std::to_string(i + 1) + ".ts");
        files.push_back(ReadAll(dir.file(names[i])));
        if (i + 1 < names.size()) {
            EXPECT_EQ(files.back().size(), perFile) << names[i];
        }
        EXPECT_EQ(files.back()[0], 0x47) << names[i];
    }
    EXPECT_EQ(Concat(files), stream);
    EXPECT_EQ(writer->EarlierFilesBytes(), (names.size() - 1) * perFile);

    std::vector<std::uint64_t> announced;
    for (const auto& m : window.Of(WM_NEW_FILE_CREATED))
        announced.push_back(m.lValue);
    std::vector<std::uint64_t> expected(names.size());
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(announced, expected);
    EXPECT_EQ(s.GetFileIndex(), static_cast<int>(names.size()));
    EXPECT_EQ(ProfileIndex(), static_cast<int>(names.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, SizeSplit,
                         ::testing::Values(SplitCase{188, 100003, false},  // cuts inside blocks
                                           SplitCase{188, 1000660, false}, // leaves a 500-byte remnant
                                           SplitCase{188, 100003, true}, SplitCase{188, 1000660, true},
                                           SplitCase{204, 77777, false}));

TEST_F(FileWriter, DurationEndsTheFileOnAPacketAndNamesTheNextByThePeriodEnd)
{
    s.SetRecordMode(RECORD_MODE_FILE_DURATION);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    SetProfileIndex(1);
    const auto stream = TsPackets(3000, 188);
    const std::size_t half = 250007;
    ASSERT_TRUE(Begin());
    Feed(Slice(stream, 0, half), 10007);
    writer->SetDurationReached(new std::int64_t(clock.NowSeconds() + 600));
    Feed(Slice(stream, half, stream.size() - half), 10007);
    ASSERT_EQ(writer->CloseFile(), 0);

    const auto names = dir.Files();
    ASSERT_EQ(names, (std::vector<std::string>{"rec_20240131_120000_00001.ts", "rec_20240131_121000_00002.ts"}));
    const auto first = ReadAll(dir.file(names[0]));
    const auto second = ReadAll(dir.file(names[1]));
    EXPECT_EQ(first.size() % 188, 0u);
    EXPECT_GE(first.size(), half);
    EXPECT_EQ(second[0], 0x47);
    EXPECT_EQ(Concat({first, second}), stream);
    EXPECT_EQ(window.Of(WM_FILE_TIME_RESET).size(), 1u);
}

// --- Loop files ----------------------------------------------------------------

TEST_F(FileWriter, LoopFileWrapsToItsStartAndKeepsTheLastLaps)
{
    ProbeFileManager manager;
    ASSERT_TRUE(writer->SetFileManagementThread(&manager));
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetLoopFile(true);
    s.SetMaxFileSizeBytes(100 * 188);
    const auto stream = TsPackets(250, 188);
    ASSERT_TRUE(Begin());
    Feed(stream, 5000);
    EXPECT_EQ(writer->LoopMaxExtent(), 100u * 188);
    EXPECT_EQ(window.Of(WM_FILE_TIME_RESET).size(), 2u);
    writer->WaitForFinishedFiles(); // the file manager hears of a file once it is durable
    EXPECT_TRUE(manager.ids.empty());

    clock.AdvanceTicks(500);
    writer->WriteLoop();
    const auto progress = window.Of(WM_FILE_PROGRESS);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().lValue, 100u * 188); // the extent, not the last lap

    ASSERT_EQ(writer->CloseFile(), 0);
    EXPECT_EQ(s.GetLoopStartOffset(), 0);
    EXPECT_EQ(s.GetLoopWrapOffset(), 100 * 188);
    EXPECT_EQ(s.GetLoopEndOffset(), 50 * 188);
    writer->WaitForFinishedFiles(); // the file manager hears of a file once it is durable
    EXPECT_EQ(manager.ids, std::vector<int>{WM_REORDER_LOOP_FILE});
    // Newest lap first in the file, then the end of the lap before it.
    EXPECT_EQ(ReadAll(dir.file("rec.ts")),
              Concat({Slice(stream, 200 * 188, 50 * 188), Slice(stream, 150 * 188, 50 * 188)}));
}

TEST_F(FileWriter, LoopFileThatNeverWrappedIsNotReordered)
{
    ProbeFileManager manager;
    writer->SetFileManagementThread(&manager);
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetLoopFile(true);
    s.SetMaxFileSizeBytes(100 * 188);
    ASSERT_TRUE(Begin());
    Feed(TsPackets(60, 188), 5000);
    ASSERT_EQ(writer->CloseFile(), 0);
    EXPECT_EQ(s.GetLoopWrapOffset(), 60 * 188);
    EXPECT_EQ(s.GetLoopEndOffset(), 60 * 188);
    writer->WaitForFinishedFiles(); // the file manager hears of a file once it is durable
    EXPECT_TRUE(manager.ids.empty());
}

TEST_F(FileWriter, SdiLoopFileWrapsToTheEndOfItsHeaderAndCountsTheFramesItHolds)
{
    s.SetSdiMode(true);
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetLoopFile(true);
    writer->SetVideoStandard(67, SmallDescription(true));
    const bool tenBit = s.GetSdiSampleMode() != 4096;
    const std::size_t frame = SdiFrameSize(SmallDescription(true), tenBit);
    s.SetMaxFileSizeBytes(static_cast<std::int64_t>(5 * frame));
    std::vector<std::uint8_t> frames;
    for (int i = 0; i < 12; ++i)
        frames.insert(frames.end(), frame, static_cast<std::uint8_t>(i + 1));
    ASSERT_TRUE(Begin());
    Feed(frames, frame);
    ASSERT_EQ(writer->CloseFile(), 0);

    EXPECT_EQ(s.GetLoopStartOffset(), 54);
    EXPECT_EQ(s.GetLoopWrapOffset(), static_cast<std::int64_t>(54 + 5 * frame));
    EXPECT_EQ(s.GetLoopEndOffset(), static_cast<std::int64_t>(54 + 2 * frame));
    const auto file = ReadAll(dir.file("rec.sdi"));
    ASSERT_EQ(file.size(), 54 + 5 * frame);
    EXPECT_EQ(Be32(file, 0), 0x2E736469u);
    EXPECT_EQ(Be32(file, 12), 5u); // 12 frames went in, 5 are left
    const int expectedFrames[] = {11, 12, 8, 9, 10};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(file[54 + k * frame], expectedFrames[k]) << k;
}

TEST_F(FileWriter, SdiLoopLapThatRunsPastTheLastWrapIsCountedToItsEnd)
{
    s.SetSdiMode(true);
    s.SetRecordMode(RECORD_MODE_FILE_DURATION);
    s.SetLoopFile(true);
    writer->SetVideoStandard(85, SmallDescription(false));
    const std::size_t frame = SdiFrameSize(SmallDescription(false), s.GetSdiSampleMode() != 4096);
    ASSERT_TRUE(Begin());
    for (int lap : {3, 2, 5}) {
        Feed(std::vector<std::uint8_t>(lap * frame, static_cast<std::uint8_t>(lap)), frame);
        if (lap != 5) {
            writer->SetDurationReached(new std::int64_t(clock.NowSeconds() + 60));
            writer->WriteLoop(); // wraps
        }
    }
    ASSERT_EQ(writer->CloseFile(), 0);
    EXPECT_EQ(s.GetLoopWrapOffset(), static_cast<std::int64_t>(48 + 2 * frame));
    EXPECT_EQ(s.GetLoopEndOffset(), static_cast<std::int64_t>(48 + 5 * frame));
    const auto file = ReadAll(dir.file("rec.sdi"));
    ASSERT_EQ(file.size(), 48 + 5 * frame);
    EXPECT_EQ(Be32(file, 12), 5u);
}

// --- Series end -----------------------------------------------------------------

struct CompleteCase {
    const char* what;
    int startIndex; // stored before the run
    int maxFiles;
    int earlierFiles;    // the folder holds files 1 to this of an earlier run of the series
    bool firstNameTaken; // and a file under the name of this run's first file
    int firstIndex;      // of this run's files, which go up to the maximum
};

void PrintTo(const CompleteCase& c, std::ostream* os) { *os << c.what; }

class SeriesComplete : public WriterFixture, public ::testing::WithParamInterface<CompleteCase> {};

// A run of a series without deletion records its files up to the maximum,
// whatever files of earlier runs lie in the folder: their names carry their
// own time, and a name that is taken moves the index on without costing the
// run a file.
TEST_P(SeriesComplete, EndsAfterTheFileWithTheLastIndex)
{
    const auto c = GetParam();
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetMaxFileSizeBytes(50 * 188);
    s.SetMaxFiles(c.maxFiles);
    SetProfileIndex(c.startIndex);
    const auto earlier = TsPackets(10, 188, 500);
    std::vector<std::string> expected;
    for (int index = 1; index <= c.earlierFiles; ++index) {
        expected.push_back("rec_20240131_110000_" + FormatFileIndex(index) + ".ts");
        WriteAll(dir.file(expected.back()), earlier);
    }
    const std::string taken = "rec_20240131_120000_" + FormatFileIndex(c.firstIndex) + ".ts";
    if (c.firstNameTaken)
        WriteAll(dir.file(taken), earlier);
    ASSERT_TRUE(Begin());
    Feed(TsPackets(1000, 188), 5000);

    const int files = c.maxFiles - c.firstIndex + 1;
    for (int index = c.firstIndex; index < c.firstIndex + files + (c.firstNameTaken ? 1 : 0); ++index)
        expected.push_back("rec_20240131_120000_" + FormatFileIndex(index) + ".ts");
    EXPECT_EQ(dir.Files(), expected);
    const auto stopped = worker.Of(WM_WRITER_STOPPED);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].wValue, static_cast<std::uint64_t>(files - 1) * 50 * 188);
    EXPECT_EQ(stopped[0].lValue, 50u * 188);
    EXPECT_FALSE(writer->HasOpenFile());
    EXPECT_FALSE(s.GetRecordingActive());
    EXPECT_EQ(s.GetFileIndex(), 1);
    EXPECT_EQ(ProfileIndex(), 1);
    for (int index = 1; index <= c.earlierFiles; ++index)
        EXPECT_EQ(ReadAll(dir.file("rec_20240131_110000_" + FormatFileIndex(index) + ".ts")), earlier);
    if (c.firstNameTaken) {
        EXPECT_EQ(ReadAll(dir.file(taken)), earlier);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SeriesComplete,
                         ::testing::Values(CompleteCase{"FromTheFirstIndex", 1, 3, 0, false, 1},
                                           CompleteCase{"AgainAfterACompleteSeries", 1, 3, 3, false, 1},
                                           CompleteCase{"AgainInTheSameSecond", 1, 3, 0, true, 1},
                                           CompleteCase{"FromTheLastIndex", 3, 3, 0, false, 3},
                                           CompleteCase{"AfterRunsWithoutAMaximum", 12, 2, 11, false, 1},
                                           CompleteCase{"AfterRunsWithALargerMaximum", 13, 10, 0, false, 1}),
                         [](const ::testing::TestParamInfo<CompleteCase>& i) { return std::string(i.param.what); });

// --- SDI header ---------------------------------------------------------------------

class SdiHeaderAtClose : public WriterFixture, public ::testing::WithParamInterface<int> {};

TEST_P(SdiHeaderAtClose, CarriesTheFrameCountAndTheStandardOfTheOpening)
{
    const int standard = GetParam();
    const bool twoFields = standard == 67;
    const std::size_t headerSize = twoFields ? 54 : 48;
    s.SetSdiMode(true);
    writer->SetVideoStandard(standard, SmallDescription(twoFields));
    const bool tenBit = s.GetSdiSampleMode() != 4096;
    const std::size_t frame = SdiFrameSize(SmallDescription(twoFields), tenBit);
    std::vector<std::uint8_t> frames(1500 * frame);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<std::uint8_t>(i / frame);
    ASSERT_TRUE(Begin());
    Feed(frames, frame);
    writer->SetVideoStandard(0, SdiStandardDescription{}); // signal lost before the stop
    ASSERT_EQ(writer->CloseFile(), 0);

    const auto file = ReadAll(dir.file("rec.sdi"));
    ASSERT_EQ(file.size(), headerSize + frames.size());
    std::uint8_t expected[SdiFileHeader::kBufferSize] = {};
    const auto header = BuildSdiFileHeader(standard, SmallDescription(twoFields), s.GetSdiSampleMode(), 1500);
    ASSERT_EQ(header.Serialise(expected), headerSize);
    EXPECT_EQ(Slice(file, 0, headerSize), std::vector<std::uint8_t>(expected, expected + headerSize));
    EXPECT_EQ(Be32(file, 12), 1500u);
    EXPECT_EQ(Slice(file, headerSize, frames.size()), frames);
}

INSTANTIATE_TEST_SUITE_P(Standards, SdiHeaderAtClose, ::testing::Values(67, 85));

// --- Failures ---------------------------------------------------------------------

TEST_F(FileWriter, FailedDiskWriteIsReportedWithoutWaitingAndEndsTheRun)
{
    ASSERT_EQ(::symlink("/dev/full", dir.file("rec.ts").c_str()), 0);
    ASSERT_TRUE(Begin());
    Commit(Buffer(), TsPackets(50, 188).data(), 50 * 188, 50 * 188);
    writer->WriteLoop();

    // The retries of the failed write give one box, which names the file.
    const auto boxes = window.Of(WM_SHOW_MESSAGE_BOX);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Writing " + dir.file("rec.ts") + " failed with error 28: No space left on device");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(worker.Of(WM_WRITER_STOPPED).size(), 1u);
    EXPECT_FALSE(s.GetRecordingActive());
    EXPECT_FALSE(writer->HasOpenFile());
    // What the worker still reads before it hears of the end is discarded.
    Commit(Buffer(), TsPackets(50, 188).data(), 50 * 188, 50 * 188);
    Passes(4);
    EXPECT_EQ(Buffer().GetFreeBytes(), Buffer().Capacity());
}

// The process's file size limit stands for a disk that fills in the middle
// of a write: the write stops short, the next one fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        previous = std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previous)(int) = SIG_DFL;
};

struct FullDiskCase {
    const char* what;
    bool sdi;
    int packetSize; // transport stream only
    bool filtering;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.what; }

class FullDisk : public WriterFixture, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDisk, LeavesTheFileEndingWithItsLastWholePacketOrFrame)
{
    const FullDiskCase& c = GetParam();
    constexpr std::size_t kRoom = 100000; // no whole number of packets or frames
    std::vector<std::uint8_t> input;
    std::size_t header = 0;
    std::size_t unit = static_cast<std::size_t>(c.packetSize);
    std::string file = dir.file("rec.ts");
    if (c.sdi) {
        s.SetSdiMode(true);
        writer->SetVideoStandard(85, SmallDescription(false));
        unit = SdiFrameSize(SmallDescription(false), s.GetSdiSampleMode() != 4096);
        header = 48;
        file = dir.file("rec.sdi");
        for (int i = 0; i < 100; ++i)
            input.insert(input.end(), unit, static_cast<std::uint8_t>(i + 1));
    } else {
        s.SetPidFilterActive(c.filtering); // an empty positive table keeps every packet
        input = TsPackets(1000, c.packetSize);
    }
    const std::size_t whole = (kRoom - header) / unit * unit;
    {
        FileSizeLimit limit(kRoom);
        ASSERT_TRUE(Begin());
        Feed(input, c.sdi ? unit : 5000);
    }
    const auto stopped = worker.Of(WM_WRITER_STOPPED);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].lValue, whole);
    const auto bytes = ReadAll(file);
    ASSERT_EQ(bytes.size(), header + whole);
    EXPECT_EQ(Slice(bytes, header, whole), Slice(input, 0, whole));
    if (c.sdi) {
        EXPECT_EQ(Be32(bytes, 12), whole / unit);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk,
                         ::testing::Values(FullDiskCase{"Ts188", false, 188, false},
                                           FullDiskCase{"Ts204Filtered", false, 204, true},
                                           FullDiskCase{"SdiFrames", true, 0, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(FileWriter, FailedDiskWriteReachesTheMessageLog)
{
    testsupport::TempDir logDir;
    // The message log is the program's: it follows the program's settings.
    SettingsStore& logSettings = GetSettingsStore();
    logSettings.SetLogDirIsRecordDir(false);
    logSettings.SetLogDirectory(logDir.slash());
    logSettings.SetLogFileName("log.txt");
    CLoggingThread& log = CLoggingThread::GetInstance();
    ASSERT_NE(log.Start(nullptr), nullptr);
    ASSERT_EQ(::symlink("/dev/full", dir.file("rec.ts").c_str()), 0);
    ASSERT_TRUE(Begin());
    Commit(Buffer(), TsPackets(50, 188).data(), 50 * 188, 50 * 188);
    writer->WriteLoop();
    EXPECT_TRUE(Eventually([&] {
        return testsupport::ReadUtf16LeFile(logDir.file("log.txt"))
                   .find("ALAR : Writing " + dir.file("rec.ts") + " failed with error 28: No space left on device") !=
               std::string::npos;
    }));
    log.Stop();
}

// After a purge the next block does not go on inside the packet where the
// last one ended: the writer finds the packets again, so the filter keeps
// reading PIDs where packets begin.
TEST_F(FileWriter, FilteredStreamIsFoundAgainAfterTheBufferWasPurged)
{
    s.SetPidFilterActive(true);
    s.SetPidFilterPositive(false); // every PID but the listed one is replaced
    const PidRange kept{0x100, 0x100};
    writer->GetPidFilter().SetRanges(std::span<const PidRange>(&kept, 1));
    const auto before = TsPackets(10, 188);
    const std::size_t cut = 9 * 188 + 100; // the purge comes 100 bytes into a packet
    const auto after = TsPackets(50, 188, 1000);
    ASSERT_TRUE(Begin());
    Feed(Slice(before, 0, cut), cut);
    Buffer().Reset();
    Feed(after, 5000);
    ASSERT_EQ(writer->CloseFile(), 0);
    EXPECT_EQ(ReadAll(dir.file("rec.ts")), Concat({Slice(before, 0, cut), after}));
}

struct PartFilterCase {
    const char* what;
    bool positive;
    bool dropNull;
    int packetSize;
};

void PrintTo(const PartFilterCase& c, std::ostream* os) { *os << c.what; }

class PartFilter : public WriterFixture, public ::testing::WithParamInterface<PartFilterCase> {};

// The writer filters a block a part at a time, each part just before it is
// written; the file is what filtering the whole stream at once gives, also
// where packets straddle the parts' and the blocks' boundaries.
TEST_P(PartFilter, FileIsTheWholeStreamFiltered)
{
    const PartFilterCase& c = GetParam();
    s.SetPidFilterActive(true);
    s.SetPidFilterPositive(c.positive);
    s.SetPidFilterDropNull(c.dropNull);
    const PidRange listed{0x101, 0x101};
    writer->GetPidFilter().SetRanges(std::span<const PidRange>(&listed, 1));
    const int count = static_cast<int>(3 * PidFilter::kFilterPart) / c.packetSize + 17;
    std::vector<std::vector<std::uint8_t>> packets;
    for (int i = 0; i < count; ++i)
        packets.push_back(
            TsPackets(1, c.packetSize, static_cast<std::uint32_t>(i), std::vector{0x101, 0x102, 0x1FFF}[i % 3]));
    const auto stream = Concat(packets);
    auto expected = stream;
    PidFilter whole;
    whole.SetRanges(std::span<const PidRange>(&listed, 1));
    expected.resize(
        whole.FilterInPlace(expected.data(), expected.size(), c.packetSize, {c.positive, c.dropNull}).length);

    // Two parts and a bit a block, so that the second block's first part
    // ends two bytes into a packet, before its PID is known.
    const std::size_t part = PidFilter::kFilterPart, unit = static_cast<std::size_t>(c.packetSize);
    const std::size_t block = 2 * part + (2 + 3 * (unit - part % unit)) % unit;
    ASSERT_TRUE(Begin());
    Feed(stream, block);
    ASSERT_EQ(writer->CloseFile(), 0);
    EXPECT_EQ(ReadAll(dir.file("rec.ts")), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PartFilter,
                         ::testing::Values(PartFilterCase{"Replacement", true, false, 188},
                                           PartFilterCase{"KeepOnly", false, false, 204},
                                           PartFilterCase{"NullDropping", true, true, 188}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(FileWriter, SingleFileFullEndsTheRunByItself)
{
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetMaxFileSizeBytes(1000000);
    const auto stream = TsPackets(8000, 188);
    ASSERT_TRUE(Begin());
    Feed(stream, 100003);
    EXPECT_EQ(ReadAll(dir.file("rec.ts")), Slice(stream, 0, 1000160));
    const auto stopped = worker.Of(WM_WRITER_STOPPED);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].wValue, 0u);
    EXPECT_EQ(stopped[0].lValue, 1000160u);
    EXPECT_FALSE(s.GetRecordingActive());
    EXPECT_EQ(Buffer().GetFreeBytes(), Buffer().Capacity()); // the rest is discarded
}

TEST_F(FileWriter, FirstFileThatCannotBeCreatedMeansNoRun)
{
    s.SetRecordFile(dir.file("missing/rec"));
    EXPECT_FALSE(Begin());
    EXPECT_FALSE(writer->HasOpenFile());
    EXPECT_TRUE(app.HasFlag(APP_FLAG_FILE_ERROR));
    EXPECT_TRUE(window.Of(WM_FILE_PROGRESS).empty());
}

// A file of the series that cannot be opened (its folder is gone) ends the
// run as a failed write does: nothing would take what is recorded.
TEST_F(FileWriter, WithoutANextFileTheRunEndsWithTheFailure)
{
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetMaxFileSizeBytes(50 * 188);
    s.SetRecordDirectory(dir.file("gone/"));
    std::filesystem::create_directory(dir.file("gone"));
    SetProfileIndex(1);
    ASSERT_TRUE(Begin());
    std::filesystem::remove_all(dir.file("gone"));
    const auto stream = TsPackets(100, 188);
    Commit(Buffer(), stream.data(), stream.size(), stream.size());
    Passes(3);
    EXPECT_FALSE(writer->HasOpenFile());
    EXPECT_FALSE(s.GetRecordingActive());
    EXPECT_TRUE(app.HasFlag(APP_FLAG_FILE_ERROR));
    EXPECT_EQ(writer->OpenFailure(),
              "cannot open " + dir.file("gone/rec_20240131_120000_00002.ts") + " (No such file or directory)");
    const auto stopped = worker.Of(WM_WRITER_STOPPED);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].wValue, 50u * 188);
    EXPECT_EQ(stopped[0].lValue, 0u);
    // What comes in afterwards is not kept for a file.
    Commit(Buffer(), stream.data(), stream.size(), stream.size());
    Passes(3);
    std::int32_t length = 0;
    EXPECT_EQ(Buffer().Peek(length), nullptr);
}

// --- Progress ----------------------------------------------------------------------

TEST_F(FileWriter, ProgressAtMostEvery500Milliseconds)
{
    ASSERT_TRUE(Begin());
    ASSERT_EQ(window.Of(WM_FILE_PROGRESS).size(), 1u); // the opening's
    Commit(Buffer(), TsPackets(10, 188).data(), 1880, 1880);
    writer->WriteLoop();
    clock.AdvanceTicks(499);
    writer->WriteLoop();
    EXPECT_EQ(window.Of(WM_FILE_PROGRESS).size(), 1u);
    clock.AdvanceTicks(1);
    writer->WriteLoop();
    writer->WriteLoop();
    const auto progress = window.Of(WM_FILE_PROGRESS);
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[1].wValue, 0u);
    EXPECT_EQ(progress[1].lValue, 1880u);
}

TEST_F(FileWriter, AStopThatDrainsALongWhileReportsItsProgressOnTheWay)
{
    ASSERT_TRUE(Begin());
    const auto block = TsPackets(1000, 188);
    constexpr std::size_t kBlocks = 20;
    for (std::size_t i = 0; i < kBlocks; ++i)
        ASSERT_EQ(Commit(Buffer(), block.data(), block.size(), block.size()), block.size());
    const std::size_t before = window.Of(WM_FILE_PROGRESS).size();
    // A slow disk: each block of the drain takes 100 ms.
    clock.AdvanceTicksOnEachRead(100);
    ASSERT_EQ(writer->CloseFile(), 0);
    const auto progress = window.Of(WM_FILE_PROGRESS);
    ASSERT_GE(progress.size(), before + 3);
    for (std::size_t i = before + 1; i < progress.size(); ++i)
        EXPECT_GT(progress[i].lValue, progress[i - 1].lValue) << i;
    EXPECT_LT(progress[before].lValue, kBlocks * block.size());
    EXPECT_EQ(ReadAll(dir.file("rec.ts")).size(), kBlocks * block.size());
}

// --- On the writer's own thread ---------------------------------------------------

TEST_F(FileWriter, StopWritesEverythingAlreadyBufferedAcrossFiles)
{
    NewWriter(true);
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetMaxFileSizeBytes(1000000);
    SetProfileIndex(1);
    const auto stream = TsPackets(20000, 188);
    ASSERT_TRUE(Begin());
    // The worker commits and stops at once; the writer may not have taken
    // a single block yet.
    ASSERT_EQ(Commit(Buffer(), stream.data(), stream.size(), 65536), stream.size());
    s.SetRecordingActive(false);
    std::uint64_t current = 0;
    std::uint64_t earlier = 0;
    ASSERT_TRUE(writer->StopRecording(&current, &earlier));

    std::vector<std::vector<std::uint8_t>> files;
    for (const auto& name : dir.Files())
        files.push_back(ReadAll(dir.file(name)));
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(Concat(files), stream);
    EXPECT_EQ(earlier, 3u * 1000160);
    EXPECT_EQ(current, stream.size() - 3u * 1000160);
    EXPECT_EQ(s.GetFileIndex(), 5);
    EXPECT_EQ(ProfileIndex(), 5);

    std::uint64_t deleted = 1000160;
    writer->SubtractBytes(&deleted);
    EXPECT_EQ(writer->EarlierFilesBytes(), 2u * 1000160);
    writer->Shutdown();
    EXPECT_EQ(writer->GetBuffer(), nullptr);
    EXPECT_EQ(ProfileIndex(), 5); // no run was active any more
}

TEST_F(FileWriter, AnInputThatNeverPausesStillGetsProgressReported)
{
    NewWriter(true);
    const auto block = TsPackets(1000, 188);
    ASSERT_TRUE(Begin());
    // The producer refills the ring as fast as the writer empties it.
    std::atomic<bool> feeding{true};
    std::thread producer([&] {
        while (feeding.load())
            if (Commit(Buffer(), block.data(), block.size(), block.size()) == 0)
                std::this_thread::yield();
    });
    const std::size_t before = window.Of(WM_FILE_PROGRESS).size();
    clock.AdvanceTicks(1000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (window.Of(WM_FILE_PROGRESS).size() == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    feeding.store(false);
    producer.join();
    EXPECT_GT(window.Of(WM_FILE_PROGRESS).size(), before);
    s.SetRecordingActive(false);
    std::uint64_t current = 0;
    std::uint64_t earlier = 0;
    EXPECT_TRUE(writer->StopRecording(&current, &earlier));
    EXPECT_EQ(current % 188, 0u);
}

TEST_F(FileWriter, NextFileOnRequestContinuesTheSeriesWithTheNextIndex)
{
    NewWriter(true);
    s.SetRecordMode(RECORD_MODE_FILE_DURATION);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    SetProfileIndex(4);
    const auto stream = TsPackets(2000, 188);
    ASSERT_TRUE(Begin());
    ASSERT_EQ(Commit(Buffer(), stream.data(), 1000 * 188, 188 * 100), 1000u * 188);
    ASSERT_TRUE(Eventually([&] { return writer->CurrentFileBytes() == 1000u * 188; }));
    clock.Advance(3600);
    writer->RequestNextFile();
    ASSERT_TRUE(Eventually([&] { return RecordFiles().size() == 2; }));
    ASSERT_EQ(Commit(Buffer(), stream.data() + 1000 * 188, 1000 * 188, 188 * 100), 1000u * 188);
    s.SetRecordingActive(false);
    std::uint64_t current = 0;
    std::uint64_t earlier = 0;
    ASSERT_TRUE(writer->StopRecording(&current, &earlier));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"rec_20240131_120000_00004.ts", "rec_20240131_130000_00005.ts"}));
    EXPECT_EQ(ReadAll(dir.file("rec_20240131_120000_00004.ts")), Slice(stream, 0, 1000 * 188));
    EXPECT_EQ(ReadAll(dir.file("rec_20240131_130000_00005.ts")), Slice(stream, 1000 * 188, 1000 * 188));
    EXPECT_EQ(earlier, 0u); // a new file on request starts the counts again
    EXPECT_EQ(current, 1000u * 188);
    EXPECT_EQ(ProfileIndex(), 6);
}

TEST_F(FileWriter, ProgramEndDuringARecordingFinishesTheFile)
{
    NewWriter(true);
    s.SetSdiMode(true);
    writer->SetVideoStandard(85, SmallDescription(false));
    const std::size_t frame = SdiFrameSize(SmallDescription(false), s.GetSdiSampleMode() != 4096);
    ASSERT_TRUE(Begin());
    std::vector<std::uint8_t> frames(30 * frame, 0x5A);
    ASSERT_EQ(Commit(Buffer(), frames.data(), frames.size(), frame), frames.size());
    writer->Shutdown();

    const auto file = ReadAll(dir.file("rec.sdi"));
    ASSERT_EQ(file.size(), 48 + frames.size());
    EXPECT_EQ(Be32(file, 12), 30u);
    EXPECT_EQ(s.GetFileIndex(), 2); // advanced once, as at a stop
    EXPECT_EQ(ProfileIndex(), 2);
    EXPECT_FALSE(s.GetRecordingActive());
}

// --- Next file on request into the file being written ------------------------

// Delivers the request as the thread's handler does, so that the passes stay
// in the test's hands.
class RequestingWriter : public CFileWritingThread {
public:
    using CFileWritingThread::CFileWritingThread;
    void Request()
    {
        ThreadMessage message;
        message.id = WM_NEXT_FILE;
        ASSERT_EQ(OnMessage(message), 0);
    }
};

class NextFileRequest : public WriterFixture {
protected:
    void SetUp() override
    {
        WriterFixture::SetUp();
        auto w = std::make_unique<RequestingWriter>(Parts());
        ASSERT_TRUE(w->Prepare(3, &worker));
        requesting = w.get();
        writer = std::move(w);
    }

    // Feeds `before`, asks for the next file, feeds `after`, closes.
    void RecordWithRequest(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                           std::size_t block)
    {
        ASSERT_TRUE(Begin());
        Feed(before, block);
        requesting->Request();
        writer->WriteLoop();
        Feed(after, block);
    }

    RequestingWriter* requesting = nullptr;
};

struct SameNameCase {
    const char* what;
    std::int32_t mode;
    const char* recordFile; // in the test's directory
    bool loop;
};

void PrintTo(const SameNameCase& c, std::ostream* os) { *os << c.what; }

class NextFileRequestSameName : public NextFileRequest, public ::testing::WithParamInterface<SameNameCase> {};

TEST_P(NextFileRequestSameName, GoesOnInTheFileInsteadOfTruncatingIt)
{
    const auto c = GetParam();
    ProbeFileManager manager;
    writer->SetFileManagementThread(&manager);
    s.SetRecordMode(c.mode);
    s.SetRecordFile(dir.file(c.recordFile));
    s.SetLoopFile(c.loop);
    if (c.loop)
        s.SetMaxFileSizeBytes(100 * 188);
    const auto stream = TsPackets(250, 188);
    RecordWithRequest(Slice(stream, 0, 150 * 188), Slice(stream, 150 * 188, 100 * 188), 5000);
    const std::uint64_t current = writer->CurrentFileBytes();
    ASSERT_EQ(writer->CloseFile(), 0);

    ASSERT_EQ(dir.Files().size(), 1u);
    const auto file = ReadAll(dir.file(dir.Files()[0]));
    if (c.loop) {
        // As a loop run without the request: offsets, laps and re-ordering.
        EXPECT_EQ(current, 50u * 188);
        EXPECT_EQ(s.GetLoopStartOffset(), 0);
        EXPECT_EQ(s.GetLoopWrapOffset(), 100 * 188);
        EXPECT_EQ(s.GetLoopEndOffset(), 50 * 188);
        writer->WaitForFinishedFiles(); // the file manager hears of a file once it is durable
        EXPECT_EQ(manager.ids, std::vector<int>{WM_REORDER_LOOP_FILE});
        EXPECT_EQ(file, Concat({Slice(stream, 200 * 188, 50 * 188), Slice(stream, 150 * 188, 50 * 188)}));
    } else {
        EXPECT_EQ(current, stream.size());
        EXPECT_EQ(file, stream);
    }
    EXPECT_FALSE(app.HasFlag(APP_FLAG_FILE_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Cases, NextFileRequestSameName,
                         ::testing::Values(SameNameCase{"SingleFile", RECORD_MODE_FILE_DURATION, "rec", false},
                                           SameNameCase{"ManualWithoutPlaceholders", RECORD_MODE_MANUAL, "rec", false},
                                           SameNameCase{"ManualSameSecond", RECORD_MODE_MANUAL, "cap_%H%m%S", false},
                                           SameNameCase{"WrappedLoopFile", RECORD_MODE_FILE_SIZE, "rec", true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(NextFileRequest, ManualNameOfALaterSecondStartsANewFileAndKeepsTheOld)
{
    s.SetRecordFile(dir.file("cap_%H%m%S"));
    const auto stream = TsPackets(200, 188);
    ASSERT_TRUE(Begin());
    Feed(Slice(stream, 0, 100 * 188), 5000);
    clock.Advance(1);
    requesting->Request();
    writer->WriteLoop();
    Feed(Slice(stream, 100 * 188, 100 * 188), 5000);
    ASSERT_EQ(writer->CloseFile(), 0);

    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"cap_120000.ts", "cap_120001.ts"}));
    EXPECT_EQ(ReadAll(dir.file("cap_120000.ts")), Slice(stream, 0, 100 * 188));
    EXPECT_EQ(ReadAll(dir.file("cap_120001.ts")), Slice(stream, 100 * 188, 100 * 188));
}

// A request that arrives with the pass that cuts a file at its size: the
// short rest of the cut block opens the requested file and the stream keeps
// its packet size through it and the files after it.
TEST_F(NextFileRequest, ShortRestOfASizeCutKeepsThePacketSizeIntoTheRequestedFile)
{
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetMaxFileSizeBytes(50 * 204);
    SetProfileIndex(1);
    const auto stream = TsPackets(190, 204);
    const std::size_t first = 50 * 204 + 500; // leaves 500 bytes after the cut
    ASSERT_TRUE(Begin());
    ASSERT_EQ(Commit(Buffer(), stream.data(), first, first), first);
    requesting->Request();
    writer->WriteLoop();
    Feed(Slice(stream, first, stream.size() - first), 5000);
    EXPECT_EQ(writer->Unit(), 204);
    ASSERT_EQ(writer->CloseFile(), 0);

    const auto names = dir.Files();
    ASSERT_EQ(names.size(), 4u);
    std::vector<std::vector<std::uint8_t>> files;
    for (const auto& name : names) {
        files.push_back(ReadAll(dir.file(name)));
        EXPECT_EQ(files.back().size(), name == names.back() ? 40u * 204 : 50u * 204) << name;
        EXPECT_EQ(files.back()[0], 0x47) << name;
    }
    EXPECT_EQ(Concat(files), stream);
}

TEST_F(NextFileRequest, SdiFileGoesOnWithItsHeaderAndFrameCount)
{
    s.SetSdiMode(true);
    writer->SetVideoStandard(85, SmallDescription(false));
    const std::size_t frame = SdiFrameSize(SmallDescription(false), s.GetSdiSampleMode() != 4096);
    std::vector<std::uint8_t> frames(20 * frame);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<std::uint8_t>(i / frame + 1);
    RecordWithRequest(Slice(frames, 0, 8 * frame), Slice(frames, 8 * frame, 12 * frame), frame);
    ASSERT_EQ(writer->CloseFile(), 0);

    const auto file = ReadAll(dir.file("rec.sdi"));
    ASSERT_EQ(file.size(), 48 + frames.size());
    EXPECT_EQ(Be32(file, 0), 0x2E736469u);
    EXPECT_EQ(Be32(file, 12), 20u);
    EXPECT_EQ(Slice(file, 48, frames.size()), frames);
}

} // namespace
