#include "engine/profile/FileProfileStore.h"

#include "os/HomeDirectory.h"
#include "os/ReplaceFile.h"
#include "os/TempFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string_view>
#include <vector>

namespace {

void MakeDirs(const std::string& dir)
{
    if (dir.empty() || dir == "/" || dir == ".")
        return;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0)
        return;
    MakeDirs(os::ParentFolder(dir));
    ::mkdir(dir.c_str(), 0700);
}

// Why the file may not be written, or "" when it may. A file without any
// write permission is read-only also for root, whom the bits do not stop.
std::string WhyNotWritable(const std::string& path, mode_t mode)
{
    if ((mode & 0222) == 0) {
        char octal[16];
        std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode & 07777));
        return std::string("it is read-only (mode ") + octal + ")";
    }
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return std::string("it may not be written (") + std::strerror(errno) + ")";
    return {};
}

// Holds the advisory lock that serialises writers of one profile file.
class ProcessLock {
public:
    explicit ProcessLock(const os::WritePlace& lockFile)
    {
        fd = ::openat(lockFile.Folder(), lockFile.Name().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~ProcessLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

private:
    int fd = -1;
};

} // namespace

FileProfileStore::FileProfileStore(std::string path, Reporter reporter)
    : path(std::move(path)),
      reporter(std::move(reporter))
{
}

std::string FileProfileStore::DefaultPath()
{
    if (const char* p = std::getenv("KELVRA_PROFILE"); p && *p)
        return p;
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') {
        base = x;
    } else {
        const std::string home = os::HomeDirectory();
        base = home + "/.config";
    }
    return base + "/VEREZE/Brisel+.conf";
}

FileProfileStore::FileIdentity FileProfileStore::Identify() const
{
    FileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return id;
    id.exists = true;
    id.type = st.st_mode & S_IFMT;
    id.mode = st.st_mode & 07777;
    id.uid = st.st_uid;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
}

void FileProfileStore::Report(const std::string& text)
{
    if (reporter)
        reporter(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

void FileProfileStore::RefreshLocked()
{
    FileIdentity now = Identify();
    if (checked && now == loaded)
        return;
    checked = true;
    loaded = now;
    damaged = false;
    damagedText.clear();
    refusal.clear();
    data = ProfileData();
    if (!now.exists) {
        ReapplyBatchesLocked();
        return;
    }

    std::string text;
    bool readOk = false;
    int err = 0;
    // Reading a FIFO or a device would block or never end.
    int fd = now.type == S_IFREG ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    struct stat opened {};
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))) {
        ::close(fd);
        fd = -1;
        now.type = opened.st_mode & S_IFMT;
    }
    if (fd >= 0) {
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                text.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            readOk = (n == 0);
            if (n < 0)
                err = errno;
            break;
        }
        ::close(fd);
    } else {
        err = errno;
    }

    // A file that could not be read whole, or that may not be written, is
    // never replaced: a save would put defaults over settings it holds.
    const std::string nothingSaved = "nothing is saved to it";
    std::string problem;
    if (now.type != S_IFREG) {
        refusal = problem = "Profile file " + path + " is not a regular file (" + os::FileKindText(now.type) +
                            "); default settings are used and " + nothingSaved;
    } else if (!readOk) {
        refusal = problem = "Profile file " + path + " cannot be read (" + std::strerror(err) +
                            "); default settings are used and " + nothingSaved;
    } else {
        std::vector<int> badLines;
        data = ProfileData::Parse(text, &badLines);
        ReapplyBatchesLocked();
        refusal = WhyNotWritable(path, now.mode);
        if (!badLines.empty()) {
            problem = "Profile file " + path + " is damaged at line";
            problem += badLines.size() > 1 ? "s " : " ";
            for (size_t k = 0; k < badLines.size() && k < 10; ++k)
                problem += (k ? ", " : "") + std::to_string(badLines[k]);
            if (badLines.size() > 10)
                problem += ", ...";
            problem += "; what cannot be read is dropped, the other settings are kept";
            if (refusal.empty()) {
                // The file as it is stays beside the profile once a write replaces it.
                damaged = true;
                damagedText = std::move(text);
                problem +=
                    ", and the file as it is now is kept as " + path + kDamagedSuffix + " before it is next saved";
            } else {
                problem += "; " + refusal + ", so " + nothingSaved;
            }
        } else if (!refusal.empty()) {
            problem = "Profile file " + path + ": " + refusal + "; its settings are used and " + nothingSaved;
        }
    }
    if (problem.empty())
        return;
    if (!hasReported || !(reported == now)) {
        hasReported = true;
        reported = now;
        Report(problem);
    }
}

