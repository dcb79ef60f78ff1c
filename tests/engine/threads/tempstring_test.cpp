/*
 * Checks a printf-style string object whose text is capped at 1023 bytes: ordinary formatting, the
 * cut of long output, and formats fetched from the string table by id. The table test depends on
 * what the table holds, and skips itself when every entry contains a '%'.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/threads/TempString.h"
#include "res/StringTable.h"

namespace {

TEST(TempString, FormatsLikePrintf)
{
    const TempString t("Read %d bytes in %s mode (%.2f)", 188, "ASI", 1.5);
    EXPECT_STREQ(t.c_str(), "Read 188 bytes in ASI mode (1.50)");
    EXPECT_EQ(t.size(), std::strlen(t.c_str()));
    EXPECT_EQ(std::string_view(t), "Read 188 bytes in ASI mode (1.50)");
}

TEST(TempString, LongOutputIsCutAt1023BytesWithoutSplittingACharacter)
{
    const std::string longAscii(2000, 'x');
    const TempString ascii("%s", longAscii.c_str());
    EXPECT_EQ(ascii.size(), 1023u);
    EXPECT_EQ(ascii.str(), std::string(1023, 'x'));

    // 1022 ASCII bytes then a two-byte character: it no longer fits whole.
    const std::string mixed = std::string(1022, 'a') + "\xC3\xA9" + "tail";
    // The two-byte character would take bytes 1023 and 1024, one past the limit, so the text must
    // end at 1022.
    const TempString cut("%s", mixed.c_str());
    EXPECT_EQ(cut.str(), std::string(1022, 'a'));
}

TEST(TempString, StringTableTextIsUsedAsTheFormat)
{
    const TempString missing(0xFFFFFFF0u, 5);
    EXPECT_EQ(missing.size(), 0u);

    std::size_t count = 0;
    const ResStringEntry* entries = ResStringEntries(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A '%' in the text would be read as a conversion with no argument behind it, so only
        // plain entries come out unchanged.
        if (std::strchr(entries[i].text, '%'))
            continue;
        const TempString t(entries[i].id);
        EXPECT_EQ(t.str(), std::string(entries[i].text).substr(0, 1023));
        return;
    }
    GTEST_SKIP() << "the string table holds no plain text yet";
}

} // namespace
