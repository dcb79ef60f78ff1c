#pragma once
// The application object: the small state that every subsystem reads and
// several threads write (state, selected port, start blockers, record start
// time, command-line buffer size, debug switches). No Qt.
#include <atomic>
#include <cstdint>
#include <string>

#include "core/VzExc.h"

enum AppState : std::int32_t {
    APP_UNUSABLE = 0,  // no usable adapter; nothing can be recorded
    APP_READY = 1,     // idle, ready to record
    APP_STARTING = 2,  // Record pressed; waiting for the worker's confirmation
    APP_RECORDING = 3, // a recording runs
    APP_STOPPING = 4,  // Stop pressed; waiting for the worker's confirmation
};

// Reasons why a recording cannot start, one bit each in CKelvraApp::flags.
inline constexpr std::int32_t APP_FLAG_FILE_ERROR = 1;
inline constexpr std::int32_t APP_FLAG_NO_ADAPTER = 2;
inline constexpr std::int32_t APP_FLAG_SDI_SIGNAL_INVALID = 8;

class CKelvraApp {
public:
    CKelvraApp() = default;
    virtual ~CKelvraApp() = default;
    CKelvraApp(const CKelvraApp&) = delete;
    CKelvraApp& operator=(const CKelvraApp&) = delete;

    // Index of the selected port in the adapter manager's list of ports.
    std::atomic<std::int32_t> adapterIndex{0};
    // Stored port key ("%lld_%.2d": serial number, port number) read at
    // start-up. Written and read on the user-interface thread only.
    std::string selectedDevice;
    // The scan found the port of selectedDevice.
    std::atomic<bool> selectedDeviceFound{false};
    std::atomic<AppState> appState{APP_UNUSABLE};
    // Start of the current recording, seconds since 1970-01-01.
    std::atomic<std::int64_t> recordStartTime{0};
    // Recording buffer size from the command line in bytes; -1 = automatic.
    std::atomic<std::int32_t> bufferSizeBytes{-1};
    // APP_FLAG_* bits; change them with SetFlag/ClearFlag so that writers
    // on different threads never lose each other's bits.
    std::atomic<std::int32_t> flags{0};
    // Press Record as soon as the main window is open.
    std::atomic<bool> autostart{false};
    // Log the failures of the periodic status queries.
    std::atomic<bool> debug1{false};
    // Log the extra traces of the read and write paths.
    std::atomic<bool> debug2{false};

    void SetFlag(std::int32_t bit) { flags.fetch_or(bit); }
    void ClearFlag(std::int32_t bit) { flags.fetch_and(~bit); }
    bool HasFlag(std::int32_t bit) const { return (flags.load() & bit) != 0; }
    void ClearAllFlags() { flags.store(0); }
};

// The one application object of the process.
CKelvraApp& GetKelvraApp();
