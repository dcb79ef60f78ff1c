#pragma once
// The groups of device types that the input controls treat alike, beside
// the recorder's own groups.
#include "core/DeviceTypes.h"

#include <cstdint>

// Tuners whose modulation option list also carries PLP, data-slice or DAB
// service choices: 2131, 2138, 331, and 238 on port 1.
bool IsMultiStandardTuner(std::int32_t deviceType, std::int32_t port);
// Types offering the 1.7 MHz bandwidth and "DVB-T2 Lite": 2131, 238, 331.
bool OffersT2Lite(std::int32_t deviceType);
