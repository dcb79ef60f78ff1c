#include "engine/recording/FileWritingThread.h"

#include "core/KelvraApp.h"
#include "engine/recording/FileManagementThread.h"
#include "engine/recording/LoopFileReorder.h"
#include "engine/recording/RecordFileLock.h"
#include "engine/threads/MainWindowHolder.h"
#include "engine/profile/ProfileSection.h"
#include "engine/recording/RecordFileNames.h"
#include "engine/threads/ReportMessage.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/TempString.h"
#include "engine/threads/ThreadMessages.h"
#include "os/Clock.h"
#include "os/FreeDiskSpace.h"
#include "os/VirtualMemory.h"
#include "os/WritePlace.h"
#include "res/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr unsigned IDS_FILE_INDEX_VALUE = 1365;
constexpr std::int32_t kMaxFileIndex = 99999;

// The last name of a path the writer made: the name in the folder it reached.
std::string NameInFolder(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string FileIndexValueName()
{
    const char* text = LoadResString(IDS_FILE_INDEX_VALUE);
    return text ? text : "File index controlled by application";
}

std::string SystemErrorText(int error)
{
    char text[256];
    // The GNU strerror_r returns the text, which need not be in `text`.
    return strerror_r(error, text, sizeof text);
}

std::int64_t RoundUp(std::int64_t value, std::int64_t unit) { return (value + unit - 1) / unit * unit; }

bool IsSeriesName(const SettingsStore& s)
{
    const std::int32_t mode = s.GetRecordMode();
    return s.GetRecordOption() == RECORD_OPTION_MULTIPLE_FILES &&
           (mode == RECORD_MODE_FILE_DURATION || mode == RECORD_MODE_FILE_SIZE);
}

std::int32_t FirstIndex(const SettingsStore& s) { return s.GetMaxFiles() != 0 ? 1 : 0; }

bool LockRecordFile(int handle, FileFinisher::FileId& id)
{
    // A device such as /dev/null is shared by design: any number of
    // recordings may write into it.
    struct stat st {};
    const bool known = ::fstat(handle, &st) == 0;
    id = known ? FileFinisher::FileId{st.st_dev, st.st_ino} : FileFinisher::FileId{};
    if (known && !S_ISREG(st.st_mode))
        return true;
    if (TryLockRecordFile(handle))
        return true;
    // Only another holder refuses the file; where locks are not supported
    // the recording goes on without one.
    return errno != EAGAIN && errno != EACCES;
}

} // namespace

CFileWritingThread& CFileWritingThread::GetInstance()
{
    static CFileWritingThread instance;
    return instance;
}

CFileWritingThread::CFileWritingThread() : CFileWritingThread(Collaborators{}) {}

CFileWritingThread::CFileWritingThread(const Collaborators& c)
    : VzBaseThread("CFileWritingThread-Thread"),
      settings(c.settings ? *c.settings : GetSettingsStore()),
      app(c.app ? *c.app : GetKelvraApp()),
      clock(c.clock ? *c.clock : os::GetSystemClock()),
      reporter(c.reporter),
      memory(c.memory ? *c.memory : os::SystemVirtualMemory())
{
}

CFileWritingThread::~CFileWritingThread()
{
    Stop();
    // A thread that outlived the stop's time-out may still be in a pass:
    // nothing of this object goes away before it has ended.
    WaitUntilEnded();
    std::lock_guard guard(stateLock);
    if (fd >= 0)
        ::close(fd);
}

// ---------------------------------------------------------------------------
// Start, stop and the worker's calls

bool CFileWritingThread::Prepare(std::int32_t chunkCount, VzBaseThread* workerThread)
{
    std::lock_guard guard(stateLock);
    return PrepareLocked(chunkCount, workerThread);
}

bool CFileWritingThread::PrepareLocked(std::int32_t chunkCount, VzBaseThread* workerThread)
{
    if (started)
        return false;
    started = true;
    buffer = std::make_unique<RawByteBuffer>(chunkCount, memory);
    worker = workerThread;
    lastProgressTick = clock.TickMs();
    return true;
}

CFileWritingThread* CFileWritingThread::Start(std::int32_t chunkCount, std::int32_t, VzBaseThread* workerThread)
{
    if (!Prepare(chunkCount, workerThread))
        return nullptr;
    VzBaseThread::Start(nullptr, THREAD_PRIORITY_HIGHEST, 1);
    return this;
}

bool CFileWritingThread::OnStart(void*, int, std::uint32_t)
{
    std::lock_guard guard(stateLock);
    progressPeriodMs = kProgressPeriodMs;
    lastProgressTick = clock.TickMs();
    return true;
}

bool CFileWritingThread::SetFileManagementThread(CFileManagementThread* manager)
{
    if (!manager)
        return false;
    std::lock_guard guard(stateLock);
    fileManager = manager;
    return true;
}

bool CFileWritingThread::StartRecording()
{
    GiveBackSeriesLeftovers();
    return OpenFirstFile() == 0;
}

void CFileWritingThread::GiveBackSeriesLeftovers() const
{
    if (!IsSeriesName(settings))
        return;
    SpareFile::GiveBackLeftovers(settings.GetRecordDirectory(),
                                 [base = settings.GetBaseFileName()](const std::string& name) {
                                     std::int64_t time = 0;
                                     std::int32_t index = 0;
                                     return ParseSeriesFileName(name, base, &time, &index);
                                 });
}

std::string CFileWritingThread::OpenFailure() const
{
    std::lock_guard guard(stateLock);
    return openFailure;
}

std::string CFileWritingThread::RecordedFileName() const
{
    std::lock_guard guard(nameLock);
    return recordedName;
}

bool CFileWritingThread::WritesLastSeriesFile() const
{
    const SettingsStore& s = settings;
    const std::int64_t maxFiles = s.GetMaxFiles();
    // Complete once the run has recorded the files from its first index up
    // to the maximum. They are counted: an index passed over because its
    // name was taken does not cut the series short.
    return s.GetRecordOption() == RECORD_OPTION_MULTIPLE_FILES && s.GetDeletionMethod() == DELETION_NONE &&
           maxFiles > 0 && seriesFiles.load() >= maxFiles - seriesFirstIndex.load() + 1;
}

void CFileWritingThread::RequestNextFile() { SendToThread(WM_NEXT_FILE, 0, 0); }

