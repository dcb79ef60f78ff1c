#pragma once
// CFileWritingThread: turns the recording buffer into files. Its thread takes
// the committed blocks in order, finds the transport-stream packet sync at
// the start of each file, optionally filters PIDs, writes straight from the
// buffer, ends a file at its size or duration, wraps a loop file, hands
// finished series files to the file manager and reports progress.

#include "engine/recording/FileFinisher.h"
#include "engine/recording/PidFilter.h"
#include "engine/recording/ProfileIndexWriter.h"
#include "engine/recording/RawByteBuffer.h"
#include "engine/recording/RunFiles.h"
#include "engine/recording/SdiFileHeader.h"
#include "engine/recording/SeriesClaim.h"
#include "engine/recording/SpareFile.h"
#include "engine/recording/WriterStream.h"
#include "engine/threads/RepeatedFailure.h"
#include "engine/threads/Reporter.h"
#include "engine/threads/VzBaseThread.h"
#include "os/UniqueFd.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <vorez/VzVidStdInfo.h>

class CFileManagementThread;
class CKelvraApp;
class SettingsStore;
struct EraseOldFilesJob;
namespace os {
class Clock;
class VirtualMemoryAllocator;
} // namespace os

struct TsSyncResult {
    bool found = false;
    std::int32_t offset = 0;
    std::int32_t packetSize = 188;
};

class CFileWritingThread : public VzBaseThread {
public:
    static constexpr std::int32_t kWritePiece = 0xC00000;  // largest single write
    static constexpr std::int32_t kSyncSearchBytes = 1020; // 5 x 204
    static constexpr std::uint32_t kProgressPeriodMs = 500;
    // A write that fails this many times in a row ends the run.
    static constexpr int kMaxWriteAttempts = 2;
    // Taken names of the program's own passed over before the opening gives up.
    static constexpr int kTakenNameAttempts = 16;

    // What the writer uses; an empty member means the program's own.
    struct Collaborators {
        SettingsStore* settings = nullptr;            // GetSettingsStore()
        CKelvraApp* app = nullptr;                    // GetKelvraApp()
        const os::Clock* clock = nullptr;             // the system clock
        Reporter reporter;                            // ReportMessage
        os::VirtualMemoryAllocator* memory = nullptr; // the recording buffer's: mmap
    };

    static CFileWritingThread& GetInstance();

    CFileWritingThread();
    explicit CFileWritingThread(const Collaborators& collaborators);
    // Waits for its thread and for the files it hands over to be finished.
    ~CFileWritingThread() override;

    // --- Called on the worker thread -------------------------------------
    // Refused (nullptr) when already started. Creates the recording buffer.
    CFileWritingThread* Start(std::int32_t chunkCount, std::int32_t ignored, VzBaseThread* worker);
    bool SetFileManagementThread(CFileManagementThread* manager);
    // Opens the first file of a run; false when it could not be opened.
    bool StartRecording();
    // Why the last opening of a file of the run failed, for the operator:
    // the file with the reason; empty when none failed. Read when the start
    // failed or the run ended by itself.
    std::string OpenFailure() const;
    void RequestNextFile();
    // Takes the heap time (seconds since 1970) and frees it.
    void SetDurationReached(std::int64_t* heapTime);
    // Closes the file on the writer thread (after writing what is buffered)
    // and gives the byte counts; advances the file index.
    bool StopRecording(std::uint64_t* currentBytes, std::uint64_t* earlierBytes);
    // Lowers the count of earlier bytes by a deleted file's length without
    // waiting for the writer thread.
    void SubtractBytes(std::uint64_t* length);
    // A file of the series was deleted: a flush of it still waiting is left out.
    void DropFlushOf(dev_t device, ino_t inode);
    // Program end: closes an open file as a stop does, stops the thread and
    // deletes the buffer.
    void Shutdown();

    // --- Called on the user-interface thread -----------------------------
    // The index of the next run's first file, into the settings and the
    // profile value of the current section, after any index of it that the
    // writer still holds back.
    void StoreNextFileIndex(std::int32_t index);
    // The file the run records into, as it was named when it was created;
    // read without waiting for a write pass.
    std::string RecordedFileName() const;
    // The file being written is the last of a series that ends with it: a
    // series without deletion that has recorded its files up to the maximum.
    bool WritesLastSeriesFile() const;
    void SetVideoStandard(std::int32_t code, const SdiStandardDescription& description);
    void SetVideoStandard(std::int32_t code, const VzVidStdInfo& info);
    static SdiStandardDescription DescriptionOf(const VzVidStdInfo& info);
    // Bytes of one frame of the standard last told, at the larger sample
    // size: the space a frame read needs whatever the receive mode.
    std::int32_t SdiFrameSpace() const;

    RawByteBuffer* GetBuffer() const { return buffer.get(); }
    PidFilter& GetPidFilter() { return pidFilter; }

