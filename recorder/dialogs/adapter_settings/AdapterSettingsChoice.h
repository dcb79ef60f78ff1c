#pragma once
// Which settings dialog Adapter > Settings opens for a device type and port.
#include <cstdint>

enum class AdapterSettingsDialog {
    None,
    Ip,       // one source (VZA-160/2160, network devices, even ports of the dual-link types)
    DualLink, // two sources (odd ports of VZA-2110, 2125, 2162)
    Dta2135,  // DVB-T with channel plans
    Dtu235,   // DVB-T with channel plans
    Dtu234,   // ATSC and annex-B QAM
};

AdapterSettingsDialog AdapterSettingsDialogFor(std::int32_t deviceType, std::int32_t portNumber);
