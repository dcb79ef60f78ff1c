// test-label: threads
// The worker thread against a scripted input port, a real file writer on a
// private directory and a main window that records what it is sent.
#include "support/RecordingMainWindow.h"
#include "support/WorkerFakes.h"
#include "support/WriterSupport.h"

#include "core/KelvraApp.h"
#include "engine/recording/FileManagementThread.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/threads/LoggingThread.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"
#include "engine/recording/WorkerThread.h"
#include "res/StringTable.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using testing::ElementsAre;
using testing::IsEmpty;
using namespace testsupport;
using testsupport::PostedMessage;

namespace {

// Both units are 64-bit so that products such as 64 * 1024 * MiB, which is 68719476736, do not
// overflow a 32-bit int.
constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t GiB = 1024 * MiB;

// One row of the sizing table. The option is a 32-bit byte count: the largest one used here, 1024
// MiB or 1073741824, still fits, while 2048 MiB would be rejected by the compiler as a narrowing
// conversion. An option of -1 hands the decision to the memory status, which may itself be empty.
struct SizingCase {
    std::int32_t option;
    std::optional<os::MemoryStatus> memory;
    std::int64_t bytes;
    std::int32_t chunks;
};

TEST(WorkerBufferSize, FollowsOptionOrPhysicalMemory)
{
    // The chunk counts follow from a chunk of 12 MiB, rounded down and with one added: 32 / 12
    // gives 2 and so 3, 1024 / 12 gives 85 and so 86, 256 / 12 gives 21 and so 22. The rows with
    // 59 and 60 sit on either side of the point where the share of memory drops from a quarter to
    // an eighth: 2 GiB gives 512 MiB at 59 and 256 MiB at 60. A quarter of 100 MiB is 25 MiB,
    // which is raised to 32.
    const SizingCase cases[] = {
        {32 * MiB, std::nullopt, 32 * MiB, 3}, // 2 chunks plus the one for the rest
        {1024 * MiB, std::nullopt, 1024 * MiB, 86},
        {-1, os::MemoryStatus{64 * 1024 * MiB, 0, 20}, GiB, 86}, // a quarter, capped at 1 GiB
        {-1, os::MemoryStatus{64 * 1024 * MiB, 0, 60}, GiB, 86}, // an eighth is still above the cap
        {-1, os::MemoryStatus{2 * GiB, 0, 59}, 512 * MiB, 43},
        {-1, os::MemoryStatus{2 * GiB, 0, 60}, 256 * MiB, 22},
        {-1, os::MemoryStatus{100 * MiB, 0, 10}, 32 * MiB, 3}, // at least 32 MiB
        {-1, std::nullopt, 32 * MiB, 3},                       // memory unknown
    };
    for (const auto& c : cases) {
        const std::int64_t bytes = CWorkerThread::BufferSizeBytes(c.option, c.memory);
        EXPECT_EQ(bytes, c.bytes) << "option " << c.option;
        EXPECT_EQ(CWorkerThread::ChunkCount(bytes), c.chunks) << "option " << c.option;
    }
}

// Fixture that wires one worker to a fake input and a fake SNMP thread, but to real writer, file
// manager and logging objects. Most tests call HandleMessage and RunIdlePass directly on the
// test's own thread, so results can be checked right after each call; the two at the end call
// Start instead.
class WorkerTest : public ::testing::Test {
protected:
    // The settings store and the application object are references to objects the fixture does not
    // own, so values left by an earlier test are overwritten here before the worker is built.
    void SetUp() override
    {
        testsupport::UseSingleTsRecording(s, dir);
        s.SetMaxFiles(10);
        s.SetPidFilterActive(false);
        s.SetPidFilterString("");
        s.SetRecordingActive(false);
        // With this on, a start asks the input for "start true"; with it off the call is "start
        // false".
        s.SetResetInputOnStart(true);
        app.appState = APP_RECORDING;
        // Tracing adds a report for each read, which would break the tests that expect an empty
        // report list.
        app.debug2 = false;
        app.adapterIndex = 0;
        app.ClearAllFlags();

        CWorkerThread::Collaborators parts;
        parts.writer = &writer;
        parts.fileManager = &fileManager;
        parts.snmpThread = &snmp;
        parts.loggingThread = &logging;
        parts.input = &input;
        parts.report = listener.Reporter();
        worker = std::make_unique<CWorkerThread>(parts);
    }

    void TearDown() override
    {
        // The worker was given pointers to the writer, the input and the other parts, so it goes
        // first, while they still exist.
        worker.reset();
        s.SetRecordingActive(false);
        app.appState = APP_UNUSABLE;
    }