void CFileWritingThread::SetDurationReached(std::int64_t* heapTime)
{
    std::unique_ptr<std::int64_t> time(heapTime);
    durationTime.store(time ? *time : 0);
    durationReached.store(true);
}

bool CFileWritingThread::StopRecording(std::uint64_t* currentBytes, std::uint64_t* earlierBytes)
{
    const int result = SendToThread(WM_CLOSE_FILE, 0, 0);
    {
        std::lock_guard guard(stateLock);
        const SettingsStore& s = settings;
        if (currentBytes)
            *currentBytes = LoopFileOn() ? static_cast<std::uint64_t>(s.GetLoopWrapOffset() - s.GetLoopStartOffset())
                                         : currentFileBytes;
        TakeSubtractedBytes();
        if (earlierBytes)
            *earlierBytes = earlierFilesBytes;
        if (!indexAdvancedAtClose)
            AdvanceFileIndex();
        indexAdvancedAtClose = false;
    }
    // The run is over when its files are on the disk; the worker waits for
    // that, the writer thread did not. The next index reaches the profile on
    // its own thread (a start before then reads it from there).
    finisher.WaitUntilIdle();
    return result == 0;
}

void CFileWritingThread::SubtractBytes(std::uint64_t* length)
{
    // Taken up at the next pass: a deletion never waits for one.
    if (length)
        subtractedBytes.fetch_add(*length);
}

void CFileWritingThread::TakeSubtractedBytes()
{
    const std::uint64_t length = subtractedBytes.exchange(0);
    earlierFilesBytes -= std::min(length, earlierFilesBytes); // also a file of an earlier run
}

void CFileWritingThread::Shutdown()
{
    const bool recording = settings.GetRecordingActive();
    // What was captured reaches the file, and the file is finished properly,
    // also when the program ends during a recording.
    if (!IsStarted() || HasEnded() || SendToThread(WM_CLOSE_FILE, 0, 0) != 0) {
        std::lock_guard guard(stateLock);
        if (fd >= 0)
            CloseFileLocked(true);
    }
    {
        std::lock_guard guard(stateLock);
        if (recording && !indexAdvancedAtClose)
            AdvanceFileIndex();
        indexAdvancedAtClose = false;
    }
    if (IsStarted())
        Stop();
    WaitUntilEnded();
    WaitForFinishedFiles();
    std::lock_guard guard(stateLock);
    buffer.reset();
}

int CFileWritingThread::OnMessage(ThreadMessage& message)
{
    switch (message.id) {
    case WM_CLOSE_FILE:
        return CloseFile();
    case WM_NEXT_FILE:
        nextFileRequested.store(true);
        return 0;
    case WM_SUBTRACT_BYTES: {
        SubtractBytes(FromPayloadWord<std::uint64_t>(message.wParam));
        std::lock_guard guard(stateLock);
        TakeSubtractedBytes();
        return 0;
    }
    default:
        return -1;
    }
}

// ---------------------------------------------------------------------------
// Video standard for the SDI header

void CFileWritingThread::SetVideoStandard(std::int32_t code, const SdiStandardDescription& description)
{
    std::lock_guard guard(standardLock);
    videoStandard = code;
    videoDescription = description;
}

SdiStandardDescription CFileWritingThread::DescriptionOf(const VzVidStdInfo& info)
{
    SdiStandardDescription d;
    d.known = info.linesPerFrame > 0 && info.symbolsPerLine > 0;
    d.twoFields = info.twoFields != 0;
    d.linesPerFrame = info.linesPerFrame;
    d.symbolsPerLine = info.symbolsPerLine;
    for (int i = 0; i < 4; ++i)
        d.segments[i] = info.segments[i];
    d.link = info.link;
    d.field1 = {info.field1First, info.field1Last, info.field1ActiveFirst, info.field1ActiveLast};
    d.field2 = {info.field2First, info.field2Last, info.field2ActiveFirst, info.field2ActiveLast};
    return d;
}

void CFileWritingThread::SetVideoStandard(std::int32_t code, const VzVidStdInfo& info)
{
    SetVideoStandard(code, DescriptionOf(info));
}

std::int32_t CFileWritingThread::SdiFrameSpace() const
{
    std::lock_guard guard(standardLock);
    return static_cast<std::int32_t>(
        std::min<std::uint32_t>(SdiFrameSize(videoDescription, true), std::numeric_limits<std::int32_t>::max()));
}

// ---------------------------------------------------------------------------
// Inspection

std::uint64_t CFileWritingThread::CurrentFileBytes() const
{
    std::lock_guard guard(stateLock);
    return currentFileBytes;
}

std::uint64_t CFileWritingThread::EarlierFilesBytes() const
{
    std::lock_guard guard(stateLock);
    return earlierFilesBytes - std::min(subtractedBytes.load(), earlierFilesBytes);
}

std::uint64_t CFileWritingThread::LoopMaxExtent() const
{
    std::lock_guard guard(stateLock);
    return loopMaxExtent;
}

bool CFileWritingThread::HasOpenFile() const
{
    std::lock_guard guard(stateLock);
    return fd >= 0;
}

std::int32_t CFileWritingThread::Unit() const
{
    std::lock_guard guard(stateLock);
    return stream.unit;
}

std::string CFileWritingThread::CurrentFileName() const
{
    std::lock_guard guard(stateLock);
    return fd >= 0 ? fileName : std::string();
}

// ---------------------------------------------------------------------------
// Helpers

bool CFileWritingThread::LoopFileOn() const
{
    return settings.GetRecordOption() == RECORD_OPTION_SINGLE_FILE && settings.GetLoopFile();
}

std::int64_t CFileWritingThread::FilePosition() const { return fd >= 0 ? ::lseek(fd, 0, SEEK_CUR) : 0; }

void CFileWritingThread::PostToWindow(int msg, std::uint64_t wParam, std::uint64_t lParam)
{
    if (worker)
        MainWindowHolder::Post(msg, wParam, lParam);
    else
        FreeMessagePayload(msg, wParam, lParam);
}

void CFileWritingThread::PostProgress(std::uint64_t earlier, std::uint64_t current)
{
    if (worker)
        MainWindowHolder::Post(WM_FILE_PROGRESS, NewPayload<std::uint64_t>(earlier),
                               NewPayload<std::uint64_t>(current));
}

