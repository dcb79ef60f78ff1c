#include "os/FreeDiskSpace.h"

#include <sys/statvfs.h>

namespace os {

bool GetFreeDiskSpace(const std::string& path, DiskSpace& out)
{
    std::string p = path.empty() ? std::string(".") : path;
    for (;;) {
        struct statvfs st {};
        if (::statvfs(p.c_str(), &st) == 0) {
            const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
            out.availableBytes = static_cast<std::uint64_t>(st.f_bavail) * unit;
            out.totalBytes = static_cast<std::uint64_t>(st.f_blocks) * unit;
            out.freeBytes = static_cast<std::uint64_t>(st.f_bfree) * unit;
            return true;
        }
        // Not there (yet): ask the directory above it.
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        const auto slash = p.find_last_of('/');
        if (slash == std::string::npos) {
            if (p == ".")
                return false;
            p = ".";
        } else if (slash == 0) {
            if (p == "/")
                return false;
            p = "/";
        } else {
            p.erase(slash);
        }
    }
}

} // namespace os
