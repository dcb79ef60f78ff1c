#include "engine/settings/FileProfileStore.h"

#include "common/Files.h"
#include "common/TempDir.h"
#include "engine/settings/ProfileData.h"
#include "engine/settings/ProfileSection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

ino_t Inode(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct Reports {
    std::vector<std::string> lines;
    FileProfileStore::Reporter sink()
    {
        return [this](const std::string& s) { lines.push_back(s); };
    }
};

TEST(FileProfileStore, NamesAndTypesSurviveAReopen)
{
    TempDir dir;
    const std::string path = dir.file("VEREZE/Brisel+.conf");
    const std::vector<std::string> sections = {
        "SelectedDevice", "", "4711000123_02\\Schedule Data", "Src_239.0.0.1:1234", "a/b [c] = d%; #e",
    };
    const std::vector<std::string> names = {
        "File index controlled by application", "7", "x=y", "[z]", "100%", "#hash", ";semi", "",
    };
    const std::string text = "line one\r\nline two\ttab = [x] %41 \xC3\xA9 ";
    {
        FileProfileStore store(path);
        for (const auto& s : sections)
            for (size_t i = 0; i < names.size(); ++i) {
                if (i % 2)
                    ASSERT_TRUE(store.WriteString(s, names[i], text + names[i]));
                else
                    ASSERT_TRUE(store.WriteInt(s, names[i], static_cast<std::int32_t>(i) - 3));
            }
        ASSERT_TRUE(store.WriteInt("limits", "min", INT32_MIN));
        ASSERT_TRUE(store.WriteInt("limits", "max", INT32_MAX));
        ASSERT_TRUE(store.WriteString("limits", "empty", ""));
    }
    Reports reports;
    FileProfileStore reopened(path, reports.sink());
    for (const auto& s : sections)
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(s + " / " + names[i]);
            if (i % 2) {
                EXPECT_EQ(reopened.ReadString(s, names[i]), text + names[i]);
                EXPECT_FALSE(reopened.ReadInt(s, names[i]).has_value());
            } else {
                EXPECT_EQ(reopened.ReadInt(s, names[i]), static_cast<std::int32_t>(i) - 3);
                EXPECT_FALSE(reopened.ReadString(s, names[i]).has_value());
            }
        }
    EXPECT_EQ(reopened.ReadInt("limits", "min"), INT32_MIN);
    EXPECT_EQ(reopened.ReadInt("limits", "max"), INT32_MAX);
    EXPECT_EQ(reopened.ReadString("limits", "empty"), "");
    EXPECT_FALSE(reopened.ReadString("limits", "absent").has_value());
    EXPECT_TRUE(reports.lines.empty());
}

TEST(FileProfileStore, EveryWriteIsOnDiskAtOnceAndReplacesTheFileWhole)
{
    TempDir dir;
    const std::string path = dir.file("Brisel+.conf");
    FileProfileStore store(path);
    ASSERT_TRUE(store.WriteInt("S", "a", 1));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const ino_t first = Inode(path);

    ASSERT_TRUE(store.WriteString("S", "b", "two"));
    // A new file is renamed into place rather than the old one rewritten.
    EXPECT_NE(Inode(path), first);
    FileProfileStore other(path);
    EXPECT_EQ(other.ReadInt("S", "a"), 1);
    EXPECT_EQ(other.ReadString("S", "b"), "two");

    ASSERT_TRUE(store.DeleteValue("S", "a"));
    EXPECT_FALSE(FileProfileStore(path).ReadInt("S", "a").has_value());
    // Only the profile and its lock file remain: no temporaries.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"Brisel+.conf", "Brisel+.conf.lock"}));

    // Deleting an absent value leaves the file untouched.
    const ino_t beforeDelete = Inode(path);
    EXPECT_TRUE(store.DeleteValue("S", "never"));
    EXPECT_EQ(Inode(path), beforeDelete);
}

