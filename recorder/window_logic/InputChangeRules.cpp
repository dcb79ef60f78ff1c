/*
 * Sorts a device type and port into the family that decides how a modulation or option change is
 * handled, and translates an option index into a DAB service. The two family functions are
 * independent: a type can have a family in one and None in the other, as 2127 on port 1 does.
 */
#include "window_logic/InputChangeRules.h"

#include "window_logic/InputDeviceGroups.h"

#include <algorithm>

ModulationFamily ModulationFamilyFor(std::int32_t deviceType, std::int32_t port)
{
    switch (deviceType) {
    case 234:
        return ModulationFamily::Atsc;
    case 235:
    case 2135:
        return ModulationFamily::Terrestrial;
    case 236:
    case 2136:
    case 2139:
        return ModulationFamily::Cable;
    case 2132:
    case 2137:
    case 3137:
        return ModulationFamily::Satellite;
    default:
        // Only types without a case of their own get here, and only here does the port matter.
        return IsMultiStandardTuner(deviceType, port) ? ModulationFamily::MultiStandard : ModulationFamily::None;
    }
}

OptionFamily OptionFamilyFor(std::int32_t deviceType, std::int32_t port)
{
    // Port 1 is required for 236 here, whereas ModulationFamilyFor takes it on any port.
    if (deviceType == 2136 || deviceType == 2139 || (deviceType == 236 && port == 1))
        return OptionFamily::Cable;
    if (deviceType == 2132 || (deviceType == 2127 && port < 5) || deviceType == 2137 || deviceType == 3137)
        return OptionFamily::Lnb;
    if (IsMultiStandardTuner(deviceType, port))
        return OptionFamily::MultiStandard;
    return OptionFamily::None;
}

bool OptionIsBandwidth(const std::string& m)
{
    static const char* const kModulations[] = {"ISDB-T", "DVB-T",     "DVB-T2",   "DVB-T2 Lite",
                                               "DVB-C2", "IQ / OFDM", "IQ / QAM", "T2-MI"};
    return std::find(std::begin(kModulations), std::end(kModulations), m) != std::end(kModulations);
}

std::optional<DabChoice> DabChoiceFor(int option, const std::vector<DabServiceEntry>& services)
{
    DabChoice choice;
    if (option == 0) {
        choice.ensemble = true;
        return choice;
    }
    // Option 0 is taken, so services start at 1: with three services, 3 is the last valid option
    // and 4 gives nothing.
    if (option < 0 || option > static_cast<int>(services.size()))
        return std::nullopt;
    const DabServiceEntry& s = services[option - 1];
    choice.format = s.kind;
    // The target holds six numbers, so the entry's selection must not be longer.
    std::copy(std::begin(s.selection), std::end(s.selection), choice.selection);
    return choice;
}
