/*
 * Tests the profile store, which keeps integers and strings by section and name in a text file.
 * Values are written through one store object and often read back through a new one on the same
 * path, which shows what reached the disk; a second object also stands for another process.
 * Refusals and damage are observed through a reporter that collects lines, and file changes
 * through inode numbers and directory listings. Checks that depend on being a user without
 * privileges return their findings as text, because they may run in a child process.
 */
#include "engine/profile/FileProfileStore.h"

#include "common/Files.h"
#include "common/KilledWriter.h"
#include "common/OtherUser.h"
#include "common/PlantedLinks.h"
#include "common/TempDir.h"
#include "engine/profile/ProfileData.h"
#include "engine/profile/ProfileSection.h"
#include "os/TempFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Tells whether a file was replaced: a rename over the path brings another inode number, a rewrite
// in place keeps the old one. A missing file gives 0, so two missing files compare equal.
ino_t Inode(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Collects what a store reports. The sink keeps a pointer to this object, so it must outlive the
// store and stay where it is.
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
    // These names contain characters the file format itself uses, such as brackets, = and %, and
    // both lists hold an empty string, so a name written without escaping would be misread on the
    // reopen.
    const std::vector<std::string> sections = {
        "SelectedDevice", "", "4711000123_02\\Schedule Data", "Src_239.0.0.1:1234", "a/b [c] = d%; #e",
    };
    const std::vector<std::string> names = {
        "File index controlled by application", "7", "x=y", "[z]", "100%", "#hash", ";semi", "",
    };
    // A line break would cut a plain line of text in two, a trailing space is easily trimmed, and
    // %41 would come back as A if the % itself were not escaped.
    const std::string text = "line one\r\nline two\ttab = [x] %41 \xC3\xA9 ";
    {
        FileProfileStore store(path);
        for (const auto& s : sections)
            for (size_t i = 0; i < names.size(); ++i) {
                // Odd positions hold strings and even ones integers: position 0 gives -3, 2 gives
                // -1, 4 gives 1 and 6 gives 3. The reading loop below relies on the same rule.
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
                // A value is found only as the type it was written with; asking for the other type
                // gives nothing rather than a conversion.
                EXPECT_FALSE(reopened.ReadInt(s, names[i]).has_value());
            } else {
                EXPECT_EQ(reopened.ReadInt(s, names[i]), static_cast<std::int32_t>(i) - 3);
                EXPECT_FALSE(reopened.ReadString(s, names[i]).has_value());
            }
        }
    EXPECT_EQ(reopened.ReadInt("limits", "min"), INT32_MIN);
    EXPECT_EQ(reopened.ReadInt("limits", "max"), INT32_MAX);
    // An empty string is a value and differs from an entry that is not there.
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
    // Only the owner may read and write a new profile.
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
    // Removing what is not there counts as success, and with nothing to change the file is not
    // replaced.
    EXPECT_TRUE(store.DeleteValue("S", "never"));
    EXPECT_EQ(Inode(path), beforeDelete);
}