void FileProfileStore::ReapplyBatchesLocked()
{
    // What batching threads hold back stays what they read.
    for (auto& [thread, batch] : batches)
        for (const Change& change : batch.changes)
            change(data);
}

bool FileProfileStore::WriteLocked(Change change)
{
    const auto batch = batches.find(std::this_thread::get_id());
    if (batch == batches.end())
        return CommitLocked(change);
    RefreshLocked();
    if (!refusal.empty()) {
        ProfileData unchanged = data;
        return !change(unchanged);
    }
    if (change(data))
        batch->second.changes.push_back(std::move(change));
    return true;
}

void FileProfileStore::BeginBatch()
{
    std::lock_guard lock(mutex);
    ++batches[std::this_thread::get_id()].depth;
}

void FileProfileStore::EndBatch()
{
    std::lock_guard lock(mutex);
    const auto batch = batches.find(std::this_thread::get_id());
    if (batch == batches.end() || --batch->second.depth > 0)
        return;
    const std::vector<Change> changes = std::move(batch->second.changes);
    batches.erase(batch);
    if (changes.empty())
        return;
    // Applied again on the file as it is now (they are already in the data
    // unless the file was read anew); the batch changed something, so the
    // file is written whatever the replay finds.
    CommitLocked([&changes](ProfileData& d) {
        for (const Change& change : changes)
            change(d);
        return true;
    });
}

bool FileProfileStore::CommitLocked(const Change& change)
{
    // Refused: the change is not kept in memory either, so that what the
    // program reads back is what the file holds.
    auto refused = [&] {
        ProfileData unchanged = data;
        return !change(unchanged);
    };
    RefreshLocked();
    if (!refusal.empty())
        return refused();
    MakeDirs(os::ParentFolder(path));
    // Reported once per kind of failure; every failed write still returns false.
    const auto failed = [this](int err, const std::string& name, const std::string& why) {
        if (!why.empty()) {
            if (lastWriteError != kRefused)
                Report("Profile file " + name + " is not saved: " + why + ", and it is left as it is");
            lastWriteError = kRefused;
        } else {
            if (err != lastWriteError)
                Report("Profile file " + name + " could not be written (" + std::strerror(err) + ")");
            lastWriteError = err;
        }
        return false;
    };
    os::WritePlace place;
    std::string why;
    if (const int err = os::FindWritePlace(path, os::LastName::Follow, &place, &why); err != 0)
        return failed(err, path, why);
    ProcessLock lock(place.Beside(place.Name() + ".lock"));
    if (!swept) {
        // Copies of writes that a killed process left behind; a writer
        // that is alive holds its copy locked.
        swept = true;
        const std::string& base = place.Name();
        os::RemoveStaleTemps(place.Folder(),
                             [&base](std::string_view stem) { return stem == base || stem == base + kDamagedSuffix; });
    }
    RefreshLocked();
    if (!refusal.empty())
        return refused();
    if (!change(data))
        return true;
    if (damaged) {
        // The damaged file is not replaced without its copy.
        const os::WritePlace copy = place.Beside(place.Name() + kDamagedSuffix);
        if (const int err = os::ReplaceFile(copy, damagedText, 0600, &why); err != 0)
            return failed(err, copy.Path(), why);
        damaged = false;
    }
    // The lock keeps other writers out while a file is rewritten in place.
    if (const int err = os::ReplaceFile(place, data.Serialize(), 0600, &why, os::Keep::OwnerAndGroupOrInPlace);
        err != 0)
        return failed(err, path, why);
    lastWriteError = 0;
    loaded = Identify();
    return true;
}

std::optional<std::int32_t> FileProfileStore::ReadInt(const std::string& section, const std::string& name)
{
    std::lock_guard lock(mutex);
    RefreshLocked();
    return data.ReadInt(section, name);
}

std::optional<std::string> FileProfileStore::ReadString(const std::string& section, const std::string& name)
{
    std::lock_guard lock(mutex);
    RefreshLocked();
    return data.ReadString(section, name);
}

bool FileProfileStore::WriteInt(const std::string& section, const std::string& name, std::int32_t value)
{
    std::lock_guard lock(mutex);
    return WriteLocked([section, name, value](ProfileData& d) { return d.Write(section, name, value); });
}

bool FileProfileStore::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    std::lock_guard lock(mutex);
    return WriteLocked([section, name, value](ProfileData& d) { return d.Write(section, name, value); });
}

bool FileProfileStore::DeleteValue(const std::string& section, const std::string& name)
{
    std::lock_guard lock(mutex);
    return WriteLocked([section, name](ProfileData& d) { return d.Delete(section, name); });
}
