/*
 * Tests how the program's start-up words become settings. Parse turns a list of words into stored
 * options, ReadStartOptions derives the buffer size and autostart from them, and the remaining
 * tests cover number reading and the debug switches taken from the program's own file name. Most
 * tests run a table of cases through these steps.
 */
#include "window_logic/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts a program name in front, as in a real argv, so the words under test start at index 1. The
// vector is taken by value, so the caller's table stays unchanged.
CKelvraCommandLineInfo Parse(std::vector<const char*> words)
{
    words.insert(words.begin(), "kelvra");
    CKelvraCommandLineInfo info;
    ParseCommandLine(info, static_cast<int>(words.size()), words.data());
    return info;
}

TEST(CommandLine, FlagsTakeTheFollowingPlainWordAsTheirValue)
{
    // A flag without a value is stored as "TRUE" and stays pending until a plain word replaces
    // that value. After "-bufsize 64" nothing is pending; after "-bufsize" alone, "bufsize" still
    // is.
    struct Case {
        std::vector<const char*> words;
        std::vector<std::pair<std::string, std::string>> options;
        std::string pending;
    };
    const Case cases[] = {
        {{}, {}, ""},
        {{"-bufsize", "64"}, {{"bufsize", "64"}}, ""},
        {{"/bufsize", "64"}, {{"bufsize", "64"}}, ""},
        {{"-bufsize"}, {{"bufsize", "TRUE"}}, "bufsize"},
        {{"-bufsize", "-autostart"}, {{"bufsize", "TRUE"}, {"autostart", "TRUE"}}, "autostart"},
        {{"-autostart", "now", "stray"}, {{"autostart", "now"}}, ""},
        {{"stray", "-Autostart"}, {{"Autostart", "TRUE"}}, "Autostart"},
        {{"-bufsize", "64", "-bufsize", "128"}, {{"bufsize", "128"}}, ""},
    };
    for (const Case& c : cases) {
        const CKelvraCommandLineInfo info = Parse(c.words);
        // The loop below looks up expected names only, so the count is what catches an extra
        // option, such as one made from a stray word.
        EXPECT_EQ(info.options.size(), c.options.size());
        for (const auto& [name, value] : c.options) {
            std::string got;
            ASSERT_TRUE(info.Lookup(name, got)) << name;
            EXPECT_EQ(got, value) << name;
        }
        EXPECT_EQ(info.pendingOption, c.pending);
    }
    // Names are compared with their case, and a failed lookup leaves the output string as it was.
    std::string value = "untouched";
    EXPECT_FALSE(Parse({"-bufsize", "64"}).Lookup("BUFSIZE", value));
    EXPECT_EQ(value, "untouched");
}

TEST(CommandLine, BufsizeIsTakenFrom32To1024MbAndOtherwiseRefusedWithItsBox)
{
    // The size is given in megabytes and kept in bytes: 64 << 20 is 67108864. The largest, 1024 <<
    // 20, is 1073741824 and still fits in 32 bits. When refused or not given, it is -1, but only a
    // refusal carries a message. A bare flag holds "TRUE", which reads as 0 and is refused.
    struct Case {
        std::vector<const char*> words;
        std::int32_t bytes;
        const char* shownMb; // in the box; null when none is shown
    };
    const Case cases[] = {
        {{}, -1, nullptr},
        {{"-bufsize", "64"}, 67108864, nullptr},
        {{"/bufsize", "64"}, 67108864, nullptr},
        {{"-bufsize", "32"}, 32 << 20, nullptr},
        {{"-bufsize", "1024"}, 1024 << 20, nullptr},
        {{"-bufsize", "256MB"}, 256 << 20, nullptr},
        {{"-bufsize", "31"}, -1, "31"},
        {{"-bufsize", "1025"}, -1, "1025"},
        {{"-bufsize", "abc"}, -1, "0"},
        {{"-bufsize"}, -1, "0"},
        {{"-bufsize", "-autostart"}, -1, "0"},
        {{"-bufsize", "99999999999"}, -1, "2147483647"},
    };
    for (const Case& c : cases) {
        const StartOptions o = ReadStartOptions(Parse(c.words));
        EXPECT_EQ(o.bufferSizeBytes, c.bytes);
        if (c.shownMb) {
            ASSERT_TRUE(o.bufsizeError.has_value());
            EXPECT_EQ(*o.bufsizeError, std::string("Invalid argument for -bufsize option: '") + c.shownMb +
                                           "MB'\nValid range: 32MB - 1024MB");
        } else {
            EXPECT_FALSE(o.bufsizeError.has_value());
        }
    }
}

TEST(CommandLine, AutostartIsSwitchedOnByItsFlagWithOrWithoutAValue)
{
    EXPECT_FALSE(ReadStartOptions(Parse({})).autostart);
    EXPECT_TRUE(ReadStartOptions(Parse({"-autostart"})).autostart);
    // The value is not looked at, so even "0" switches it on.
    EXPECT_TRUE(ReadStartOptions(Parse({"/autostart", "0"})).autostart);
    EXPECT_TRUE(ReadStartOptions(Parse({"-bufsize", "64", "-autostart"})).autostart);
    EXPECT_FALSE(ReadStartOptions(Parse({"-Autostart"})).autostart);
    EXPECT_FALSE(ReadStartOptions(Parse({"autostart"})).autostart);
}

TEST(CommandLine, LeadingNumbersReadLikeTheOptionsReadThem)
{
    // Leading blanks and a sign are accepted, and reading stops at the first character that is not
    // a digit. Without digits the result is 0; numbers too large for 32 bits stop at the limit.
    struct Case {
        const char* text;
        std::int32_t n;
    };
    for (Case c : {Case{"64", 64}, Case{"  64", 64}, Case{"+7", 7}, Case{"-7", -7}, Case{"12ab3", 12}, Case{"", 0},
                   Case{"TRUE", 0}, Case{"-99999999999", INT32_MIN}})
        EXPECT_EQ(LeadingNumber(c.text), c.n) << c.text;
}

TEST(CommandLine, DebugSwitchesComeFromTheProgramName)
{
    // Digits count by their order after the upper-case DBG: "DBG12" sets both switches, but
    // "DBG21" only the second.
    struct Case {
        const char* path;
        bool debug1, debug2;
    };
    const Case cases[] = {
        {"/usr/bin/kelvra", false, false},      {"/opt/kelvraDBG12", true, true},  {"/opt/kelvraDBG1", true, false},
        {"/opt/kelvraDBG2", false, true},       {"/opt/kelvraDBG21", false, true}, {"/opt/kelvra-dbg12", false, false},
        {"/opt/kelvra.DBG12", false, false}, // the extension is not part of the name
        {"/opt/DBG1.dir/kelvra", false, false}, {"kelvraDBG1.exe", true, false},
    };
    for (const Case& c : cases) {
        const DebugSwitches d = DebugSwitchesFromName(ProgramNameOf(c.path));
        EXPECT_EQ(d.debug1, c.debug1) << c.path;
        EXPECT_EQ(d.debug2, c.debug2) << c.path;
    }
    // A dot in a directory does not cut the name, and a leading dot does not start an extension.
    EXPECT_EQ(ProgramNameOf("/a.b/kelvra.bin"), "kelvra");
    EXPECT_EQ(ProgramNameOf("/opt/.hidden"), ".hidden");
}

} // namespace
