#pragma once
// CFileManagementThread: the slow file work that must not hold up the writer.
// After each new file of a series it deletes old files of the series (by age
// or by count); after a recording into a loop file that wrapped it puts the
// file back into time order.
//
// The writer hands both jobs over with what it knows of the file at that
// moment (PostEraseOldFiles, PostReorderLoopFile), so that settings changed
// in the meantime cannot point a job at another file. The jobs wait in this
// object; WM_ERASE_OLD_FILES and WM_REORDER_LOOP_FILE carry no payload and
// each takes the oldest job of its kind.
//
// An erase job that comes while one of the same series still waits takes its
// place: the newer index deletes all the older one would, so a fast series
// neither fills the queue nor lets the deletion fall behind.
//
// A stop does not drop work: the jobs still waiting when the thread is
// stopped are carried out before it ends, and the object is never destroyed
// under a thread that outlived the stop time-out (a re-ordering of a large
// loop file can take longer).

#include "engine/recording/LoopFileReorder.h"
#include "engine/recording/RunFiles.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/Reporter.h"
#include "engine/threads/VzBaseThread.h"
#include "os/Clock.h"
#include "os/UniqueFd.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

// A deletion pass after a new file of a series was opened.
struct EraseOldFilesJob {
    std::string recordDirectory; // ends with '/'
    std::string baseName;        // name part of the series files
    std::string currentFile;     // full path of the file being recorded: never deleted
    std::int32_t fileIndex = 0;  // index of the file being recorded
    // The folder the writer created that file in (O_PATH): the deletion works
    // there, whatever the directory's path leads to by now. Without one the
    // path is followed as the writer follows it.
    std::shared_ptr<const os::UniqueFd> folder;
    // What the run created: with only own files to go, no other file is
    // deleted. Without it the run's start and the names' times tell.
    std::shared_ptr<RunFiles> runFiles;
    std::uint64_t fileOrder = 0; // the file's place in runFiles (RunFiles::Order); 0: none
};

// Whether a series file is old. method: DELETION_BY_AGE or DELETION_BY_COUNT; t, g:
// the file's time and index; i: the current index; m: the maximum number of
// files; runStart: 0, or the start of the run whose files alone may go.
bool IsOldSeriesFile(int method, std::int64_t t, std::int32_t g, std::int32_t i, std::int32_t m, std::int64_t ageLimit,
                     bool onlyOwnFiles, std::int64_t runStart);

class CFileWritingThread;

class CFileManagementThread : public VzBaseThread {
public:
    static constexpr std::size_t kPieceSize = 0x800000;           // non-SDI piece, one progress step
    static constexpr std::size_t kSdiPieceSize = 0xA00000;        // SDI piece
    static constexpr std::size_t kCopyBufferSize = kSdiPieceSize; // holds the largest piece

    // What the thread uses; an empty member means the program's own.
    struct Collaborators {
        SettingsStore* settings = nullptr; // GetSettingsStore()
        const os::Clock* clock = nullptr;  // the system clock (deletion by age)
        Reporter report;                   // ReportMessage
    };

    static CFileManagementThread& GetInstance();

    CFileManagementThread();
    explicit CFileManagementThread(const Collaborators& collaborators);
    ~CFileManagementThread() override;

    // Refused (nullptr) when already started or when the thread could not be
    // created. worker (may be null) receives
    // WM_OLD_FILE_DELETED; with a worker the re-ordering also reports to the
    // main dialog.
    CFileManagementThread* Start(VzBaseThread* worker);
    void Stop();

    // The writer whose count of earlier bytes a deletion lowers, directly and
    // without waiting; without one the lengths go to the worker
    // (WM_OLD_FILE_DELETED, a send).
    void SetFileWritingThread(CFileWritingThread* writer);

    // For the writer: queue a job and post its message. False (the job is
    // dropped) when the message could not be posted.
    bool PostEraseOldFiles(EraseOldFilesJob job);
    bool PostReorderLoopFile(LoopReorderJob job);

    // Waits until every job posted before the call has been carried out.
    // False when the time ran out first, or when the thread does not run
    // (never started, or ended) and so will not carry them out.
    bool WaitForQueuedJobs(std::chrono::milliseconds timeout);

    // File index back to its start: 1 when a maximum number of files is set,
    // else 0; into the settings and the profile value. Returns true.
    bool StoreFileIndex();

    // WM_SET_RECORD_START_TIME (through the worker).
    void SetRecordStartTime(std::int64_t t) { recordStartTime.store(t); }
    std::int64_t GetRecordStartTime() const { return recordStartTime.load(); }

    // The jobs themselves, run on this thread by the messages (public for
    // tests). Without a job, the series and the index come from the settings.
    int EraseOldFiles(const EraseOldFilesJob* job);
    int ReorderLoopFile(const LoopReorderJob& job);

    std::int32_t GetPacketSize() const { return packetSize; }

protected:
    int Run() override;
    int OnMessage(ThreadMessage& msg) override;
    bool OnStart(void* param, int priority, std::uint32_t idleTimeoutMs) override;
    void OnStop() override {}

private:
    using Job = std::variant<EraseOldFilesJob, LoopReorderJob>;

    // Without a worker nothing is posted; a heap payload is freed.
    void PostToDialog(int msg, std::uint64_t lParam = 0) const;
    // The alarm to the log, and to the main window with WM_REORDER_DONE.
    void ReorderFailed(const std::string& text);
    bool PostJob(Job job, int msg);
    // The oldest waiting job of the kind of index (0 erase, 1 re-order).
    std::optional<Job> TakeJob(std::size_t index);
    int CarryOut(Job& job);
    void JobDone();

    std::atomic<std::int64_t> recordStartTime{0};
    bool started = false;
    std::unique_ptr<std::uint8_t[]> copyBuffer;
    std::int32_t packetSize = 0;
    VzBaseThread* worker = nullptr;
    std::atomic<CFileWritingThread*> writer{nullptr};
    std::int64_t ageLimit = 0;
    std::int64_t runStart = 0;
    SettingsStore& settings;
    const os::Clock& clock;
    const Reporter report;

    std::mutex jobLock;
    std::condition_variable jobDoneSignal; // with jobLock
    std::deque<Job> jobs;                  // oldest first
    std::uint64_t jobsPosted = 0;          // guarded by jobLock
    std::uint64_t jobsDone = 0;            // guarded by jobLock
    bool running = false;                  // guarded by jobLock: the thread takes jobs
};
