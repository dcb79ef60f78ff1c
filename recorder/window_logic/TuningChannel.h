#pragma once
// Tuning by channel: the entry a channel-list position stands for and the
// texts the choice gives.
#include "window_logic/ChannelPlan.h"
#include "window_logic/InputMessage.h"

#include <optional>

// The entry at a list position; nothing for a position outside the offered
// count (also for no selection, -1) or without a table.
std::optional<ChannelPlanEntry> ChannelEntryAt(const ChannelPlanEntry* table, int count, int index);

// The texts after tuning to a chosen channel: the choice confirmed, or the
// refusal of the frequency.
InputMessages ChannelTunedMessages(const ChannelPlanEntry& entry, bool tuned);
// The text for a choice outside the channel list.
InputMessage ChannelOutOfRangeMessage();
