// The host check by executable name, and the path clean-up under it.
#include "PathSplitter.h"

#include <gtest/gtest.h>

// The title is the file name without its last extension, compared with case. "snmp.bin" therefore
// counts, while "SNMP.EXE" and "snmp-service" do not, and a folder called snmp has no influence.
TEST(PathSplitter, HostCheckNeedsTheExactTitleSnmp)
{
    struct Case {
        const char* path;
        bool service;
    };
    const Case cases[] = {
        {"C:\\Windows\\System32\\snmp.exe", true},
        {"C:\\Windows\\System32\\SNMP.EXE", false},
        {"/usr/libexec/kelvra/snmp", true},
        {"snmp", true},
        {"/opt/kelvra/bin/Kelvra", false},
        {"/opt/kelvra/bin/snmp-service", false},
        {"/opt/snmp/x/../snmp.bin", true},
        {"/opt/a/./snmp", true},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSnmpServiceHost(c.path), c.service) << c.path;
}

// In the first case ".." removes "b" and "." disappears, which leaves "/a/c/d.txt". A leading ".."
// stays, since there is nothing before it to remove. Backslashes become slashes, and only the last
// dot starts the extension, so "y.tar.gz" splits into "y.tar" and ".gz".
TEST(PathSplitter, CleansAndSplits)
{
    struct Case {
        const char* in;
        const char* path;
        const char* drive;
        const char* dir;
        const char* title;
        const char* ext;
    };
    const Case cases[] = {
        {"/a/b/../c/./d.txt", "/a/c/d.txt", "", "/a/c/", "d", ".txt"},
        {"../../x/y.tar.gz", "../../x/y.tar.gz", "", "../../x/", "y.tar", ".gz"},
        {"C:\\dir\\sub\\..\\file", "C:/dir/file", "C:", "/dir/", "file", ""},
        {"/dir/", "/dir/", "", "/dir/", "", ""},
    };
    for (const Case& c : cases) {
        const PathSplitter p(c.in);
        EXPECT_EQ(p.GetPath(), c.path) << c.in;
        EXPECT_EQ(p.GetDrive(), c.drive) << c.in;
        EXPECT_EQ(p.GetDirectory(), c.dir) << c.in;
        EXPECT_EQ(p.GetTitle(), c.title) << c.in;
        EXPECT_EQ(p.GetExtension(), c.ext) << c.in;
    }
    // more than 50 components: taken as it is
    std::string deep;
    // Makes 61 components in only 125 characters, so the limit on components is reached and not
    // the one on length, which the last check covers with 400 characters cut to 259.
    for (int i = 0; i < 60; ++i)
        deep += "/.";
    deep += "/snmp";
    EXPECT_EQ(PathSplitter(deep).GetPath(), deep);
    EXPECT_EQ(PathSplitter(std::string(400, 'a')).GetPath().size(), 259u);
}