    // A writer without its thread: enough for everything but a stop.
    void PrepareWriter() { ASSERT_TRUE(writer.Prepare(3, worker.get())); }
    // An ASSERT inside a helper leaves the helper, not the test that called it: after a failed
    // start the test goes on without a writer thread.
    void StartWriterThread() { ASSERT_EQ(writer.Start(3, 0, worker.get()), &writer); }
    // GetBuffer returns null once the worker has stopped, so this may be called only after the
    // writer is prepared or started and before that stop.
    RawByteBuffer& Buffer() { return *writer.GetBuffer(); }

    // Starts a run and then forgets the traces of the start, so the counts in a test cover what
    // follows it. The writer must be prepared or started first.
    void Record()
    {
        ASSERT_EQ(worker->HandleMessage(WM_START_RECORDING, 0, 0), 0);
        ASSERT_TRUE(s.GetRecordingActive());
        input.ClearCalls();
        listener.Clear();
        window.Clear();
    }

    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (const auto& r : listener.All())
            out.push_back(r.text);
        return out;
    }

    SettingsStore& s = GetSettingsStore();
    CKelvraApp& app = GetKelvraApp();
    ScopedMemoryProfile profile;
    testsupport::TempDir dir;
    testsupport::RecordingMainWindow window;
    // Declared after window, so it is built once the window exists and is gone before the window
    // is.
    testsupport::ScopedMainWindow installed{window};
    FakeInput input;
    FakeSnmpThread snmp;
    ReportListener listener;
    CFileManagementThread fileManager;
    CLoggingThread logging;
    CFileWritingThread writer;
    std::unique_ptr<CWorkerThread> worker;
};

TEST_F(WorkerTest, StartWithoutAdapterAnswersStoppedAndReportsTheFailure)
{
    PrepareWriter();
    input.attached = false;
    // The answer is 0 although the start fails; the failure shows in the recording flag, in
    // WM_RECORDING_STOPPED with both counts at zero, and in one alarm report.
    EXPECT_EQ(worker->HandleMessage(WM_START_RECORDING, 0, 0), 0);

    EXPECT_FALSE(s.GetRecordingActive());
    EXPECT_TRUE(input.Calls().empty());
    const auto stopped = window.Of(WM_RECORDING_STOPPED);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].wValue, 0u);
    EXPECT_EQ(stopped[0].lValue, 0u);
    EXPECT_TRUE(window.Of(WM_RECORDING_STARTED).empty());
    const auto r = listener.All();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].level, LOG_ALARM);
    EXPECT_EQ(r[0].text, "Recording failed to start. Check log file for details");
    EXPECT_TRUE(r[0].toStatusBar && r[0].toLog);
    // The refusal leaves no record file behind, not even an empty one.
    EXPECT_FALSE(testsupport::FileExists(dir.file("rec.ts")));
}