void CFileWritingThread::PostEraseOldFiles(std::int32_t index)
{
    if (!fileManager)
        return;
    const SettingsStore& s = settings;
    EraseOldFilesJob job;
    job.recordDirectory = s.GetRecordDirectory();
    if (!job.recordDirectory.empty() && job.recordDirectory.back() != '/')
        job.recordDirectory += '/';
    job.baseName = s.GetBaseFileName();
    job.currentFile = fileName;
    job.fileIndex = index;
    job.folder = fileFolder;
    job.runFiles = runFiles;
    job.fileOrder = runFiles->Order(NameInFolder(fileName), fileId).value_or(0);
    // Straight to the file manager: the deletion never queues behind the
    // flushes of the files it keeps.
    fileManager->PostEraseOldFiles(std::move(job));
}

void CFileWritingThread::DeleteOverdueFiles()
{
    // The file manager deletes old files after each new one; should it fall
    // behind by a whole file, the writer deletes the oldest of its own, so
    // the folder never holds more than the maximum, the file being written
    // and the one being finished. Whoever deletes a file counts it.
    const std::size_t kept = static_cast<std::size_t>(std::max<std::int32_t>(0, settings.GetMaxFiles())) + 1;
    while (keptFiles.size() > kept) {
        const KeptFile& old = keptFiles.front();
        // Before the unlink: afterwards the inode could already be a newer file's.
        finisher.Drop(old.id);
        if (::unlinkat(old.folder ? old.folder->Get() : -1, NameInFolder(old.name).c_str(), 0) == 0) {
            runFiles->Forget(old.id);
            earlierFilesBytes -= std::min(old.size, earlierFilesBytes);
            reporter.Info("Deletion of old file: " + old.name, false, true);
        }
        keptFiles.pop_front();
    }
}

void CFileWritingThread::DropFlushOf(dev_t device, ino_t inode) { finisher.Drop({device, inode}); }

std::int32_t CFileWritingThread::ReadProfileIndex()
{
    if (const std::optional<std::int32_t> pending = indexWriter.Pending(profileSection))
        return *pending;
    return ProfileSection::ReadIntIn(profileSection, FileIndexValueName());
}

void CFileWritingThread::StoreFileIndex(std::int32_t index)
{
    settings.SetFileIndex(index);
    indexWriter.Store(profileSection, FileIndexValueName(), index);
}

void CFileWritingThread::AdvanceFileIndex() { StoreFileIndex(settings.GetFileIndex() + 1); }

void CFileWritingThread::StoreNextFileIndex(std::int32_t index)
{
    settings.SetFileIndex(index);
    indexWriter.Store(ProfileSection::Get(), FileIndexValueName(), index);
}

std::optional<std::int32_t> CFileWritingThread::StoredIndex()
{
    const std::int32_t stored = ReadProfileIndex();
    std::string shown = std::to_string(stored);
    if (stored >= 0 && stored <= kMaxFileIndex) {
        // A text reads as no number at all: it is refused as well, not
        // taken for a first run.
        if (stored != 0 || indexWriter.Pending(profileSection))
            return stored;
        shown = ProfileSection::ReadStringIn(profileSection, FileIndexValueName());
        if (shown.empty())
            return stored;
    }
    // Refused, not wrapped: such a value would name files "_000-5" or cut
    // to its last five digits.
    reporter.Warning(FileIndexValueName() + " " + shown + " is out of range (0 to " + std::to_string(kMaxFileIndex) +
                         "): the series starts at " + std::to_string(FirstIndex(settings)),
                     false);
    return std::nullopt;
}

std::int32_t CFileWritingThread::FirstIndexOfRun(std::optional<std::int32_t> stored, bool previousRunOpen)
{
    const SettingsStore& s = settings;
    // A series with a maximum counts its files from 1, also on its first
    // run (no index stored yet): it records as many files as the maximum.
    std::int32_t index = stored && *stored != 0 ? *stored : FirstIndex(s);
    if (s.GetResetIndexAtRestart())
        return index;
    // The stored index may lag behind the files of a run that never ended
    // (it is written at most every 100 ms). Deletion by count goes by the
    // index, and would take that run's newest files for the oldest: the run
    // goes on after them.
    if (previousRunOpen && s.GetDeletionMethod() == DELETION_BY_COUNT)
        index = UnusedSeriesIndex(index);
    // Past the maximum of a series without deletion: the series starts
    // again, as its end does.
    if (s.GetDeletionMethod() == DELETION_NONE && s.GetMaxFiles() != 0 && index > s.GetMaxFiles())
        index = 1;
    return index;
}

SeriesClaim::Taken CFileWritingThread::ClaimSeries()
{
    const SeriesClaim::Taken claim = seriesClaim.Take(settings.GetRecordDirectory(), settings.GetBaseFileName());
    if (claim.unusable.empty())
        claimFailures.Clear();
    else if (claimFailures.ShouldReport(claim.unusable))
        reporter.Warning(claim.unusable, false);
    if (claim.refused)
        openRefusal = "in use by another recording: " + claim.holder;
    return claim;
}

std::int32_t CFileWritingThread::UnusedSeriesIndex(std::int32_t index) const
{
    std::set<std::int32_t> used;
    const std::string base = settings.GetBaseFileName();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(settings.GetRecordDirectory(), error)) {
        std::int64_t time = 0;
        std::int32_t fileIndex = 0;
        if (ParseSeriesFileName(entry.path().filename().string(), base, &time, &fileIndex))
            used.insert(fileIndex);
    }
    for (int lap = 0; lap < 2 && used.count(index) != 0; ++lap) {
        while (index <= kMaxFileIndex && used.count(index) != 0)
            ++index;
        if (index > kMaxFileIndex)
            index = FirstIndex(settings);
    }
    return index;
}

// ---------------------------------------------------------------------------
// The write pass

TsSyncResult CFileWritingThread::FindTsSync(const std::uint8_t* data, std::int64_t length)
{
    if (!data || length < kSyncSearchBytes)
        return {};
    std::size_t offset = 0;
    int size = 188;
    if (!FindPacketSync(data, static_cast<std::size_t>(length), &offset, &size))
        return {};
    return {true, static_cast<std::int32_t>(offset), size};
}

void CFileWritingThread::WriteLoop()
{
    std::lock_guard guard(stateLock);
    const FileFinisher::Batch finishing(finisher);
    WritePassLocked();
}

