#pragma once
// Which input controls a port shows, with their labels and lists: the plain
// description the window applies to its widgets, by control id. Controls
// and properties not named are left as they are.
#include "res/HouseColors.h"
#include "window_logic/RfLevelView.h"
#include "window_logic/ControlLayout.h"
#include "window_logic/WindowIds.h"

#include <vorez/VzHwFuncDesc.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Block 5A, the lowest DAB block of band III: where a DAB input starts.
inline constexpr std::int32_t kDabFirstBlockKHz = 174928;

// Background colours of the input fields (0x00BBGGRR).
inline constexpr std::uint32_t kInputNormalBk = house::kNormalBk;
inline constexpr std::uint32_t kInputRejectedBk = house::kRejectedBk;

struct InputPortInfo {
    std::int32_t deviceType = 0;
    std::int32_t port = 0;
    VzCaps caps;
    // IO configuration of port 1, group 17 (APSK mode), as the device gives
    // it; read only for a VZA-2137 port 1 with the APSK capability.
    std::optional<int> apskIoValue;
};

struct InputLayoutSettings {
    std::int32_t modulation = 0;
    std::int32_t modulationOption = 0;
    std::int32_t modulationEx = 0;
    std::int32_t frequencyKHz = 0;
    bool sdiMode = false;
    bool dabMode = false;
    std::uint16_t ipPort = 0;
    std::array<std::uint8_t, 4> ipAddress{}; // the IP record's address, first byte first
    int optionCount = 0;                     // entries the option list holds now (kept in DAB mode)
};

struct InputLayout {
    std::map<int, ControlLayout> controls;
    bool adapterSettingsEnabled = false; // the Adapter > Settings command
    // The settings as the layout leaves them.
    InputLayoutSettings settings;
    bool apskEnabled = false;
    bool dabSelectionReset = false; // DAB service index and format set to 0
    std::optional<std::int32_t> t2miOutputRate;
    std::optional<std::int32_t> t2miPid;
    std::optional<std::int32_t> sdiCaptureMethod;
    bool showSampleRate = false; // the IQ sample rate is shown after applying

    const ControlLayout& At(int id) const;
};

// The modulation entries a demodulator port offers, in list order.
std::vector<std::string> ModulationEntries(const VzCaps& caps, std::int32_t deviceType);
// The option entries for a modulation text.
std::vector<std::string> ModulationOptionEntries(const std::string& modulation, std::int32_t deviceType,
                                                 bool lnbControl);

// keepOptions > 0 keeps the option list and the PLP, data-slice, "Default"
// and "Auto" controls as they are.
InputLayout LayOutInputControls(const InputPortInfo& port, const InputLayoutSettings& settings, int keepOptions,
                                bool receptionReady);