TEST_F(WorkerTest, FailedStartsLeaveTheFlagOff)
{
    // Each row breaks one step of a start, the input's reception or the opening of the file, and
    // leaves the other working.
    struct Case {
        const char* what;
        bool startOk;
        bool fileOpens;
        const char* said; // the failure's text; the file's path follows "{dir}"
    };
    const Case cases[] = {
        {"reception refused", false, true, "Recording failed to start. Check log file for details"},
        // The log would go into that same missing folder: the text says it all.
        {"file cannot be opened", true, false,
         "Recording failed to start: cannot open {dir}/missing/rec.ts (No such file or directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's worker points at the fixture's writer; it is dropped so that each row runs
        // with a worker and a writer of its own.
        worker.reset();
        CFileWritingThread localWriter;
        CWorkerThread::Collaborators parts;
        parts.writer = &localWriter;
        parts.fileManager = &fileManager;
        parts.loggingThread = &logging;
        parts.input = &input;
        parts.report = listener.Reporter();
        worker = std::make_unique<CWorkerThread>(parts);
        ASSERT_TRUE(localWriter.Prepare(3, worker.get()));
        input.startOk = c.startOk;
        // The folder named missing is not created, so opening a file in it fails with "No such
        // file or directory".
        s.SetRecordFile(c.fileOpens ? dir.file("rec") : dir.file("missing/rec"));
        window.Clear();
        listener.Clear();

        worker->HandleMessage(WM_START_RECORDING, 0, 0);
        EXPECT_FALSE(s.GetRecordingActive());
        EXPECT_EQ(window.Of(WM_RECORDING_STOPPED).size(), 1u);
        std::string said = c.said;
        // The temporary directory is known only at run time, so the five characters of {dir} are
        // replaced here. The first row has no such mark and stays as it is.
        if (const auto at = said.find("{dir}"); at != std::string::npos)
            said.replace(at, 5, dir.path());
        // Contains is used instead of an exact list, so other reports of the same start do not
        // fail the test.
        EXPECT_THAT(Texts(), testing::Contains(said));
        // localWriter ends with this pass of the loop, but the worker is a fixture member and
        // would live on with a pointer to it.
        worker.reset();
    }
}

TEST_F(WorkerTest, StartAndStopOfAPortAndOfAnAlwaysReceivingInput)
{
    struct Case {
        const char* what;
        int deviceType;
        bool dab;
        std::vector<std::string> startCalls;
        std::vector<std::string> stopCalls;
    };
    // A port is started and stopped along with the recording and sees one call on each side. The
    // other two inputs go on receiving between runs and must see no call at either end.
    const Case cases[] = {
        {"ASI port", 2137, false, {"start true"}, {"stop true"}},
        {"network device", 99999, false, {}, {}},
        {"DAB input", 2139, true, {}, {}},
    };
    StartWriterThread();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        input.deviceType = c.deviceType;
        s.SetDabMode(c.dab);
        input.receiving = true; // as the input's set-up left it
        input.ClearCalls();
        window.Clear();
        listener.Clear();

        ASSERT_EQ(worker->HandleMessage(WM_START_RECORDING, 0, 0), 0);
        EXPECT_EQ(input.Calls(), c.startCalls);
        EXPECT_TRUE(s.GetRecordingActive());
        EXPECT_EQ(window.Of(WM_RECORDING_STARTED).size(), 1u);
        ASSERT_FALSE(listener.All().empty());
        EXPECT_EQ(listener.All()[0].text, "Recording started");
        EXPECT_TRUE(listener.All()[0].toStatusBar);

        input.ClearCalls();
        // With up to four reads in a pass, five passes hand up to twenty blocks to the buffer
        // before the stop. Reads are counted apart from Calls(), so they do not show up in the
        // comparison after the stop.
        for (int i = 0; i < 5; ++i)
            worker->RunIdlePass();
        EXPECT_EQ(worker->HandleMessage(WM_STOP_RECORDING, 0, 0), 0);
        EXPECT_EQ(input.Calls(), c.stopCalls);
        EXPECT_FALSE(s.GetRecordingActive());

        // Everything read reached the file, and the counts say so.
        const auto stopped = window.Of(WM_RECORDING_STOPPED);
        ASSERT_EQ(stopped.size(), 1u);
        // A DAB run writes rec.eti, the other two write rec.ts. lValue of the stopped message is
        // the size of that file in bytes; wValue is 0 in these runs.
        const auto bytes = testsupport::ReadAll(dir.file(c.dab ? "rec.eti" : "rec.ts"));
        EXPECT_EQ(stopped[0].lValue, bytes.size());
        EXPECT_EQ(stopped[0].wValue, 0u);
        EXPECT_GT(bytes.size(), 0u);
        EXPECT_EQ(listener.All().back().text, "Recording stopped");
        EXPECT_FALSE(listener.All().back().toStatusBar);
        // The first two rows share rec.ts, so a file left behind could blur the next size check.
        // Removing a file that is not there is no error, so both names are tried in each row.
        std::filesystem::remove(dir.file("rec.ts"));
        std::filesystem::remove(dir.file("rec.eti"));
    }
}

TEST_F(WorkerTest, ReadPassReadsUpToFourBlocksAndCommitsOnlyData)
{
    PrepareWriter();
    Record();
    // The second read delivers nothing: it is not committed.
    input.Locked([&] {
        input.results = {VOREZ_OK, VOREZ_OK, VOREZ_OK, VOREZ_OK};
        input.readBytes = 18800;
        return 0;
    });
    // A read asks for 18800 bytes, which is 100 packets of 188, and the limit holds three such
    // reads, 56400 bytes in all. The pass still makes its four reads, but one of them brings
    // nothing, so three blocks are committed.
    input.limit = 18800 * 3;
    worker->RunIdlePass();
    EXPECT_EQ(input.Reads(), 4);
    std::int32_t length = 0;
    int blocks = 0;
    std::int64_t total = 0;
    // Peek shows a block and Release gives it up, so the loop empties the buffer and ends when
    // Peek finds nothing. The writer has no thread here, so no one else takes blocks away.
    while (Buffer().Peek(length)) {
        ++blocks;
        total += length;
        Buffer().Release();
    }
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(total, 18800 * 3);
    EXPECT_TRUE(listener.All().empty());
}