void CFileWritingThread::WritePassLocked()
{
    if (!buffer)
        return;
    SettingsStore& s = settings;
    if (!s.GetRecordingActive()) {
        // Between runs what is read is discarded. With a file still open a
        // stop is on its way and will write these blocks before closing.
        if (fd < 0)
            buffer->Release();
        return;
    }
    if (fd < 0)
        return;
    TakeSubtractedBytes();
    OnWritePass();

    // A new file of a series goes on in the same pass: a series of small
    // files is written as fast as one file.
    std::int32_t budget = buffer->ChunkCount();
    for (;;) {
        const bool durationDue = durationReached.load();
        const LoopEnd end = WriteBlocks(durationDue, budget);
        if (end == LoopEnd::Failed) {
            EndRunByItself();
            return;
        }

        if (nextFileRequested.exchange(false)) {
            // Closes the current file unless it goes on with it. A file that
            // cannot be opened ends the run: nothing would take what it records.
            if (!OpenFileOnRequest())
                EndRunByItself();
            return; // a new file starts with the next pass
        }

        // A transport-stream file ends only on a packet boundary; the rest of
        // the packet comes with the next block.
        const bool packetOpen = s.IsTsMode() && stream.phase != 0;
        const std::int64_t maxSize = s.GetMaxFileSizeBytes();
        const bool sizeReached = maxSize > 0 && currentFileBytes >= static_cast<std::uint64_t>(maxSize);
        if ((sizeReached || durationDue) && !packetOpen) {
            if (durationDue)
                durationReached.store(false);
            if (!RollOver(false) || fd < 0 || end != LoopEnd::Limit)
                return;
            continue; // what waits is the new file's
        }
        ProgressIfDue();
        return;
    }
}

void CFileWritingThread::ReleaseBlock()
{
    if (stream.HoldsBlock())
        buffer->Release();
    stream.Drop();
}

void CFileWritingThread::DiscardRest()
{
    if (stream.HasRest())
        ReleaseBlock();
}

CFileWritingThread::LoopEnd CFileWritingThread::WriteBlocks(bool durationDue, std::int32_t& maxBlocks)
{
    SettingsStore& s = settings;
    const bool ts = s.IsTsMode();
    const std::int64_t maxSize = s.GetMaxFileSizeBytes();
    const bool filtering = ts && s.GetPidFilterActive();
    const PidFilterMode mode{s.GetPidFilterPositive(), s.GetPidFilterDropNull()};

    for (;;) {
        if (!stream.HoldsBlock()) {
            if (maxBlocks-- <= 0)
                return LoopEnd::Budget;
            std::int32_t blockLength = 0;
            std::uint32_t resets = 0;
            std::uint8_t* block = buffer->Peek(blockLength, &resets);
            if (!block)
                return LoopEnd::Drained;
            stream.Take(block, blockLength);
            if (resets != stream.bufferResets) {
                // The buffer was purged: this block does not go on where the
                // last one ended, so the packets are found again.
                stream.bufferResets = resets;
                if (ts) {
                    stream.syncPending = true;
                    stream.continues = false;
                }
            }
        }
        // The rest of a block cut by the size limit continues the stream.
        const bool isRest = stream.HasRest();
        std::uint8_t* const piece = stream.block + stream.blockDone;
        const std::int64_t length = stream.blockLength - stream.blockDone;
        if (length == 0) {
            ReleaseBlock();
            continue;
        }

        std::int64_t offset = 0;
        if (stream.syncPending && ts) {
            if (length < kSyncSearchBytes) {
                if (!isRest && !stream.continues) {
                    ReleaseBlock(); // too short to find the sync in
                    continue;
                }
                // A short piece that continues the synchronised stream.
                stream.syncPending = false;
            } else {
                const TsSyncResult sync = FindTsSync(piece, length);
                stream.unit = sync.packetSize;
                offset = sync.offset;
                if (sync.found && offset != 0)
                    reporter.Info(TempString("SyncOffset: %d, PckSize: %d, GetBuffer(): 0x%X", static_cast<int>(offset),
                                             stream.unit, static_cast<unsigned>(piece[offset]))
                                      .str(),
                                  false, true);
                stream.syncPending = false;
                stream.phase = 0;
                pidFilter.ResetCarry();
                wholeUnitsFrom = FilePosition();
            }
            stream.continues = false;
        }
        const std::int32_t unit =
            ts ? stream.unit : static_cast<std::int32_t>(std::min<std::int64_t>(length, INT32_MAX));
        stream.unit = unit;

        std::int64_t n = length - offset;
        if (maxSize > 0) {
            const std::int64_t room = maxSize - static_cast<std::int64_t>(currentFileBytes);
            if (!ts) {
                if (room <= 0) {
                    if (!stream.HasRest())
                        stream.Drop(); // stays the buffer's oldest block
                    return LoopEnd::Limit;
                }
            } else {
                // A transport-stream file ends on the first packet boundary
                // at or beyond the limit, so that the next file starts on a
                // packet.
                n = std::min(n, RoundUp(stream.phase + std::max<std::int64_t>(room, 0), unit) - stream.phase);
            }
        }
        if (durationDue && ts)
            n = std::min<std::int64_t>(n, (unit - stream.phase) % unit);
        if (n <= 0) {
            if (!stream.HasRest())
                stream.Drop(); // stays the buffer's oldest block
            return LoopEnd::Limit;
        }

        std::uint8_t* const data = piece + offset;
        std::uint64_t written = 0;
        bool ok = true;
        if (filtering) {
            // The block is the writer's until it is released: filtered where
            // it lies, without a copy, and written a part at a time while
            // the part is still in cache.
            ok = pidFilter.FilterInParts(data, static_cast<std::size_t>(n), unit, mode,
                                         [&](const std::uint8_t* out, std::size_t length) {
                                             std::uint64_t done = 0;
                                             const bool all = WriteAll(out, static_cast<std::int64_t>(length), done);
                                             written += done;
                                             return all;
                                         });
        } else {
            ok = WriteAll(data, n, written);
        }
        currentFileBytes += written;
        if (!ok) {
            CutBackToWholeUnit();
            ReleaseBlock();
            return LoopEnd::Failed;
        }
        if (ts)
            stream.phase = static_cast<std::int32_t>((stream.phase + n) % unit);

        stream.blockDone += offset + n;
        if (stream.blockDone >= stream.blockLength)
            ReleaseBlock();
    }
}

