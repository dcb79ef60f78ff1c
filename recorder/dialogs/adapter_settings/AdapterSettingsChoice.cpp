/*
 * Picks the dialog by testing device groups first and single types after them; the first match
 * decides, and an unmatched type gets None.
 */
#include "AdapterSettingsChoice.h"

#include "core/DeviceTypes.h"

AdapterSettingsDialog AdapterSettingsDialogFor(std::int32_t deviceType, std::int32_t portNumber)
{
    if (device_types::In(device_types::kIpOnPortFour, deviceType))
        return portNumber == 4 ? AdapterSettingsDialog::Ip : AdapterSettingsDialog::None;
    // Port 1 leaves a remainder of 1 and gets DualLink; port 2 leaves 0 and gets Ip.
    if (device_types::In(device_types::kDualLinkIp, deviceType))
        return portNumber % 2 != 0 ? AdapterSettingsDialog::DualLink : AdapterSettingsDialog::Ip;
    if (deviceType == DEVICE_TYPE_NETWORK)
        return AdapterSettingsDialog::Ip;
    switch (deviceType) {
    case device_types::kAtscQamTuner:
        return AdapterSettingsDialog::Dtu234;
    case 235:
        return AdapterSettingsDialog::Dtu235;
    case 2135:
        return AdapterSettingsDialog::Dta2135;
    default:
        return AdapterSettingsDialog::None;
    }
}
