/*
 * Turns a level statistic in tenths of a dBmV into the position, text and colours of a level bar.
 * The caller gets the bounds for a device type and port first, then passes them in with the
 * reading, so this code keeps no state.
 */
#include "window_logic/RfLevelView.h"

#include "core/ConvertDbmvToDbm.h"
#include "res/HouseColors.h"
#include "core/DeviceTypes.h"

#include <cstdio>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

} // namespace

RfLevelRange RfLevelBarRange(std::int32_t deviceType, std::int32_t port)
{
    switch (deviceType) {
    case 234:
        return {-788, 11};
    case 235:
        return {-668, 11};
    case 236:
        return {-788, 13};
    case 2135:
    case 331:
        return {-800, -200};
    case 2131:
    case 2136:
    case 2137:
        return {-600, -300};
    case 2132:
        // The one type here whose range depends on the port.
        return port == 1 ? RfLevelRange{-600, -300} : RfLevelRange{-900, -200};
    case 2138:
    case 2139:
        return {-550, -300};
    case 2127:
        return {-700, -200};
    default:
        return {-900, -200};
    }
}

bool ShowsRfLevel(std::int32_t deviceType) { return IsTuner(deviceType); }

RfLevelDisplay RfLevelDisplayFor(std::optional<std::int32_t> levelTenthsDbmv, RfLevelRange range)
{
    RfLevelDisplay d;
    if (!levelTenthsDbmv) {
        d.position = range.lower;
        d.text = "N/A";
        d.background = house::kRejectedBk;
        return d;
    }
    const double dbm = ConvertDbmvToDbm(*levelTenthsDbmv / 10.0);
    const double tenths = dbm * 10;
    // Truncates toward zero and is not clamped, so the position can lie outside the range; the
    // tests below use the untruncated value.
    d.position = static_cast<int>(tenths);
    if (tenths <= range.lower) {
        d.text = "Minimum";
        d.background = house::kRejectedBk;
        return d;
    }
    d.textOverBackground = kBlack;
    // A level exactly on a bound already counts as Maximum or Minimum. Here the background stays
    // unset.
    if (tenths >= range.upper) {
        d.text = "Maximum";
        return d;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%0.1f dBm", dbm);
    d.text = text;
    d.background = house::kReadOnlyBk;
    return d;
}