TEST(FileProfileStore, TwoProcessesSharingTheFileKeepEachOthersValues)
{
    TempDir dir;
    const std::string path = dir.file("Brisel+.conf");
    FileProfileStore first(path);
    FileProfileStore second(path);
    ASSERT_TRUE(first.WriteInt("1", "File index controlled by application", 4));
    ASSERT_TRUE(second.WriteInt("2", "File index controlled by application", 9));
    ASSERT_TRUE(first.WriteString("SelectedDevice", "Device Name", "VZA-2137"));
    EXPECT_EQ(first.ReadInt("2", "File index controlled by application"), 9);
    EXPECT_EQ(second.ReadString("SelectedDevice", "Device Name"), "VZA-2137");
    FileProfileStore later(path);
    EXPECT_EQ(later.ReadInt("1", "File index controlled by application"), 4);
    EXPECT_EQ(later.ReadInt("2", "File index controlled by application"), 9);
}

TEST(FileProfileStore, DamagedFileIsReportedOnceAndKeptUntilTheFirstWrite)
{
    const char* damaged[] = {
        "\x01\x02 binary garbage\n",
        "value=i:1\n",            // before any section
        "[S]\nv=i:99999999999\n", // out of range
        "[S]\nv=s:bad %G1 escape\n",
        "[S]\nv=x:unknown type\n",
        "[S\nv=i:1\n",
    };
    for (const char* content : damaged) {
        SCOPED_TRACE(content);
        TempDir dir;
        const std::string path = dir.file("Brisel+.conf");
        WriteFile(path, content);
        Reports reports;
        FileProfileStore store(path, reports.sink());
        EXPECT_FALSE(store.ReadInt("S", "v").has_value());
        EXPECT_FALSE(store.ReadString("S", "v").has_value());
        EXPECT_EQ(store.ReadInt("S", "w"), std::nullopt);
        ASSERT_EQ(reports.lines.size(), 1u);
        EXPECT_NE(reports.lines[0].find(path), std::string::npos);
        EXPECT_EQ(ReadFile(path), content);

        ASSERT_TRUE(store.WriteInt("S", "w", 3));
        EXPECT_EQ(reports.lines.size(), 1u);
        EXPECT_EQ(FileProfileStore(path).ReadInt("S", "w"), 3);
        std::vector<int> badLines;
        ProfileData::Parse(ReadFile(path), &badLines);
        EXPECT_TRUE(badLines.empty());
        EXPECT_EQ(ReadFile(path + ".damaged"), content);
    }
}

// One line that cannot be read costs that line, not the other sections.
TEST(FileProfileStore, ADamagedLineIsDroppedAloneAndTheOldFileIsKeptBeforeTheFirstWrite)
{
    TempDir dir;
    const std::string path = dir.file("Brisel+.conf");
    const std::string content = "[SelectedDevice]\nDevice Index=s:4702145000_1\n"
                                "[4702145000_1]\nFile index controlled by application=i:12\n"
                                "broken=x:\x01\x02\n"
                                "Base=s:news\n"
                                "[broken section\nlost=i:1\n"
                                "[SnmpEnable]\nOn=i:1\n";
    WriteFile(path, content);
    Reports reports;
    FileProfileStore store(path, reports.sink());
    EXPECT_EQ(store.ReadString("SelectedDevice", "Device Index"), "4702145000_1");
    EXPECT_EQ(store.ReadInt("4702145000_1", "File index controlled by application"), 12);
    EXPECT_EQ(store.ReadString("4702145000_1", "Base"), "news");
    EXPECT_EQ(store.ReadInt("SnmpEnable", "On"), 1);
    EXPECT_FALSE(store.ReadInt("4702145000_1", "lost").has_value()) << "a value without its section";
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_NE(reports.lines[0].find("lines 5, 7, 8"), std::string::npos) << reports.lines[0];
    EXPECT_EQ(ReadFile(path), content) << "nothing changes before a write";
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));

    ASSERT_TRUE(store.WriteInt("SnmpEnable", "On", 0));
    EXPECT_EQ(ReadFile(path + ".damaged"), content);
    FileProfileStore reopened(path);
    EXPECT_EQ(reopened.ReadString("SelectedDevice", "Device Index"), "4702145000_1");
    EXPECT_EQ(reopened.ReadInt("4702145000_1", "File index controlled by application"), 12);
    EXPECT_EQ(reopened.ReadInt("SnmpEnable", "On"), 0);
    // Only the first write over the damaged file keeps a copy.
    WriteFile(path + ".damaged", "mine");
    ASSERT_TRUE(store.WriteInt("SnmpEnable", "On", 1));
    EXPECT_EQ(ReadFile(path + ".damaged"), "mine");
}

