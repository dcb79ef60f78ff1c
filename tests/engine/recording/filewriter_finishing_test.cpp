// test-label: threads
// The end of a file off the writer thread: the profile and the disk flush
// never hold up writing, the order of the index and of the deletion is
// kept, and nothing of the writer goes away under its thread.
#include "support/WriterFixture.h"

#include "common/FolderWatch.h"
#include "common/WaitUntil.h"
#include "engine/recording/FileManagementThread.h"
#include "engine/profile/FileProfileStore.h"
#include "engine/profile/MemoryProfileStore.h"
#include "engine/profile/ProfileData.h"
#include "engine/threads/ThreadMessages.h"
#include "os/VirtualMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <future>
#include <mutex>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace testsupport;
using namespace std::chrono_literals;

// A door that threads wait at until the test opens it.
class Gate {
public:
    void Wait()
    {
        std::unique_lock guard(lock);
        ++waiting;
        changed.notify_all();
        changed.wait(guard, [this] { return open; });
    }
    void Open()
    {
        std::lock_guard guard(lock);
        open = true;
        changed.notify_all();
    }
    bool SomeoneWaits()
    {
        std::lock_guard guard(lock);
        return waiting > 0;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int waiting = 0;
};

// A profile whose writes wait at a gate, as a busy disk makes them wait.
class SlowProfile : public MemoryProfileStore {
public:
    explicit SlowProfile(Gate& g) : gate(g) {}
    bool WriteInt(const std::string& section, const std::string& name, std::int32_t value) override
    {
        gate.Wait();
        {
            std::lock_guard guard(lock);
            written.push_back(value);
        }
        return MemoryProfileStore::WriteInt(section, name, value);
    }
    std::vector<std::int32_t> Written()
    {
        std::lock_guard guard(lock);
        return written;
    }

private:
    Gate& gate;
    std::mutex lock;
    std::vector<std::int32_t> written;
};

using WriterFinishing = WriterFixture;

TEST_F(WriterFinishing, SeriesGoesOnWhileTheProfileWriteWaitsAndTheIndexArrivesInOrder)
{
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetMaxFileSizeBytes(50 * 188);
    Gate gate;
    auto slow = std::make_shared<SlowProfile>(gate);
    slow->MemoryProfileStore::WriteInt(ProfileSection::Get(), FileIndexValue(), 1); // past the gate
    const auto previous = ProfileSection::InstallStore(slow);
    ASSERT_TRUE(Begin());                    // reads the index; writes nothing
    const auto stream = TsPackets(190, 188); // four files, the last one not full

    // The writer must not wait for the profile: the files of the series are
    // all written while every profile write is held up.
    auto fed = std::async(std::launch::async, [&] { Feed(stream, 5000); });
    const bool feedDone = testsupport::WaitUntil([&] { return fed.wait_for(0s) == std::future_status::ready; }, 20s);
    gate.Open();
    fed.get();
    ASSERT_TRUE(feedDone) << "the write passes waited for the profile";
    EXPECT_EQ(RecordFiles().size(), 4u);

    ASSERT_EQ(writer->CloseFile(), 0);
    writer->WaitForFinishedFiles();
    const auto written = slow->Written();
    ASSERT_FALSE(written.empty());
    EXPECT_TRUE(std::is_sorted(written.begin(), written.end()));
    EXPECT_EQ(written.back(), 4);
    EXPECT_EQ(ProfileIndex(), 4);
    ProfileSection::InstallStore(previous);
}

TEST_F(WriterFinishing, StopEndsOnceTheFilesAreDurableWhileTheProfileWriteWaits)
{
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetMaxFileSizeBytes(50 * 188);
    Gate gate;
    auto slow = std::make_shared<SlowProfile>(gate);
    slow->MemoryProfileStore::WriteInt(ProfileSection::Get(), FileIndexValue(), 1);
    const auto previous = ProfileSection::InstallStore(slow);
    NewWriter(true);
    ASSERT_TRUE(Begin());
    const auto stream = TsPackets(190, 188); // four files, the last one not full
    std::size_t done = 0;
    const bool written = testsupport::WaitUntil(
        [&] {
            done += Commit(Buffer(), stream.data() + done, stream.size() - done, 5000);
            return done == stream.size() && writer->EarlierFilesBytes() + writer->CurrentFileBytes() == stream.size();
        },
        20s);
    std::uint64_t current = 0, earlier = 0;
    auto stopped = std::async(std::launch::async, [&] { return writer->StopRecording(&current, &earlier); });
    const bool stopEnded =
        testsupport::WaitUntil([&] { return stopped.wait_for(0s) == std::future_status::ready; }, 20s);
    gate.Open();
    ASSERT_TRUE(written);
    ASSERT_TRUE(stopEnded) << "the stop waited for the profile";
    EXPECT_TRUE(stopped.get());
    EXPECT_EQ(earlier + current, stream.size());
    EXPECT_EQ(dir.Files().size(), 4u);
    EXPECT_EQ(ProfileIndex(), 5); // the index after the last file, once the profile takes it
    ProfileSection::InstallStore(previous);
}

TEST_F(WriterFinishing, DeletionByCountKeepsUpWhileTheProfileWriteWaits)
{
    CFileManagementThread manager({&s, &clock, {}});
    ASSERT_EQ(manager.Start(nullptr), &manager);
    ASSERT_TRUE(writer->SetFileManagementThread(&manager));
    manager.SetFileWritingThread(writer.get());
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetMaxFileSizeBytes(50 * 188);
    s.SetMaxFiles(2);
    s.SetDeletionMethod(DELETION_BY_COUNT);
    s.SetEraseOnlyOwnFiles(false);
    Gate gate;
    auto slow = std::make_shared<SlowProfile>(gate);
    slow->MemoryProfileStore::WriteInt(ProfileSection::Get(), FileIndexValue(), 1);
    const auto previous = ProfileSection::InstallStore(slow);
    ASSERT_TRUE(Begin());
    Feed(TsPackets(8 * 50, 188), 5000); // eight full files, and the ninth begun
    // The maximum, the file being written and the one being finished.
    const bool keptUp = testsupport::WaitUntil([&] { return dir.Files().size() <= 4; }, 20s);
    gate.Open();
    EXPECT_TRUE(keptUp) << dir.Files().size() << " files while the profile write waited";
    ASSERT_EQ(writer->CloseFile(), 0);
    writer->WaitForFinishedFiles();
    ASSERT_TRUE(manager.WaitForQueuedJobs(std::chrono::minutes(1)));
    manager.Stop();
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"rec_20240131_120000_00007.ts", "rec_20240131_120000_00008.ts",
                                                     "rec_20240131_120000_00009.ts"}));
    EXPECT_EQ(writer->EarlierFilesBytes(), 2u * 50 * 188); // the deleted files no longer count
    ProfileSection::InstallStore(previous);
}