TEST(FileProfileStore, ABatchReplacesTheFileOnceAtItsEndAndKeepsWhatOthersWroteMeanwhile)
{
    TempDir dir;
    const std::string path = dir.file("Brisel+.conf");
    FileProfileStore store(path);
    ASSERT_TRUE(store.WriteInt("S", "a", 1));
    const ino_t before = Inode(path);

    // Batches nest: the first EndBatch below closes the inner one and leaves the file alone, and
    // the file is replaced when the outer one ends.
    store.BeginBatch();
    store.BeginBatch();
    ASSERT_TRUE(store.WriteInt("S", "a", 2));
    ASSERT_TRUE(store.WriteString("S", "b", "x"));
    // The batching thread reads what it wrote; the file holds none of it yet.
    EXPECT_EQ(store.ReadInt("S", "a"), 2);
    EXPECT_EQ(store.ReadString("S", "b"), "x");
    EXPECT_EQ(Inode(path), before);
    EXPECT_EQ(FileProfileStore(path).ReadInt("S", "a"), 1);

    // Another process writes meanwhile: its value is read, ours stay.
    ASSERT_TRUE(FileProfileStore(path).WriteInt("T", "c", 3));
    const ino_t other = Inode(path);
    // The read merges two sources: c comes from the file the other writer left, while a stays at
    // the 2 of the open batch although the file still says 1.
    EXPECT_EQ(store.ReadInt("T", "c"), 3);
    EXPECT_EQ(store.ReadInt("S", "a"), 2);

    store.EndBatch();
    EXPECT_EQ(Inode(path), other);
    store.EndBatch();
    // The end of the batch puts the pending values on top of the file as it is now, not as it was
    // at BeginBatch, so c survives.
    EXPECT_NE(Inode(path), other);
    FileProfileStore after(path);
    EXPECT_EQ(after.ReadInt("S", "a"), 2);
    EXPECT_EQ(after.ReadString("S", "b"), "x");
    EXPECT_EQ(after.ReadInt("T", "c"), 3);

    // Another thread's write is not held back by a batch of this one.
    store.BeginBatch();
    ASSERT_TRUE(store.WriteInt("S", "e", 5));
    // The batch belongs to the thread that opened it, so this write goes straight to the file. The
    // join makes sure it has returned before the file is checked.
    std::thread([&] { EXPECT_TRUE(store.WriteInt("U", "d", 4)); }).join();
    EXPECT_EQ(FileProfileStore(path).ReadInt("U", "d"), 4);
    store.EndBatch();
    EXPECT_EQ(FileProfileStore(path).ReadInt("S", "e"), 5);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"Brisel+.conf", "Brisel+.conf.lock"}));
}

TEST(FileProfileStore, TwoProcessesSharingTheFileKeepEachOthersValues)
{
    TempDir dir;
    const std::string path = dir.file("Brisel+.conf");
    FileProfileStore first(path);
    FileProfileStore second(path);
    ASSERT_TRUE(first.WriteInt("1", "File index controlled by application", 4));
    // second was created before first wrote anything, so it has to take in the file's current
    // content when it writes; otherwise the 4 would be lost. The next write by first must keep the
    // 9 in the same way.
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
    // Each row breaks a different rule of the format and leaves no readable S/v. The number in the
    // third exceeds the 32-bit maximum of 2147483647, and in the last the header lacks its closing
    // bracket, so v has no section.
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
        // Three reads, one report: the damage is announced once, and the text names the file.
        ASSERT_EQ(reports.lines.size(), 1u);
        EXPECT_NE(reports.lines[0].find(path), std::string::npos);
        EXPECT_EQ(ReadFile(path), content);

        ASSERT_TRUE(store.WriteInt("S", "w", 3));
        EXPECT_EQ(reports.lines.size(), 1u);
        EXPECT_EQ(FileProfileStore(path).ReadInt("S", "w"), 3);
        // Parse lists the lines it could not read. The list must stay empty, as the write puts a
        // well-formed file in place of the damaged one.
        std::vector<int> badLines;
        ProfileData::Parse(ReadFile(path), &badLines);
        EXPECT_TRUE(badLines.empty());
        // The bytes from before the first write are kept beside the profile.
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
    // The keepsake now holds a marker. This second write replaces a file that is no longer damaged
    // and has to leave the marker alone.
    ASSERT_TRUE(store.WriteInt("SnmpEnable", "On", 1));
    EXPECT_EQ(ReadFile(path + ".damaged"), "mine");
}

