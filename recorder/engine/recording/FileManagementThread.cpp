#include "engine/recording/FileManagementThread.h"

#include "engine/recording/FileWritingThread.h"

#include "engine/threads/MainWindowHolder.h"
#include "engine/profile/ProfileSection.h"
#include "engine/recording/RecordFileNames.h"
#include "engine/threads/ReportMessage.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"
#include "os/WritePlace.h"
#include "res/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned kFileIndexValueId = 1365; // name of the profile value that keeps the file index
constexpr std::int32_t kLastIndex = 99999;

std::string FileIndexValueName()
{
    const char* text = LoadResString(kFileIndexValueId);
    return text ? text : "File index controlled by application";
}

std::string Trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The loop file as the settings describe it now; used only when a
// WM_REORDER_LOOP_FILE arrives without the writer's own description.
LoopReorderJob LoopJobFromSettings(const SettingsStore& s)
{
    const RecordInputKind kind = RecordInputKindOf(s);
    LoopReorderJob job;
    job.path = s.GetRecordDirectory() + Trimmed(s.GetBaseFileName()) + RecordFileExtension(kind);
    job.kind = kind.sdi ? LoopFileKind::Sdi : LoopFileKind::Other;
    job.loopStartOffset = static_cast<std::uint64_t>(std::max<std::int64_t>(0, s.GetLoopStartOffset()));
    job.wrapOffset = static_cast<std::uint64_t>(std::max<std::int64_t>(0, s.GetLoopWrapOffset()));
    job.endOffset = static_cast<std::uint64_t>(std::max<std::int64_t>(0, s.GetLoopEndOffset()));
    return job;
}

struct Candidate {
    std::string name; // in the folder
    std::string path; // for the log
    std::uint64_t length;
    dev_t device;
    ino_t inode;
};

} // namespace

bool IsOldSeriesFile(int method, std::int64_t t, std::int32_t g, std::int32_t i, std::int32_t m, std::int64_t ageLimit,
                     bool onlyOwnFiles, std::int64_t runStart)
{
    bool old = false;
    if (method == DELETION_BY_AGE) {
        old = t < ageLimit;
    } else if (method == DELETION_BY_COUNT) {
        const std::int64_t gi = g, ii = i, mi = m;
        old = (ii >= gi && ii >= gi + mi + 1) || (ii < gi && gi + mi < ii + kLastIndex);
    }
    if (old && onlyOwnFiles)
        old = t >= runStart;
    return old;
}

CFileManagementThread& CFileManagementThread::GetInstance()
{
    static CFileManagementThread instance;
    return instance;
}

CFileManagementThread::CFileManagementThread() : CFileManagementThread(Collaborators{}) {}

CFileManagementThread::CFileManagementThread(const Collaborators& collaborators)
    : VzBaseThread("CFileManagementThread-Thread"),
      copyBuffer(new std::uint8_t[kCopyBufferSize]),
      settings(collaborators.settings ? *collaborators.settings : GetSettingsStore()),
      clock(collaborators.clock ? *collaborators.clock : os::GetSystemClock()),
      report(collaborators.report)
{
}

CFileManagementThread::~CFileManagementThread()
{
    Stop();
    // A thread that outlived the stop time-out still copies through
    // copyBuffer and takes jobs: the object lives until it has ended.
    WaitUntilEnded();
}

CFileManagementThread* CFileManagementThread::Start(VzBaseThread* w)
{
    if (started)
        return nullptr;
    started = true;
    worker = w;
    {
        std::lock_guard<std::mutex> lock(jobLock);
        running = true;
    }
    // A thread that could not be created is no thread to hand work to.
    if (VzBaseThread::Start(nullptr, THREAD_PRIORITY_LOWEST, 10))
        return this;
    std::lock_guard<std::mutex> lock(jobLock);
    running = false;
    jobDoneSignal.notify_all();
    return nullptr;
}

void CFileManagementThread::Stop()
{
    if (started)
        VzBaseThread::Stop();
}