TEST_F(WriterFinishing, AFastSeriesWritesTheProfileNowAndThenNotForEveryFile)
{
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetMaxFileSizeBytes(10 * 188);
    Gate gate;
    gate.Open();
    auto counting = std::make_shared<SlowProfile>(gate);
    counting->MemoryProfileStore::WriteInt(ProfileSection::Get(), FileIndexValue(), 1);
    const auto previous = ProfileSection::InstallStore(counting);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Begin());
    const auto stream = TsPackets(1000 * 10, 188);
    Feed(stream, 50 * 188); // a thousand files, a few passes each
    ASSERT_EQ(writer->CloseFile(), 0);
    EXPECT_EQ(ProfileIndex(), 1000); // the last one is there once the writer is asked
    const auto written = counting->Written();
    EXPECT_TRUE(std::is_sorted(written.begin(), written.end()));
    // One write per 100 ms at most, however slowly a loaded machine ran it.
    const auto tenths =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start) / 100ms;
    EXPECT_LE(written.size(), static_cast<std::size_t>(tenths) + 2) << "the profile was written for about every file";
    ProfileSection::InstallStore(previous);
}

TEST_F(WriterFinishing, SmallFilesOfASeriesFollowEachOtherInOnePass)
{
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetMaxFileSizeBytes(10 * 188);
    SetProfileIndex(1);
    ASSERT_TRUE(Begin());
    const auto stream = TsPackets(20 * 10, 188);
    ASSERT_EQ(Commit(Buffer(), stream.data(), stream.size(), stream.size()), stream.size());
    writer->WriteLoop();
    // Twenty full files and the next one begun, without a pass per file.
    EXPECT_EQ(RecordFiles().size(), 21u);
    EXPECT_EQ(writer->EarlierFilesBytes(), stream.size());
}

