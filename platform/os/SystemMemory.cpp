/*
 * Turns the kernel's memory figures into total, available and percent in use. QueryMemoryStatus
 * hands the text of /proc/meminfo to ParseMeminfo and asks sysinfo when the file cannot be opened
 * or parsed. Both ways end in Make, which keeps the figures consistent with each other.
 */
#include "os/SystemMemory.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/sysinfo.h>

namespace os {
namespace {

// Value in kB of the line "<key>: <n> kB", if the text has one.
std::optional<std::uint64_t> FindKb(std::string_view text, std::string_view key)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // The key must start the line and be followed directly by the colon, so "Cached" does not
        // match "SwapCached:". The length test comes first, so that line[key.size()] exists.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':')
            continue;
        std::string_view rest = line.substr(key.size() + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        std::uint64_t value = 0;
        const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        // A matching line without a readable number ends the search; later lines are not tried.
        if (ec != std::errc() || ptr == rest.data())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

MemoryStatus Make(std::uint64_t total, std::uint64_t avail)
{
    MemoryStatus s;
    s.totalPhysBytes = total;
    // Capped at the total, so that the subtraction below cannot wrap around.
    s.availablePhysBytes = avail < total ? avail : total;
    // The division rounds down: with 8000 in total and 3000 available, 5000 * 100 / 8000 gives 62.
    s.memoryLoad = total == 0 ? 0 : static_cast<std::uint32_t>((total - s.availablePhysBytes) * 100 / total);
    return s;
}

} // namespace

std::optional<MemoryStatus> ParseMeminfo(std::string_view text)
{
    const auto total = FindKb(text, "MemTotal");
    if (!total)
        return std::nullopt;
    std::uint64_t avail = 0;
    if (const auto a = FindKb(text, "MemAvailable")) {
        avail = *a;
    } else {
        avail = FindKb(text, "MemFree").value_or(0) + FindKb(text, "Buffers").value_or(0) +
                FindKb(text, "Cached").value_or(0);
    }
    return Make(*total * 1024u, avail * 1024u);
}

std::optional<MemoryStatus> QueryMemoryStatus()
{
    std::ifstream in("/proc/meminfo");
    if (in) {
        std::stringstream ss;
        ss << in.rdbuf();
        if (auto s = ParseMeminfo(ss.str()))
            return s;
    }
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return std::nullopt;
    const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    // Widened before multiplying, as the fields may be 32 bits wide. sysinfo has no page cache
    // figure, so the load tends to come out higher here than from MemAvailable.
    return Make(static_cast<std::uint64_t>(info.totalram) * unit,
                (static_cast<std::uint64_t>(info.freeram) + info.bufferram) * unit);
}

} // namespace os
