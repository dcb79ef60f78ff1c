#include "engine/settings/SettingsStore.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// The default record file: "Kelvra" in the user's home directory.
std::string DefaultRecordFile()
{
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else {
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384u);
        passwd pw{};
        passwd* result = nullptr;
        if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
            home = result->pw_dir;
    }
    if (home.empty())
        return "Kelvra";
    if (home.back() != '/')
        home += '/';
    return home + "Kelvra";
}

} // namespace

SettingsStore::SettingsStore() : recordFile(DefaultRecordFile()) {}

VzTsIpPars* SettingsStore::GetIpParameters()
{
    Guard g(lock);
    return &ipParameters;
}

SettingsStore& GetSettingsStore()
{
    static SettingsStore* store = new SettingsStore;
    return *store;
}
