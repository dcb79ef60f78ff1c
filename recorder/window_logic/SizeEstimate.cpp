/*
 * Turns the recording limits and the input's bit rate into a byte limit per file and into display
 * texts for a file's duration, its size and the space the whole recording takes. EstimateSizes
 * settles the duration first, because the age estimate further down compares against it. It then
 * returns early where no size can be told, and otherwise works out the size of one file and from
 * that, or from the age limit, the total.
 */
#include "window_logic/SizeEstimate.h"

#include "engine/settings/SettingsStore.h"
#include "engine/threads/TempString.h"
#include "res/StringIds.h"

namespace {

constexpr double kBytesPerMb = 1048576.0;
const char* const kNoRate = "no rate";

SizeText Mb(unsigned format, double mb, const char* gbUnit)
{
    // Exactly 9000 MB still shows as MB, while 10240 MB shows as 10 GB. The caller passes the GB
    // label because the displays differ in it.
    if (mb > 9000)
        return {TempString(format, mb / 1024).str(), gbUnit};
    return {TempString(format, mb).str(), "MB"};
}

} // namespace

std::int64_t MaxFileSizeBytes(std::int32_t recordMode, std::int32_t maxSizeMb, bool truncate, bool tsInput,
                              std::int32_t packetSizeCode)
{
    if (recordMode != RECORD_MODE_FILE_SIZE)
        return 0;
    std::int64_t perMb = 1048576;
    // Shortening each MB to whole packets keeps the product whole too: 10 MB with code 2 gives
    // 10484760 bytes, which is 55770 packets.
    if (truncate && tsInput) {
        if (packetSizeCode == 2)
            perMb = 1048476; // 5577 packets of 188 bytes
        else if (packetSizeCode == 3)
            perMb = 1048560; // 5140 packets of 204 bytes
    }
    return static_cast<std::int64_t>(maxSizeMb) * perMb;
}

SizeDisplays EstimateSizes(const SizeInputs& in)
{
    SizeDisplays out;
    const std::int64_t rate = in.rateBitsPerSecond;
    const bool sizeMode = in.recordMode == RECORD_MODE_FILE_SIZE;
    const bool noRate = rate <= 100;
    // Widened before multiplying: 2048 MB is already one byte more than a 32-bit int holds.
    const std::int64_t fileBytesBySize = static_cast<std::int64_t>(in.maxSizeMb) * 1048576;

    std::int64_t secondsPerFile = in.fileDurationSec;
    // The rate condition also keeps the divisor from being 0. For example, 100 MB at 8000000 bit/s
    // gives 104857600 / 1000000 = 104 seconds.
    if (sizeMode && rate >= 100)
        secondsPerFile = fileBytesBySize / (rate / 8);
    if (sizeMode && noRate)
        out.fileDuration.text = kNoRate;
    else
        out.fileDuration.seconds = static_cast<std::uint32_t>(secondsPerFile);

    if (in.recordMode == RECORD_MODE_FILE_DURATION && noRate) {
        out.fileSize = {kNoRate, ""};
        out.totalSize = SizeText{kNoRate, ""};
        return out;
    }
    if (in.recordMode == RECORD_MODE_MANUAL) {
        out.fileDuration = {};
        out.fileSize = {};
        // An engaged but blank text clears the total display, whereas an empty optional would
        // leave the old one standing.
        out.totalSize = SizeText{};
        return out;
    }

    const std::int64_t fileBytes =
        sizeMode ? fileBytesBySize : static_cast<std::int64_t>(in.fileDurationSec) * (rate / 8);
    out.maxFileSizeBytes = fileBytes > 0 ? static_cast<std::uint64_t>(fileBytes) : 0;
    const double m = static_cast<double>(fileBytes) / kBytesPerMb;
    out.fileSize = Mb(IDS_FILE_SIZE_FORMAT, m, "GB");

    if (in.recordOption == RECORD_OPTION_SINGLE_FILE) {
        out.totalSize = Mb(IDS_TOTAL_SIZE_FORMAT, in.loopFile ? 2 * m : m, "(GB)");
    } else if (in.recordOption == RECORD_OPTION_MULTIPLE_FILES) {
        if (in.deletionMethod == DELETION_BY_AGE) {
            const std::int64_t ageSeconds = static_cast<std::int64_t>(in.eraseAgeHours) * 3600;
            // The file duration is cut to whole minutes before the comparison, so 3630 seconds
            // still fits an age of 1 hour. A file longer than the age limit counts with its own
            // size instead.
            const double r =
                (secondsPerFile / 60) * 60 <= ageSeconds ? in.eraseAgeHours * 3600.0 * in.tsRateMbps * 0.125 : m;
            out.totalSize = noRate ? SizeText{kNoRate, ""} : Mb(IDS_TOTAL_SIZE_FORMAT, r, "GB");
        } else if (in.deletionMethod == DELETION_BY_COUNT || in.deletionMethod == DELETION_NONE) {
            if (in.maxFiles == 0 || in.maxFiles == -1)
                out.totalSize = SizeText{"----", ""};
            else
                out.totalSize = Mb(IDS_TOTAL_SIZE_FORMAT,
                                   static_cast<double>(out.maxFileSizeBytes) / kBytesPerMb * in.maxFiles, "(GB)");
        }
    }
    return out;
}

SizeText EraseAgeEstimate(std::int32_t eraseAgeHours, double tsRateMbps)
{
    // Mbps times 0.125 is MB per second: 24 hours at 8 Mbps give 86400 MB, shown as GB.
    return Mb(IDS_FILE_SIZE_FORMAT, eraseAgeHours * 3600.0 * tsRateMbps * 0.125, "GB");
}
