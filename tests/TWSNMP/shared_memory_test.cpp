// Shared memory: areas as files in a folder of their own (creation, modes,
// sizes, opening without creating), the folder's checks, and where the
// service and the other processes look for the areas.
#include "common/OtherUser.h"
#include "os/SharedFolder.h"
#include "os/SharedMemory.h"
#include "support/TestArea.h"
#include "twsnmp/SnmpArea.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace testsupport;

// Gives each test a folder of its own and a path in it that names no file yet, so a test decides
// itself what lies there before Open runs. The folder must be declared before the path, because
// members are initialised in that order and the path is built from the folder.
class SharedMemoryTest : public ::testing::Test {
protected:
    TempDir dir{"kelvra-shm"};
    std::string path = dir.file("TW1.3");
};

// Reads the mode with lstat, so a link reports its own mode and not its target's. The mask 07777
// keeps the set-id and sticky bits, so comparing with 0770 also shows that none of them is set. A
// path that cannot be read gives 0.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The environment variables of the folder rule, restored afterwards.
class FolderSettings {
public:
    // Saves each variable and then clears it, so a test starts from the built-in rule whatever the
    // environment of the run holds. An unset variable is kept as nullopt, apart from one set to an
    // empty string.
    FolderSettings()
    {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            // The value is copied into a string before unsetenv, since the pointer from getenv
            // need not stay valid after the environment changes.
            saved.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
    }
    // Runs on an early return from ASSERT or GTEST_SKIP as well, so later tests in the process see
    // the old environment.
    ~FolderSettings()
    {
        for (std::size_t i = 0; i < saved.size(); ++i) {
            if (saved[i])
                setenv(kNames[i], saved[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }

private:
    // The order matters: saved[i] belongs to kNames[i] both when saving and when restoring.
    static constexpr const char* kNames[] = {"TWSNMP_SHM_DIR", "XDG_RUNTIME_DIR", "TWSNMP_SHM_PREFIX"};
    std::vector<std::optional<std::string>> saved;
};
} // namespace

TEST_F(SharedMemoryTest, CreatesZeroFilledWithTheModeAskedForWhateverTheUmask)
{
    // With this umask a plain open with mode 0660 would give 0600, so finding 0660 below shows
    // that the mode is set apart from the umask.
    const mode_t old = umask(077);
    os::SharedMemory a;
    os::SharedMemoryOptions opt;
    opt.mode = 0660;
    ASSERT_EQ(a.Open(path, 65536, os::ShmMode::CreateOrOpen, opt), 0);
    umask(old);
    EXPECT_TRUE(a.Created());
    EXPECT_EQ(a.Name(), path);
    struct stat st {};
    ASSERT_EQ(fstat(a.Fd(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_size, 65536);
    const auto* p = static_cast<const std::uint8_t*>(a.Data());
    EXPECT_EQ(p[0], 0);
    // The last byte of 65536 is at offset 65535; reading it shows that the mapping reaches the end
    // of the area.
    EXPECT_EQ(p[65535], 0);

    // The first handle stays open while a second one opens the same path. The 42 seen there shows
    // that both map the same memory and that opening an existing area does not clear it.
    static_cast<std::uint8_t*>(a.Data())[100] = 42;
    os::SharedMemory b;
    ASSERT_EQ(b.Open(path, 65536, os::ShmMode::CreateOrOpen, opt), 0);
    EXPECT_FALSE(b.Created());
    EXPECT_EQ(static_cast<const std::uint8_t*>(b.Data())[100], 42);
}

TEST_F(SharedMemoryTest, OpeningNeverCreatesAndRefusesAnAreaTooSmallToMap)
{
    os::SharedMemory a;
    // Open returns the errno value itself, with 0 for success, so the tests can compare causes
    // directly.
    EXPECT_EQ(a.Open(path, 4096, os::ShmMode::OpenExisting), ENOENT);
    EXPECT_FALSE(a.IsOpen());
    EXPECT_NE(access(path.c_str(), F_OK), 0); // nothing left behind

    // an area whose creator has not sized it yet (or died first)
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // 100 bytes are fewer than the 4096 asked for. Whole pages mapped past the end of a file raise
    // SIGBUS when touched, so the size has to be checked before the memory is used.
    ASSERT_EQ(ftruncate(fd, 100), 0);
    close(fd);
    EXPECT_EQ(a.Open(path, 4096, os::ShmMode::OpenExisting), EINVAL);
    // its owner may take it over at full size
    ASSERT_EQ(a.Open(path, 4096, os::ShmMode::CreateOrOpen), 0);
    // The file was there already, so Created() is false although this call brought it from 100 to
    // 4096 bytes. A caller cannot take false to mean that the contents were ready.
    EXPECT_FALSE(a.Created());
    static_cast<std::uint8_t*>(a.Data())[4095] = 1; // mapped in full
}

TEST_F(SharedMemoryTest, RefusesWhatIsNoAreaFile)
{
    os::SharedMemory a;
    // An area path must be absolute and end in a file name: "/" and "/tmp/" have no name, and the
    // two TW1.3 forms are relative. All of them give EINVAL.
    for (const char* bad : {"", "/", "TW1.3", "relative/TW1.3", "/tmp/"})
        EXPECT_EQ(a.Open(bad, 4096, os::ShmMode::CreateOrOpen), EINVAL) << bad;

    // a link is not followed, and a FIFO or folder under the name is no area
    const std::string target = dir.file("target");
    // The target does not exist, so a creating open that followed the link would make it. The
    // access check afterwards shows that this did not happen.
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    EXPECT_NE(a.Open(path, 4096, os::ShmMode::CreateOrOpen), 0);
    EXPECT_NE(a.Open(path, 4096, os::ShmMode::OpenExisting), 0);
    EXPECT_NE(access(target.c_str(), F_OK), 0);
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(a.Open(fifo, 4096, os::ShmMode::CreateOrOpen), EPERM);
    EXPECT_FALSE(a.IsOpen());
}

TEST_F(SharedMemoryTest, AnAreaOfAnotherUserIsRefusedWhenOwnershipIsAskedFor)
{
    // Giving a file to another user with chown needs root, so the test is skipped for anyone else.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    os::SharedMemory a;
    ASSERT_EQ(a.Open(path, 4096, os::ShmMode::CreateOrOpen), 0);
    // Closing leaves the file in place, so the next opens meet the same area under its new owner.
    a.Close();
    ASSERT_EQ(chown(path.c_str(), kNobodyUid, kNobodyGid), 0);
    os::SharedMemoryOptions own;
    own.requireOwner = true;
    // Root could open the file whatever its owner, so EPERM comes from the ownership check and not
    // from the system's permissions.
    EXPECT_EQ(a.Open(path, 4096, os::ShmMode::CreateOrOpen, own), EPERM);
    EXPECT_EQ(a.Open(path, 4096, os::ShmMode::OpenExisting), 0); // a mere user of it may
}

TEST_F(SharedMemoryTest, TheFolderIsMadeWithTheAreasModeAndRefusedWhenOthersCouldPlaceNames)
{
    // Each class that may read the area also gets the search bit, without which a folder cannot be
    // entered: 6 becomes 7 and 4 becomes 5. For others the write bit is dropped as well, so 0666
    // gives 0775 and not 0777.
    EXPECT_EQ(os::SharedFolderMode(0660), 0770u);
    EXPECT_EQ(os::SharedFolderMode(0600), 0700u);
    EXPECT_EQ(os::SharedFolderMode(0640), 0750u);
    EXPECT_EQ(os::SharedFolderMode(0666), 0775u); // never writable by others

    const std::string folder = dir.file("areas");
    std::string why;
    // Under this umask a bare mkdir with 0770 would leave 0700, so the folder's mode has to be set
    // explicitly as well.
    const mode_t old = umask(077);
    ASSERT_TRUE(os::PrepareSharedFolder(folder, 0660, static_cast<gid_t>(-1), why)) << why;
    umask(old);
    EXPECT_EQ(ModeOf(folder), 0770u);
    EXPECT_EQ(os::CheckSharedFolder(folder, why), 0);
    // an own folder left with another mode gets the settings' mode again
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    // The folder exists with 0700 now, and the area mode 0640 asks for 0750, so the call must
    // change a folder that it did not make.
    ASSERT_TRUE(os::PrepareSharedFolder(folder, 0640, static_cast<gid_t>(-1), why)) << why;
    EXPECT_EQ(ModeOf(folder), 0750u);

    // The last field is a part of the message that must be found in the reason given.
    struct Case {
        const char* what;
        std::string path;
        std::string said;
    };
    const std::string open = dir.file("open");
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // The umask would normally take write bits from a mkdir with 0777, so chmod sets the mode
    // exactly.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    const std::string linked = dir.file("linked");
    // The link leads to a folder that has just passed the checks, so the refusal can only be about
    // the link.
    ASSERT_EQ(symlink(folder.c_str(), linked.c_str()), 0);
    const std::vector<Case> cases = {
        {"others may write", open, "may be written by other users"},
        {"a link", linked, "is not a folder"},
        {"no parent", dir.file("none/areas"), "cannot make"},
        {"relative", "areas", "not an absolute path"},
    };
    for (const Case& c : cases) {
        // Cleared so that a reason left by the case before cannot satisfy the search.
        why.clear();
        EXPECT_FALSE(os::PrepareSharedFolder(c.path, 0660, static_cast<gid_t>(-1), why)) << c.what;
        EXPECT_NE(why.find(c.said), std::string::npos) << c.what << ": " << why;
    }
    // Checking refuses the same folder as preparing does, but with its own wording and with an
    // errno value as the result.
    EXPECT_EQ(os::CheckSharedFolder(open, why), EPERM);
    EXPECT_EQ(why, open + " is refused: other users may write into it");
    EXPECT_NE(os::CheckSharedFolder(linked, why), 0);
    EXPECT_EQ(why, "cannot use " + linked + ": Not a directory");
    // The 0700 folder above was corrected, but one open to others stays as it was found.
    EXPECT_EQ(ModeOf(open), 0777u); // refused, not changed

    if (geteuid() == 0) {
        const std::string foreign = dir.file("foreign");
        ASSERT_EQ(mkdir(foreign.c_str(), 0770), 0);
        ASSERT_EQ(chown(foreign.c_str(), kNobodyUid, kNobodyGid), 0);
        // Root would be able to change this folder, yet preparing it must fail because its owner
        // is not the calling user.
        why.clear();
        EXPECT_FALSE(os::PrepareSharedFolder(foreign, 0660, static_cast<gid_t>(-1), why));
        EXPECT_NE(why.find("belongs to another user"), std::string::npos) << why;
    }
}

TEST(SnmpAreaFolder, TheSettingOrTheUserDecidesTheFolderAndOthersAlsoLookInTheSystemOne)
{
    const FolderSettings keep;
    setenv("XDG_RUNTIME_DIR", "/run/user/77", 1);
    setenv("TWSNMP_SHM_DIR", "/srv/areas", 1);
    // TWSNMP_SHM_DIR wins over XDG_RUNTIME_DIR, and it is then the one folder searched, without
    // the system folder as a second choice.
    EXPECT_EQ(SnmpArea::Folder(), "/srv/areas");
    EXPECT_EQ(SnmpArea::PeerFolders(), std::vector<std::string>{"/srv/areas"});
    EXPECT_EQ(SnmpArea::MainAreaPath(), "/srv/areas/TW1.3.6.1.4.1");
    EXPECT_EQ(SnmpArea::InAreaPath(3), "/srv/areas/TW_IN1.3.6.1.4.1.47251.3");
    // The second argument takes the place of the configured folder, so /srv/areas does not appear
    // in this path.
    EXPECT_EQ(SnmpArea::OutAreaPath(15, "/x"), "/x/TW_OUT1.3.6.1.4.1.47251.15");
    unsetenv("TWSNMP_SHM_DIR");

    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to see both users' rules";
    // XDG_RUNTIME_DIR is still set here, but root uses the system folder regardless.
    EXPECT_EQ(SnmpArea::Folder(), "/run/twsnmp");
    EXPECT_EQ(SnmpArea::PeerFolders(), std::vector<std::string>{"/run/twsnmp"});
    // Any other user: its runtime folder, then the system service's.
    EXPECT_EQ(RunAsNobody([] {
                  // The result is 0 for success, so one comparison covers both conditions. The
                  // order of the list is checked too: the user's own folder comes before the
                  // system one.
                  return SnmpArea::Folder() == "/run/user/77/twsnmp" &&
                                 SnmpArea::PeerFolders() ==
                                     std::vector<std::string>{"/run/user/77/twsnmp", "/run/twsnmp"}
                             ? 0
                             : 1;
              }),
              0);
    // Without a runtime folder the list for nobody shrinks to the system folder, with no empty
    // entry in front.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RunAsNobody([] { return SnmpArea::PeerFolders() == std::vector<std::string>{"/run/twsnmp"} ? 0 : 1; }),
              0);
}

TEST(SnmpAreaFolder, ThePrefixReplacesTheLeadingTWWithOrWithoutASlash)
{
    const FolderSettings keep;
    struct Case {
        const char* prefix;
        const char* main;
    };
    // One leading slash is dropped, and the rest replaces TW while the numbers stay. If nothing is
    // left, as for "/", or another slash remains, as for "/a/b", TW is kept.
    const Case cases[] = {
        {"/TWtest_", "/f/TWtest_1.3.6.1.4.1"},
        {"XY", "/f/XY1.3.6.1.4.1"},
        {"/a/b", "/f/TW1.3.6.1.4.1"}, // a path is no prefix
        {"/", "/f/TW1.3.6.1.4.1"},
    };
    for (const Case& c : cases) {
        setenv("TWSNMP_SHM_PREFIX", c.prefix, 1);
        EXPECT_EQ(SnmpArea::MainAreaPath("/f"), c.main) << c.prefix;
    }
}

TEST(SnmpAreaFolder, AUserOfTheAreasSkipsAFolderOthersMayWriteInto)
{
    const FolderSettings keep;
    TempDir dir{"kelvra-shm"};
    setenv("TWSNMP_SHM_DIR", dir.path().c_str(), 1);
    os::SharedMemory made;
    ASSERT_EQ(made.Open(SnmpArea::MainAreaPath(), SNMP_AREA_SIZE, os::ShmMode::CreateOrOpen), 0);
    os::SharedMemory main;
    std::string why;
    ASSERT_EQ(SnmpArea::OpenMain(main, why), 0);
    EXPECT_EQ(SnmpArea::FolderOf(main), dir.path());
    // Closed before the refused attempt, so that IsOpen() afterwards tells about that attempt and
    // not about the earlier success.
    main.Close();
    // The area file is untouched and still valid; it is the folder's mode alone that makes the
    // next open fail.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    EXPECT_EQ(SnmpArea::OpenMain(main, why), EPERM);
    EXPECT_EQ(why, dir.path() + " is refused: other users may write into it");
    EXPECT_FALSE(main.IsOpen());
    // The folder must be acceptable again, or the missing area below would be reported as EPERM
    // instead of ENOENT.
    ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
    made.Close();
    ASSERT_EQ(os::SharedMemory::Unlink(SnmpArea::MainAreaPath()), 0);
    EXPECT_EQ(SnmpArea::OpenMain(main, why), ENOENT);
    EXPECT_EQ(why, "cannot open " + SnmpArea::MainAreaPath() + ": No such file or directory");
}

// A folder that another user owns is used only through its group: this
// process is in it and the folder gives other users nothing. Its own and
// root's folders are used as they are.
TEST(SnmpAreaFolder, AFolderOfAnotherUserIsUsedOnlyThroughItsGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give folders to nobody";
    TempDir dir{"kelvra-shm"};
    constexpr gid_t kRoot = 0;
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        // For a refusal this is the end of the message, after the folder and the owner's number.
        std::string refusal; // empty: used
    };
    // The rows vary one condition at a time. Mode 0771 differs from the accepted 0770 by the
    // search bit for others, and that bit is enough for a refusal. Mode 0750 shows that the group
    // need not have write access.
    const std::vector<Case> cases = {
        {"its own", 0, kNobodyGid, 0750, ""},
        {"nobody's, with nobody's group", kNobodyUid, kNobodyGid, 0770, "and this user is not in its group 65534"},
        {"nobody's, with its group", kNobodyUid, kRoot, 0770, ""},
        {"nobody's, with its group, read-only", kNobodyUid, kRoot, 0750, ""},
        {"nobody's, with its group and open to others", kNobodyUid, kRoot, 0771, "and gives other users access"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new folder for each case, areas1 to areas5, so no owner or mode carries over.
        const std::string folder = dir.file("areas" + std::to_string(++n));
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chown(folder.c_str(), c.owner, c.group), 0);
        // Sets the exact mode, free of the umask and after the change of owner.
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        std::string why;
        const int err = os::CheckSharedFolder(folder, why);
        if (c.refusal.empty()) {
            EXPECT_EQ(err, 0) << c.what << ": " << why;
        } else {
            EXPECT_EQ(err, EPERM) << c.what;
            EXPECT_EQ(why, folder + " is refused: it belongs to user 65534 " + c.refusal) << c.what;
        }
    }
    // root's folder, for another user (nobody) that is not in its group
    const std::string roots = dir.file("roots");
    ASSERT_EQ(mkdir(roots.c_str(), 0755), 0);
    // Nobody has to pass through the parent to reach the folder inside, so the parent must be
    // searchable by others too.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(RunAsNobody([&] {
                  std::string why;
                  return os::CheckSharedFolder(roots, why);
              }),
              0);
}
