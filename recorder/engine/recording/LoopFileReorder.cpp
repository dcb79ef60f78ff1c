/*
 * Rewrites a wrapped recording as a linear copy: the surviving older part, which begins at the end
 * offset, goes out before the newest lap. Offsets are checked against the real file size before
 * the copy is created. Both parts then pass through one caller-supplied buffer into a single
 * output descriptor, whose write position decides the layout. SDI data keeps its leading header
 * and moves as it stands, whereas other data is first searched for a packet start. Once the copy
 * exists, every return before the final flush and close have succeeded deletes it.
 */
#include "engine/recording/LoopFileReorder.h"

#include "os/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The latest first offset tried is 203, and its fourth follower at size 204 lies at 203 + 816 =
// 1019, the last byte of a full probe.
constexpr std::size_t kSyncProbe = 1020; // 5 x 204 bytes

std::string SystemText(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Reads by absolute position, so the probe and the copies can jump around the loop file without a
// seek. True means that all n bytes arrived.
bool ReadAt(int fd, std::uint8_t* buf, std::size_t n, std::uint64_t pos)
{
    while (n > 0) {
        const ssize_t r = ::pread(fd, buf, n, static_cast<off_t>(pos));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false; // error, or the file is shorter than its offsets say
        buf += r;
        n -= static_cast<std::size_t>(r);
        pos += static_cast<std::uint64_t>(r);
    }
    return true;
}

bool WriteAll(int fd, const std::uint8_t* buf, std::size_t n)
{
    while (n > 0) {
        const ssize_t r = ::write(fd, buf, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        buf += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

} // namespace

bool FindPacketSync(const std::uint8_t* data, std::size_t length, std::size_t* offset, int* size)
{
    for (std::size_t o = 0; o < 204 && o < length; ++o) {
        if (data[o] != 0x47)
            continue;
        for (int s : {188, 204}) {
            int tested = 0;
            bool ok = true;
            for (int k = 1; k <= 4 && ok; ++k) {
                const std::size_t at = o + static_cast<std::size_t>(k) * static_cast<std::size_t>(s);
                if (at >= length)
                    break;
                ok = data[at] == 0x47;
                ++tested;
            }
            // Data of 1020 bytes or more needs all four followers. In 400 bytes, size 188 from
            // offset 0 tests 188 and 376 and passes with two; without a single test there is no
            // match.
            if (ok && (tested == 4 || (length < kSyncProbe && tested >= 1))) {
                *offset = o;
                *size = s;
                return true;
            }
        }
    }
    return false;
}

int WriteReorderedLoopFile(const LoopReorderJob& job, const os::WritePlace& place, LoopReorderBuffer buffer,
                           std::size_t nonSdiPiece, std::size_t sdiPiece, const std::function<void(int)>& progress,
                           std::int32_t* packetSize, std::string* error)
{
    std::string scratch;
    std::string& err = error ? *error : scratch;
    const std::string tempName = LoopReorderTempName(job.path);
    const std::string tempLeaf = LoopReorderTempName(place.Name());
    const bool sdi = job.kind == LoopFileKind::Sdi;
    // A piece never exceeds the buffer, since copy fills it in one read.
    const std::size_t piece = std::min(sdi ? sdiPiece : nonSdiPiece, buffer.size);
    if (piece == 0 || buffer.data == nullptr) {
        err = "no copy buffer";
        return -1;
    }

    // The loop file first, so that a missing one leaves no empty copy behind.
    os::UniqueFd in(::openat(place.Folder(), place.Name().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.Get() < 0) {
        err = SystemText("cannot open", job.path);
        return -1;
    }

    // With start 0, end 400 and wrap 1000, bytes 400 to 999 are the older part: the copy gets
    // those 600, then 0 to 399.
    const std::uint64_t start = job.loopStartOffset;
    const std::uint64_t end = job.endOffset;
    // The newest lap may have run past the previous lap's end (a duration lap,
    // or one that overshot): then nothing of the older lap is left.
    const std::uint64_t olderLength = job.wrapOffset > end ? job.wrapOffset - end : 0;
    struct stat st {};
    // end < start must be refused here, because the unsigned end - start below would wrap to a
    // huge length.
    if (::fstat(in.Get(), &st) != 0 || end < start || static_cast<std::uint64_t>(st.st_size) < end ||
        (olderLength > 0 && static_cast<std::uint64_t>(st.st_size) < job.wrapOffset)) {
        err = "offsets do not fit the file " + job.path;
        return -1;
    }

    // Created anew: a copy that an earlier run left is replaced, and a link
    // under the copy's name is never followed.
    ::unlinkat(place.Folder(), tempLeaf.c_str(), 0);
    os::UniqueFd out(
        ::openat(place.Folder(), tempLeaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.Get() < 0) {
        err = SystemText("cannot create", tempName);
        return -1;
    }
    // A copy that failed half-way (a full disk) would only hold the space.
    struct RemoveUnlessKept {
        int folder;
        const std::string& name;
        bool keep = false;
        ~RemoveUnlessKept()
        {
            if (!keep)
                ::unlinkat(folder, name.c_str(), 0);
        }
    } copyFile{place.Folder(), tempLeaf};

    std::uint64_t done = 0;
    // At least 1, so that the percentage never divides by zero.
    const std::uint64_t total = std::max<std::uint64_t>(1, olderLength + (end - start));
    // Copies [from, from + length) of the loop file to the copy through the buffer.
    auto copy = [&](std::uint64_t from, std::uint64_t length, bool withProgress) {
        const bool stepped = length > piece;
        while (length > 0) {
            const std::size_t n = length > piece ? piece : static_cast<std::size_t>(length);
            if (!ReadAt(in.Get(), buffer.data, n, from)) {
                err = SystemText("cannot read", job.path);
                return false;
            }
            if (!WriteAll(out.Get(), buffer.data, n)) {
                err = SystemText("cannot write", tempName);
                return false;
            }
            from += n;
            length -= n;
            done += n;
            // The last piece of a range stays silent: 250 bytes in pieces of 100, with a total of
            // 250, report 40 and 80 only.
            if (withProgress && stepped && length > 0 && progress)
                progress(static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total)));
        }
        return true;
    };

    if (sdi) {
        // Header, older lap, newest lap: the order of these calls is the order in the copy, and
        // the first failure stops the rest.
        if (!copy(0, start, false) || !copy(end, olderLength, false) || !copy(start, end - start, false))
            return -1;
    } else {
        int size = 188;
        std::size_t syncOffset = 0;
        if (olderLength > 0) {
            // The older part begins inside a packet whose start the newest lap overwrote.
            const std::size_t probe = static_cast<std::size_t>(std::min<std::uint64_t>(kSyncProbe, olderLength));
            if (!ReadAt(in.Get(), buffer.data, probe, end)) {
                err = SystemText("cannot read", job.path);
                return -1;
            }
            // If packets of 188 start at multiples of 188 and end is 1000, the next start is at
            // 1128, so 128 bytes are dropped.
            if (!FindPacketSync(buffer.data, probe, &syncOffset, &size)) {
                size = 188;
                syncOffset = probe < kSyncProbe ? probe : 0; // too short to hold a packet start: dropped
            }
            // The probe is still in the buffer and must go out before copy reuses it; copy then
            // resumes right behind it.
            if (!WriteAll(out.Get(), buffer.data + syncOffset, probe - syncOffset)) {
                err = SystemText("cannot write", tempName);
                return -1;
            }
            done += probe - syncOffset;
            if (!copy(end + probe, olderLength - probe, true))
                return -1;
        }
        if (packetSize)
            *packetSize = size;
        if (!copy(start, end - start, true))
            return -1;
    }

    // Write errors held back by the system can surface this late, so the copy is kept only after
    // both calls succeed.
    if (::fdatasync(out.Get()) != 0 || !out.Close()) {
        err = SystemText("cannot write", tempName);
        return -1;
    }
    copyFile.keep = true;
    return 0;
}