bool CFileWritingThread::WriteAll(const std::uint8_t* data, std::int64_t length, std::uint64_t& written)
{
    written = 0;
    while (static_cast<std::int64_t>(written) < length) {
        const std::int64_t done = WriteBlock(data + written, length - static_cast<std::int64_t>(written));
        if (hasSdiHeader && done > 0)
            CountFrames(done);
        written += static_cast<std::uint64_t>(done);
        if (static_cast<std::int64_t>(written) == length)
            break;
        if (done == 0 && ++consecutiveWriteFailures >= kMaxWriteAttempts)
            return false;
        if (app.debug2.load())
            reporter.Info("Not all data could be written. Writing remnant data to file...", false, true);
    }
    consecutiveWriteFailures = 0;
    return true;
}

std::int64_t CFileWritingThread::WriteBlock(const std::uint8_t* data, std::int64_t length)
{
    std::int64_t written = 0;
    while (written < length) {
        const std::int64_t piece = std::min<std::int64_t>(length - written, kWritePiece);
        std::int64_t pieceDone = 0;
        int error = 0;
        while (pieceDone < piece) {
            const ssize_t n = ::write(fd, data + written + pieceDone, static_cast<std::size_t>(piece - pieceDone));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int failure = n < 0 ? errno : ENOSPC;
                // The spare's pages are free space of the recording: the
                // disk is full only once they are back.
                if ((failure == ENOSPC || failure == EDQUOT) && spare.GiveBack())
                    continue;
                error = failure;
                break;
            }
            pieceDone += n;
            writeFailures.Clear();
        }
        written += pieceDone;
        if (error != 0) {
            // The retries of one failure give one box, which names the file.
            if (writeFailures.ShouldReport(error)) {
                const std::string text = TempString("Writing %s failed with error %d: %s", fileName.c_str(), error,
                                                    SystemErrorText(error).c_str())
                                             .str();
                MainWindowHolder::PostMessageBox(text, "Error", MB_OK, false);
                reporter.Alarm(text, false, true);
            }
            // Later pieces are not written past the hole: the caller writes
            // again from the first byte that did not reach the file.
            break;
        }
    }
    return written;
}

void CFileWritingThread::CountFrames(std::int64_t bytes)
{
    frameBytes += static_cast<std::uint32_t>(bytes);
    if (frameSize != 0 && frameBytes >= frameSize) {
        ++framesWritten;
        frameBytes -= frameSize;
    }
}

void CFileWritingThread::ProgressIfDue()
{
    if (!worker)
        return;
    const std::uint64_t now = clock.TickMs();
    if (now - lastProgressTick < progressPeriodMs)
        return;
    PostProgress(earlierFilesBytes, ShownFileBytes());
    lastProgressTick = now;
}

std::uint64_t CFileWritingThread::ShownFileBytes() const
{
    return LoopFileOn() && loopMaxExtent != 0 ? loopMaxExtent : currentFileBytes;
}

void CFileWritingThread::CutBackToWholeUnit()
{
    const std::int64_t unit = hasSdiHeader ? frameSize : settings.IsTsMode() ? stream.unit : 0;
    const std::int64_t position = FilePosition();
    if (unit <= 0 || position <= wholeUnitsFrom)
        return;
    const std::int64_t partial = (position - wholeUnitsFrom) % unit;
    // Only at the end of a file: inside a wrapped loop file the bytes after
    // the position are the older lap's.
    struct stat info {};
    if (partial == 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || position < info.st_size)
        return;
    if (::ftruncate(fd, position - partial) != 0 || ::lseek(fd, position - partial, SEEK_SET) < 0)
        return;
    currentFileBytes -= std::min(currentFileBytes, static_cast<std::uint64_t>(partial));
    frameBytes = 0;
}

void CFileWritingThread::EndRunByItself()
{
    CloseFileLocked(false);
    if (worker)
        worker->PostToThread(WM_WRITER_STOPPED, NewPayload<std::uint64_t>(earlierFilesBytes),
                             NewPayload<std::uint64_t>(currentFileBytes));
}

// Returns false when writing cannot go on into a further file.
bool CFileWritingThread::RollOver(bool stopping)
{
    SettingsStore& s = settings;
    if (s.GetRecordOption() == RECORD_OPTION_SINGLE_FILE) {
        if (s.GetLoopFile()) {
            loopMaxExtent = std::max(loopMaxExtent, currentFileBytes);
            currentFileBytes = 0;
            if (!stopping)
                MainWindowHolder::Post(WM_FILE_TIME_RESET, 0, 0);
            loopWrapOffset = FilePosition();
            s.SetLoopWrapOffset(loopWrapOffset);
            const std::int64_t start = hasSdiHeader ? headerSize : 0;
            ::lseek(fd, start, SEEK_SET);
            wholeUnitsFrom = start;
            s.SetLoopStartOffset(start);
            loopWrapped = true;
            return true;
        }
        if (stopping)
            return false; // the file is full; the stop closes it
        EndRunByItself();
        return false;
    }

    const bool last = WritesLastSeriesFile();
    CloseCurrentFile();
    if (last) {
        if (!stopping)
            EndRunByItself();
        StoreFileIndex(1);
        indexAdvancedAtClose = stopping;
        return false;
    }
    AdvanceFileIndex();
    // Counted before the window hears of the new file: its next split asks
    // whether that file is the last.
    ++seriesFiles;
    MainWindowHolder::Post(WM_FILE_TIME_RESET, 0, 0);
    if (OpenNextFile() != 0) {
        // Nothing would take what is recorded: the run ends here (a stop
        // on its way ends it anyway).
        if (!stopping)
            EndRunByItself();
        return false;
    }
    // Told after the opening, with the index the file really has.
    PostToWindow(WM_NEW_FILE_CREATED, 0, NewPayload<std::int32_t>(s.GetFileIndex()));
    if (s.GetDeletionMethod() != DELETION_NONE)
        PostEraseOldFiles(s.GetFileIndex());
    return true;
}

// ---------------------------------------------------------------------------
// Closing

int CFileWritingThread::CloseFile()
{
    std::lock_guard guard(stateLock);
    return CloseFileLocked(true);
}