// The index of every new file replaces the profile file: whatever moment a
// reader (or a crash) catches, the file is whole and holds an index.
TEST_F(WriterFinishing, IndexWritesReplaceTheProfileFileWhole)
{
    testsupport::TempDir profileDir;
    const std::string path = profileDir.file("profile.conf");
    const auto previous = ProfileSection::InstallStore(std::make_shared<FileProfileStore>(path));
    ProfileSection::Set("Adapter 1");
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetMaxFileSizeBytes(10 * 188);
    SetProfileIndex(1);
    ASSERT_TRUE(Begin());
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            std::ifstream in(path, std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            std::vector<int> bad;
            const ProfileData data = ProfileData::Parse(text, &bad);
            if (!bad.empty() || !data.ReadInt("Adapter 1", FileIndexValue()))
                ++torn;
            ++reads;
        }
    });
    Feed(TsPackets(30 * 10, 188), 5000);
    ASSERT_EQ(writer->CloseFile(), 0);
    writer->WaitForFinishedFiles();
    done.store(true);
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(ProfileIndex(), 31);
    // Nothing is left beside it but its lock.
    EXPECT_EQ(profileDir.Files(), (std::vector<std::string>{"profile.conf", "profile.conf.lock"}));
    ProfileSection::InstallStore(previous);
}

// A fast series on a disk that makes every flush wait: the deletion by count
// neither waits for the flushes nor lets the folder grow, and a file it
// deletes is not flushed.
TEST_F(WriterFinishing, DeletionByCountHoldsTheFolderToItsBoundWhileFlushesWait)
{
    constexpr int kMaxFiles = 3;
    CFileManagementThread manager({&s, &clock, {}});
    ASSERT_EQ(manager.Start(nullptr), &manager);
    ASSERT_TRUE(writer->SetFileManagementThread(&manager));
    manager.SetFileWritingThread(writer.get());
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetMaxFileSizeBytes(10 * 188);
    s.SetMaxFiles(kMaxFiles);
    s.SetDeletionMethod(DELETION_BY_COUNT);
    s.SetEraseOnlyOwnFiles(false);
    SetProfileIndex(1);
    Gate gate;
    std::atomic<int> flushes{0};
    writer->SetBeforeFlush([&] {
        ++flushes;
        gate.Wait();
    });
    FolderWatch watch(dir.path(), "rec_");
    ASSERT_TRUE(Begin());

    auto fed = std::async(std::launch::async, [&] { Feed(TsPackets(60 * 10, 188), 5000); }); // 61 files
    const bool feedDone = WaitUntil([&] { return fed.wait_for(0s) == std::future_status::ready; }, 20s);
    const bool deletionDone = feedDone && manager.WaitForQueuedJobs(20s);
    const std::size_t filesWhileHeld = RecordFiles().size();
    gate.Open();
    fed.get();
    ASSERT_TRUE(feedDone) << "the writer waited for a flush";
    ASSERT_TRUE(deletionDone) << "the deletion waited for a flush";
    EXPECT_EQ(filesWhileHeld, kMaxFiles + 1u);

    ASSERT_EQ(writer->CloseFile(), 0);
    writer->WaitForFinishedFiles();
    ASSERT_TRUE(manager.WaitForQueuedJobs(1min));
    manager.Stop();
    ASSERT_TRUE(watch.Finish());
    // The maximum, the file being written and the one being finished, at any moment.
    EXPECT_LE(watch.Most(), kMaxFiles + 2);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"rec_20240131_120000_00058.ts", "rec_20240131_120000_00059.ts",
                                                     "rec_20240131_120000_00060.ts", "rec_20240131_120000_00061.ts"}));
    EXPECT_EQ(writer->EarlierFilesBytes(), kMaxFiles * 10u * 188); // the deleted files no longer count
    // Flushed: the files kept and at most the one whose flush had begun.
    EXPECT_LE(flushes.load(), kMaxFiles + 2);
}

