/*
 * Turns a path into an open folder plus a last name, so that a write can be made relative to a
 * descriptor and not to a path that is looked up again. PathWalk keeps the folder reached so far
 * and a queue of names still to take; a link's target is spliced into the front of that queue, so
 * links and plain names go through the same loop. FindWritePlace hands the result over as a
 * WritePlace, while OpenToWrite opens the last name itself and goes back to the walk when it meets
 * a link. Errors travel as errno values, with 0 for success.
 */
#include "os/WritePlace.h"

#include "os/UniqueFd.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace os {

namespace {

constexpr int kMaxLinks = 40; // as many as the kernel follows
// A last name that changes between a link and a file this often is refused.
constexpr int kMaxChanges = 8;
constexpr int kWalkFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// Splits at '/' and drops empty names and ".", but keeps "..", whose meaning depends on the folder
// reached: "/a//./b/../c" gives a, b, .., c. Whether the path was absolute is lost here, so
// callers look at its first character themselves.
std::vector<std::string> Names(const std::string& path)
{
    std::vector<std::string> names;
    std::size_t from = 0;
    while (from <= path.size()) {
        std::size_t slash = path.find('/', from);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > from && path.compare(from, slash - from, ".") != 0)
            names.push_back(path.substr(from, slash - from));
        from = slash + 1;
    }
    return names;
}

} // namespace

std::string UserText(uid_t uid)
{
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r puts the strings of the entry in this buffer, so it must live until pw_name has
    // been copied. A failed lookup falls back to the bare number.
    std::vector<char> buffer(16384);
    const std::string number = "uid " + std::to_string(uid);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return "user " + std::string(found->pw_name) + " (" + number + ")";
    return number;
}

const char* FileKindText(mode_t mode)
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

// The walk along a path: the folder reached so far is held open, so that
// every step is taken from what the previous one found.
class PathWalk {
public:
    int Begin(const std::string& path)
    {
        if (path.empty())
            return ENOENT;
        // A trailing '/' names a folder; Names would drop it and make the path look like that of a
        // file.
        if (path.back() == '/')
            return EISDIR;
        const int err = Restart(path[0] == '/');
        for (std::string& name : Names(path))
            rest.push_back(std::move(name));
        return err;
    }