int CFileWritingThread::CloseFileLocked(bool drain)
{
    SettingsStore& s = settings;
    s.SetRecordingActive(false);
    if (fd >= 0 && drain && buffer)
        DrainLocked();
    seriesClaim.Release(); // the series may have another recorder now
    if (fd < 0) {
        DiscardRest();
        return 0;
    }
    const bool loop = LoopFileOn();
    if (loop) {
        const std::int64_t end = FilePosition();
        s.SetLoopEndOffset(end);
        if (!loopWrapped)
            s.SetLoopWrapOffset(end);
    }
    const std::string closed = fileName;
    CloseCurrentFile();
    spare.Discard(); // the run is over: its pages go back
    if (loop && loopWrapped && fileManager) {
        LoopReorderJob job;
        job.path = closed;
        job.kind = s.GetSdiMode() ? LoopFileKind::Sdi : LoopFileKind::Other;
        job.loopStartOffset = static_cast<std::uint64_t>(s.GetLoopStartOffset());
        job.wrapOffset = static_cast<std::uint64_t>(s.GetLoopWrapOffset());
        job.endOffset = static_cast<std::uint64_t>(s.GetLoopEndOffset());
        CFileManagementThread* manager = fileManager;
        finisher.Then([manager, job = std::move(job)]() mutable { manager->PostReorderLoopFile(std::move(job)); });
    }
    loopWrapped = false;
    DiscardRest();
    return 0;
}

// A stop writes everything already committed to the buffer before the file
// is closed, following the file's size limit and series as a pass would,
// and reports its progress as a pass does: a long drain is seen going on.
void CFileWritingThread::DrainLocked()
{
    for (;;) {
        std::int32_t oneBlock = 1;
        const LoopEnd end = WriteBlocks(false, oneBlock);
        if (end == LoopEnd::Budget) {
            ProgressIfDue();
            continue;
        }
        if (end != LoopEnd::Limit || fd < 0)
            return;
        if (!RollOver(true) || fd < 0)
            return;
    }
}

void CFileWritingThread::CloseCurrentFile()
{
    if (fd < 0)
        return;
    if (hasSdiHeader)
        RewriteSdiHeader();
    // The run is done with the file: another recording may take the name
    // while the file is still being made durable.
    UnlockRecordFile(fd);
    if (reservedBytes > 0)
        SpareFile::TrimAfter(fd, ::lseek(fd, 0, SEEK_END), std::exchange(reservedBytes, 0));
    os::StopCountingSpacePastEnd(fd); // it holds nothing past its end now
    finisher.Finish(fd, fileId);
    if (fileManager && settings.GetDeletionMethod() == DELETION_BY_COUNT && IsSeriesName(settings))
        keptFiles.push_back({fileName, fileId, currentFileBytes + (hasSdiHeader ? headerSize : 0), fileFolder});
    fd = -1;
}

// ---------------------------------------------------------------------------
// SDI header

bool CFileWritingThread::WriteSdiHeaderAtOpen()
{
    {
        // The header at close describes the same standard as at opening,
        // also when the signal was lost in between.
        std::lock_guard guard(standardLock);
        fileStandard = videoStandard;
        fileDescription = videoDescription;
    }
    fileSampleMode = settings.GetSdiSampleMode();
    const SdiFileHeader header = BuildSdiFileHeader(fileStandard, fileDescription, fileSampleMode, 0);
    frameSize = header.frameSize;
    frameBytes = 0;
    framesWritten = 0;
    std::uint8_t bytes[SdiFileHeader::kBufferSize] = {};
    headerSize = static_cast<std::int64_t>(header.Serialise(bytes));
    const std::int64_t written = WriteBlock(bytes, headerSize);
    return written == headerSize;
}

std::uint32_t CFileWritingThread::FramesInFile() const
{
    if (!loopWrapped)
        return static_cast<std::uint32_t>(framesWritten);
    // A wrapped loop file holds its frames from the end of the header up to
    // the farther of the last wrap and the current position; the frames of
    // the laps that were overwritten are gone.
    const std::int64_t extent = std::max(loopWrapOffset, FilePosition()) - headerSize;
    return extent > 0 && frameSize != 0 ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(extent) / frameSize)
                                        : 0;
}