std::string FileType(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "absent";
    if (S_ISLNK(st.st_mode))
        return "link";
    if (S_ISREG(st.st_mode))
        return "file";
    if (S_ISFIFO(st.st_mode))
        return "fifo";
    if (S_ISDIR(st.st_mode))
        return "directory";
    if (S_ISCHR(st.st_mode))
        return "device";
    return "other";
}

// The write goes to the file the path leads to; anything but a regular
// file is refused and left as it is.
TEST(FileProfileStore, AWriteReplacesOnlyTheRegularFileThePathLeadsTo)
{
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> make; // returns the profile path
        bool written;
        std::string type;  // of the profile path after the write
        const char* where; // the file that holds the value afterwards (relative), or ""
    };
    const std::vector<Case> cases = {
        {"regular file", [](const TempDir& d) { return d.file("p.conf"); }, true, "file", "p.conf"},
        {"link to a file",
         [](const TempDir& d) {
             WriteFile(d.file("real.conf"), "[S]\nold=i:1\n");
             std::filesystem::create_symlink("real.conf", d.file("p.conf"));
             return d.file("p.conf");
         },
         true, "link", "real.conf"},
        {"link to a link to a file in another folder",
         [](const TempDir& d) {
             std::filesystem::create_directory(d.file("sub"));
             WriteFile(d.file("sub/real.conf"), "[S]\nold=i:1\n");
             std::filesystem::create_symlink(d.file("sub/real.conf"), d.file("mid.conf"));
             std::filesystem::create_symlink("mid.conf", d.file("p.conf"));
             return d.file("p.conf");
         },
         true, "link", "sub/real.conf"},
        {"link to a file not there yet",
         [](const TempDir& d) {
             std::filesystem::create_symlink("later.conf", d.file("p.conf"));
             return d.file("p.conf");
         },
         true, "link", "later.conf"},
        {"FIFO",
         [](const TempDir& d) {
             ::mkfifo(d.file("p.conf").c_str(), 0600);
             return d.file("p.conf");
         },
         false, "fifo", ""},
        {"directory",
         [](const TempDir& d) {
             std::filesystem::create_directory(d.file("p.conf"));
             return d.file("p.conf");
         },
         false, "directory", ""},
        {"link to a FIFO",
         [](const TempDir& d) {
             ::mkfifo(d.file("fifo").c_str(), 0600);
             std::filesystem::create_symlink("fifo", d.file("p.conf"));
             return d.file("p.conf");
         },
         false, "link", ""},
        {"device", [](const TempDir&) { return std::string("/dev/null"); }, false, "device", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = c.make(dir);
        const auto before = dir.Files();
        Reports reports;
        FileProfileStore store(path, reports.sink());
        EXPECT_FALSE(store.ReadInt("S", "v").has_value());
        EXPECT_EQ(store.WriteInt("S", "v", 5), c.written);
        EXPECT_EQ(FileType(path), c.type);
        if (c.written) {
            EXPECT_TRUE(reports.lines.empty()) << reports.lines[0];
            EXPECT_EQ(FileType(dir.file(c.where)), "file");
            EXPECT_EQ(FileProfileStore(dir.file(c.where)).ReadInt("S", "v"), 5);
            EXPECT_EQ(FileProfileStore(path).ReadInt("S", "v"), 5);
        } else {
            ASSERT_FALSE(reports.lines.empty());
            EXPECT_NE(reports.lines.back().find("left as it is"), std::string::npos) << reports.lines.back();
            EXPECT_EQ(dir.Files(), before) << "nothing made beside it";
            EXPECT_FALSE(store.WriteInt("S", "v", 6));
        }
    }
}

