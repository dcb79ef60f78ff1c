/*
 * Checks that CutUtf8 returns the longest start of a text that fits a byte limit without splitting
 * a character.
 */
#include "snmp_link/Utf8Cut.h"

#include <gtest/gtest.h>
#include <string>

TEST(Utf8Cut, CutsOnlyOnCharacterBoundaries)
{
    struct Case {
        std::string text;
        std::size_t max;
        std::string want;
    } cases[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"a\xC3\x84", 2, "a"},                           // A-umlaut would be split
        {"a\xC3\x84", 3, "a\xC3\x84"},                   // fits whole
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"}, // euro signs
        {"\xF0\x9F\x8E\xA5x", 3, ""},                    // a 4-byte character
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(CutUtf8(c.text, c.max)), c.want) << c.text << " / " << c.max;
}

TEST(Utf8Cut, ALongLineOfTwoByteCharactersKeepsWholeOnes)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "\xC3\xA9";
    // The text has 2000 bytes. A limit of 956 holds 478 whole characters; at 955 the last one
    // would be split, so 954 bytes remain.
    const std::string_view cut = CutUtf8(text, 956);
    EXPECT_EQ(cut.size(), 956u);
    const std::string_view odd = CutUtf8(text, 955);
    EXPECT_EQ(odd.size(), 954u);
}
