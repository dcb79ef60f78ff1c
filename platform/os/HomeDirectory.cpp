/*
 * Finds the home directory from a non-empty HOME, else from the password entry of the real user;
 * the result is empty when neither gives one.
 */
#include "os/HomeDirectory.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace os {

std::string HomeDirectory()
{
    if (const char* env = std::getenv("HOME"); env && *env)
        return env;
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384u);
    passwd pw{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return {};
}

} // namespace os