bool CFileManagementThread::OnStart(void*, int, std::uint32_t) { return true; }

int CFileManagementThread::Run()
{
    const int code = VzBaseThread::Run();
    // Stopped while jobs were waiting: they are the files of the run that
    // just ended (a wrapped loop file, old files of a series), so they are
    // carried out, in order, before the thread ends.
    if (code == 0) {
        try {
            for (;;) {
                std::optional<Job> job;
                {
                    std::lock_guard<std::mutex> lock(jobLock);
                    if (jobs.empty())
                        break;
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                CarryOut(*job);
            }
        } catch (...) {
            // Nothing more can be done here; the waiters learn it below.
        }
    }
    std::lock_guard<std::mutex> lock(jobLock);
    running = false;
    jobDoneSignal.notify_all();
    return code;
}

void CFileManagementThread::PostToDialog(int msg, std::uint64_t lParam) const
{
    if (worker)
        MainWindowHolder::Post(msg, 0, lParam);
    else
        FreeMessagePayload(msg, 0, lParam);
}

void CFileManagementThread::SetFileWritingThread(CFileWritingThread* w) { writer.store(w); }

bool CFileManagementThread::PostJob(Job job, int msg)
{
    std::lock_guard<std::mutex> lock(jobLock);
    if (const auto* erase = std::get_if<EraseOldFilesJob>(&job)) {
        const auto waiting = std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) {
            const auto* other = std::get_if<EraseOldFilesJob>(&j);
            // The one at index 1 stays: it marks the start of the series.
            return other && other->fileIndex != 1 && other->recordDirectory == erase->recordDirectory &&
                   other->baseName == erase->baseName;
        });
        if (waiting != jobs.end()) {
            // Its message is on its way and takes the newer job.
            *waiting = std::move(job);
            return true;
        }
    }
    jobs.push_back(std::move(job));
    if (PostToThread(msg, 0, 0)) {
        ++jobsPosted;
        return true;
    }
    jobs.pop_back();
    return false;
}

bool CFileManagementThread::PostEraseOldFiles(EraseOldFilesJob job)
{
    return PostJob(std::move(job), WM_ERASE_OLD_FILES);
}

bool CFileManagementThread::PostReorderLoopFile(LoopReorderJob job)
{
    return PostJob(std::move(job), WM_REORDER_LOOP_FILE);
}

bool CFileManagementThread::WaitForQueuedJobs(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(jobLock);
    const std::uint64_t target = jobsPosted;
    jobDoneSignal.wait_for(lock, timeout, [&] { return jobsDone >= target || !running; });
    return jobsDone >= target;
}

std::optional<CFileManagementThread::Job> CFileManagementThread::TakeJob(std::size_t index)
{
    std::lock_guard<std::mutex> lock(jobLock);
    const auto it = std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.index() == index; });
    if (it == jobs.end())
        return std::nullopt;
    Job job = std::move(*it);
    jobs.erase(it);
    return job;
}

int CFileManagementThread::CarryOut(Job& job)
{
    const int rc = std::holds_alternative<EraseOldFilesJob>(job) ? EraseOldFiles(&std::get<EraseOldFilesJob>(job))
                                                                 : ReorderLoopFile(std::get<LoopReorderJob>(job));
    JobDone();
    return rc;
}

void CFileManagementThread::JobDone()
{
    std::lock_guard<std::mutex> lock(jobLock);
    ++jobsDone;
    jobDoneSignal.notify_all();
}

int CFileManagementThread::OnMessage(ThreadMessage& msg)
{
    switch (msg.id) {
    case WM_ERASE_OLD_FILES: {
        if (std::optional<Job> job = TakeJob(0))
            return CarryOut(*job);
        return EraseOldFiles(nullptr);
    }
    case WM_REORDER_LOOP_FILE: {
        if (std::optional<Job> job = TakeJob(1))
            return CarryOut(*job);
        return ReorderLoopFile(LoopJobFromSettings(settings));
    }
    default:
        return -1;
    }
}