// A run that never ended (the program was killed) leaves the file of its
// claim, and the stored index may lag behind its last files: it is written
// at most every 100 ms. Deletion by count goes by the index: the next run
// goes on after those files, so that the count keeps the newest of them.
TEST_F(WriterFinishing, AfterARunThatNeverEndedTheCountKeepsItsNewestFiles)
{
    CFileManagementThread manager({&s, &clock, {}});
    ASSERT_EQ(manager.Start(nullptr), &manager);
    ASSERT_TRUE(writer->SetFileManagementThread(&manager));
    manager.SetFileWritingThread(writer.get());
    s.SetRecordMode(RECORD_MODE_FILE_SIZE);
    s.SetRecordOption(RECORD_OPTION_MULTIPLE_FILES);
    s.SetMaxFileSizeBytes(10 * 188);
    s.SetMaxFiles(2);
    s.SetDeletionMethod(DELETION_BY_COUNT);
    s.SetEraseOnlyOwnFiles(false);
    SetProfileIndex(3);
    const auto older = TsPackets(10, 188, 500);
    for (const char* name : {"rec_20240131_115950_00003.ts", "rec_20240131_115955_00004.ts",
                             "rec_20240131_115959_00005.ts", "other_20240131_115959_00006.ts"})
        WriteAll(dir.file(name), older);
    const int left = ::open(SeriesClaim::PathOf(dir.path(), "rec").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(left, 0);
    ::close(left);
    ASSERT_TRUE(Begin());
    Feed(TsPackets(15, 188), 5000); // one full file and the next begun
    ASSERT_TRUE(manager.WaitForQueuedJobs(20s));
    ASSERT_EQ(writer->CloseFile(), 0);
    manager.Stop();

    // The two files before the one being written are kept, and the claim is gone.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"other_20240131_115959_00006.ts", "rec_20240131_115959_00005.ts",
                                                     "rec_20240131_120000_00006.ts", "rec_20240131_120000_00007.ts"}));
    EXPECT_EQ(ReadAll(dir.file("rec_20240131_115959_00005.ts")), older);
}

// Frees the recording buffer like the system allocator and says so.
class WatchedMemory : public os::VirtualMemoryAllocator {
public:
    void* Allocate(std::size_t bytes, int* error) override
    {
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        *error = p == MAP_FAILED ? errno : 0;
        return p == MAP_FAILED ? nullptr : p;
    }
    void Free(void* block, std::size_t bytes) override
    {
        freed.store(true);
        ::munmap(block, bytes);
    }
    std::atomic<bool> freed{false};
};

constexpr int kHoldMessage = 0x7F00; // a message no writer knows

// What the held thread uses once let go: nothing of the writer, which is
// being destroyed by then.
struct HoldState {
    Gate gate;
    WatchedMemory memory;
    std::atomic<bool> freedUnderTheThread{false};
};
HoldState* holdState = nullptr;

// A writer whose thread can be held inside a message handler, outside any
// of the writer's locks, as a write to a stalled disk would hold it. When
// let go it notes whether the recording buffer was freed meanwhile.
class HeldWriter : public CFileWritingThread {
public:
    using CFileWritingThread::CFileWritingThread;

protected:
    int OnMessage(ThreadMessage& message) override
    {
        if (message.id != kHoldMessage)
            return CFileWritingThread::OnMessage(message);
        HoldState& state = *holdState;
        state.gate.Wait();
        state.freedUnderTheThread.store(state.memory.freed.load());
        return 0;
    }
};

TEST_F(WriterFinishing, DestructionWaitsForAThreadThatOutlivedItsStop)
{
    HoldState state;
    holdState = &state;
    auto parts = Parts();
    parts.memory = &state.memory;
    auto* held = new HeldWriter(parts);
    ASSERT_EQ(held->Start(3, 0, &worker), held);
    held->SetStopTimeoutMs(10);
    ASSERT_TRUE(held->PostToThread(kHoldMessage, 0, 0));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return state.gate.SomeoneWaits(); }, 20s));

    std::thread destroyer([held] { delete held; });
    // The stop has given up waiting once the thread no longer counts as started.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !held->IsStarted(); }, 20s));
    // Nothing may go away while the thread is held; a short look suffices to
    // see a destructor that does not wait (it can only miss one, not fail).
    EXPECT_FALSE(testsupport::WaitUntil([&] { return state.memory.freed.load(); }, 300ms));
    state.gate.Open();
    destroyer.join();
    EXPECT_FALSE(state.freedUnderTheThread.load());
    EXPECT_TRUE(state.memory.freed.load());
    holdState = nullptr;
}

} // namespace