    // The first offset (0..203) and size (188, then 204) at which five
    // packet starts line up; needs at least kSyncSearchBytes.
    static TsSyncResult FindTsSync(const std::uint8_t* data, std::int64_t length);

    // --- For tests: the pieces Start and the thread run ------------------
    // What Start does apart from starting the thread.
    bool Prepare(std::int32_t chunkCount, VzBaseThread* workerThread);
    void WriteLoop(); // one write pass
    int CloseFile();  // WM_CLOSE_FILE
    int OpenFirstFile();

    std::uint64_t CurrentFileBytes() const;
    std::uint64_t EarlierFilesBytes() const;
    std::uint64_t LoopMaxExtent() const;
    bool HasOpenFile() const;
    std::int32_t Unit() const;
    std::string CurrentFileName() const;
    // Returns when the files finished so far are durable and closed, and
    // the file index handed over so far is in the profile.
    void WaitForFinishedFiles()
    {
        finisher.WaitUntilIdle();
        indexWriter.WaitUntilIdle();
    }
    // The next file of the series is ready in directory (see SpareFile).
    bool SpareReady(const std::string& directory) const { return spare.Ready(directory); }
    // Runs before each flush of a finished file, on the flushing thread.
    void SetBeforeFlush(std::function<void()> hook) { finisher.SetBeforeFlush(std::move(hook)); }

protected:
    int OnMessage(ThreadMessage& message) override;
    bool OnStart(void* param, int priority, std::uint32_t idleTimeoutMs) override;
    void OnStop() override {}
    void OnIdle() override { WriteLoop(); }
    // Called at the start of each pass that has a file open.
    virtual void OnWritePass() {}

private:
    // Budget: the pass took a ring's worth of blocks and ends, so that progress,
    // splits and other threads' calls get their turn while a fast input refills.
    enum class LoopEnd { Drained, Limit, Failed, Budget };

    bool PrepareLocked(std::int32_t chunkCount, VzBaseThread* workerThread);
    // A series starts: what its files kept past their ends goes back (see SpareFile).
    void GiveBackSeriesLeftovers() const;
    void WritePassLocked();
    // maxBlocks: how many more blocks the pass may take; lowered by those taken.
    LoopEnd WriteBlocks(bool durationDue, std::int32_t& maxBlocks);
    bool WriteAll(const std::uint8_t* data, std::int64_t length, std::uint64_t& written);
    std::int64_t WriteBlock(const std::uint8_t* data, std::int64_t length);
    void CountFrames(std::int64_t bytes);
    bool RollOver(bool stopping);
    void ProgressIfDue();
    std::uint64_t ShownFileBytes() const;
    // The run ends without a stop (its file is full, its series complete, or
    // a write or an opening failed): the file is closed and the worker told.
    void EndRunByItself();
    // After a write that failed part-way: the file ends with its last whole
    // packet (or SDI frame).
    void CutBackToWholeUnit();
    void ReleaseBlock();
    void DiscardRest();
    void TakeSubtractedBytes(); // into earlierFilesBytes

    int CloseFileLocked(bool drain);
    void DrainLocked();
    void CloseCurrentFile(); // SDI header, then flush and close on the finisher
    // Creates the file, writes its SDI header and reports it; the stream
    // starts anew in it (goesOn: on a packet boundary of the previous one).
    bool BeginFile(const std::string& name, const char* createdText, bool goesOn, bool keepUnit);
    // The same for a file of a series: when the name of `index` is taken,
    // the next index; `index` is the one of the file created, and stored
    // when it moved.
    bool BeginSeriesFile(std::int32_t& index, const std::function<std::string(std::int32_t)>& nameOf,
                         const char* createdText, bool goesOn, bool keepUnit);
    bool FileBegun(int createError, const std::string& name, const char* createdText);
    // 0, or why the file could not be created (EEXIST: a name of the
    // program's own is taken; openRefusal says why a path was refused).
    // ownName: created anew, never through a link at its last name.
    int CreateFile(const std::string& name, bool ownName);
    // Names the spare taken for this file: 0 with handle, reserved and
    // reached (the folder) set, EEXIST when the name is taken (the spare is
    // kept), else the spare is handed back and the file is to be created as usual.
    int NameSpare(const std::string& name, int& handle, std::int64_t& reserved, os::UniqueFd& reached);
    bool WriteSdiHeaderAtOpen();
    void RewriteSdiHeader();
    std::uint32_t FramesInFile() const; // the count the header carries at close
    bool IsOpenFile(const std::string& name) const;
    std::string NextSeriesName(std::int32_t index, std::int64_t at);
    // The series name of an index at that time (its placeholders expanded too).
    std::function<std::string(std::int32_t)> SeriesNamesAt(std::int64_t at, bool expandPlaceholders);
    std::string CurrentSingleName(std::int64_t at);
    int OpenNextFile();
    bool OpenFileOnRequest();
    // The first index from `index` on that no file of the series has.
    std::int32_t UnusedSeriesIndex(std::int32_t index) const;
    // The index of a run's first file of a series, after the stored one
    // (none: refused or reset). previousRunOpen: the run before into the
    // series never ended (its claim was left).
    std::int32_t FirstIndexOfRun(std::optional<std::int32_t> stored, bool previousRunOpen);
    // Claims the series of the settings; a claim file that cannot be used is
    // said once, and a refusal says whose the claim is (in openRefusal).
    SeriesClaim::Taken ClaimSeries();
    // The stored index; none (said in the log) when it is out of range.
    std::optional<std::int32_t> StoredIndex();

