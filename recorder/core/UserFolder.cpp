#include "core/UserFolder.h"

#include "os/HomeDirectory.h"
#include "os/WritePlace.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

std::string KelvraUserFolder()
{
    std::string home = os::HomeDirectory();
    if (!home.empty() && home.back() != '/')
        home += '/';
    return home + "Kelvra/";
}

std::string MakeUserFolderFor(const std::string& folder)
{
    if (folder.empty())
        return {};
    std::string wanted = folder;
    if (wanted.back() != '/')
        wanted += '/';
    if (wanted != KelvraUserFolder())
        return {};
    const std::string path = wanted.substr(0, wanted.size() - 1);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Only the last level: a home that is missing is not made here.
        if (::mkdir(path.c_str(), 0777) == 0)
            return {};
        const int error = errno;
        // Made meanwhile by another program, or a link that leads nowhere.
        if (error != EEXIST || ::stat(path.c_str(), &st) != 0)
            return path + " cannot be made: " + std::strerror(error);
    }
    if (S_ISDIR(st.st_mode))
        return {};
    return path + " is " + (S_ISREG(st.st_mode) ? "a file" : os::FileKindText(st.st_mode)) + ", not a folder";
}
