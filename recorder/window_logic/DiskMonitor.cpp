#include "window_logic/DiskMonitor.h"

#include "engine/profile/ProfileSection.h"
#include "engine/threads/TempString.h"
#include "os/FreeDiskSpace.h"
#include "os/HomeDirectory.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

#include <filesystem>
#include <system_error>

namespace {

bool IsFolder(const std::filesystem::path& p)
{
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}

} // namespace

std::optional<std::uint64_t> FreeBytesIn(const std::string& folder)
{
    os::DiskSpace space;
    if (!os::GetFreeDiskSpace(folder, space))
        return std::nullopt;
    return space.availableBytes;
}

DiskMonitor::DiskMonitor() = default;

DiskMonitor::DiskMonitor(Collaborators collaborators) : c(std::move(collaborators)) {}

std::string DiskMonitor::FolderOf(const std::string& recordFile) const
{
    if (recordFile.empty()) {
        std::string home = c.homeFolder.empty() ? os::HomeDirectory() : c.homeFolder;
        return home.empty() ? std::string("/") : home;
    }
    const std::filesystem::path path(recordFile);
    const std::filesystem::path top = path.is_absolute() ? path.root_path() : std::filesystem::path(".");
    std::filesystem::path folder = path.parent_path();
    while (!folder.empty() && !IsFolder(folder)) {
        const std::filesystem::path parent = folder.parent_path();
        if (parent == folder)
            break;
        folder = parent;
    }
    if (folder.empty() || !IsFolder(folder))
        folder = top;
    return folder.string();
}

DiskCheck DiskMonitor::Check(const std::string& recordFile, AppState appState, const MainSettings& s,
                             DiskMonitorState& state) const
{
    DiskCheck out;
    out.folder = FolderOf(recordFile);
    const std::optional<std::uint64_t> bytes = c.freeSpace ? c.freeSpace(out.folder) : FreeBytesIn(out.folder);
    if (bytes)
        state.lastReadMb = static_cast<double>(*bytes) / 1048576.0;
    const double freeMb = bytes ? *state.lastReadMb : appState == APP_RECORDING ? state.lastReadMb.value_or(0) : 0;
    out.freeMb = static_cast<std::int32_t>(freeMb);
    state.freeDiskMb = out.freeMb;

    if (s.diskMonitorEnabled) {
        if (freeMb > s.diskInfoMb - 1.0) {
            out.colours = kDiskNormalColours;
            state.diskWarnShown = false;
            state.diskInfoShown = false;
        } else if (freeMb > s.diskWarnMb - 1.0) {
            out.colours = kDiskLowColours;
            if (!state.diskInfoShown) {
                out.notices.push_back(
                    {LOG_INFO, TempString("Information: Less than %d MB remaining on local Disk", s.diskInfoMb).str()});
                state.diskInfoShown = true;
            }
            state.diskWarnShown = false;
        } else {
            out.colours = kDiskCriticalColours;
            if (!state.diskWarnShown) {
                out.notices.push_back(
                    {LOG_WARN, TempString("WARNING! less than %d MB remaining on local Disk", s.diskWarnMb).str()});
                state.diskWarnShown = true;
            }
        }
        if (appState == APP_RECORDING && freeMb < s.diskErrorMb - 1.0) {
            out.stopRecording = true;
            out.colours = kDiskCriticalColours;
            out.notices.push_back({LOG_ALARM, "DANGEROUS! Recording stopped due to unsufficient Hard-Disk space"});
        }
    }
    out.display = FormatFreeMb(freeMb);
    return out;
}

DiskCheck DiskMonitor::CheckProfileRecordFile(AppState appState, const MainSettings& settings,
                                              DiskMonitorState& state) const
{
    return Check(ProfileSection::ReadString(ResString(IDS_RECORD_FILE)), appState, settings, state);
}
