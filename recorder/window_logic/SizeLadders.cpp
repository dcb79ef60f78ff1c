/*
 * Picks the unit and the number of decimals for a size in MB, and prepares both size displays of a
 * running recording from byte counts.
 */
#include "window_logic/SizeLadders.h"

#include "engine/threads/TempString.h"

namespace {

constexpr double kBytesPerMb = 1048576.0;

SizeText Text(const char* format, double value, const char* unit) { return {TempString(format, value).str(), unit}; }

} // namespace

SizeText FormatSizeMb(double mb)
{
    // Tested from the largest threshold down: 9216 MB shows as 9.00 GB, 92160 MB as 90.0 GB.
    if (mb >= 90000)
        return Text("%5.01f", mb / 1024, "GB");
    if (mb >= 9000)
        return Text("%5.02f", mb / 1024, "GB");
    if (mb >= 1000)
        return Text("%.0f", mb, "MB");
    return Text("%5.01f", mb, "MB");
}

SizeText FormatFreeMb(double mb)
{
    if (mb >= 90000)
        return Text("%5.01f", mb / 1024, "GB");
    if (mb >= 1000)
        return Text("%5.02f", mb / 1024, "GB");
    return Text("%5.01f", mb, "MB");
}

ShownSizes ShowSizesFor(std::uint64_t currentFileBytes, std::uint64_t otherBytes)
{
    ShownSizes s;
    const double fileMb = static_cast<double>(currentFileBytes) / kBytesPerMb;
    const double usedMb = static_cast<double>(currentFileBytes + otherBytes) / kBytesPerMb;
    // The cast drops the fraction, but the texts use the full value: 1572864 bytes store 1 and
    // show 1.5.
    s.fileSizeMb = static_cast<std::int32_t>(fileMb);
    s.usedSpaceMb = static_cast<std::int32_t>(usedMb);
    s.file = FormatSizeMb(fileMb);
    s.used = FormatSizeMb(usedMb);
    return s;
}