TEST_F(WorkerTest, ReadFailuresByInputKind)
{
    struct Case {
        const char* what;
        bool sdi, iq, dab;
        AppState state;
        VzResult result;
        int reads;        // reads in the pass
        std::string text; // empty: nothing reported
        bool toStatusBar, toLog;
    };
    // An SDI pass ends at its first failed read, while the other kinds go through all four. An SDI
    // timeout goes to the status bar but not to the log, and is silent while the application is
    // stopping; a different SDI failure at that time goes to the log and not to the status bar.
    const Case cases[] = {
        {"TS failure", false, false, false, APP_RECORDING, VOREZ_E_TIMEOUT, 4,
         "Error: failed to read data (VOREZ_E_TIMEOUT)", true, true},
        {"IQ failure", false, true, false, APP_RECORDING, VOREZ_E_TIMEOUT, 4,
         "Error: failed to read data (VOREZ_E_TIMEOUT)", true, true},
        {"DAB failure", false, false, true, APP_RECORDING, VOREZ_E_TIMEOUT, 4,
         "Error: failed to read data (VOREZ_E_TIMEOUT)", true, true},
        {"SDI timeout", true, false, false, APP_RECORDING, VOREZ_E_TIMEOUT, 1,
         "Error: failed to read SDI frame (VOREZ_E_TIMEOUT)", true, false},
        {"SDI timeout while stopping", true, false, false, APP_STOPPING, VOREZ_E_TIMEOUT, 1, "", false, false},
        {"SDI other failure while stopping", true, false, false, APP_STOPPING, 4096, 1,
         std::string("Error: failed to read SDI frame (") + VzResultName(4096) + ")", false, true},
    };
    PrepareWriter();
    Record();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s.SetSdiMode(c.sdi);
        s.SetIqMode(c.iq);
        s.SetDabMode(c.dab);
        app.appState = c.state;
        input.ClearCalls();
        listener.Clear();
        input.Locked([&] {
            // Four equal results cover a whole pass. An SDI pass uses one of them, and the clear
            // further down drops the rest before the good pass.
            input.results.assign(4, c.result);
            return 0;
        });
        worker->RunIdlePass();
        EXPECT_EQ(input.Reads(), c.reads);
        const auto r = listener.All();
        if (c.text.empty()) {
            EXPECT_TRUE(r.empty());
        } else {
            // The same failure again and again is reported once.
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].level, LOG_ALARM);
            EXPECT_EQ(r[0].text, c.text);
            EXPECT_EQ(r[0].toStatusBar, c.toStatusBar);
            EXPECT_EQ(r[0].toLog, c.toLog);
        }
        // A good read re-arms the report.
        input.Locked([&] {
            input.results.clear();
            return 0;
        });
        // The first three rows expect the same text, so without this good pass the second and
        // third would be taken as repeats and stay silent.
        worker->RunIdlePass();
    }
}

TEST_F(WorkerTest, Debug2TracesEachRead)
{
    PrepareWriter();
    Record();
    app.debug2 = true;
    input.readBytes = 1000;
    worker->RunIdlePass();
    const auto r = listener.All();
    // A pass makes four reads and each is traced by itself, so one pass gives four reports. Equal
    // traces are not merged as equal failures are.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].text, "Read 1000 bytes in ASI mode");
    EXPECT_EQ(r[0].level, LOG_INFO);
    EXPECT_FALSE(r[0].toStatusBar);
    EXPECT_TRUE(r[0].toLog);
}

TEST_F(WorkerTest, FullBufferEndsThePassSilently)
{
    PrepareWriter();
    Record();
    // Each read fills a whole chunk and the writer has no thread to empty the buffer, so three
    // passes, with up to twelve reads between them, fill it.
    input.readBytes = RawByteBuffer::kChunkSize;
    for (int i = 0; i < 3; ++i)
        worker->RunIdlePass();
    const int reads = input.Reads();
    worker->RunIdlePass();
    // With no room left the pass makes no read, so the count stands still, and a full buffer is
    // not reported as a failure.
    EXPECT_EQ(input.Reads(), reads);
    EXPECT_TRUE(listener.All().empty());
}

