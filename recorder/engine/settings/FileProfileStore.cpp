#include "engine/settings/FileProfileStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ParentDir(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

void MakeDirs(const std::string& dir)
{
    if (dir.empty() || dir == "/" || dir == ".")
        return;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0)
        return;
    MakeDirs(ParentDir(dir));
    ::mkdir(dir.c_str(), 0700);
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Holds the advisory lock that serialises writers of one profile file.
class ProcessLock {
public:
    explicit ProcessLock(const std::string& path)
    {
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~ProcessLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace

FileProfileStore::FileProfileStore(std::string path, Reporter reporter)
    : path_(std::move(path)),
      reporter_(std::move(reporter))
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
        std::string home;
        if (const char* h = std::getenv("HOME"); h && *h) {
            home = h;
        } else {
            struct passwd pw {};
            struct passwd* result = nullptr;
            char buf[4096];
            if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &result) == 0 && result)
                home = result->pw_dir;
        }
        base = home + "/.config";
    }
    return base + "/VEREZE/Brisel+.conf";
}

FileProfileStore::FileIdentity FileProfileStore::Identify() const
{
    FileIdentity id;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0)
        return id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
}

void FileProfileStore::Report(const std::string& text)
{
    if (reporter_)
        reporter_(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

void FileProfileStore::RefreshLocked()
{
    FileIdentity now = Identify();
    if (checked_ && now == loaded_)
        return;
    checked_ = true;
    loaded_ = now;
    if (!now.exists) {
        data_ = ProfileData();
        return;
    }

    std::string text;
    bool readOk = false;
    int err = 0;
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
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

    std::string problem;
    if (!readOk) {
        problem = "Profile file " + path_ + " cannot be read (" + std::strerror(err) + ")";
    } else {
        int badLine = 0;
        if (auto parsed = ProfileData::Parse(text, &badLine)) {
            data_ = std::move(*parsed);
            return;
        }
        problem = "Profile file " + path_ + " is damaged at line " + std::to_string(badLine);
    }
    // Defaults apply; the damaged file stays untouched until a value is written.
    data_ = ProfileData();
    if (!hasReported_ || !(reported_ == now)) {
        hasReported_ = true;
        reported_ = now;
        Report(problem + "; default settings are used until a setting is saved");
    }
}

int FileProfileStore::WriteFileLocked(const std::string& text)
{
    std::string tmp = path_ + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return errno;
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
    int err = 0;
    if (!WriteAll(fd, text) || ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(tmp.c_str(), path_.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return err;
    }
    int dfd = ::open(ParentDir(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

bool FileProfileStore::CommitLocked(const std::function<bool(ProfileData&)>& change)
{
    MakeDirs(ParentDir(path_));
    ProcessLock lock(path_);
    RefreshLocked();
    if (!change(data_))
        return true;
    if (int err = WriteFileLocked(data_.Serialize()); err != 0) {
        // Reported once per kind of failure; every failed write still returns false.
        if (err != lastWriteError_)
            Report("Profile file " + path_ + " could not be written (" + std::strerror(err) + ")");
        lastWriteError_ = err;
        return false;
    }
    lastWriteError_ = 0;
    loaded_ = Identify();
    return true;
}

std::optional<int32_t> FileProfileStore::ReadInt(const std::string& section, const std::string& name)
{
    std::lock_guard lock(mutex_);
    RefreshLocked();
    return data_.ReadInt(section, name);
}

std::optional<std::string> FileProfileStore::ReadString(const std::string& section, const std::string& name)
{
    std::lock_guard lock(mutex_);
    RefreshLocked();
    return data_.ReadString(section, name);
}

bool FileProfileStore::WriteInt(const std::string& section, const std::string& name, int32_t value)
{
    std::lock_guard lock(mutex_);
    return CommitLocked([&](ProfileData& d) { return d.Write(section, name, value); });
}

bool FileProfileStore::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    std::lock_guard lock(mutex_);
    return CommitLocked([&](ProfileData& d) { return d.Write(section, name, value); });
}

bool FileProfileStore::DeleteValue(const std::string& section, const std::string& name)
{
    std::lock_guard lock(mutex_);
    return CommitLocked([&](ProfileData& d) { return d.Delete(section, name); });
}
