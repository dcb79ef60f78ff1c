#include "MergeCopy.h"

#include "engine/recording/PathParts.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Copies one source; kMergeOk, a source failure, or -1 for a write failure.
int CopyOne(const std::string& path, int number, int count, std::FILE* out, std::vector<char>& buffer,
            const MergeOptions& o)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    File in(std::fopen(path.c_str(), "rb"));
    if (!in || ec)
        return kMergeSourceOpenFailed;
    if (size == 0)
        return kMergeSourceEmpty;
    std::uintmax_t copied = 0;
    std::uintmax_t remaining = size;
    for (;;) {
        if (o.progress)
            o.progress(number, count, double(copied) / double(size) * 100.0);
        const std::size_t ask = std::size_t(std::min<std::uintmax_t>(remaining, buffer.size()));
        const std::size_t got = ask == 0 ? 0 : std::fread(buffer.data(), 1, ask, in.get());
        if (got < ask && std::ferror(in.get()))
            return kMergeSourceOpenFailed;
        if (got > 0) {
            const std::size_t put =
                o.write ? o.write(buffer.data(), got, out) : std::fwrite(buffer.data(), 1, got, out);
            if (put != got)
                return -1;
        }
        copied += got;
        remaining -= ask;
        if (got < buffer.size())
            break;
    }
    if (o.progress)
        o.progress(number, count, 100.0);
    return kMergeOk;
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
    const std::string stem = parts.drive + parts.dir + "mergedFile_" + stamp;
    std::string name = stem + extension;
    for (int n = 2; Exists(name) || std::find(sources.begin(), sources.end(), name) != sources.end(); ++n)
        name = stem + "_" + std::to_string(n) + extension;
    return name;
}

int MergeFilesInto(const std::vector<std::string>& sources, const std::string& target, const MergeOptions& options)
{
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return kMergeCreateFailed;
    // mkstemp makes the file private; a merged recording is an ordinary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    File out(fdopen(fd, "wb"));
    if (!out) {
        ::close(fd);
        ::unlink(temp.c_str());
        return kMergeCreateFailed;
    }
    std::vector<char> buffer(std::max<std::size_t>(options.pieceBytes, 1));
    int result = kMergeOk;
    for (std::size_t i = 0; i < sources.size() && result == kMergeOk; ++i)
        result = CopyOne(sources[i], int(i) + 1, int(sources.size()), out.get(), buffer, options);
    // The bytes count only once they are on the disk: a full disk often
    // shows itself at the flush or the close, not at the write.
    if (result == kMergeOk && (std::fflush(out.get()) != 0 || ::fsync(fileno(out.get())) != 0))
        result = -1;
    if (std::fclose(out.release()) != 0 && result == kMergeOk)
        result = -1;
    // link() never replaces a file that appeared meanwhile under the name.
    if (result == kMergeOk && ::link(temp.c_str(), target.c_str()) != 0)
        result = -1;
    ::unlink(temp.c_str());
    return result == -1 ? kMergeCreateFailed : result;
}
