/*
 * Keeps a parsed copy of the profile file in memory and parses it again only when the file's
 * identity on disk has changed. Reads take the mutex, refresh that copy and look the value up in
 * it. Writes go through one commit path: resolve links, take the lock between processes, refresh,
 * apply the change, then replace the file as a whole. A damaged file's text is held from the
 * refresh until a commit has saved it beside the profile.
 */
#include "engine/settings/FileProfileStore.h"

#include "os/HomeDirectory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// "a/b" gives "a", "b" gives "." and "/b" gives "/", so the result can always be opened as a
// directory.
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
    // Parents come first, because mkdir creates only the last component; the recursion ends at an
    // existing directory, "/" or ".".
    MakeDirs(ParentDir(dir));
    ::mkdir(dir.c_str(), 0700);
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than offered: if 10 of 25 are taken, the next call offers the
        // remaining 15 from offset 10.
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

const char* KindOf(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return "a directory";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFIFO:
        return "a FIFO";
    case S_IFSOCK:
        return "a socket";
    default:
        return "not a regular file";
    }
}

// The file that a write replaces: the path itself or, when it is a symbolic
// link, the file the link leads to (which need not exist yet), so that the
// link stays and its target sees the change. False, with the reason, when
// the path leads to anything but a regular file.
bool ResolveTarget(const std::string& path, std::string* target, std::string* why)
{
    std::string p = path;
    // lstat looks at the link itself, so each pass follows one link; the limit of 40 ends a chain
    // that leads back to itself.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
            *target = p; // absent (or unreachable: the write says why)
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            *why = std::string("it is ") + KindOf(st.st_mode);
            return false;
        }
        // The size reported for a link may be 0, so 4096 bytes are added; readlink returns the
        // length and writes no terminator, hence the resize below.
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 4096, '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n < 0) {
            *why = std::string("its link cannot be read (") + std::strerror(errno) + ")";
            return false;
        }
        link.resize(static_cast<size_t>(n));
        // A relative link counts from the directory that holds it: "/a/b" leading to "../c"
        // becomes "/a/../c".
        p = !link.empty() && link[0] == '/' ? link : ParentDir(p) + "/" + link;
    }
    *why = "it is a chain of too many symbolic links";
    return false;
}

// Holds the advisory lock that serialises writers of one profile file.
class ProcessLock {
public:
    explicit ProcessLock(const std::string& path)
    {
        // The lock sits on a separate file because each save renames a new file over the profile,
        // and a lock on the replaced one would not hold back a process opening the new one.
        fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~ProcessLock()
    {
        // Closing the descriptor also releases the flock.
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

// stat follows links, so a change to a linked target is noticed too; a failed stat counts as an
// absent file. The time is kept in nanoseconds: 2 s and 5 ns give 2000000005.
FileProfileStore::FileIdentity FileProfileStore::Identify() const
{
    FileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return id;
    id.exists = true;
    id.type = st.st_mode & S_IFMT;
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
    // The identity is recorded before the file is read, so a bad file is not parsed again at each
    // access, while a file replaced during the read differs at the next one.
    checked = true;
    loaded = now;
    damaged = false;
    damagedText.clear();
    if (!now.exists) {
        data = ProfileData();
        return;
    }

    std::string problem;
    std::string text;
    bool readOk = false;
    int err = 0;
    // Reading a FIFO or a device would block or never end.
    int fd = now.type == S_IFREG ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    // The path may lead to something else by the time it is opened, so the type is checked again
    // on the descriptor itself.
    struct stat opened {};
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))) {
        ::close(fd);
        fd = -1;
        now.type = opened.st_mode & S_IFMT;
    }
    if (now.type != S_IFREG) {
        problem = "Profile file " + path + " is not a regular file (" + KindOf(now.type) +
                  "); default settings are used and nothing is saved to it";
    } else if (fd >= 0) {
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                text.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // Only a read of 0 bytes marks the end of the file; after an error the partial text is
            // not parsed.
            readOk = (n == 0);
            if (n < 0)
                err = errno;
            break;
        }
        ::close(fd);
    } else {
        err = errno;
    }

    data = ProfileData();
    if (problem.empty() && !readOk) {
        problem = "Profile file " + path + " cannot be read (" + std::strerror(err) +
                  "); default settings are used until a setting is saved";
    } else if (problem.empty()) {
        std::vector<int> badLines;
        data = ProfileData::Parse(text, &badLines);
        if (badLines.empty())
            return;
        // What can be read is kept; the file as it is stays beside the
        // profile once a write replaces it.
        damaged = true;
        damagedText = std::move(text);
        problem = "Profile file " + path + " is damaged at line";
        problem += badLines.size() > 1 ? "s " : " ";
        // At most ten line numbers are listed; with 12 bad lines the first ten are followed by ",
        // ...".
        for (size_t k = 0; k < badLines.size() && k < 10; ++k)
            problem += (k ? ", " : "") + std::to_string(badLines[k]);
        if (badLines.size() > 10)
            problem += ", ...";
        problem += "; what cannot be read is dropped, the other settings are kept, and the file as it is now is "
                   "kept as " +
                   path + kDamagedSuffix + " before it is next saved";
    }
    // The same file state is reported once; a changed file that still has a problem is reported
    // again.
    if (!hasReported || !(reported == now)) {
        hasReported = true;
        reported = now;
        Report(problem);
    }
}

