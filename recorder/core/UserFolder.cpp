#include "core/UserFolder.h"

#include "os/HomeDirectory.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

std::string KelvraUserFolder()
{
    std::string home = os::HomeDirectory();
    if (!home.empty() && home.back() != '/')
        home += '/';
    return home + "Kelvra/";
}

bool MakeUserFolderFor(const std::string& folder)
{
    std::error_code ec;
    if (folder.empty() || std::filesystem::is_directory(folder, ec))
        return !folder.empty();
    std::string wanted = folder;
    if (wanted.back() != '/')
        wanted += '/';
    if (wanted != KelvraUserFolder())
        return false;
    // Only the last level: a home that is missing is not made here.
    return ::mkdir(wanted.c_str(), 0777) == 0 || errno == EEXIST;
}
