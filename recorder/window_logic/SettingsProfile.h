#pragma once
// Loading and saving the main window's settings in the current profile
// section: MainSettings and every setting the SettingsStore keeps for the
// window. The window does the rest of a load around Load (schedules first,
// then the controls, the log switch and the PID expression from what Load
// stored).
#include "window_logic/MainSettings.h"

#include <cstdint>
#include <optional>
#include <string>

class SettingsStore;

// What a load needs to know of the selected port.
struct PortTraits {
    std::int32_t deviceType = 0;
    std::int32_t portNumber = 0;
    bool hasSdi = false; // the port can receive SDI
};

// Which tuning values a port keeps in its section.
enum class TuningValues {
    None,
    Ip,                        // the IP reception record
    ModulationFrequency,       // "MODULATION", "Frequency"
    ModulationOptionFrequency, // "MODULATION", "SNMP enabled", "Frequency"
    Tuner,                     // the five tuner values
    TunerFrequencyUnset,       // the tuner values, "Frequency" -1 when absent
};
TuningValues TuningValuesFor(std::int32_t deviceType, std::int32_t portNumber);

// The SDI input is always on for these device types.
bool SdiModeForced(std::int32_t deviceType);

// Number of channel-plan bands; the stored band is one of 0 ("not set") to this.
inline constexpr std::int32_t kChannelPlanBands = 9;

class SettingsProfile {
public:
    struct Collaborators {
        SettingsStore* store = nullptr; // GetSettingsStore() when empty
        std::string userFolder;         // KelvraUserFolder() when empty
    };
    SettingsProfile();
    explicit SettingsProfile(Collaborators c);

    // Reads the current section into settings and the store, writing back
    // what the switch encodings write back.
    void Load(MainSettings& settings, const PortTraits& port) const;
    // Writes settings and the store into the current section; "Max Size" and
    // the file index are written where they change, not here.
    void Save(const MainSettings& settings) const;

    // "Remote Control Status" and "Enable of Trap Sending" of the SnmpEnable
    // section, whatever the current section is.
    static void LoadSnmpSwitches(MainSettings& settings);
    static bool SaveRemoteControlStatus(bool on);
    static bool SaveTrapSending(bool on);

    // The window position of the current section; empty unless both values
    // are stored. Negative values come back as 0.
    struct Position {
        int x = 0;
        int y = 0;
    };
    static std::optional<Position> LoadWindowPosition();
    static bool SaveWindowPosition(int x, int y);

private:
    SettingsStore& store() const;
    void LoadTuning(const PortTraits& port) const;
    void LoadIpValues() const;

    Collaborators c;
};

// The record file used when a section names none: "Kelvra" in the user's
// folder (with its '/'), never in the program's own folder.
std::string DefaultRecordFile(const std::string& userFolder);