    // Takes the folders on the way until only the last name is left.
    int ToLastName(std::string* why)
    {
        while (rest.size() > 1) {
            std::string name = std::move(rest.front());
            rest.pop_front();
            if (name == "..") {
                // The parent is taken from the open folder, not by cutting the text. With /a/l
                // linking to /x/y, "/a/l/../f" leads to /x/f, and text reads "/x/y/../".
                const int up = ::openat(dir.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (up < 0)
                    return errno;
                dir.Reset(up);
                text += "../";
                continue;
            }
            // With O_PATH and O_NOFOLLOW a link is opened itself. The type check, the owner check
            // and the next step all use this one descriptor, so a rename in between cannot swap
            // what was checked.
            UniqueFd step(::openat(dir.Get(), name.c_str(), kWalkFlags));
            struct stat st {};
            if (step.Get() < 0 || ::fstat(step.Get(), &st) != 0)
                return errno;
            if (S_ISLNK(st.st_mode)) {
                if (const int err = Follow(step.Get(), st, text + name, why); err != 0)
                    return err;
                continue;
            }
            if (!S_ISDIR(st.st_mode))
                return ENOTDIR;
            dir.Reset(step.Release());
            text += name + "/";
        }
        // Reached when no name was left at all, as for the path ".".
        if (rest.empty())
            return EISDIR; // the path ends in a folder
        last = std::move(rest.front());
        rest.pop_front();
        return 0;
    }

    // The last name is the link held by link: its target takes its place.
    int FollowLast(int link, const struct stat& st, std::string* why)
    {
        // The queue is empty at this point, so the target alone supplies the new last name: in
        // "/a/", a link to "../b/f" leaves text as "/a/../b/" and last as "f".
        if (const int err = Follow(link, st, LastPath(), why); err != 0)
            return err;
        return ToLastName(why);
    }

    int Folder() const { return dir.Get(); }
    const std::string& Last() const { return last; }
    std::string LastPath() const { return text + last; }

    void TakeInto(WritePlace* place)
    {
        *place = WritePlace();
        // Ownership of the descriptor passes to place, so the walk cannot be used after this. The
        // path is built from place->name because last has been moved from by then.
        place->folder = dir.Release();
        place->name = std::move(last);
        place->path = text + place->name;
    }

private:
    int Restart(bool atRoot)
    {
        dir.Reset(::open(atRoot ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        text = atRoot ? "/" : "";
        return dir.Get() < 0 ? errno : 0;
    }

    // Only a link of the program's user, of its folder's owner or of root leads on.
    int Follow(int link, const struct stat& st, const std::string& linkText, std::string* why)
    {
        // The count covers the whole walk, so links that lead to each other end in ELOOP instead
        // of looping forever.
        if (++links > kMaxLinks)
            return ELOOP;
        struct stat folder {};
        // dir is still the folder that holds the link; this has to come before Restart, which may
        // replace it with the root.
        if (::fstat(dir.Get(), &folder) != 0)
            return errno;
        if (st.st_uid != ::geteuid() && st.st_uid != folder.st_uid && st.st_uid != 0) {
            if (why)
                *why = "the link " + linkText + " belongs to " + UserText(st.st_uid) +
                       ", who neither runs the program nor owns the folder it is in";
            return EACCES;
        }
        char target[PATH_MAX];
        // The empty name makes readlinkat read the link that is held open, the one whose owner was
        // just checked.
        const ssize_t n = ::readlinkat(link, "", target, sizeof target);
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOENT;
        // readlinkat cuts a long target without an error and adds no terminator, so a full buffer
        // counts as too long.
        if (static_cast<std::size_t>(n) >= sizeof target)
            return ENAMETOOLONG;
        const std::string to(target, static_cast<std::size_t>(n));
        // An absolute target starts again at the root; a relative one goes on from the link's own
        // folder, which dir already is.
        if (to[0] == '/')
            if (const int err = Restart(true); err != 0)
                return err;
        const std::vector<std::string> names = Names(to);
        // The target's names come before those still waiting: for "l/f" with l linking to "x/y",
        // the queue becomes x, y, f.
        rest.insert(rest.begin(), names.begin(), names.end());
        if (to.back() == '/' && rest.empty())
            return EISDIR;
        return 0;
    }

    UniqueFd dir;
    std::string text; // the folder's path as it was followed, with its '/'
    std::deque<std::string> rest;
    std::string last;
    int links = 0;
};

WritePlace::~WritePlace()
{
    if (folder >= 0)
        ::close(folder);
}

WritePlace::WritePlace(WritePlace&& other) noexcept
    : folder(std::exchange(other.folder, -1)),
      name(std::move(other.name)),
      path(std::move(other.path))
{
}

WritePlace& WritePlace::operator=(WritePlace&& other) noexcept
{
    if (this != &other) {
        if (folder >= 0)
            ::close(folder);
        // The source is left with -1, so only one of the two objects closes the descriptor.
        folder = std::exchange(other.folder, -1);
        name = std::move(other.name);
        path = std::move(other.path);
    }
    return *this;
}

WritePlace WritePlace::Beside(const std::string& otherName) const
{
    WritePlace other;
    // The copy gets a descriptor of its own, since each WritePlace closes the one it holds. If
    // duplicating fails, its folder is -1.
    other.folder = folder >= 0 ? ::fcntl(folder, F_DUPFD_CLOEXEC, 0) : -1;
    other.name = otherName;
    // path ends with name, so cutting that many characters leaves the folder: "/data/rec.wav" less
    // 7 characters is "/data/".
    other.path = path.substr(0, path.size() - name.size()) + otherName;
    return other;
}

int FindWritePlace(const std::string& path, LastName last, WritePlace* place, std::string* why)
{
    PathWalk walk;
    int err = walk.Begin(path);
    if (err == 0)
        err = walk.ToLastName(why);
    // Each turn looks at one last name and, if it is a link, replaces it with its target. With
    // LastName::Keep the name is not looked at.
    while (err == 0 && last == LastName::Follow) {
        UniqueFd at(::openat(walk.Folder(), walk.Last().c_str(), kWalkFlags));
        struct stat st {};
        if (at.Get() < 0 || ::fstat(at.Get(), &st) != 0) {
            if (errno != ENOENT)
                err = errno;
            break; // absent: the write creates it
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!S_ISREG(st.st_mode)) {
                if (why)
                    *why = std::string("it is ") + FileKindText(st.st_mode);
                err = EINVAL;
            }
            break;
        }
        err = walk.FollowLast(at.Get(), st, why);
    }
    // On failure *place keeps what it held before.
    if (err == 0)
        walk.TakeInto(place);
    return err;
}

int OpenToWrite(const std::string& path, int flags, mode_t mode, unsigned kinds, std::string* why, UniqueFd* folder)
{
    PathWalk walk;
    int err = walk.Begin(path);
    if (err == 0)
        err = walk.ToLastName(why);
    UniqueFd fd;
    mode_t refusedKind = 0;
    for (int changes = 0; err == 0;) {
        // O_NOFOLLOW makes a link fail with ELOOP, so that it goes through the owner check in
        // Follow and not through the kernel. O_NONBLOCK makes a FIFO without a reader fail with
        // ENXIO instead of blocking.
        fd.Reset(::openat(walk.Folder(), walk.Last().c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
        struct stat st {};
        if (fd.Get() >= 0) {
            // The kind is read from the opened descriptor, so it describes the very file that will
            // be written.
            if (::fstat(fd.Get(), &st) != 0)
                err = errno;
            else if (!((S_ISREG(st.st_mode) && (kinds & kWriteRegular)) ||
                       (S_ISCHR(st.st_mode) && (kinds & kWriteDevice))))
                refusedKind = st.st_mode;
            break;
        }
        err = errno;
        if ((err == ENXIO || err == EISDIR) &&
            ::fstatat(walk.Folder(), walk.Last().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISDIR(st.st_mode))) {
            refusedKind = st.st_mode; // a FIFO without a reader, a socket, a folder
            break;
        }
        // The last name is a link (O_EXCL never gets here: it finds the name
        // taken), or one the kernel refused to create through (EACCES, in a
        // sticky folder): it is followed, or refused with its name, here.
        if (err != ELOOP && err != EACCES)
            break;
        // The failed open left no descriptor, so the name is opened once more to see whether it is
        // a link. A followed link sets err to 0 and the loop tries the new last name; EACCES on
        // anything else ends it.
        UniqueFd link(::openat(walk.Folder(), walk.Last().c_str(), kWalkFlags));
        if (link.Get() >= 0 && ::fstat(link.Get(), &st) == 0 && S_ISLNK(st.st_mode))
            err = walk.FollowLast(link.Get(), st, why);
        else if (err == ELOOP)
            err = ++changes < kMaxChanges ? 0 : ELOOP; // it changed meanwhile: once more
    }
    if (refusedKind != 0) {
        if (why)
            *why = std::string("it is ") + FileKindText(refusedKind);
        err = EINVAL;
    }
    if (err == 0 && !(flags & O_NONBLOCK) && ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK) != 0)
        err = errno;
    if (err == 0 && folder) {
        // A duplicate, because the walk closes its own descriptor on return.
        folder->Reset(::fcntl(walk.Folder(), F_DUPFD_CLOEXEC, 0));
        if (folder->Get() < 0)
            err = errno;
    }
    if (err != 0) {
        errno = err;
        return -1;
    }
    return fd.Release();
}

int OpenWriteFolder(const std::string& path, std::string* why)
{
    // A name beyond the folder, never opened, makes the folder itself a step of the walk.
    WritePlace place;
    // "/data" becomes "/data/-", so data is entered as a folder and "-" stays as the last name. An
    // empty path becomes "-", which gives the current folder.
    const int err =
        FindWritePlace((path.empty() || path.back() == '/' ? path : path + "/") + "-", LastName::Keep, &place, why);
    if (err != 0) {
        errno = err;
        return -1;
    }
    return ::fcntl(place.Folder(), F_DUPFD_CLOEXEC, 0);
}

} // namespace os