bool CFileManagementThread::StoreFileIndex()
{
    SettingsStore& s = settings;
    const std::int32_t index = s.GetMaxFiles() != 0 ? 1 : 0;
    s.SetFileIndex(index);
    ProfileSection::WriteInt(FileIndexValueName(), index);
    return true;
}

int CFileManagementThread::EraseOldFiles(const EraseOldFilesJob* job)
{
    SettingsStore& s = settings;
    std::int32_t i = 0;
    std::string directory, base, current;
    if (job) {
        // The writer's own account: the index it is writing and the series it belongs to.
        i = job->fileIndex;
        directory = job->recordDirectory;
        base = job->baseName;
        current = job->currentFile;
    } else {
        if (!s.GetResetIndexAtRestart())
            s.SetFileIndex(ProfileSection::ReadInt(FileIndexValueName()));
        i = s.GetFileIndex();
        directory = s.GetRecordDirectory();
        base = s.GetBaseFileName();
    }
    const std::int32_t hours = s.GetEraseAgeHours();
    const std::int32_t maxFiles = s.GetMaxFiles();
    const std::int32_t method = s.GetDeletionMethod();
    const bool onlyOwn = s.GetEraseOnlyOwnFiles();

    const std::int64_t now = clock.NowSeconds();
    ageLimit = now - static_cast<std::int64_t>(hours) * 3600;
    if (i == 1)
        runStart = now - 1;
    // Without the writer's account of its files, own files are those named
    // since the recording that runs began, also when its series did not
    // begin at index 1.
    const std::int64_t started = recordStartTime.load();
    const std::int64_t ownSince = started > 0 ? started - 1 : runStart;

    if (s.GetDetailedReport() && i % 100 == 2) {
        std::string text = "File Manager task setting report <START>:\n";
        text += "Old Erase: " + std::to_string(hours) + "\n";
        text += "Max files: " + std::to_string(maxFiles) + "\n";
        text += "Erase option: " + std::to_string(method) + "\n";
        text += "File Name Multiple: " + base + "\n";
        text += "File Directory: " + directory + "\n";
        text += "File Current Index: " + std::to_string(i) + "\n";
        text += "<STOP> for File Manager setting info\n";
        report.Info(text, false, true);
    }
    if (base.empty())
        return 0;

    // The folder is worked on by descriptor: one swapped for a link since the
    // writer reached it leads the deletion nowhere else.
    os::UniqueFd reached;
    int folder = job && job->folder ? job->folder->Get() : -1;
    if (folder < 0) {
        reached.Reset(os::OpenWriteFolder(directory, nullptr));
        folder = reached.Get();
    }
    if (folder < 0)
        return 0;
    // What the run created, and in which order, whatever the clock and the names say.
    const std::shared_ptr<RunFiles> runFiles = job ? job->runFiles : nullptr;

    // The file being recorded is open for writing; Linux would let it be
    // deleted, so it is recognised by name, by identity and by its index.
    const std::string currentName = current.substr(current.find_last_of('/') + 1);
    struct stat currentStat {};
    const bool haveCurrent =
        !current.empty() && ::fstatat(folder, currentName.c_str(), &currentStat, AT_SYMLINK_NOFOLLOW) == 0;
    // A job can run after the writer has opened further files. Those carry a
    // higher index than the job's and would look like files from before an
    // index wrap; their names' times (not older than the job's file) tell them apart.
    std::int64_t currentTime = 0;
    std::int32_t currentIndex = 0;
    const bool haveCurrentTime =
        !current.empty() && ParseSeriesFileName(currentName, base, &currentTime, &currentIndex);
    // Known also when the job runs after its file is gone.
    const std::uint64_t currentOrder = job ? job->fileOrder : 0;

    std::vector<Candidate> old;
    const std::string prefix = base + "_";
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            struct stat st {};
            if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (name == currentName ||
                (haveCurrent && st.st_dev == currentStat.st_dev && st.st_ino == currentStat.st_ino))
                continue;
            std::int64_t t = 0;
            std::int32_t g = 0;
            if (!ParseSeriesFileName(name, base, &t, &g))
                continue;
            const std::optional<std::uint64_t> order =
                runFiles ? runFiles->Order(name, {st.st_dev, st.st_ino}) : std::nullopt;
            // The run's files made since the job's file are newer, also when
            // the clock stepped back between them.
            if (order && currentOrder != 0 && *order > currentOrder)
                continue;
            if (method == DELETION_BY_COUNT && g > i && haveCurrentTime && t >= currentTime)
                continue;
            if (g == i || !IsOldSeriesFile(method, t, g, i, maxFiles, ageLimit, onlyOwn && !runFiles, ownSince))
                continue;
            // Only the run's own files go, when only they may.
            if (!onlyOwn || !runFiles || order)
                old.push_back({name, directory + name, static_cast<std::uint64_t>(st.st_size), st.st_dev, st.st_ino});
        }
        ::closedir(d);
    } else if (listed >= 0) {
        ::close(listed);
    }
    std::sort(old.begin(), old.end(), [](const Candidate& a, const Candidate& b) { return a.path < b.path; });

    for (const Candidate& c : old) {
        CFileWritingThread* w = writer.load();
        // Before the unlink: afterwards the inode could already be a newer file's.
        if (w)
            w->DropFlushOf(c.device, c.inode);
        if (::unlinkat(folder, c.name.c_str(), 0) == 0) {
            if (runFiles)
                runFiles->Forget({c.device, c.inode});
            if (w) {
                std::uint64_t length = c.length;
                w->SubtractBytes(&length);
            } else if (worker) {
                std::uint64_t length = c.length;
                worker->SendToThread(WM_OLD_FILE_DELETED, ToPayloadWord(&length), 0);
            }
            report.Info("Deletion of old file: " + c.path, false, true);
        } else if (errno != ENOENT) { // else the writer deleted it first and counted it
            report.Alarm("Failed deletion of old file, " + c.path, false, true);
        }
    }
    return 0;
}

