/*
 * Finds the folder a recording is written to, measures its free space and turns the result into
 * display text, colours, notices and a stop request. Check does the work in that order; the caller
 * carries DiskMonitorState from one check to the next, and it must be the same object each time,
 * because it holds both the last known free space and the flags that keep a notice from repeating.
 */
#include "window_logic/DiskMonitor.h"

#include "engine/profile/ProfileSection.h"
#include "engine/threads/TempString.h"
#include "os/FreeDiskSpace.h"
#include "os/HomeDirectory.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

// The longest leading part of folder (its text as it is) that names an
// existing folder; "" when not even its first name does. Taken from the top
// down, one name below the folder reached at a time, so that a path of any
// length costs time in proportion to its length.
std::string DeepestExistingFolder(const std::string& folder)
{
    // A relative path is walked from the current directory, an absolute one from the root.
    int at = ::open(!folder.empty() && folder[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::size_t reached = 0; // the length of the leading part found so far
    std::size_t from = 0;
    while (at >= 0 && from < folder.size()) {
        std::size_t end = folder.find('/', from);
        if (end == std::string::npos)
            end = folder.size();
        // Empty names, from the leading slash or a doubled one, are stepped over without opening
        // anything.
        if (end > from) {
            const int next = ::openat(at, folder.substr(from, end - from).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(at);
            at = next;
            if (at < 0)
                break;
            // Moved on only after a successful open, so with just /data present "/data/rec/new"
            // yields "/data".
            reached = end;
        }
        from = end + 1;
    }
    if (at >= 0)
        ::close(at);
    return folder.substr(0, reached);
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
    const std::string folder = DeepestExistingFolder(std::filesystem::path(recordFile).parent_path().string());
    if (!folder.empty())
        return folder;
    // Nothing was reached below the starting point: "/rec.ts" uses the root, "rec.ts" the current
    // directory.
    return recordFile[0] == '/' ? "/" : ".";
}

DiskCheck DiskMonitor::Check(const std::string& recordFile, AppState appState, const MainSettings& s,
                             DiskMonitorState& state) const
{
    DiskCheck out;
    out.folder = FolderOf(recordFile);
    const std::optional<std::uint64_t> bytes = c.freeSpace ? c.freeSpace(out.folder) : FreeBytesIn(out.folder);
    if (bytes)
        state.lastReadMb = static_cast<double>(*bytes) / 1048576.0;
    // When bytes is set, lastReadMb was filled just above, so the dereference is valid. A
    // recording with no earlier reading counts as 0.
    const double freeMb = bytes ? *state.lastReadMb : appState == APP_RECORDING ? state.lastReadMb.value_or(0) : 0;
    out.freeMb = static_cast<std::int32_t>(freeMb);
    state.freeDiskMb = out.freeMb;

    if (s.diskMonitorEnabled) {
        // The levels are compared with one megabyte of slack: with diskInfoMb at 1000, 999.5 MB is
        // still normal and 999.0 is low.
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
            // Climbing back from the critical band re-arms the warning here, while the information
            // notice is re-armed only in the normal band.
            state.diskWarnShown = false;
        } else {
            out.colours = kDiskCriticalColours;
            if (!state.diskWarnShown) {
                out.notices.push_back(
                    {LOG_WARN, TempString("WARNING! less than %d MB remaining on local Disk", s.diskWarnMb).str()});
                state.diskWarnShown = true;
            }
        }
        // Judged apart from the bands above and without a shown flag, so the request and its alarm
        // come again with each check until appState leaves APP_RECORDING.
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
