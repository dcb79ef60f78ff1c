/*
 * Creates the shared settings record on first request and derives its default record file from the
 * home directory.
 */
#include "engine/settings/SettingsStore.h"

#include "os/HomeDirectory.h"

namespace {

// The default record file: "Kelvra" in the user's home directory.
std::string DefaultRecordFile()
{
    std::string home = os::HomeDirectory();
    if (home.empty())
        return "Kelvra";
    // "/home/u" gives "/home/u/Kelvra", and "/" gives "/Kelvra" without a doubled slash.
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
