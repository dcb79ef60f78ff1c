/*
 * Builds the constant message table from the list in the header and answers questions about it.
 * Lookups use a binary search, so the table has to be sorted, which is checked at compile time.
 * The clean-up functions use the same entries: FreeMessagePayload finds the kind of each word, and
 * FreePayloadWord deletes it as the matching type.
 */
#include "engine/threads/ThreadMessages.h"

#include <algorithm>
#include <cstdint>

namespace {

// Makes one table entry from one row of the list; #name turns the constant's name into the text
// that MessageName returns.
#define KELVRA_MESSAGE_ENTRY(name, value, delivery, receivers, wKind, lKind)                                           \
    MessageInfo{value,                                                                                                 \
                #name,                                                                                                 \
                Delivery::delivery,                                                                                    \
                static_cast<std::uint8_t>(receivers),                                                                  \
                PayloadKind::wKind,                                                                                    \
                PayloadKind::lKind},
constexpr MessageInfo kMessages[] = {KELVRA_MESSAGE_TABLE(KELVRA_MESSAGE_ENTRY)};
#undef KELVRA_MESSAGE_ENTRY

// Using >= rejects equal neighbours too, so two messages cannot share a value.
constexpr bool SortedAndUnique()
{
    for (std::size_t i = 1; i < std::size(kMessages); ++i)
        if (kMessages[i - 1].id >= kMessages[i].id)
            return false;
    return true;
}
static_assert(SortedAndUnique(), "the message table must be in strictly increasing value order");

} // namespace

std::span<const MessageInfo> AllMessages() { return kMessages; }

// lower_bound gives the first entry not below id, which may be another message: 0x8017 lands on
// 0x8066, so the ids are compared again and the result is nullptr.
const MessageInfo* FindMessage(int id)
{
    const auto* end = std::end(kMessages);
    const auto* it =
        std::lower_bound(std::begin(kMessages), end, id, [](const MessageInfo& m, int v) { return m.id < v; });
    return (it != end && it->id == id) ? it : nullptr;
}

const char* MessageName(int id)
{
    const MessageInfo* info = FindMessage(id);
    return info ? info->name : "?";
}

void FreePayloadWord(PayloadKind kind, std::uint64_t word)
{
    if (word == 0)
        return;
    // Each case must name the type the sender allocated, since the word itself carries no type. A
    // new heap kind needs a case here, or its payloads leak.
    switch (kind) {
    case PayloadKind::None:
    case PayloadKind::Value:
    case PayloadKind::CallerPointer:
        return;
    case PayloadKind::HeapInt32:
        delete FromPayloadWord<std::int32_t>(word);
        return;
    case PayloadKind::HeapInt64:
        delete FromPayloadWord<std::int64_t>(word);
        return;
    case PayloadKind::HeapUint64:
        delete FromPayloadWord<std::uint64_t>(word);
        return;
    case PayloadKind::HeapByte:
        delete FromPayloadWord<std::uint8_t>(word);
        return;
    case PayloadKind::HeapText:
        delete FromPayloadWord<std::string>(word);
        return;
    case PayloadKind::HeapRecord:
        delete FromPayloadWord<SnmpRecordBlock>(word);
        return;
    case PayloadKind::HeapMessageBox:
        delete FromPayloadWord<MessageBoxRequest>(word);
        return;
    case PayloadKind::HeapRunEnd:
        delete FromPayloadWord<RunEnd>(word);
        return;
    }
}

// Each word is freed by its own kind: for WM_STATUS_TEXT the first is a Value and stays untouched,
// while the second is deleted as a std::string.
void FreeMessagePayload(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    const MessageInfo* info = FindMessage(id);
    if (!info)
        return;
    FreePayloadWord(info->wParam, wParam);
    FreePayloadWord(info->lParam, lParam);
}
