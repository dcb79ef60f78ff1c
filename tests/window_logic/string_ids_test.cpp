/*
 * Checks the string table from two sides. The first test walks the list of program string ids and
 * looks each one up, which finds missing, empty or doubly named entries. The second compares
 * chosen entries with literal texts, so changing one of those texts means changing it here as
 * well.
 */
#include "res/StringIds.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(StringIds, EveryIdTheProgramAsksForHasAText)
{
    EXPECT_TRUE(ResStringTableConsistent());
    std::set<unsigned> ids;
    std::set<std::string> names;
    for (const ProgramStringId& s : kProgramStringIds) {
        const char* text = LoadResString(s.id);
        // Ends the test at the first missing text, so the ids after it stay unchecked.
        ASSERT_NE(text, nullptr) << s.name << " (" << s.id << ") is not in the string table";
        EXPECT_STRNE(text, "") << s.name;
        // insert reports false when the value is already in the set, so two names sharing one
        // number fail here.
        EXPECT_TRUE(ids.insert(s.id).second) << s.id << " is named twice";
        EXPECT_TRUE(names.insert(s.name).second) << s.name << " names two ids";
    }
}

TEST(StringIds, TextsStandExactlyAsTheProgramShowsThem)
{
    struct Case {
        unsigned id;
        const char* text;
    };
    // Compared character for character: format placeholders stay unfilled and trailing spaces
    // count.
    const Case cases[] = {
        {IDS_ABOUT_MENU_ITEM, "&About KELVRA..."},
        {IDS_TITLE_FORMAT, "%d. KELVRA - %s"},
        {IDS_RUN_TIME_FORMAT, "%02d:%02d:%02d"},
        {IDS_FATAL_EXCEPTION, "Encountered fatal exception. Application is exitting."},
        {IDS_ERASING_TEMP_DATA, "Erasing Temporaly Data..."},
        {IDS_REORDER_PROGRESS, "Loop File Reordering progress : "},
        {IDS_NEW_FILE_CREATED, "New File Created / File Index : "},
        {IDS_OVERFLOW_CORRUPTED, "File contents corrupted due to overflow"},
        {IDS_READY, "Ready"},
        {IDS_SCHEDULE_STATUS, "Shedule Status"},
        {IDS_RECORD_OPTION, "Record Option (Single/Multi)"},
        {IDS_LEGACY_SCHEDULE_PATH, "Recording Schedule Path "},
        {IDS_SCHEDULE_SUBKEY, "\\Schedule Data"},
        {IDS_IP2_SOURCE_BYTE3, "VZIP Source Filter Address #2 (BYTE3)"},
        {IDS_MERGE_OPEN_FAILED, "Couldn't open original file"},
        {IDS_SNMP_DISCONNECTED, "SNMP Service has been disconnected from this application"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResString(c.id), c.text) << c.id;
    // The instance texts sit at consecutive ids after the base, so base + 3 must end in "#3".
    for (unsigned n = 1; n <= 8; ++n)
        EXPECT_EQ(ResString(IDS_SNMP_CONNECTED_INSTANCE_BASE + n),
                  "Connected to SNMP service instance #" + std::to_string(n));
}

} // namespace
