/*
 * Checks the conversion of UTF-8 to UTF-16, with U+FFFD for each broken byte, and UTF-16's
 * little-endian bytes.
 */
#include "os/Utf16.h"

#include <gtest/gtest.h>

TEST(Utf16, ConvertsUtf8AndReplacesBrokenBytes)
{
    EXPECT_EQ(os::Utf8ToUtf16("A\xC3\xA9"), u"A\u00E9");
    EXPECT_EQ(os::Utf8ToUtf16("\xF0\x9D\x84\x9E"), u"\U0001D11E"); // outside the BMP: a surrogate pair
    EXPECT_EQ(os::Utf8ToUtf16("a\xFFz\xC3"), u"a\uFFFDz\uFFFD");
    // The explicit length 4 is needed because the expected bytes contain zeros.
    EXPECT_EQ(os::Utf16LeBytes(u"A\u00E9"), std::string("A\0\xE9\0", 4));
}
