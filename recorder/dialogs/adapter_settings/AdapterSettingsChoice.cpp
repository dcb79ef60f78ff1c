#include "AdapterSettingsChoice.h"

AdapterSettingsDialog AdapterSettingsDialogFor(std::int32_t deviceType, std::int32_t portNumber)
{
    switch (deviceType) {
    case 160:
    case 2160:
        return portNumber == 4 ? AdapterSettingsDialog::Ip : AdapterSettingsDialog::None;
    case 99999:
        return AdapterSettingsDialog::Ip;
    case 2110:
    case 2125:
    case 2162:
        return portNumber % 2 != 0 ? AdapterSettingsDialog::DualLink : AdapterSettingsDialog::Ip;
    case 234:
        return AdapterSettingsDialog::Dtu234;
    case 235:
        return AdapterSettingsDialog::Dtu235;
    case 2135:
        return AdapterSettingsDialog::Dta2135;
    default:
        return AdapterSettingsDialog::None;
    }
}
