#pragma once
// The checks a recording start passes, in their order: before the start
// times are taken (re-ordering, disk monitor, SDI signal, auto-erase values)
// and, in the Ready state only, on the target (the folder can be written,
// the space the record mode needs is free). Each says what the window shows;
// the window does the rest of the start.
#include "window_logic/DiskMonitor.h"
#include "engine/threads/ReportMessage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class SettingsStore;

struct StartSituation {
    std::string recordFile; // as the store keeps it, without extension
    bool reorderInProgress = false;
    std::string reorderFile;
    bool diskMonitorEnabled = true;
    bool cancelStartIfShort = true;
    std::int32_t freeDiskMb = 0; // of the last disk check
    std::int32_t diskErrorMb = 100;
    bool sdiMode = false;
    bool sdiSignalValid = false;
    std::int32_t recordMode = 0;
    std::int32_t recordOption = 0;
    std::int32_t deletionMethod = 0;
    std::int32_t eraseAgeHours = 0;
    std::int32_t maxFiles = 0;
    bool loopFile = false;
    std::uint64_t maxFileSizeBytes = 0; // of the size displays
    double tsRateMbps = 0;
    bool scheduledStartActive = false;
};
// The store's part of the situation.
void FillFromStore(StartSituation& situation, const SettingsStore& store);

struct StartNotice {
    LogLevel level;     // LOG_ALARM or LOG_WARN
    std::string text;   // for the status bar and the message log
    bool flash = false; // flash the window three times
};

struct StartCheckResult {
    bool refused = false; // re-enable the Tools commands and answer false
    std::vector<StartNotice> notices;
    bool detailedReport = false;          // the store's detailed-report flag
    bool diskAlarmColours = false;        // the free-space display in red
    std::optional<bool> eraseHoursRed;    // 1026 red (true) or normal (false)
    std::optional<bool> maxFilesRed;      // 1027 likewise
    bool recordFileRed = false;           // 1020 red
    bool undoScheduledStart = false;      // put the saved record file back
    std::optional<bool> sdiSignalInvalid; // set or clear APP_FLAG_SDI_SIGNAL_INVALID
    bool applySdiSetup = false;           // the SDI recording set-up of the input
    bool clearPeriodElapsed = false;
};

// Bytes a start needs free, or empty when the mode and option need no check.
std::optional<double> RequiredBytes(const StartSituation& situation);

// 0 when a file can be written at path, else the error number that says
// why not. A file that is not there is created exclusively and removed
// again; a file that is there is only opened for writing and left as it was. The user's folder ~/Kelvra is
// made first when path lies in it.
int ProbeRecordTarget(const std::string& path);

// The settings report logged at a start when the detailed-report flag is set.
std::string DetailedReportText(const SettingsStore& store);

class StartCheck {
public:
    struct Collaborators {
        DiskMonitor::FreeSpaceSource freeSpace;       // statvfs when empty
        std::function<int(const std::string&)> probe; // ProbeRecordTarget when empty
        std::string homeFolder;                       // the user's home folder when empty
    };
    StartCheck();
    explicit StartCheck(Collaborators c);

    StartCheckResult BeforeStart(const StartSituation& situation) const;
    StartCheckResult OnTarget(const StartSituation& situation) const;

private:
    std::string Home() const;
    int Probe(const std::string& path) const;
    Collaborators c;
};