void CFileWritingThread::RewriteSdiHeader()
{
    const SdiFileHeader header = BuildSdiFileHeader(fileStandard, fileDescription, fileSampleMode, FramesInFile());
    frameSize = header.frameSize;
    std::uint8_t bytes[SdiFileHeader::kBufferSize] = {};
    const std::size_t size = header.Serialise(bytes);
    framesWritten = 0;
    frameBytes = 0;
    if (::lseek(fd, 0, SEEK_CUR) < 0) {
        if (errno != 0)
            reporter.Alarm(TempString("Error updating SDI header 1 (%d)", errno).str(), false, true);
        return;
    }
    // pwrite leaves the file position where it is.
    ssize_t n = -1;
    do {
        n = ::pwrite(fd, bytes, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(size))
        reporter.Alarm("Error writing updated SDI header", false, true);
}

// ---------------------------------------------------------------------------
// Opening

bool CFileWritingThread::IsOpenFile(const std::string& name) const
{
    if (fd < 0)
        return false;
    // Compared as files, so that another spelling of the path counts too
    // and a file deleted while recording does not.
    struct stat named {};
    struct stat open {};
    return ::stat(name.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

int CFileWritingThread::NameSpare(const std::string& name, int& handle, std::int64_t& reserved, os::UniqueFd& reached)
{
    if (spareTaken.fd < 0)
        return ENOENT;
    // As strict as O_EXCL: a name that is there already is never taken over.
    os::WritePlace place;
    int linked = os::FindWritePlace(name, os::LastName::Keep, &place, nullptr);
    if (linked == 0)
        linked = SpareFile::Link(spareTaken.fd, place.Folder(), place.Name());
    if (linked == EEXIST)
        return linked; // kept for the next name
    if (linked == 0) {
        reached.Reset(::fcntl(place.Folder(), F_DUPFD_CLOEXEC, 0));
        handle = std::exchange(spareTaken.fd, -1);
        reserved = spareTaken.bytes;
    } else {
        spare.Return(std::exchange(spareTaken.fd, -1));
    }
    return linked;
}

int CFileWritingThread::CreateFile(const std::string& name, bool ownName)
{
    int handle = -1;
    std::int64_t reserved = 0;
    os::UniqueFd reached;
    openRefusal.clear();
    // Links on the way are followed only where their owner may lead the
    // program's writes (os::OpenToWrite says why one is not).
    if (ownName) {
        // A name the program made: a file already there (an earlier run,
        // another recorder, a planted link) is never written over.
        if (NameSpare(name, handle, reserved, reached) == EEXIST)
            return EEXIST;
        if (handle < 0)
            handle = os::OpenToWrite(name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666, os::kWriteRegular,
                                     &openRefusal, &reached);
        if (handle < 0)
            return errno;
    } else {
        // Only files and devices take a recording; a FIFO without a reader
        // cannot hold the opening.
        handle = os::OpenToWrite(name, O_WRONLY | O_CREAT | O_NOCTTY, 0666, os::kWriteRegular | os::kWriteDevice,
                                 &openRefusal, &reached);
        if (handle < 0)
            return errno;
    }
    // Truncated only once it is ours: a file that another recording is
    // writing keeps what it holds.
    FileFinisher::FileId id;
    if (!LockRecordFile(handle, id)) {
        ::close(handle);
        return EAGAIN;
    }
    struct stat info {};
    if (!ownName && ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(handle, 0) != 0) {
        const int error = errno;
        ::close(handle);
        return error;
    }
    fd = handle;
    fileId = id;
    fileName = name;
    reservedBytes = reserved;
    struct stat now {};
    struct stat before {};
    // The files of one folder share its descriptor: a long series holds one, not one per kept file.
    if (!fileFolder || ::fstat(reached.Get(), &now) != 0 || ::fstat(fileFolder->Get(), &before) != 0 ||
        now.st_dev != before.st_dev || now.st_ino != before.st_ino)
        fileFolder = std::make_shared<const os::UniqueFd>(reached.Release());
    if (ownName)
        runFiles->Add(NameInFolder(name), id);
    return 0;
}

bool CFileWritingThread::FileBegun(int createError, const std::string& name, const char* createdText)
{
    if (createError != 0) {
        const std::string reason = !openRefusal.empty()    ? openRefusal
                                   : createError == EAGAIN ? std::string("in use by another recording")
                                                           : SystemErrorText(createError);
        openFailure = "cannot open " + name + " (" + reason + ")";
        reporter.Alarm("Failed to access or open the file: " + name, false, true);
        app.SetFlag(APP_FLAG_FILE_ERROR);
        return false;
    }
    hasSdiHeader = settings.GetSdiMode();
    if (hasSdiHeader)
        WriteSdiHeaderAtOpen();
    wholeUnitsFrom = FilePosition();
    {
        std::lock_guard guard(nameLock);
        recordedName = name;
    }
    reporter.Info(createdText + name, false, true);
    return true;
}

bool CFileWritingThread::BeginFile(const std::string& name, const char* createdText, bool goesOn, bool keepUnit)
{
    stream.BeginFile(goesOn, keepUnit);
    const SettingsStore& s = settings;
    const std::string programNamed = s.GetProgramNamedRecordFile();
    const bool ownName = !programNamed.empty() && s.GetRecordFile() == programNamed;
    int error = CreateFile(name, ownName);
    std::string created = name;
    // A time-stamped name of the program's that is taken: the recording
    // goes into the first free one numbered after it.
    const std::string extension = RecordFileExtension(RecordInputKindOf(s));
    constexpr int kLastNumber = 1 + kTakenNameAttempts;
    for (int number = 2; ownName && error == EEXIST && number <= kLastNumber; ++number) {
        created = NumberedFileName(name, extension, number);
        error = CreateFile(created, true);
    }
    if (ownName && error == EEXIST) {
        // Said of the name asked for, with the folder where all were taken.
        created = name;
        openRefusal = "File exists, as do its numbered names _2 to _" + std::to_string(kLastNumber) + " in " +
                      std::filesystem::path(name).parent_path().string();
    }
    return FileBegun(error, created, createdText);
}

bool CFileWritingThread::BeginSeriesFile(std::int32_t& index, const std::function<std::string(std::int32_t)>& nameOf,
                                         const char* createdText, bool goesOn, bool keepUnit)
{
    stream.BeginFile(goesOn, keepUnit);
    std::string name = nameOf(index);
    const std::string directory = std::filesystem::path(name).parent_path().string();
    spareTaken = spare.Take(directory);
    int error = CreateFile(name, true);
    const std::int32_t wanted = index;
    for (int attempt = 0; error == EEXIST && attempt < kTakenNameAttempts; ++attempt) {
        // The name is taken: the series goes on with the next index.
        index = index < kMaxFileIndex ? index + 1 : FirstIndex(settings);
        name = nameOf(index);
        error = CreateFile(name, true);
    }
    spare.Return(std::exchange(spareTaken, {}).fd);
    if (!FileBegun(error, name, createdText))
        return false;
    // The next file's pages are taken while this one is written.
    if (const std::int64_t maxSize = settings.GetMaxFileSizeBytes(); maxSize > 0)
        spare.Prepare(directory, maxSize);
    if (index != wanted)
        StoreFileIndex(index); // the index of the file created
    return true;
}

std::string CFileWritingThread::NextSeriesName(std::int32_t index, std::int64_t at)
{
    const SettingsStore& s = settings;
    std::tm local{};
    clock.ToLocal(at, local);
    return SeriesFileName(s.GetRecordDirectory(), s.GetBaseFileName(), local, index,
                          RecordFileExtension(RecordInputKindOf(s)));
}

std::function<std::string(std::int32_t)> CFileWritingThread::SeriesNamesAt(std::int64_t at, bool expandPlaceholders)
{
    return [this, at, expandPlaceholders](std::int32_t index) {
        std::string name = NextSeriesName(index, at);
        if (expandPlaceholders) {
            std::tm local{};
            clock.ToLocal(at, local);
            ExpandTimePlaceholders(name, local);
        }
        return name;
    };
}

std::string CFileWritingThread::CurrentSingleName(std::int64_t at)
{
    const SettingsStore& s = settings;
    std::tm local{};
    clock.ToLocal(at, local);
    // A device (such as /dev/null) is written as it is named.
    std::error_code error;
    const bool device = std::filesystem::is_character_file(s.GetRecordFile(), error);
    return SingleFileName(s.GetRecordFile(), device ? std::string() : RecordFileExtension(RecordInputKindOf(s)),
                          s.GetRecordMode() == RECORD_MODE_MANUAL, local);
}

int CFileWritingThread::OpenFirstFile()
{
    std::lock_guard guard(stateLock);
    SettingsStore& s = settings;
    durationReached.store(false);
    durationTime.store(0); // a period end of an earlier run names nothing
    openFailure.clear();
    writeFailures.Clear();
    nextFileRequested.store(false);
    if (s.GetRecordFile().empty()) {
        loopWrapped = false;
        return -1;
    }
    CloseCurrentFile(); // its header counts as the file's wrap state says
    keptFiles.clear();
    runFiles = std::make_shared<RunFiles>();
    loopWrapped = false;
    loopWrapOffset = 0;

    currentFileBytes = earlierFilesBytes = loopMaxExtent = 0;
    ReleaseBlock(); // what the buffer holds is dropped below
    consecutiveWriteFailures = 0;
    indexAdvancedAtClose = false;
    // The index belongs to the section of this run, whatever the
    // user-interface thread switches to while it runs.
    profileSection = ProfileSection::Get();

    const std::int64_t now = clock.NowSeconds();
    std::int32_t index = s.GetFileIndex();
    if (IsSeriesName(s)) {
        const SeriesClaim::Taken claim = ClaimSeries();
        const std::optional<std::int32_t> stored = s.GetResetIndexAtRestart() ? std::nullopt : StoredIndex();
        index = FirstIndexOfRun(stored, claim.abandoned);
        const auto names = SeriesNamesAt(now, false);
        if (claim.refused) {
            FileBegun(EAGAIN, names(index), "File created: ");
            return -1;
        }
        if (index != stored)
            StoreFileIndex(index);
        else
            s.SetFileIndex(index);
        seriesFirstIndex = index;
        seriesFiles = 1;
        if (!BeginSeriesFile(index, names, "File created: ", false, false)) {
            seriesClaim.Release();
            return -1;
        }
    } else {
        seriesClaim.Release();
        if (!BeginFile(CurrentSingleName(now), "File created: ", false, false))
            return -1;
    }
    const bool multiple = s.GetRecordOption() == RECORD_OPTION_MULTIPLE_FILES;
    if (s.GetRecordMode() != RECORD_MODE_MANUAL && multiple)
        PostToWindow(WM_NEW_FILE_CREATED, 0, NewPayload<std::int32_t>(index));
    s.SetLoopStartOffset(FilePosition());
    if (multiple && index == 1 && s.GetDeletionMethod() != DELETION_NONE)
        PostEraseOldFiles(index);
    buffer->Reset();
    PostProgress(0, 0);
    return 0;
}

int CFileWritingThread::OpenNextFile()
{
    SettingsStore& s = settings;
    if (s.GetRecordFile().empty())
        return -1;
    CloseCurrentFile();
    earlierFilesBytes += currentFileBytes;
    currentFileBytes = 0;
    durationReached.store(false);

    const std::int64_t periodEnd = durationTime.exchange(0);
    const std::int64_t at = periodEnd != 0 ? periodEnd : clock.NowSeconds();
    // The cut was made on a packet boundary: the stream goes on.
    const bool ts = s.IsTsMode();
    if (s.GetRecordOption() == RECORD_OPTION_MULTIPLE_FILES) {
        std::int32_t index = s.GetFileIndex();
        if (index > kMaxFileIndex)
            index = FirstIndex(s);
        StoreFileIndex(index);
        DeleteOverdueFiles();
        if (!BeginSeriesFile(index, SeriesNamesAt(at, false), "New file created: ", ts, ts))
            return -1;
    } else if (!BeginFile(CurrentSingleName(at), "New file created: ", ts, ts)) {
        return -1;
    }
    PostProgress(earlierFilesBytes, currentFileBytes);
    return 0;
}

bool CFileWritingThread::OpenFileOnRequest()
{
    SettingsStore& s = settings;
    if (s.GetRecordFile().empty()) {
        CloseCurrentFile();
        return false;
    }

    const std::int64_t now = clock.NowSeconds();
    const bool multiple = s.GetRecordOption() == RECORD_OPTION_MULTIPLE_FILES;
    const auto seriesNames = SeriesNamesAt(now, s.GetRecordMode() == RECORD_MODE_MANUAL);
    std::string name;
    std::int32_t index = 0;
    if (multiple) {
        const std::optional<std::int32_t> stored = s.GetResetIndexAtRestart() ? std::nullopt : StoredIndex();
        index = stored ? *stored + 1 : FirstIndex(s);
        if (index > kMaxFileIndex)
            index = FirstIndex(s);
        StoreFileIndex(index);
        name = seriesNames(index);
    } else {
        name = CurrentSingleName(now);
    }

    if (IsOpenFile(name)) {
        // Creating it anew would truncate what this run has just recorded:
        // the recording goes on in it, with its counts, loop offsets and
        // SDI frame count as they are.
        reporter.Info("File continued: " + fileName, false, true);
        if (multiple)
            PostToWindow(WM_NEW_FILE_CREATED, 0, NewPayload<std::int32_t>(index));
        PostProgress(earlierFilesBytes, ShownFileBytes());
        return true;
    }

    CloseCurrentFile();
    keptFiles.clear(); // no longer counted among this run's bytes
    currentFileBytes = earlierFilesBytes = loopMaxExtent = 0;
    loopWrapped = false;
    loopWrapOffset = 0;
    // The rest of a block cut on a packet boundary opens this file: the
    // stream goes on in it with its packet size.
    const bool goesOn = stream.HasRest();
    if (multiple) {
        if (ClaimSeries().refused)
            return FileBegun(EAGAIN, name, "File created: ");
        seriesFirstIndex = index;
        seriesFiles = 1;
        if (!BeginSeriesFile(index, seriesNames, "File created: ", goesOn, goesOn))
            return false;
    } else {
        seriesClaim.Release();
        if (!BeginFile(name, "File created: ", goesOn, goesOn))
            return false;
    }
    if (multiple)
        PostToWindow(WM_NEW_FILE_CREATED, 0, NewPayload<std::int32_t>(index));
    s.SetLoopStartOffset(FilePosition());
    PostProgress(0, 0);
    return true;
}