void CFileManagementThread::ReorderFailed(const std::string& text)
{
    report.Alarm(text, false, true);
    PostToDialog(WM_REORDER_DONE, NewPayload<std::string>(text));
}

int CFileManagementThread::ReorderLoopFile(const LoopReorderJob& job)
{
    PostToDialog(WM_REORDER_BEGIN);
    report.Info("File re-ordering started", false, true);

    // The copy is made and renamed beside the file, in the folder reached as
    // the writer reaches it.
    std::string error;
    os::WritePlace place;
    int rc = os::FindWritePlace(job.path, os::LastName::Follow, &place, &error);
    if (rc != 0) {
        ReorderFailed("File re-ordering failed: cannot open " + job.path + ": " +
                      (error.empty() ? std::string(std::strerror(rc)) : error));
        return -1;
    }
    rc = WriteReorderedLoopFile(
        job, place, {copyBuffer.get(), kCopyBufferSize}, kPieceSize, kSdiPieceSize,
        [this](int percent) { PostToDialog(WM_REORDER_PROGRESS, static_cast<std::uint64_t>(percent)); }, &packetSize,
        &error);
    if (rc != 0) {
        // The loop file stays as it was; the main window must still learn
        // that the re-ordering is over, and that it failed.
        ReorderFailed("File re-ordering failed: " + error);
        return -1;
    }

    PostToDialog(WM_ERASING_TEMP_DATA);
    PostToDialog(WM_GENERATING_RESULT);
    // rename replaces the wrapped file in one step: there is always one whole file.
    const std::string tempName = LoopReorderTempName(place.Name());
    if (::renameat(place.Folder(), tempName.c_str(), place.Folder(), place.Name().c_str()) != 0) {
        ReorderFailed("File re-ordering failed: cannot rename " + LoopReorderTempName(job.path));
        return -1;
    }
    PostToDialog(WM_REORDER_DONE);
    report.Info("File re-ordering finished", false, true);
    return 0;
}
