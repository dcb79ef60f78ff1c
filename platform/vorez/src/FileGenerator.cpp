/*
 * Loads a regular file into memory once, in the constructor, and then serves it as an endless
 * loop. A file that cannot be opened or is out of range leaves no data, and Fill then gives zeros.
 */
#include "FileGenerator.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vzsim {

FileGenerator::FileGenerator(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= (1LL << 30)) {
        data.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // read may return less than asked; on an error or early end, what was read so far is kept.
        while (got < data.size()) {
            const ssize_t r = ::read(fd, data.data() + got, data.size() - got);
            if (r <= 0)
                break;
            got += static_cast<size_t>(r);
        }
        data.resize(got);
    }
    ::close(fd);
    for (int p : {188, 204})
        if (data.size() >= size_t(3 * p) && data.size() % size_t(p) == 0 && data[0] == 0x47 &&
            data[size_t(p)] == 0x47 && data[size_t(2 * p)] == 0x47) {
            unit = p;
            break;
        }
}

void FileGenerator::Fill(std::uint64_t pos, std::uint8_t* dst, size_t n)
{
    // CopyCyclic takes the position modulo the size, so it must not see an empty vector.
    if (data.empty()) {
        std::memset(dst, 0, n);
        return;
    }
    CopyCyclic(data, pos, dst, n);
}

} // namespace vzsim
