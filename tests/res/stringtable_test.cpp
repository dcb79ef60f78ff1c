/*
 * Checks the whole string table: ids rise strictly, so none repeats, and each id finds its own
 * text, while an absent id gives null from LoadResString and an empty string from ResString.
 */
#include <gtest/gtest.h>

#include "res/StringTable.h"

namespace {

TEST(StringTable, EveryEntryIsFoundByItsIdAndNoIdHasTwoTexts)
{
    unsigned conflict = 0;
    EXPECT_TRUE(ResStringTableConsistent(&conflict)) << "id " << conflict << " has two different texts";
    std::size_t count = 0;
    const ResStringEntry* entries = ResStringEntries(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            EXPECT_LT(entries[i - 1].id, entries[i].id);
        }
        EXPECT_STREQ(LoadResString(entries[i].id), entries[i].text);
        EXPECT_EQ(ResString(entries[i].id), entries[i].text);
    }
    EXPECT_EQ(LoadResString(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(ResString(0xFFFFFFFFu), "");
}

} // namespace
