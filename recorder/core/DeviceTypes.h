#pragma once
// Device types: VerEze type numbers, and one number for every network
// device, with the groups the recorder treats alike. The numbers are the
// ones the profile keys and the SNMP answers carry.
#include <algorithm>
#include <array>
#include <cstdint>

inline constexpr std::int32_t DEVICE_TYPE_NETWORK = 99999;

namespace device_types {
// IP inputs on port 4 only; their other ports are ASI.
inline constexpr std::array<std::int32_t, 2> kIpOnPortFour = {160, 2160};
// IP inputs that take a second source (dual link) on odd ports.
inline constexpr std::array<std::int32_t, 3> kDualLinkIp = {2110, 2125, 2162};
// The IP inputs of the SNMP variables' IP group.
inline constexpr std::array<std::int32_t, 4> kSnmpIp = {160, 2160, 2162, DEVICE_TYPE_NETWORK};
// DVB-T tuners with channel plans.
inline constexpr std::array<std::int32_t, 2> kChannelPlanTuners = {235, 2135};
// The ATSC and annex-B QAM tuner.
inline constexpr std::int32_t kAtscQamTuner = 234;
// The other demodulating types.
inline constexpr std::array<std::int32_t, 7> kDemodulators = {236, 238, 2131, 2136, 2138, 2139, 331};
// Satellite tuners.
inline constexpr std::array<std::int32_t, 4> kSatelliteTuners = {2127, 2132, 2137, 3137};

template <std::size_t N>
constexpr bool In(const std::array<std::int32_t, N>& group, std::int32_t deviceType)
{
    return std::find(group.begin(), group.end(), deviceType) != group.end();
}
} // namespace device_types

// Every IP input: the two IP groups and network devices.
constexpr bool IsIpDeviceType(std::int32_t deviceType)
{
    return device_types::In(device_types::kIpOnPortFour, deviceType) ||
           device_types::In(device_types::kDualLinkIp, deviceType) || deviceType == DEVICE_TYPE_NETWORK;
}
constexpr bool IsSnmpIpDeviceType(std::int32_t deviceType)
{
    return device_types::In(device_types::kSnmpIp, deviceType);
}
constexpr bool IsChannelPlanTuner(std::int32_t deviceType)
{
    return device_types::In(device_types::kChannelPlanTuners, deviceType);
}
constexpr bool IsSatelliteTuner(std::int32_t deviceType)
{
    return device_types::In(device_types::kSatelliteTuners, deviceType);
}
// Every tuner: the channel-plan, ATSC, demodulating and satellite types.
constexpr bool IsTuner(std::int32_t deviceType)
{
    return IsChannelPlanTuner(deviceType) || deviceType == device_types::kAtscQamTuner ||
           device_types::In(device_types::kDemodulators, deviceType) || IsSatelliteTuner(deviceType);
}