    std::int32_t ReadProfileIndex();
    void StoreFileIndex(std::int32_t index);
    void AdvanceFileIndex();
    void PostToWindow(int msg, std::uint64_t wParam, std::uint64_t lParam);
    void PostProgress(std::uint64_t earlier, std::uint64_t current);
    void PostEraseOldFiles(std::int32_t index);
    void DeleteOverdueFiles();
    std::int64_t FilePosition() const;
    bool LoopFileOn() const;

    SettingsStore& settings;
    CKelvraApp& app;
    const os::Clock& clock;
    Reporter reporter;
    os::VirtualMemoryAllocator& memory;

    mutable std::mutex stateLock; // the write pass against the worker's calls

    bool started = false;
    bool loopWrapped = false;
    std::int64_t loopWrapOffset = 0; // file position at the last wrap
    std::int64_t wholeUnitsFrom = 0; // from here on the file's packets (or SDI frames) follow each other
    int fd = -1;
    FileFinisher::FileId fileId; // of fd
    std::string fileName;
    // The folder fd was created in (O_PATH), shared with the earlier files
    // of that folder: what is deleted beside it is deleted there.
    std::shared_ptr<const os::UniqueFd> fileFolder;
    std::shared_ptr<RunFiles> runFiles = std::make_shared<RunFiles>(); // the series files this run created
    // This run's finished series files under deletion by count, oldest first:
    // at most the maximum and the one being finished.
    struct KeptFile {
        std::string name;
        FileFinisher::FileId id;
        std::uint64_t size = 0;
        std::shared_ptr<const os::UniqueFd> folder;
    };
    std::deque<KeptFile> keptFiles;
    std::uint64_t currentFileBytes = 0;
    std::uint64_t earlierFilesBytes = 0;
    std::atomic<std::uint64_t> subtractedBytes{0}; // deleted, not yet taken from earlierFilesBytes
    std::uint64_t loopMaxExtent = 0;
    std::atomic<bool> durationReached{false};
    std::atomic<std::int64_t> durationTime{0};
    WriterStream stream;
    std::unique_ptr<RawByteBuffer> buffer;
    PidFilter pidFilter;
    std::uint64_t lastProgressTick = 0;
    std::uint32_t progressPeriodMs = kProgressPeriodMs;
    CFileManagementThread* fileManager = nullptr;
    VzBaseThread* worker = nullptr;
    std::atomic<bool> nextFileRequested{false};
    std::string profileSection; // bound when a run starts
    bool indexAdvancedAtClose = false;
    // The series of the run: the index its first file was to have, and the
    // files begun since.
    // Also read on the user-interface thread (WritesLastSeriesFile).
    std::atomic<std::int32_t> seriesFirstIndex{0};
    std::atomic<std::int32_t> seriesFiles{0};
    int consecutiveWriteFailures = 0;
    RepeatedFailure<int> writeFailures; // by error number: one box, not one per attempt
    std::string openFailure;
    mutable std::mutex nameLock; // of recordedName, apart from the write pass
    std::string recordedName;
    RepeatedFailure<std::string> claimFailures; // a claim file that cannot be used, said once
    std::string openRefusal;                    // why the last opening refused its path, "" when it did not

    // SDI header state.
    mutable std::mutex standardLock; // SetVideoStandard runs on another thread
    std::int32_t videoStandard = 0;
    SdiStandardDescription videoDescription;
    std::int32_t fileStandard = 0; // the standard the open file's header describes
    SdiStandardDescription fileDescription;
    std::int32_t fileSampleMode = SdiFileHeader::kSampleMode8Bit;
    bool hasSdiHeader = false;
    std::int64_t headerSize = 0;
    std::uint32_t frameSize = 0;
    std::uint32_t frameBytes = 0;
    std::int32_t framesWritten = 0;

    ProfileIndexWriter indexWriter;
    SeriesClaim seriesClaim; // held while a series runs
    SpareFile spare;
    SpareFile::Taken spareTaken;    // held while a series file is being named
    std::int64_t reservedBytes = 0; // the space the open file came with
    // Last member: destroyed first, after its jobs have run.
    FileFinisher finisher;
};
