/*
 * Looks up channel-list entries and builds the messages for a channel choice.
 */
#include "window_logic/TuningChannel.h"

#include <cstdio>

std::optional<ChannelPlanEntry> ChannelEntryAt(const ChannelPlanEntry* table, int count, int index)
{
    // Checked before the table is touched, so a null table or an index equal to count gives
    // nothing. A valid entry is returned as a copy, independent of the table.
    if (!table || index < 0 || index >= count)
        return std::nullopt;
    return table[index];
}

InputMessages ChannelTunedMessages(const ChannelPlanEntry& entry, bool tuned)
{
    if (!tuned)
        return {{LOG_WARN, "Wrong frequency setting\n", true, false}};
    char text[160];
    std::snprintf(text, sizeof text, "Channel %s has been selected. Frequency: %d.%d Mhz", entry.channelName.c_str(),
                  entry.centreKHz / 1000, entry.centreKHz % 1000);
    return {{LOG_INFO, text, true, true}};
}

InputMessage ChannelOutOfRangeMessage()
{
    return {LOG_ALARM, "Selected channel out of channel list range !", true, true};
}
