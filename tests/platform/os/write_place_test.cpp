// A write follows a link only where the link's owner may lead the
// program's writes: the program's user, the owner of the link's folder, or
// root (who could lead them anywhere).
// Both ways of taking a path (an opening, a replacement) follow the same
// links, folders' and last names' alike, and refuse with the link's name.
#include "os/ReplaceFile.h"
#include "os/WritePlace.h"

#include "common/Files.h"
#include "common/PlantedLinks.h"
#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace testsupport;

// One write of "new" to path: opened and appended to, or replaced.
struct Writer {
    const char* what;
    std::function<int(const std::string& path, std::string* why)> write; // 0 or errno
};

// Both writers run through the same table of cases, so a rule that holds for just one way of
// taking a path shows up as a failure of the other.
const Writer kWriters[] = {
    {"opening",
     [](const std::string& path, std::string* why) {
         const int fd = os::OpenToWrite(path, O_WRONLY | O_CREAT | O_APPEND, 0644, os::kWriteRegular, why);
         if (fd < 0)
             return errno;
         // A short write counts as a failure too and is reported as EIO, since errno need not be
         // set then.
         const bool written = ::write(fd, "new", 3) == 3;
         ::close(fd);
         return written ? 0 : EIO;
     }},
    {"replacement", [](const std::string& path, std::string* why) { return os::ReplaceFile(path, "new", 0644, why); }},
};

// Gives each test a group folder owned by another user, a folder of the program's own and an empty
// victim file in it. The links in the tests point at the victim, so its content tells whether a
// write went through them.
class WritePlaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CanPlantForOthers())
            GTEST_SKIP() << "links of other users need root";
        ASSERT_TRUE(MakeGroupFolder(team));
        std::filesystem::create_directory(elsewhere);
        WriteFile(victim, "");
    }
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order of their declaration.
    TempDir dir{"kelvra-write-place"};
    const std::string team = dir.file("team");           // 2775, another user's
    const std::string elsewhere = dir.file("elsewhere"); // the program's own
    const std::string victim = elsewhere + "/victim";
};

// For each writer and case the links are planted, one write is made, and both the result and the
// victim's content are checked. Then the links, owners and modes are put back, because the cases
// share one set of folders.
TEST_F(WritePlaceTest, ALinkIsFollowedOnlyWhenItsOwnerRunsTheProgramOwnsItsFolderOrIsRoot)
{
    struct Case {
        const char* what;
        std::function<bool()> plant; // false: the set-up failed
        std::string path;
        const char* refusedLink; // the link the refusal names; nullptr: followed into the victim
        bool asNobody = false;   // the program runs as nobody, not as root
    };
    const Case cases[] = {
        {"another member's link in the group folder",
         [this] { return PlantLink(victim, team + "/rec.ts", kNobodyUid); }, "team/rec.ts", "team/rec.ts"},
        {"the folder owner's link", [this] { return PlantLink(victim, team + "/rec.ts", kFolderOwnerUid); },
         "team/rec.ts", nullptr},
        {"the program user's own link, relative",
         [this] { return PlantLink("../elsewhere/victim", team + "/rec.ts", ::geteuid()); }, "team/rec.ts", nullptr},
        {"an own link that leads to another member's",
         [this] {
             // The path goes from mine to theirs to the victim. The first link belongs to the
             // program's user and may be followed; the refusal must name the second, where the
             // owner changes.
             return PlantLink(victim, team + "/theirs", kNobodyUid) &&
                    PlantLink(team + "/theirs", elsewhere + "/mine", ::geteuid());
         },
         "elsewhere/mine", "team/theirs"},
        {"another member's link to a folder on the way",
         [this] { return PlantLink(elsewhere, team + "/sub", kNobodyUid); }, "team/sub/victim", "team/sub"},
        {"the folder owner's link to a folder on the way",
         [this] { return PlantLink(elsewhere, team + "/sub", kFolderOwnerUid); }, "team/sub/victim", nullptr},
        {"another user's link in a sticky folder of the program's user",
         [this] {
             // The folder belongs to the program's user but anyone may create names in it. Owning
             // the folder is therefore not enough: the link's own owner decides.
             return ::chmod(elsewhere.c_str(), 01777) == 0 && PlantLink(victim, elsewhere + "/list.xml", kNobodyUid);
         },
         "elsewhere/list.xml", "elsewhere/list.xml"},
        {"root's link in the program user's own folder to a storage folder of theirs",
         [this] {
             // nobody's home, and the storage folder root gave nobody.
             const std::string home = dir.file("home");
             // The second writer meets the folder left by the first, which create_directories
             // accepts.
             std::filesystem::create_directories(home);
             // Mode 0711 lets nobody pass through the temporary folder. Home, storage folder and
             // victim all go to nobody, so root's link is the one thing here that belongs to
             // someone other than the user doing the write.
             return ::chmod(dir.path().c_str(), 0711) == 0 && ::chown(home.c_str(), kNobodyUid, kNobodyGid) == 0 &&
                    ::chown(elsewhere.c_str(), kNobodyUid, kNobodyGid) == 0 &&
                    ::chown(victim.c_str(), kNobodyUid, kNobodyGid) == 0 &&
                    PlantLink(elsewhere, home + "/recordings", 0);
         },
         "home/recordings/victim", nullptr, true},
    };
    for (const Writer& writer : kWriters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.what) + ": " + c.what);
            ASSERT_TRUE(c.plant());
            std::string why;
            int err = 0;
            if (c.asNobody) {
                // Success comes back as an empty string and a failure as text, so the errno itself
                // is lost and err becomes 0 or -1. A case run as nobody can thus expect success
                // but not a refusal, which is compared with EACCES.
                why = CheckAsNobody([&] {
                    std::string refusal;
                    const int e = writer.write(dir.file(c.path), &refusal);
                    return e == 0 ? std::string() : std::string(std::strerror(e)) + " (" + refusal + ")";
                });
                err = why.empty() ? 0 : -1;
            } else {
                err = writer.write(dir.file(c.path), &why);
            }
            if (c.refusedLink) {
                EXPECT_EQ(err, EACCES);
                EXPECT_EQ(why, "the link " + dir.file(c.refusedLink) +
                                   " belongs to user nobody (uid 65534), who neither runs the program nor owns the "
                                   "folder it is in");
                // The refusal has to come before anything is written, truncated or replaced.
                EXPECT_EQ(ReadFile(victim), "");
            } else {
                EXPECT_EQ(err, 0) << why;
                // Appending and replacing give the same result only because the victim starts out
                // empty in each case.
                EXPECT_EQ(ReadFile(victim), "new");
            }
            // The links stay links (and go before the next case).
            for (const char* name : {"team/rec.ts", "team/theirs", "team/sub", "elsewhere/mine", "elsewhere/list.xml",
                                     "home/recordings"}) {
                const std::string link = dir.file(name);
                // symlink_status looks at the name itself and not at its target. A replacement
                // that renamed its new file over the link would leave a regular file here and
                // fail.
                EXPECT_TRUE(!std::filesystem::exists(std::filesystem::symlink_status(link)) ||
                            std::filesystem::is_symlink(std::filesystem::symlink_status(link)))
                    << name;
                std::filesystem::remove(link);
            }
            ::chmod(elsewhere.c_str(), 0755);
            ::chown(elsewhere.c_str(), 0, 0);
            // Emptied again, or the opening writer would append its next "new" to this one.
            WriteFile(victim, "");
            ::chown(victim.c_str(), 0, 0);
        }
    }
}

