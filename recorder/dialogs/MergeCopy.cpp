#include "MergeCopy.h"

#include "engine/recording/PathParts.h"
#include "os/WritePlace.h"
#include "os/TempFiles.h"
#include "os/UniqueFd.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kMergedPrefix = "mergedFile_";

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Up to size bytes; fewer only at the end of the file. -1 on a read error.
ssize_t ReadUpTo(int fd, char* data, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Copies one source; kMergeOk, a source failure, or -1 for a write failure.
int CopyOne(const std::string& path, int number, int count, std::FILE* out, std::vector<char>& buffer,
            const MergeOptions& o)
{
    // Not blocking, and nothing but a regular file: a FIFO would wait for a
    // writer, a device might never end.
    const os::UniqueFd in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (in.Get() < 0 || ::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return kMergeSourceOpenFailed;
    const std::uintmax_t size = static_cast<std::uintmax_t>(st.st_size);
    if (size == 0)
        return kMergeSourceEmpty;
    std::uintmax_t copied = 0;
    std::uintmax_t remaining = size;
    for (;;) {
        if (o.progress)
            o.progress(number, count, double(copied) / double(size) * 100.0);
        const std::size_t ask = std::size_t(std::min<std::uintmax_t>(remaining, buffer.size()));
        const ssize_t got = ask == 0 ? 0 : ReadUpTo(in.Get(), buffer.data(), ask);
        if (got < 0)
            return kMergeSourceOpenFailed;
        const std::size_t n = static_cast<std::size_t>(got);
        if (n > 0) {
            const std::size_t put = o.write ? o.write(buffer.data(), n, out) : std::fwrite(buffer.data(), 1, n, out);
            if (put != n)
                return -1;
        }
        copied += n;
        remaining -= ask;
        if (n < buffer.size())
            break;
    }
    // A source that shrank while it was copied is not what was announced.
    if (copied != size)
        return kMergeSourceOpenFailed;
    if (o.progress)
        o.progress(number, count, 100.0);
    return kMergeOk;
}

// How the finished file takes the target's name without replacing a file
// that got there meanwhile: a hard link, else a rename that refuses to
// replace, else (neither supported) the merge is written under the name.
enum class Placement { Link, Rename, Direct };

int Link(const MergeOptions& o, int folder, const std::string& from, const std::string& to)
{
    return o.link ? o.link(folder, from.c_str(), to.c_str()) : ::linkat(folder, from.c_str(), folder, to.c_str(), 0);
}

int RenameNoReplace(const MergeOptions& o, int folder, const std::string& from, const std::string& to)
{
    return o.renameNoReplace ? o.renameNoReplace(folder, from.c_str(), to.c_str())
                             : ::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE);
}

// Tried on the fresh, empty temporary, against a free name beside it, so
// that a file system without these learns it before the copy. False when
// the folder fails otherwise.
bool ProbePlacement(int folder, std::string& temp, const MergeOptions& o, Placement* how)
{
    std::string probe;
    const int fd = os::CreateTempAt(folder, temp, 0600, &probe);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlinkat(folder, probe.c_str(), 0);
    if (Link(o, folder, temp, probe) == 0) {
        ::unlinkat(folder, probe.c_str(), 0);
        *how = Placement::Link;
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    if (RenameNoReplace(o, folder, temp, probe) == 0) {
        temp = probe;
        *how = Placement::Rename;
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    *how = Placement::Direct;
    return true;
}

// "mergedFile_YYYYmmdd_HHMMSS" at the start of a name.
bool IsMergedName(std::string_view name)
{
    if (!name.starts_with(kMergedPrefix) || name.size() < kMergedPrefix.size() + 15)
        return false;
    const std::string_view stamp = name.substr(kMergedPrefix.size(), 15);
    for (std::size_t i = 0; i < stamp.size(); ++i)
        if (i == 8 ? stamp[i] != '_' : !std::isdigit(static_cast<unsigned char>(stamp[i])))
            return false;
    return true;
}

} // namespace

std::string MergeExtension(const std::string& path)
{
    PathParts parts;
    PathParts::Split(parts, path.c_str());
    return parts.ext;
}

std::string MergeTargetName(const std::string& firstPath, const std::string& extension, std::tm localTime,
                            const std::vector<std::string>& sources)
{
    PathParts parts;
    PathParts::Split(parts, firstPath.c_str());
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &localTime);
    const std::string stem = parts.drive + parts.dir + std::string(kMergedPrefix) + stamp;
    std::string name = stem + extension;
    for (int n = 2; Exists(name) || std::find(sources.begin(), sources.end(), name) != sources.end(); ++n)
        name = stem + "_" + std::to_string(n) + extension;
    return name;
}

int MergeFilesInto(const std::vector<std::string>& sources, const std::string& target, const MergeOptions& options,
                   std::string* why)
{
    // The folder is followed once, its links as a write may follow them, and
    // held: every name below is taken in it. The name itself is only ever
    // created, never followed.
    os::WritePlace place;
    if (os::FindWritePlace(target, os::LastName::Keep, &place, why) != 0)
        return kMergeCreateFailed;
    const int folder = place.Folder();
    const std::string& name = place.Name();
    // What merges killed half-way left in this folder: whole copies of recordings.
    os::RemoveStaleTemps(folder, IsMergedName);

    std::string temp;
    int fd = os::CreateTempAt(folder, name, 0666, &temp);
    if (fd < 0)
        return kMergeCreateFailed;
    Placement how = Placement::Link;
    if (!ProbePlacement(folder, temp, options, &how)) {
        ::close(fd);
        ::unlinkat(folder, temp.c_str(), 0);
        return kMergeCreateFailed;
    }
    if (how == Placement::Direct) {
        ::close(fd);
        ::unlinkat(folder, temp.c_str(), 0);
        fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            return kMergeCreateFailed;
    }
    const std::string& written = how == Placement::Direct ? name : temp;
    File out(fdopen(fd, "wb"));
    if (!out) {
        ::close(fd);
        ::unlinkat(folder, written.c_str(), 0);
        return kMergeCreateFailed;
    }
    std::vector<char> buffer(std::max<std::size_t>(options.pieceBytes, 1));
    int result = kMergeOk;
    for (std::size_t i = 0; i < sources.size() && result == kMergeOk; ++i)
        result = CopyOne(sources[i], int(i) + 1, int(sources.size()), out.get(), buffer, options);
    // The bytes count only once they are on the disk: a full disk often
    // shows itself at the flush, not at the write.
    if (result == kMergeOk && (std::fflush(out.get()) != 0 || ::fsync(fileno(out.get())) != 0))
        result = -1;
    // Put in place while the temporary is still open and locked.
    if (result == kMergeOk && how == Placement::Link && Link(options, folder, temp, name) != 0)
        result = -1;
    if (result == kMergeOk && how == Placement::Rename && RenameNoReplace(options, folder, temp, name) != 0)
        result = -1;
    // The temporary goes in any case (after a link it is a second name); a
    // file written under the target's name goes only when the merge failed.
    if (how == Placement::Link || result != kMergeOk)
        ::unlinkat(folder, written.c_str(), 0);
    out.reset(); // after fsync, close has nothing left to report
    return result == -1 ? kMergeCreateFailed : result;
}
