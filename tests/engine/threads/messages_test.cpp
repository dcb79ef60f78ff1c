#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/threads/ThreadMessages.h"

namespace {

TEST(ThreadMessages, TableIsWellFormedAndFindsEveryEntry)
{
    std::set<std::string> names;
    for (const MessageInfo& m : AllMessages()) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(std::strncmp(m.name, "WM_", 3), 0);
        EXPECT_GT(m.id, WM_APP);
        EXPECT_TRUE(names.insert(m.name).second);
        EXPECT_EQ(FindMessage(m.id), &m);
        EXPECT_STREQ(MessageName(m.id), m.name);
        EXPECT_NE(m.receivers, 0);
        // A window message goes to the dialog, a thread message to a thread.
        EXPECT_EQ(m.delivery == Delivery::WindowPost, m.receivers == RCV_DIALOG);
        // Only a waiting sender can lend its own memory.
        if (m.wParam == PayloadKind::CallerPointer || m.lParam == PayloadKind::CallerPointer) {
            EXPECT_EQ(m.delivery, Delivery::Send);
        }
    }
    EXPECT_EQ(FindMessage(WM_APP), nullptr);
    EXPECT_STREQ(MessageName(0x7FFF), "?");
}

TEST(ThreadMessages, ValuesTheMainWindowAndTheSnmpLinkDispatchOnStayFixed)
{
    // The main window picks its handler by these values and the SNMP link's
    // threads exchange them, so a renumbering must not go unnoticed.
    struct Known {
        int value;
        const char* name;
    };
    const Known known[] = {
        {0x8001, "WM_START_RECORDING"},   {0x8002, "WM_RECORDING_STARTED"}, {0x8003, "WM_STOP_RECORDING"},
        {0x8004, "WM_RECORDING_STOPPED"}, {0x8007, "WM_FILE_PROGRESS"},     {0x8013, "WM_STATUS_TEXT"},
        {0x8191, "WM_LOG_MESSAGE"},       {0x81F6, "WM_SNMP_REQUEST"},      {0x81F7, "WM_SNMP_RESPONSE"},
        {0x81FB, "WM_SNMP_TRAP"},         {0x83E9, "WM_THREAD_QUIT"},
    };
    for (const Known& k : known)
        EXPECT_STREQ(MessageName(k.value), k.name) << std::hex << k.value;
}

TEST(ThreadMessages, PayloadKindsOfTheTrickyMessages)
{
    // The reorder percent is a value, not a pointer; the status text may
    // carry a string-table id in wParam and a heap text in lParam.
    EXPECT_EQ(FindMessage(WM_REORDER_PROGRESS)->lParam, PayloadKind::Value);
    EXPECT_EQ(FindMessage(WM_STATUS_TEXT)->wParam, PayloadKind::Value);
    EXPECT_EQ(FindMessage(WM_STATUS_TEXT)->lParam, PayloadKind::HeapText);
    EXPECT_EQ(FindMessage(WM_GET_BUFFER_LOAD)->lParam, PayloadKind::CallerPointer);
    EXPECT_EQ(FindMessage(WM_SNMP_DISCONNECT)->receivers, RCV_SNMP | RCV_LOGGING);
}

TEST(ThreadMessages, FreeingPayloadsReleasesHeapWordsAndLeavesOthersAlone)
{
    // Run under the leak checker: every heap kind must be released by the
    // table, and values or a caller's memory must not be touched.
    FreeMessagePayload(WM_LOG_MESSAGE, NewPayload<std::int32_t>(1), NewPayload<std::string>("text"));
    FreeMessagePayload(WM_RECORDING_STOPPED, NewPayload<RunEnd>(RunEnd{3, 1, 2}), 0);
    FreeMessagePayload(WM_RECORDING_STOPPED, 0, 0);
    FreeMessagePayload(WM_WRITER_STOPPED, NewPayload<std::uint64_t>(1), NewPayload<std::uint64_t>(2));
    FreeMessagePayload(WM_DURATION_ELAPSED, NewPayload<std::int64_t>(1700000000), 0);
    FreeMessagePayload(WM_SNMP_INSTANCE_TITLE, NewPayload<std::uint8_t>(1), NewPayload<std::int32_t>(3));
    FreeMessagePayload(WM_SNMP_REQUEST, NewPayload<SnmpRecordBlock>(), 0);
    FreeMessagePayload(WM_SHOW_MESSAGE_BOX, NewPayload<MessageBoxRequest>(), 0);

    std::int32_t load = 5;
    FreeMessagePayload(WM_GET_BUFFER_LOAD, 0, ToPayloadWord(&load));
    FreeMessagePayload(WM_REORDER_PROGRESS, 0, 77);
    FreeMessagePayload(0x7FFF, 1234, 5678); // unknown: nothing to free
    EXPECT_EQ(load, 5);
}

} // namespace