int FileProfileStore::WriteFileLocked(const std::string& file, const std::string& text)
{
    // The temporary file lies in the target's directory because rename cannot cross file systems.
    std::string tmp = file + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return errno;
    // mkstemp creates the file for its owner only, so the permissions of the file being replaced
    // are carried over.
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
    int err = 0;
    // The data must be on disk before the rename, or a crash could leave the profile's name on an
    // incomplete file.
    if (!WriteAll(fd, text) || ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(tmp.c_str(), file.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return err;
    }
    // The rename is an entry in the directory, which needs its own fsync to survive a crash.
    int dfd = ::open(ParentDir(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

bool FileProfileStore::CommitLocked(const std::function<bool(ProfileData&)>& change)
{
    // The directory must exist before the lock file can be created in it.
    MakeDirs(ParentDir(path));
    std::string target, why;
    if (!ResolveTarget(path, &target, &why)) {
        if (lastWriteError != kRefused)
            Report("Profile file " + path + " is not saved: " + why + ", and it is left as it is");
        lastWriteError = kRefused;
        return false;
    }
    // Locking the resolved target gives processes that reach it through different links the same
    // lock. The refresh must follow the lock, or a change saved by another process in between
    // would be overwritten.
    ProcessLock lock(target);
    RefreshLocked();
    // When the change reports false, nothing is written and the commit still succeeds.
    if (!change(data))
        return true;
    std::string failed;
    int err = 0;
    if (damaged) {
        err = WriteFileLocked(target + kDamagedSuffix, damagedText);
        if (err != 0)
            failed = target + kDamagedSuffix; // the damaged file is not replaced without its copy
        else
            damaged = false;
    }
    if (err == 0) {
        err = WriteFileLocked(target, data.Serialize());
        failed = path;
    }
    if (err != 0) {
        // Reported once per kind of failure; every failed write still returns false.
        if (err != lastWriteError)
            Report("Profile file " + failed + " could not be written (" + std::strerror(err) + ")");
        lastWriteError = err;
        return false;
    }
    // Clearing the error lets the same kind of failure be reported again after a successful save.
    lastWriteError = 0;
    // Taking over the new identity keeps the next access from parsing the file just written.
    loaded = Identify();
    return true;
}

std::optional<std::int32_t> FileProfileStore::ReadInt(const std::string& section, const std::string& name)
{
    // The mutex covers refresh and lookup together, since a refresh replaces the data. No process
    // lock is needed: rename shows a reader either the old file or the new one, whole.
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
    // The change runs inside the commit, after the refresh, so it applies to the newest content of
    // the file.
    return CommitLocked([&](ProfileData& d) { return d.Write(section, name, value); });
}

bool FileProfileStore::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    std::lock_guard lock(mutex);
    return CommitLocked([&](ProfileData& d) { return d.Write(section, name, value); });
}

bool FileProfileStore::DeleteValue(const std::string& section, const std::string& name)
{
    std::lock_guard lock(mutex);
    return CommitLocked([&](ProfileData& d) { return d.Delete(section, name); });
}