TEST_F(WorkerTest, TenthOverflowPurgesTheBufferAndCountsAgain)
{
    PrepareWriter();
    // Taken before anything is buffered: the purge must bring the free space back to this figure.
    const std::int32_t freeEmpty = Buffer().GetFreeBytes();
    Record();
    // Four reads of 188 bytes, 752 in all, use up the limit in the first pass. Later passes add no
    // data, so the free space after the purge can be compared exactly.
    input.readBytes = 188;
    input.limit = 188 * 4; // one pass worth of data, then nothing
    input.Locked([&] {
        // A pass uses up one entry, so the twelve passes below bring nine overflows and then three
        // passes without one.
        input.overflows.assign(9, true);
        return 0;
    });
    for (int i = 0; i < 12; ++i)
        worker->RunIdlePass(); // passes without an overflow do not lower the count
    EXPECT_EQ(worker->OverflowCount(), 9);
    EXPECT_EQ(window.Of(WM_HW_OVERFLOW).size(), 9u);
    EXPECT_TRUE(listener.All().empty());
    const std::int32_t freeWithData = Buffer().GetFreeBytes();
    EXPECT_LT(freeWithData, freeEmpty);

    input.Locked([&] {
        input.overflows.assign(1, true);
        return 0;
    });
    worker->RunIdlePass();
    // The tenth overflow sets the count back to zero and empties the buffer. It still sends its
    // own WM_HW_OVERFLOW, hence ten messages, but only this one raises an alarm.
    EXPECT_EQ(worker->OverflowCount(), 0);
    EXPECT_EQ(window.Of(WM_HW_OVERFLOW).size(), 10u);
    EXPECT_EQ(Buffer().GetFreeBytes(), freeEmpty);
    const auto r = listener.All();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].level, LOG_ALARM);
    EXPECT_EQ(r[0].text, "Hardware Overflow. Too many occurences without recovery, Buffer is purged");
    EXPECT_FALSE(r[0].toStatusBar);
    EXPECT_TRUE(r[0].toLog);
}

TEST_F(WorkerTest, IdleWithoutRecordingDrainsOnlyAlwaysReceivingInputs)
{
    struct Case {
        const char* what;
        int deviceType;
        bool dab;
        bool attached;
        std::size_t drains;
    };
    // With no run active, an idle pass makes one call to an input that receives all the time and
    // none to a port. The network device gets its call even when detached.
    const Case cases[] = {
        {"ASI port", 2137, false, true, 0},
        {"network device", 99999, false, true, 1},
        {"DAB input", 2139, true, true, 1},
        {"detached network device", 99999, false, false, 1},
    };
    PrepareWriter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        input.deviceType = c.deviceType;
        input.attached = c.attached;
        s.SetDabMode(c.dab);
        input.ClearCalls();
        worker->RunIdlePass();
        EXPECT_EQ(input.Calls().size(), c.drains);
        EXPECT_EQ(input.Reads(), 0);
    }
    // Recording but detached: no reads, no drain.
    s.SetRecordingActive(true);
    input.deviceType = 2137;
    s.SetDabMode(false);
    input.attached = false;
    input.ClearCalls();
    // The flag was set directly, with no start message, so this pass meets an active run whose
    // input is gone.
    worker->RunIdlePass();
    EXPECT_EQ(input.Reads(), 0);
}

