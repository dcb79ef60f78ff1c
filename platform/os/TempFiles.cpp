/*
 * Creates locked temporaries and sweeps up those left behind. The two sides meet in the name and
 * the lock: the sweep considers only names of the form that CreateTempAt builds, and tries the
 * same flock without waiting, so a file that another descriptor holds locked is passed over.
 */
#include "os/TempFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::string_view kMark = ".kelvra-";
constexpr std::size_t kRandom = 6;

// The stem of a temporary's name, or "" when the name is none.
std::string_view TempStem(std::string_view name)
{
    // The 1 demands a stem of at least one character: the mark has 8 and the random part 6, so the
    // shortest name has 15.
    if (name.size() < kMark.size() + kRandom + 1)
        return {};
    // Counted from the end, so a base that contains the mark itself still comes back whole as the
    // stem.
    const std::size_t at = name.size() - kRandom - kMark.size();
    if (name.substr(at, kMark.size()) != kMark)
        return {};
    for (char c : name.substr(at + kMark.size()))
        if (kLetters.find(c) == std::string_view::npos)
            return {};
    return name.substr(0, at);
}

} // namespace

int CreateTempAt(int folder, const std::string& base, mode_t mode, std::string* name)
{
    // One generator for each thread needs no lock. A forked child may repeat its parent's
    // sequence; O_EXCL then turns the clash into another attempt.
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = base + std::string(kMark);
        for (std::size_t i = 0; i < kRandom; ++i)
            candidate += kLetters[pick(random)];
        const int fd = ::openat(folder, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            // Only a taken name is worth another try; other errors go to the caller with openat's
            // errno.
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Best effort: a file system without locks only makes the file look stale sooner.
        ::flock(fd, LOCK_EX | LOCK_NB);
        *name = std::move(candidate);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

int RemoveStaleTemps(int folder, const std::function<bool(std::string_view stem)>& isOwnStem)
{
    // Opened anew because fdopendir takes the descriptor over and closedir closes it, while the
    // caller's must stay open; an O_PATH one could not be listed either.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!d) {
        if (listed >= 0)
            ::close(listed);
        return 0;
    }
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view stem = TempStem(e->d_name);
        if (stem.empty() || !isOwnStem(stem))
            continue;
        // O_NONBLOCK keeps a FIFO with a matching name from stalling the sweep before fstat can
        // rule it out.
        const int fd = ::openat(folder, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Held locked: its writer is alive. The lock stays ours until the name is gone.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(folder, e->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(d);
    return removed;
}

} // namespace os
