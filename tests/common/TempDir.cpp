/*
 * Makes a uniquely named directory for the lifetime of one object and deletes the whole tree with
 * it.
 */
#include "common/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace {

std::string TmpDir()
{
    // An empty TMPDIR counts as unset.
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

} // namespace

TempDir::TempDir(const std::string& prefix) : TempDir(prefix, TmpDir()) {}

TempDir::TempDir(const std::string& prefix, const std::string& parent)
{
    std::string pattern = parent + "/" + prefix + "-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern holds the real name only after this call.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    dir = pattern;
}

TempDir::~TempDir()
{
    // With an error code, remove_all reports a failure here instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::vector<std::string> TempDir::Files() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