TEST_F(WorkerTest, SelectAdapter)
{
    struct Case {
        const char* what;
        std::int32_t index;
        bool selectOk;
        int result;
        std::vector<std::string> calls;
        std::int32_t adapterIndex;
    };
    // The answer is 0 for success and 1 for failure. An attached input is stopped before the index
    // is judged, so even 3 and -1, which reach no select call, cost a stop. The three failing rows
    // leave the adapter index at 0.
    const Case cases[] = {
        {"selected", 2, true, 0, {"stop false", "select 2"}, 2},
        {"refused by the manager", 1, false, 1, {"stop false", "select 1"}, 0},
        {"beyond the list", 3, true, 1, {"stop false"}, 0},
        {"negative", -1, true, 1, {"stop false"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app.adapterIndex = 0;
        input.selectOk = c.selectOk;
        input.ClearCalls();
        // The index travels in an unsigned 64-bit word, where -1 becomes 18446744073709551615, and
        // it must still be refused without a select call.
        EXPECT_EQ(worker->HandleMessage(WM_SELECT_ADAPTER, static_cast<std::uint64_t>(c.index), 0), c.result);
        EXPECT_EQ(input.Calls(), c.calls);
        EXPECT_EQ(app.adapterIndex.load(), c.adapterIndex);
    }
    input.attached = false;
    input.ClearCalls();
    // With no adapter attached there is nothing to stop, so the select call comes alone.
    EXPECT_EQ(worker->HandleMessage(WM_SELECT_ADAPTER, 1, 0), 0);
    EXPECT_THAT(input.Calls(), ElementsAre("select 1"));
}

TEST_F(WorkerTest, WriterStoppedForwardsTheCountsAndStopsEveryInput)
{
    struct Case {
        const char* what;
        int deviceType;
        bool dab;
    };
    const Case cases[] = {
        {"ASI port", 2137, false},
        {"network device", 99999, false},
        {"DAB input", 2139, true},
    };
    PrepareWriter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        input.deviceType = c.deviceType;
        s.SetDabMode(c.dab);
        s.SetRecordingActive(true);
        input.ClearCalls();
        window.Clear();
        // 300 and 40 differ so that swapped counts would show. Here the writer ends the run, and
        // then an always receiving input gets "stop false" just like a port, whereas
        // WM_STOP_RECORDING leaves it alone.
        worker->HandleMessage(WM_WRITER_STOPPED, NewPayload<std::uint64_t>(300), NewPayload<std::uint64_t>(40));
        const auto stopped = window.Of(WM_RECORDING_STOPPED);
        ASSERT_EQ(stopped.size(), 1u);
        EXPECT_EQ(stopped[0].wValue, 300u);
        EXPECT_EQ(stopped[0].lValue, 40u);
        EXPECT_FALSE(s.GetRecordingActive());
        EXPECT_THAT(input.Calls(), ElementsAre("stop false"));
    }
}

// The writer ended the run because a file of the series could not be
// opened: the window is told why and the log keeps it as an alarm.
TEST_F(WorkerTest, ARunThatEndedOnAFileThatCouldNotBeOpenedTellsWhy)
{
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetDeletionMethod(DELETION_NONE);
    // A file is full after 50 packets, 9400 bytes, while 100 packets are committed below, so the
    // writer has to open a second file.
    s.SetMaxFileSizeBytes(50 * 188);
    s.SetRecordDirectory(dir.file("gone/"));
    std::filesystem::create_directory(dir.file("gone"));
    PrepareWriter();
    Record();
    const std::string first = writer.RecordedFileName();
    // The first file is already open, and on POSIX it can still be written after its folder is
    // removed; opening the next one in that folder fails.
    std::filesystem::remove_all(dir.file("gone"));
    const auto stream = testsupport::TsPackets(100, 188);
    testsupport::Commit(Buffer(), stream.data(), stream.size(), stream.size());
    // The writer was only prepared, so its loop is driven by hand. This comes before
    // WM_WRITER_STOPPED because the text the worker sends includes the writer's OpenFailure.
    for (int pass = 0; pass < 3; ++pass)
        writer.WriteLoop();
    ASSERT_FALSE(writer.OpenFailure().empty());
    worker->HandleMessage(WM_WRITER_STOPPED, NewPayload<std::uint64_t>(50 * 188), NewPayload<std::uint64_t>(0));

    const std::string said = "Recording stopped: " + writer.OpenFailure();
    EXPECT_THAT(said, testing::EndsWith(" (No such file or directory)"));
    EXPECT_NE(said.find(dir.file("gone/rec_")), std::string::npos) << said;
    EXPECT_EQ(said.find(first), std::string::npos) << "names the file that could not be opened";
    const auto stopped = window.Of(WM_RECORDING_STOPPED);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].text, said);
    const auto r = listener.All();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].level, LOG_ALARM);
    EXPECT_EQ(r[0].text, said);
    EXPECT_FALSE(r[0].toStatusBar); // the window shows it
}