// lstat looks at the path itself, so a link is reported as a link and not as what it leads to. A
// failing lstat gives "absent", whatever the reason.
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
             // A relative target is looked up from the link's own folder, so this leads to
             // real.conf beside it.
             std::filesystem::create_symlink("real.conf", d.file("p.conf"));
             return d.file("p.conf");
         },
         true, "link", "real.conf"},
        {"link to a link to a file in another folder",
         [](const TempDir& d) {
             std::filesystem::create_directory(d.file("sub"));
             WriteFile(d.file("sub/real.conf"), "[S]\nold=i:1\n");
             std::filesystem::create_symlink(d.file("sub/real.conf"), d.file("mid.conf"));
             // p.conf leads to mid.conf and that to sub/real.conf. The file at the end of the
             // chain is the one to replace; a rename over p.conf would turn the link into a file
             // of its own.
             std::filesystem::create_symlink("mid.conf", d.file("p.conf"));
             return d.file("p.conf");
         },
         true, "link", "sub/real.conf"},
        {"link to a file not there yet",
         [](const TempDir& d) {
             // The link leads to a name that does not exist yet; the write has to create
             // later.conf and leave the link a link.
             std::filesystem::create_symlink("later.conf", d.file("p.conf"));
             return d.file("p.conf");
         },
         true, "link", "later.conf"},
        {"FIFO",
         [](const TempDir& d) {
             ::mkfifo(d.file("p.conf").c_str(), 0600);
             // Opening a FIFO for reading normally blocks until a writer appears, so a store that
             // opened it like a plain file would hang here.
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
        // Taken before the store exists, so a lock file or a temporary file made by a refused
        // write would show.
        const auto before = dir.Files();
        Reports reports;
        FileProfileStore store(path, reports.sink());
        // The first read meets the state of the path, and a refusal is reported here, before the
        // first write is tried.
        EXPECT_FALSE(store.ReadInt("S", "v").has_value());
        EXPECT_EQ(store.WriteInt("S", "v", 5), c.written);
        EXPECT_EQ(FileType(path), c.type);
        if (c.written) {
            EXPECT_TRUE(reports.lines.empty()) << reports.lines[0];
            EXPECT_EQ(FileType(dir.file(c.where)), "file");
            // Reading through both names proves that the value lies in the target file and is also
            // found by way of the link.
            EXPECT_EQ(FileProfileStore(dir.file(c.where)).ReadInt("S", "v"), 5);
            EXPECT_EQ(FileProfileStore(path).ReadInt("S", "v"), 5);
        } else {
            ASSERT_EQ(reports.lines.size(), 1u);
            EXPECT_NE(reports.lines[0].find("nothing is saved to it"), std::string::npos) << reports.lines[0];
            EXPECT_EQ(dir.Files(), before) << "nothing made beside it";
            EXPECT_FALSE(store.WriteInt("S", "v", 6));
            EXPECT_EQ(reports.lines.size(), 1u) << "said once";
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
    EXPECT_EQ(r1.lines.size(), 1u) << "the refusal is said once, when the file is read";

    // A parent that is a regular file.
    const std::string blocker = dir.file("plain");
    WriteFile(blocker, "x");
    Reports r2;
    // Nothing can exist below a regular file, so the read finds no profile, which is not reported.
    // The write fails because the folder cannot be made, and that is reported.
    FileProfileStore s2(blocker + "/VEREZE/Brisel+.conf", r2.sink());
    EXPECT_FALSE(s2.ReadInt("S", "v").has_value());
    EXPECT_TRUE(r2.lines.empty()) << "a missing profile is a fresh start, not damage";
    EXPECT_FALSE(s2.WriteString("S", "v", "x"));
    EXPECT_EQ(r2.lines.size(), 1u);
}

// Runs check in a child process as the user nobody (when the test runs as
// root, whom permission bits do not stop) or as this user; returns what the
// check found wrong, or "".
std::string AsUnprivilegedUser(const std::function<std::string()>& check)
{
    // Without root there is no other user to switch to, and permission bits already apply to this
    // process. From a child process a failed EXPECT or a changed variable would not reach the
    // test, which is why a check hands its findings back as text.
    if (::geteuid() != 0)
        return check();
    return testsupport::CheckAsNobody(check);
}

// Holds what a replaced or rewritten file would change. The inode and the modification time in
// nanoseconds reveal a rewrite with the same bytes; the access time is not compared, because mere
// reading may move it.
struct FileState {
    std::string bytes;
    struct stat st {};
    bool operator==(const FileState& o) const
    {
        return bytes == o.bytes && st.st_ino == o.st.st_ino && st.st_uid == o.st.st_uid && st.st_mode == o.st.st_mode &&
               st.st_mtim.tv_sec == o.st.st_mtim.tv_sec && st.st_mtim.tv_nsec == o.st.st_mtim.tv_nsec;
    }
};

// stat follows links, so for a link this is the state of its target. If stat fails, st stays all
// zero.
FileState StateOf(const std::string& path)
{
    FileState f;
    f.bytes = ReadFile(path);
    ::stat(path.c_str(), &f.st);
    return f;
}

// A profile the program could not read, or may not write, is never written:
// the run uses the defaults (or what a read-only file holds), says once why
// nothing is saved, and every write is refused without a further word.
TEST(FileProfileStore, AProfileThatCannotBeReadOrMayNotBeWrittenIsNeverWritten)
{
    const std::string settings = "[S]\nv=i:7\n";
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> make; // the profile path
        bool asOtherUser;
        // Empty when the file cannot be read and the defaults apply; 7 when its content is used
        // although it may not be written.
        std::optional<std::int32_t> seen; // what S/v reads as
        std::vector<const char*> said;    // in the one report
    };
    const std::vector<Case> cases = {
        {"left unreadable by a run under sudo (EACCES)",
         [&](const TempDir& d) {
             // The folder is the user's, the file root's own 0600 one.
             ::chmod(d.path().c_str(), 0711);
             // As root, the test hands the folder to user 65534 and writes the file afterwards, so
             // the file stays root's. An empty path tells the loop that this set-up failed.
             std::filesystem::create_directory(d.file("home"));
             if (::geteuid() == 0 && ::chown(d.file("home").c_str(), 65534, 65534) != 0)
                 return std::string();
             WriteFile(d.file("home/p.conf"), settings);
             ::chmod(d.file("home/p.conf").c_str(), ::geteuid() == 0 ? 0600 : 0000);
             return d.file("home/p.conf");
         },
         true,
         std::nullopt,
         {"cannot be read (Permission denied)", "default settings are used", "nothing is saved to it"}},
        {"failing to read (EIO)",
         [](const TempDir& d) {
             // Reading this regular file at its start fails with EIO.
             std::filesystem::create_symlink("/proc/self/mem", d.file("p.conf"));
             return d.file("p.conf");
         },
         false,
         std::nullopt,
         {"cannot be read (Input/output error)", "nothing is saved to it"}},
        {"read-only (0444)",
         [&](const TempDir& d) {
             // The mode itself has to be respected: root could write to a 0444 file, so waiting
             // for the system to refuse the write would not be enough.
             WriteFile(d.file("p.conf"), settings);
             ::chmod(d.file("p.conf").c_str(), 0444);
             return d.file("p.conf");
         },
         false,
         7,
         {"read-only (mode 0444)", "its settings are used", "nothing is saved to it"}},
        {"read-only and damaged",
         [&](const TempDir& d) {
             WriteFile(d.file("p.conf"), settings + "broken\n");
             ::chmod(d.file("p.conf").c_str(), 0444);
             return d.file("p.conf");
         },
         false,
         7,
         {"damaged at line 3", "read-only (mode 0444)", "nothing is saved to it"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = c.make(dir);
        ASSERT_FALSE(path.empty());
        // The listing covers the folder the profile is in, which in the first row is home and not
        // the temporary directory itself.
        const std::string folder = path.substr(0, path.rfind('/'));
        const FileState before = StateOf(path);
        const auto listing = [&] {
            std::vector<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(folder))
                names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            return names;
        };
        const auto namesBefore = listing();
        auto run = [&]() -> std::string {
            Reports reports;
            FileProfileStore store(path, reports.sink());
            std::string wrong;
            if (store.ReadInt("S", "v") != c.seen)
                wrong += "S/v does not read as expected; ";
            // Removing a value that the run sees would change the file.
            if (store.WriteInt("S", "v", 5) || store.WriteString("S", "w", "x") ||
                store.DeleteValue("S", "v") == c.seen.has_value())
                wrong += "a write reported success; ";
            // A refused write must leave no trace in memory either: v keeps what it had and w does
            // not exist.
            if (store.ReadInt("S", "v") != c.seen || store.ReadString("S", "w"))
                wrong += "a refused write is read back; ";
            // This removal changes nothing, so it succeeds even on a file that may not be written.
            // The removal of v above follows the same rule: it has to fail when v reads as 7 and
            // succeed when v is not seen.
            if (!store.DeleteValue("S", "never"))
                wrong += "removing an absent value failed; ";
            // Several writes were refused by now, and one report has to cover them all.
            if (reports.lines.size() != 1)
                wrong += std::to_string(reports.lines.size()) + " reports; ";
            for (const char* text : c.said)
                if (reports.lines.empty() || reports.lines[0].find(text) == std::string::npos)
                    wrong += std::string("not said: ") + text + "; ";
            // The report is quoted only when something is wrong, so a correct run returns the
            // empty string that the caller compares with.
            if (!wrong.empty() && !reports.lines.empty())
                wrong += "said: " + reports.lines[0];
            return wrong;
        };
        EXPECT_EQ(c.asOtherUser ? AsUnprivilegedUser(run) : run(), "");
        EXPECT_TRUE(StateOf(path) == before) << "the file was replaced or changed";
        EXPECT_EQ(listing(), namesBefore) << "nothing made beside it";
    }
}

// A profile of nobody, in nobody's folder, whose group is root's.
std::function<std::string(const TempDir&)> OwnProfileOfRootsGroup(const std::string& settings, mode_t mode)
{
    // Captured by value, because the builder runs after this function has returned and its
    // parameters are gone.
    return [settings, mode](const TempDir& d) {
        ::chmod(d.path().c_str(), 0711);
        // Mode 0711 on the directory above lets the other user pass through to home without being
        // able to list it.
        std::filesystem::create_directory(d.file("home"));
        WriteFile(d.file("home/p.conf"), settings);
        ::chmod(d.file("home/p.conf").c_str(), mode);
        // The file goes to nobody but to group 0. If either chown fails, the empty path makes the
        // test stop instead of checking a scene that was not built.
        return ::chown(d.file("home").c_str(), testsupport::kNobodyUid, testsupport::kNobodyGid) == 0 &&
                       ::chown(d.file("home/p.conf").c_str(), testsupport::kNobodyUid, 0) == 0
                   ? d.file("home/p.conf")
                   : std::string();
    };
}

// A write keeps who the profile belongs to and who may read it: a run as
// root (sudo -E) leaves a user's file theirs, a user's own file of a group
// they are not in is saved all the same, another user's whose owner and
// group the writer cannot give the new one is not replaced, and a link that
// another member of a shared folder planted is not followed. The two
// refusals are said once.
TEST(FileProfileStore, AWriteKeepsTheProfilesOwnerAndFollowsNoLinkOfAnotherUser)
{
    if (!testsupport::CanPlantForOthers())
        GTEST_SKIP() << "files of other users need root";
    const std::string settings = "[S]\nv=i:7\n";
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> make; // the profile path
        bool asOtherUser;
        bool written;
        std::string said; // the one report of a refusal; "{p}" is the profile path
    };
    const std::vector<Case> cases = {
        {"a user's profile written by root",
         [&](const TempDir& d) {
             WriteFile(d.file("p.conf"), settings);
             ::chmod(d.file("p.conf").c_str(), 0600);
             // Root does the writing in this row, and a file that root creates belongs to root, so
             // the store has to give the new one to the old owner before it counts as kept.
             return ::chown(d.file("p.conf").c_str(), testsupport::kNobodyUid, testsupport::kNobodyGid) == 0
                        ? d.file("p.conf")
                        : std::string();
         },
         false, true, ""},
        {"the writer's own, of a group the writer is not in (0640)", OwnProfileOfRootsGroup(settings, 0640), true, true,
         ""},
        {"the writer's own, of a group the writer is not in (0644)", OwnProfileOfRootsGroup(settings, 0644), true, true,
         ""},
        {"another user's that the writer may write",
         [&](const TempDir& d) {
             // home is the path of the profile file, not of its folder. The folder stays nobody's
             // and mode 0666 lets nobody write, so what stands in the way is the owner, which
             // nobody cannot give to a new file.
             const std::string home = OwnProfileOfRootsGroup(settings, 0666)(d);
             return !home.empty() && ::chown(home.c_str(), testsupport::kFolderOwnerUid, testsupport::kTeamGid) == 0
                        ? home
                        : std::string();
         },
         true, false,
         "Profile file {p} is not saved: its owner and group (uid 4242, gid 4242) cannot be kept (Operation not "
         "permitted), and it is left as it is"},
        {"another member's link in a group folder",
         [&](const TempDir& d) {
             WriteFile(d.file("victim"), settings);
             // The link is made by nobody while the check runs as the user of the test, so
             // following it would change victim at another user's choice.
             return testsupport::MakeGroupFolder(d.file("team")) &&
                            testsupport::PlantLink(d.file("victim"), d.file("team/p.conf"), testsupport::kNobodyUid)
                        ? d.file("team/p.conf")
                        : std::string();
         },
         false, false,
         "Profile file {p} is not saved: the link {p} belongs to user nobody (uid 65534), who neither runs the "
         "program nor owns the folder it is in, and it is left as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = c.make(dir);
        ASSERT_FALSE(path.empty());
        struct stat before {};
        // canonical resolves links first, so owner, group and mode are those of the file behind
        // the path, which in the last row is victim.
        ASSERT_EQ(::lstat(std::filesystem::canonical(path).c_str(), &before), 0);
        std::string said = c.said;
        // The search starts afresh after each replacement until no mark is left; the text about
        // the link names the path twice.
        for (std::size_t at; (at = said.find("{p}")) != std::string::npos;)
            said.replace(at, 3, path);
        auto run = [&]() -> std::string {
            Reports reports;
            FileProfileStore store(path, reports.sink());
            std::string wrong;
            // Two writes, so that a refusal is met twice and still reported once. Where writing
            // works, the second also proves that the file made by the first can be replaced in
            // turn, and 6 is what remains.
            if (store.WriteInt("S", "v", 5) != c.written || store.WriteInt("S", "v", 6) != c.written)
                wrong += "a write did not answer as expected; ";
            const std::vector<std::string> expected =
                c.written ? std::vector<std::string>{} : std::vector<std::string>{said};
            if (reports.lines != expected)
                for (const std::string& line : reports.lines)
                    wrong += "said: " + line + "; ";
            return wrong;
        };
        EXPECT_EQ(c.asOtherUser ? AsUnprivilegedUser(run) : run(), "");
        const std::string file = std::filesystem::canonical(path);
        struct stat after {};
        ASSERT_EQ(::lstat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(FileProfileStore(file).ReadInt("S", "v"), c.written ? 6 : 7);
    }
}

// The copies that writes killed half-way left beside the profile are
// removed at the first write; a copy that a live writer holds, and every
// file that is not such a copy, stay.
TEST(FileProfileStore, CopiesLeftByKilledWritesAreRemovedAtTheFirstWrite)
{
    TempDir dir;
    const std::string path = dir.file("p.conf");
    WriteFile(path, "[S]\nv=i:1\n");
    // A writer killed while its copy was open: of the profile and of the
    // damaged file's keepsake.
    for (const std::string& base : {path, path + ".damaged"})
        ASSERT_TRUE(testsupport::LeaveTempOfKilledWriter(base));
    std::string live;
    // This copy stays open in the test process, so it counts as one in use, unlike the two left by
    // the killed writers.
    const int liveFd = os::CreateTempAt(AT_FDCWD, path, 0600, &live);
    ASSERT_GE(liveFd, 0);
    // Near misses: the first has another suffix, the next two have four and seven characters after
    // the dash instead of six, the fourth belongs to another profile, and the last two have a
    // fitting name but are a directory and a link.
    const std::vector<std::string> kept = {
        "p.conf.backup",        "p.conf.kelvra-Ab12",   "p.conf.kelvra-Ab12Cd3",
        "q.conf.kelvra-Ab12Cd", "p.conf.kelvra-Dir123", "p.conf.kelvra-Lnk123",
    };
    for (const std::string& name : kept) {
        if (name.ends_with("Dir123"))
            std::filesystem::create_directory(dir.file(name));
        else if (name.ends_with("Lnk123"))
            std::filesystem::create_symlink("p.conf.backup", dir.file(name));
        else
            WriteFile(dir.file(name), "mine");
    }
    // The profile, two copies of killed writers, the live copy and the six kept entries make ten.
    ASSERT_EQ(dir.Files().size(), 1 + 2 + 1 + kept.size());

    FileProfileStore store(path);
    EXPECT_EQ(store.ReadInt("S", "v"), 1);
    EXPECT_EQ(dir.Files().size(), 1 + 2 + 1 + kept.size()) << "reading removes nothing";
    ASSERT_TRUE(store.WriteInt("S", "v", 2));
    std::vector<std::string> expected = kept;
    // Nine names remain: the six kept ones, the profile, its new lock file and the live copy. live
    // holds a path, so the folder is cut off, and the list is then sorted to match the order of
    // the listing.
    expected.insert(expected.end(), {"p.conf", "p.conf.lock", live.substr(live.rfind('/') + 1)});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Files(), expected);
    EXPECT_EQ(ReadFile(dir.file("p.conf.backup")), "mine");
    ::close(liveFd);
}

TEST(FileProfileStore, DefaultPathFollowsTheEnvironment)
{
    struct Case {
        const char* profile;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // KELVRA_PROFILE wins when it is set and not empty. Next comes XDG_CONFIG_HOME, but a relative
    // path in it is passed over, so the third row ends below HOME/.config like the last.
    const Case cases[] = {
        {"/tmp/p.conf", "/x", "/h", "/tmp/p.conf"},
        {nullptr, "/x/cfg", "/h", "/x/cfg/VEREZE/Brisel+.conf"},
        {"", "relative/cfg", "/h", "/h/.config/VEREZE/Brisel+.conf"},
        {nullptr, nullptr, "/home/op", "/home/op/.config/VEREZE/Brisel+.conf"},
    };
    auto put = [](const char* name, const char* value) {
        // A null pointer stands for a variable that is not set, which is a different case from the
        // empty string in the third row. The changes stay in force for the process after the test.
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
    // Holds the 255 byte values from 1 to 255, among them line breaks, brackets, = and %. It
    // serves as section, name and value at once, so a byte left unescaped in one of the three
    // places would show.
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
    // The folder profile does not exist yet, so the first write has to create it.
    const std::string path = dir.file("profile/Brisel+.conf");
    ::setenv("KELVRA_PROFILE", path.c_str(), 1);
    // With null in place of a store, the next use falls back to the file named by KELVRA_PROFILE,
    // so the variable has to be set before. What was installed until now is kept and put back at
    // the end, for the tests that follow.
    auto previous = ProfileSection::InstallStore(nullptr);
    ProfileSection::Set("SelectedDevice");
    EXPECT_TRUE(ProfileSection::WriteInt("Device Index", 3));
    EXPECT_TRUE(ProfileSection::WriteScheduleEntry(1, "entry"));
    FileProfileStore reader(path);
    EXPECT_EQ(reader.ReadInt("SelectedDevice", "Device Index"), 3);
    // A schedule entry goes to a section below the selected one, joined by a backslash, with its
    // number as the name.
    EXPECT_EQ(reader.ReadString("SelectedDevice\\Schedule Data", "1"), "entry");
    ProfileSection::InstallStore(previous);
}

} // namespace
