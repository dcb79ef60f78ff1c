/*
 * Groups tuners by type number; the port counts only for 238, which must be on port 1.
 */
#include "window_logic/InputDeviceGroups.h"

bool IsMultiStandardTuner(std::int32_t deviceType, std::int32_t port)
{
    return deviceType == 2131 || deviceType == 2138 || deviceType == 331 || (deviceType == 238 && port == 1);
}

bool OffersT2Lite(std::int32_t deviceType) { return deviceType == 2131 || deviceType == 238 || deviceType == 331; }
