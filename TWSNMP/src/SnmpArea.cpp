/*
 * Works out where the shared memory areas lie and opens the ones that exist. Environment settings
 * and the effective user choose the folder, and a prefix and the session number complete the file
 * name. OpenMain walks the folders of PeerFolders in order until one yields the main area, which
 * WriteMainRing then fills under the area's lock. The settings are read anew on each call, so both
 * ends of a link must run with matching ones to meet at the same files.
 */
#include "twsnmp/SnmpArea.h"

#include "os/SharedFolder.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace SnmpArea {

namespace {
constexpr const char* kSystemFolder = "/run/twsnmp";

std::string Setting(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}
} // namespace

std::string Folder()
{
    // An empty setting counts as unset. A named folder wins even for root.
    if (std::string named = Setting("TWSNMP_SHM_DIR"); !named.empty())
        return named;
    if (geteuid() == 0)
        return kSystemFolder;
    // A relative runtime folder is ignored, since it would depend on the working directory.
    const std::string runtime = Setting("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime[0] == '/')
        return runtime + "/twsnmp";
    return kSystemFolder;
}

std::vector<std::string> PeerFolders()
{
    // The own folder comes first. The system folder follows for a process whose own one differs,
    // unless a folder was named: then that is the only one tried.
    std::vector<std::string> folders{Folder()};
    if (Setting("TWSNMP_SHM_DIR").empty() && folders.front() != kSystemFolder)
        folders.emplace_back(kSystemFolder);
    return folders;
}

std::string Prefix()
{
    std::string_view p = std::getenv("TWSNMP_SHM_PREFIX") ? std::getenv("TWSNMP_SHM_PREFIX") : "";
    // One leading slash is dropped ("/AB" gives "AB"). A slash further in, as in "A/B", would lead
    // into another folder, so the default is used instead.
    if (!p.empty() && p[0] == '/')
        p.remove_prefix(1);
    if (p.empty() || p.find('/') != std::string_view::npos)
        return "TW";
    return std::string(p);
}

std::string MainAreaPath(const std::string& folder) { return folder + "/" + Prefix() + "1.3.6.1.4.1"; }

std::string InAreaPath(unsigned session, const std::string& folder)
{
    // Session 3 in the system folder with the default prefix gives
    // "/run/twsnmp/TW_IN1.3.6.1.4.1.47251.3".
    return folder + "/" + Prefix() + "_IN1.3.6.1.4.1.47251." + std::to_string(session);
}

std::string OutAreaPath(unsigned session, const std::string& folder)
{
    return folder + "/" + Prefix() + "_OUT1.3.6.1.4.1.47251." + std::to_string(session);
}

std::string FolderOf(const os::SharedMemory& area)
{
    const std::string& path = area.Name();
    const std::size_t slash = path.rfind('/');
    // An area directly below the root, or a name without any slash, yields "/" rather than an
    // empty folder.
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

int OpenExisting(os::SharedMemory& area, const std::string& path)
{
    return area.Open(path, SNMP_AREA_SIZE, os::ShmMode::OpenExisting);
}

int OpenMain(os::SharedMemory& main, std::string& why)
{
    // The first folder's error is the one reported, as later folders are only fallbacks. `why` may
    // be filled even when a later folder succeeds, so read it only after a nonzero return.
    int first = 0;
    for (const std::string& folder : PeerFolders()) {
        std::string wrong;
        int err = os::CheckSharedFolder(folder, wrong);
        if (err == 0) {
            const std::string path = MainAreaPath(folder);
            err = OpenExisting(main, path);
            if (err != 0)
                wrong = "cannot open " + path + ": " + std::strerror(err);
        }
        if (err == 0)
            return 0;
        if (first == 0) {
            first = err;
            why = wrong;
        }
    }
    return first;
}

SnmpRing::RingResult WriteMainRing(os::SharedMemory& main, const SnmpLinkRecord& record)
{
    if (!main.IsOpen())
        return SnmpRing::RingResult::Corrupt;
    // SnmpRing::Write allows for one writer at a time, so the lock must span the whole call.
    os::SharedMemoryLock lock(main);
    return SnmpRing::Write(main.Data(), record);
}

} // namespace SnmpArea