TEST_F(WorkerTest, AlwaysReceivingInputStoppedByARunThatEndedByItselfStartsAgainWithTheNextRun)
{
    struct Case {
        const char* what;
        int deviceType;
        bool dab;
        bool resetOnStart;
    };
    const Case cases[] = {
        {"network device", 99999, false, true},
        {"DAB input", 2139, true, false},
    };
    StartWriterThread();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        input.deviceType = c.deviceType;
        s.SetDabMode(c.dab);
        s.SetResetInputOnStart(c.resetOnStart);
        ASSERT_EQ(worker->HandleMessage(WM_START_RECORDING, 0, 0), 0);
        ASSERT_TRUE(s.GetRecordingActive());
        // Sent by hand, this plays a run that the writer ended. It stops the input, which would
        // otherwise go on receiving between runs.
        worker->HandleMessage(WM_WRITER_STOPPED, NewPayload<std::uint64_t>(0), NewPayload<std::uint64_t>(0));
        ASSERT_FALSE(input.IsReceiving());

        input.ClearCalls();
        window.Clear();
        ASSERT_EQ(worker->HandleMessage(WM_START_RECORDING, 0, 0), 0);
        // The input is no longer receiving, so this start has to bring it back, and the setting
        // decides between the two calls.
        EXPECT_THAT(input.Calls(), ElementsAre(c.resetOnStart ? "start true" : "start false"));
        EXPECT_TRUE(s.GetRecordingActive());
        EXPECT_EQ(window.Of(WM_RECORDING_STARTED).size(), 1u);

        // A stop by the operator leaves it receiving, and the next start
        // does not touch it.
        ASSERT_EQ(worker->HandleMessage(WM_STOP_RECORDING, 0, 0), 0);
        EXPECT_TRUE(input.IsReceiving());
        input.ClearCalls();
        ASSERT_EQ(worker->HandleMessage(WM_START_RECORDING, 0, 0), 0);
        EXPECT_THAT(input.Calls(), IsEmpty());
        ASSERT_EQ(worker->HandleMessage(WM_STOP_RECORDING, 0, 0), 0);
        std::filesystem::remove(dir.file("rec.ts"));
        std::filesystem::remove(dir.file("rec.eti"));
    }
}

TEST_F(WorkerTest, ResetFileIndexGoesToSettingsProfileAndWindow)
{
    PrepareWriter();
    // The limit decides where numbering starts again: at 1 with 10 files, at 0 with no limit set.
    // The old index 57 differs from both, so a handler that did nothing would show.
    for (const int maxFiles : {10, 0}) {
        SCOPED_TRACE(maxFiles);
        s.SetMaxFiles(maxFiles);
        s.SetFileIndex(57);
        window.Clear();
        EXPECT_EQ(worker->HandleMessage(WM_RESET_FILE_INDEX, 0, 0), 0);
        const int expected = maxFiles ? 1 : 0;
        EXPECT_EQ(s.GetFileIndex(), expected);
        // -5 is what a missing entry would give, and it cannot be taken for 0 or 1.
        EXPECT_EQ(ProfileSection::ReadIntDefault(ResString(1365), -5), expected);
        EXPECT_EQ(window.Of(WM_FILE_TIME_RESET).size(), 1u);
    }
}

TEST_F(WorkerTest, SmallHandlers)
{
    PrepareWriter();
    Record();
    input.readBytes = RawByteBuffer::kChunkSize;
    worker->RunIdlePass();
    std::int32_t percent = -1;
    // The answer comes back through the pointer packed into the message word, so percent must live
    // until the handler returns.
    EXPECT_EQ(worker->HandleMessage(WM_GET_BUFFER_LOAD, 0, ToPayloadWord(&percent)), 0);
    EXPECT_EQ(percent, Buffer().GetFillPercent());
    EXPECT_GT(percent, 0);

    app.recordStartTime = 1700000000;
    // The message carries no time; the worker takes it from recordStartTime, which therefore has
    // to be set first.
    EXPECT_EQ(worker->HandleMessage(WM_SET_RECORD_START_TIME, 0, 0), 0);
    EXPECT_EQ(fileManager.GetRecordStartTime(), 1700000000);

    EXPECT_EQ(worker->HandleMessage(WM_DURATION_ELAPSED, NewPayload<std::int64_t>(1700000100), 0), 0);
    // Messages the worker does not handle, WM_CLOSE_FILE among them, are answered with -1, which
    // tells them from the 0 of a handled one.
    EXPECT_EQ(worker->HandleMessage(WM_THREAD_QUIT + 1, 0, 0), -1);
    EXPECT_EQ(worker->HandleMessage(WM_CLOSE_FILE, 0, 0), -1);
}

TEST_F(WorkerTest, RestartFileWritingKeepsTheRunGoing)
{
    StartWriterThread();
    Record();
    worker->RunIdlePass();
    EXPECT_EQ(worker->HandleMessage(WM_RESTART_FILE_WRITING, 0, 0), 0);
    EXPECT_TRUE(s.GetRecordingActive());
    // Record() cleared the window and the reports, so the one message and the one text belong to
    // the restart, which announces a start of its own.
    EXPECT_EQ(window.Of(WM_RECORDING_STARTED).size(), 1u);
    EXPECT_THAT(Texts(), ElementsAre("Recording started"));
    worker->HandleMessage(WM_STOP_RECORDING, 0, 0);
}