// What is neither a file nor a device is refused at once, also a FIFO that
// has no reader and would hold an ordinary opening; a link is never
// followed into an exclusive creation.
TEST(OpenToWrite, TakesOnlyTheKindsAskedForAndNeverWaits)
{
    const TempDir dir("kelvra-open-to-write");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Binding is enough to create the socket's name in the folder; nobody listens or connects.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.file("socket");
    // Strictly smaller, so that a zero byte of the cleared address remains behind the copied path
    // and ends it.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_directory(dir.file("folder"));
    WriteFile(dir.file("file"), "x");
    // The relative target is looked up in the link's own folder.
    ASSERT_EQ(::symlink("file", dir.file("link").c_str()), 0);
    struct Case {
        std::string path;
        int flags;
        unsigned kinds;
        int err;
        const char* why;
    };
    constexpr int kAppend = O_WRONLY | O_CREAT | O_APPEND;
    constexpr unsigned kBoth = os::kWriteRegular | os::kWriteDevice;
    // A filled reason means the kind of the opened name was refused, an empty one that the
    // system's own error is passed on. Thus "folder" gives EINVAL with a text but "folder/" a bare
    // EISDIR. The two /dev/null rows differ just in the kinds asked for, and the two link rows in
    // O_EXCL.
    const Case cases[] = {
        {dir.file("fifo"), kAppend, kBoth, EINVAL, "it is a FIFO"},
        {dir.file("socket"), kAppend, kBoth, EINVAL, "it is a socket"},
        {dir.file("folder"), kAppend, kBoth, EINVAL, "it is a directory"},
        {dir.file("folder/"), kAppend, kBoth, EISDIR, ""},
        {dir.file("missing/file"), kAppend, kBoth, ENOENT, ""},
        {"/dev/null", kAppend, kBoth, 0, ""},
        {"/dev/null", kAppend, os::kWriteRegular, EINVAL, "it is a character device"},
        {dir.file("link"), kAppend, os::kWriteRegular, 0, ""},
        {dir.file("link"), kAppend | O_EXCL, os::kWriteRegular, EEXIST, ""},
        {dir.file("new"), kAppend | O_EXCL, os::kWriteRegular, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.flags & O_EXCL ? " exclusively" : ""));
        std::string why;
        const int fd = os::OpenToWrite(c.path, c.flags, 0644, c.kinds, &why);
        EXPECT_EQ(fd < 0 ? errno : 0, c.err);
        EXPECT_EQ(why, c.why);
        if (fd >= 0) {
            // A descriptor left non-blocking could make later writes to a device fail with EAGAIN
            // where the caller expects them to wait.
            EXPECT_FALSE(::fcntl(fd, F_GETFL) & O_NONBLOCK) << "kept non-blocking without being asked to";
            ::close(fd);
        }
    }
    // The link case opened this file for appending without writing, so its content must be
    // untouched.
    EXPECT_EQ(ReadFile(dir.file("file")), "x");
    ::close(listener);
}

} // namespace
