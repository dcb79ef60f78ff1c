/*
 * Builds the text lines of the channel lists and finds the line of a stored channel number.
 * AtscChannelLine does arithmetic on the order AtscChannelLines produces, so a change to a list's
 * first channel must be made in both.
 */
#include "window_logic/AtscChannels.h"

#include "engine/threads/TempString.h"

namespace {

std::string Letters(int index, int repeat)
{
    return std::string(static_cast<std::size_t>(repeat), static_cast<char>('A' + index));
}

std::string CableName(int channel)
{
    if (channel >= 2 && channel <= 4)
        return "CATV " + std::to_string(channel);
    if (channel == 5)
        return "CATV A-7 5";
    if (channel == 6)
        return "CATV A-6 6";
    // Channels 5 and 6 must already have returned above, or this range would name them plainly.
    if (channel <= 13)
        return "CATV " + std::to_string(channel);
    // Each lettered range restarts at A: 14 gives "A" and 36 "W", 37 gives "AA", 63 "AAA" and 78
    // "PPP".
    if (channel <= 36)
        return "CATV " + Letters(channel - 14, 1);
    if (channel <= 62)
        return "CATV " + Letters(channel - 37, 2);
    if (channel <= 78)
        return "CATV " + Letters(channel - 63, 3);
    if (channel <= 94)
        return std::to_string(channel);
    // Counts downwards: 95 becomes "A-5" and 99 "A-1".
    if (channel <= 99)
        return "CATV A-" + std::to_string(100 - channel);
    return std::to_string(channel);
}

std::string Line(int channel, const std::string& name) { return TempString("%02d: %s", channel, name.c_str()).str(); }

} // namespace

std::vector<std::string> AtscChannelLines(int band)
{
    std::vector<std::string> lines;
    if (band == 1) {
        for (int ch = 2; ch <= 69; ++ch)
            lines.push_back(Line(ch, ch <= 13 ? TempString("A%02d", ch).str() : std::to_string(ch)));
        return lines;
    }
    if (band != 2)
        lines.push_back("01: CATV A-8 4+");
    for (int ch = 2; ch <= 134; ++ch)
        lines.push_back(Line(ch, CableName(ch)));
    return lines;
}

int AtscChannelLine(int band, int channel)
{
    const int line = band == 1 || band == 2 ? channel - 2 : channel - 1;
    const int count = static_cast<int>(AtscChannelLines(band).size());
    return line >= 0 && line < count ? line : -1;
}