TEST(FileProfileStore, UnreadableOrUnwritablePathIsReportedAndWritesFail)
{
    TempDir dir;
    // A directory where the file should be: cannot be read or replaced.
    const std::string asDir = dir.file("isdir.conf");
    std::filesystem::create_directory(asDir);
    Reports r1;
    FileProfileStore s1(asDir, r1.sink());
    EXPECT_FALSE(s1.ReadInt("S", "v").has_value());
    EXPECT_EQ(r1.lines.size(), 1u);
    EXPECT_FALSE(s1.WriteInt("S", "v", 1));
    EXPECT_FALSE(s1.WriteInt("S", "v", 2));
    EXPECT_EQ(r1.lines.size(), 2u) << "the same write failure is reported once";

    // A parent that is a regular file.
    const std::string blocker = dir.file("plain");
    WriteFile(blocker, "x");
    Reports r2;
    FileProfileStore s2(blocker + "/VEREZE/Brisel+.conf", r2.sink());
    EXPECT_FALSE(s2.ReadInt("S", "v").has_value());
    EXPECT_TRUE(r2.lines.empty()) << "a missing profile is a fresh start, not damage";
    EXPECT_FALSE(s2.WriteString("S", "v", "x"));
    EXPECT_EQ(r2.lines.size(), 1u);
}

TEST(FileProfileStore, DefaultPathFollowsTheEnvironment)
{
    struct Case {
        const char* profile;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/tmp/p.conf", "/x", "/h", "/tmp/p.conf"},
        {nullptr, "/x/cfg", "/h", "/x/cfg/VEREZE/Brisel+.conf"},
        {"", "relative/cfg", "/h", "/h/.config/VEREZE/Brisel+.conf"},
        {nullptr, nullptr, "/home/op", "/home/op/.config/VEREZE/Brisel+.conf"},
    };
    auto put = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    for (const Case& c : cases) {
        put("KELVRA_PROFILE", c.profile);
        put("XDG_CONFIG_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(FileProfileStore::DefaultPath(), c.expected);
    }
}

TEST(ProfileData, EveryByteSurvivesTheTextForm)
{
    ProfileData data;
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    data.Write(all, all, all);
    data.Write(all, "n", -1);
    std::vector<int> badLines;
    const ProfileData parsed = ProfileData::Parse(data.Serialize(), &badLines);
    EXPECT_TRUE(badLines.empty());
    EXPECT_TRUE(parsed == data);
    EXPECT_EQ(parsed.ReadString(all, all), all);
}

} // namespace

namespace {

TEST(ProfileSectionFile, TheDefaultStoreIsTheFileNamedByKelvraProfile)
{
    TempDir dir;
    const std::string path = dir.file("profile/Brisel+.conf");
    ::setenv("KELVRA_PROFILE", path.c_str(), 1);
    auto previous = ProfileSection::InstallStore(nullptr);
    ProfileSection::Set("SelectedDevice");
    EXPECT_TRUE(ProfileSection::WriteInt("Device Index", 3));
    EXPECT_TRUE(ProfileSection::WriteScheduleEntry(1, "entry"));
    FileProfileStore reader(path);
    EXPECT_EQ(reader.ReadInt("SelectedDevice", "Device Index"), 3);
    EXPECT_EQ(reader.ReadString("SelectedDevice\\Schedule Data", "1"), "entry");
    ProfileSection::InstallStore(previous);
}

} // namespace
