#include "window_logic/InputDeviceGroups.h"

bool IsIpDeviceType(std::int32_t deviceType)
{
    switch (deviceType) {
    case 160:
    case 2110:
    case 2125:
    case 2160:
    case 2162:
    case 99999:
        return true;
    default:
        return false;
    }
}

bool IsMultiStandardTuner(std::int32_t deviceType, std::int32_t port)
{
    return deviceType == 2131 || deviceType == 2138 || deviceType == 331 || (deviceType == 238 && port == 1);
}

bool OffersT2Lite(std::int32_t deviceType) { return deviceType == 2131 || deviceType == 238 || deviceType == 331; }
