#pragma once
// The disk-space check of the recording folder: the free-space display, its
// colours, the information and warning texts (each once until the space
// rises above the information level again) and the stop of a recording
// below the error level.
#include "window_logic/MainSettings.h"
#include "window_logic/SizeLadders.h"
#include "core/KelvraApp.h"
#include "engine/threads/ReportMessage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The monitor's memory between checks; the main window keeps it.
struct DiskMonitorState {
    bool diskInfoShown = false;
    bool diskWarnShown = false;
    std::int32_t freeDiskMb = 0;      // at the last check
    std::optional<double> lastReadMb; // the last free space that could be told
};

// Off-segment and on-segment colours of the free-space display.
struct DigitColours {
    std::uint32_t off = 0;
    std::uint32_t on = 0;
    bool operator==(const DigitColours&) const = default;
};
inline constexpr DigitColours kDiskNormalColours{0x003700, 0x00FF00};
inline constexpr DigitColours kDiskLowColours{0x0A3C50, 0x0096FF};
inline constexpr DigitColours kDiskCriticalColours{0x0A3C50, 0x0000FF};

struct DiskNotice {
    LogLevel level;
    std::string text; // for the status bar and the message log
};

// What the window shows after a check.
struct DiskCheck {
    std::string folder; // the folder that was asked
    std::int32_t freeMb = 0;
    SizeText display;                    // free-space display and its unit label
    std::optional<DigitColours> colours; // empty: leave them as they are
    std::vector<DiskNotice> notices;     // in order
    bool stopRecording = false;          // stop as if Stop were pressed
};

// Bytes the user may still write in a folder (statvfs); empty when it
// cannot be told.
std::optional<std::uint64_t> FreeBytesIn(const std::string& folder);

class DiskMonitor {
public:
    // Bytes the user may still write in a folder; empty when it cannot be told.
    using FreeSpaceSource = std::function<std::optional<std::uint64_t>(const std::string& folder)>;
    struct Collaborators {
        FreeSpaceSource freeSpace; // statvfs of the folder when empty
        std::string homeFolder;    // the user's home folder when empty
    };
    DiskMonitor();
    explicit DiskMonitor(Collaborators c);

    // Checks the folder of recordFile; updates state. Free space that cannot
    // be told counts as the last that could while recording (a passing
    // failure must not stop it), and as none otherwise (a start is refused).
    DiskCheck Check(const std::string& recordFile, AppState appState, const MainSettings& settings,
                    DiskMonitorState& state) const;
    // The same for the record file of the current profile section.
    DiskCheck CheckProfileRecordFile(AppState appState, const MainSettings& settings, DiskMonitorState& state) const;

    // The folder whose space a record file uses: the nearest existing folder
    // above it, the home folder for an empty path.
    std::string FolderOf(const std::string& recordFile) const;

private:
    Collaborators c;
};