TEST_F(WorkerTest, ParsePidFilterInstallsOrRefuses)
{
    PrepareWriter();
    s.SetPidFilterString("101-120 3560");
    // An answer of 1 means that the new table is in place. A single PID becomes a range of one,
    // {3560, 3560}.
    EXPECT_EQ(worker->HandleMessage(WM_PARSE_PID_FILTER, 0, 0), 1);
    EXPECT_THAT(writer.GetPidFilter().GetRanges(), ElementsAre(PidRange{101, 120}, PidRange{3560, 3560}));

    // A PID above 8191 is refused: the old table stays, the window is told
    // through a posted box (nothing waits for it).
    window.Clear();
    // 100 would be valid by itself, yet the bad 8192 refuses the whole expression.
    s.SetPidFilterString("100 8192");
    EXPECT_EQ(worker->HandleMessage(WM_PARSE_PID_FILTER, 0, 0), 0);
    EXPECT_THAT(writer.GetPidFilter().GetRanges(), ElementsAre(PidRange{101, 120}, PidRange{3560, 3560}));
    const auto boxes = window.Of(WM_SHOW_MESSAGE_BOX);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Not a correct expression!");
}

TEST_F(WorkerTest, ThreadStartsItsPartsRecordsAndStops)
{
    app.bufferSizeBytes = 32 * MiB;
    // A read brings 188000 bytes, so the limit of 11280000 bytes is reached after 60 reads, or 15
    // passes of four.
    input.readBytes = 188 * 1000;
    input.limit = 188 * 60000; // about 11 MB, then the port is quiet
    ASSERT_TRUE(worker->Start(nullptr, THREAD_PRIORITY_ABOVE_NORMAL, 1));
    EXPECT_EQ(snmp.starts, 1);
    EXPECT_EQ(snmp.name, "SnmpProcessingThread");
    EXPECT_TRUE(fileManager.IsStarted());
    EXPECT_TRUE(logging.IsStarted());
    ASSERT_NE(writer.GetBuffer(), nullptr);
    EXPECT_EQ(writer.GetBuffer()->ChunkCount(), 3);
    EXPECT_EQ(writer.GetBuffer()->Capacity(), 48 * MiB) << "three chunks and the spare one";
    // A second start of a sub-thread is refused, so the worker cannot start twice.
    EXPECT_EQ(fileManager.Start(worker.get()), nullptr);

    ASSERT_TRUE(worker->PostToThread(WM_START_RECORDING, 0, 0));
    // PostToThread returns before the message is handled, so the test waits for the window to be
    // told, and then until all the data is read; an earlier stop would make the file shorter than
    // expected.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !window.Of(WM_RECORDING_STARTED).empty(); }));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return input.Position() == 188u * 60000; }));
    std::int32_t percent = -1;
    EXPECT_EQ(worker->SendToThread(WM_GET_BUFFER_LOAD, 0, ToPayloadWord(&percent)), 0);
    EXPECT_GE(percent, 0);
    ASSERT_TRUE(worker->PostToThread(WM_STOP_RECORDING, 0, 0));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !window.Of(WM_RECORDING_STOPPED).empty(); }));

    const auto stopped = window.Of(WM_RECORDING_STOPPED)[0];
    const auto bytes = testsupport::ReadAll(dir.file("rec.ts"));
    ASSERT_EQ(bytes.size(), 188u * 60000);
    EXPECT_EQ(stopped.lValue, bytes.size());
    std::uint64_t wrong = 0;
    // Goes through 11280000 bytes but checks a single count of wrong ones, so a broken stream does
    // not flood the output with failures.
    for (std::uint64_t p = 0; p < bytes.size(); ++p)
        wrong += bytes[p] != StreamByte(p);
    EXPECT_EQ(wrong, 0u);

    worker->Stop();
    EXPECT_EQ(snmp.stops, 1);
    EXPECT_FALSE(fileManager.IsStarted());
    EXPECT_FALSE(logging.IsStarted());
    EXPECT_EQ(writer.GetBuffer(), nullptr);
}

TEST_F(WorkerTest, RefusedSnmpStartRefusesTheWorker)
{
    snmp.startOk = false;
    app.bufferSizeBytes = 32 * MiB;
    // The refusal of one part refuses the whole start, and the worker does not count as started
    // afterwards.
    EXPECT_FALSE(worker->Start(nullptr, THREAD_PRIORITY_ABOVE_NORMAL, 1));
    EXPECT_FALSE(worker->IsStarted());
}

} // namespace
