// Loading the agent: the host check, the main area, the registrations and
// unloading.
#include "ServedEnterpriseTable.h"
#include "support/AgentFixture.h"
#include "twsnmp/SnmpArea.h"
#include "twsnmp/SnmpLog.h"
#include "twsnmp/SnmpSession.h"
#include "twsnmp/SnmpSharedMemory.h"

#include "os/DebugOutput.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace testsupport;
// Asks only whether the name exists, not whether this process may read or write it.
bool AreaExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
} // namespace

class AgentStartup : public AgentFixture {};

TEST_F(AgentStartup, RegistersTheFourSubtreesInTableOrderOnePerCall)
{
    ASSERT_TRUE(TwsnmpProcessAttach("/usr/lib/snmp"));
    HANDLE event = nullptr;
    AsnObjectIdentifier view{};
    // The first call hands out the first subtree together with the event; the others follow one at
    // a time through SnmpExtensionInitEx until it returns false.
    ASSERT_TRUE(SnmpExtensionInit(0, &event, &view));
    ASSERT_NE(event, nullptr);
    EXPECT_GE(static_cast<SnmpEventObject*>(event)->fd, 0);
    std::vector<UINT> entries;
    ASSERT_EQ(view.idLength, 7u);
    // The seventh number is the enterprise itself, after the common 1.3.6.1.4.1.
    entries.push_back(view.ids[6]);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(SnmpExtensionInitEx(&view));
        ASSERT_EQ(view.idLength, 7u);
        EXPECT_EQ(std::vector<UINT>(view.ids, view.ids + 6), (std::vector<UINT>{1, 3, 6, 1, 4, 1}));
        entries.push_back(view.ids[6]);
    }
    EXPECT_EQ(entries, (std::vector<UINT>{52917, TWSNMP_ENTERPRISE_2, TWSNMP_ENTERPRISE_3, 47251}));
    // Copies the pointer and the length, not the numbers. The comparison after the two refused
    // calls shows that they left the caller's view as it was.
    const AsnObjectIdentifier before = view;
    EXPECT_FALSE(SnmpExtensionInitEx(&view));
    EXPECT_FALSE(SnmpExtensionInitEx(&view));
    EXPECT_EQ(view.ids, before.ids);
    EXPECT_EQ(view.idLength, before.idLength);
}

TEST_F(AgentStartup, ANewMainAreaStartsEmptyWithTheServiceUp)
{
    LoadAgent();
    TWSNMP_COMBufferHeaderLine* h = Header();
    // A ring is empty when its read and write indices are equal; both start at 1, not 0.
    EXPECT_EQ(h->mainReadIndex, 1);
    EXPECT_EQ(h->mainWriteIndex, 1);
    EXPECT_EQ(h->trapReadIndex, 1);
    EXPECT_EQ(h->serviceUp, 1);
    EXPECT_EQ(SnmpSharedMemory::GetSharedMemoryBasePointer(), h);
}

TEST_F(AgentStartup, ALoadIntoAnExistingAreaKeepsItsBytesButResetsTheIndices)
{
    MakeAreaFolder();
    os::SharedMemory early; // held open by a recorder, say
    ASSERT_EQ(early.Open(SnmpArea::MainAreaPath(), SNMP_AREA_SIZE, os::ShmMode::CreateOrOpen), 0);
    auto* h = SnmpArea::Header(early);
    // None of these is the starting value 1, so a reset that was left out would show. The marked
    // reserved byte does the opposite: it would be lost if the load cleared the area or made a new
    // one.
    h->mainReadIndex = 7;
    h->mainWriteIndex = 9;
    h->trapReadIndex = 5;
    h->reserved2[10] = 0x5A;
    LoadAgent();
    EXPECT_EQ(h->reserved2[10], 0x5A);
    EXPECT_EQ(h->mainReadIndex, 1);
    EXPECT_EQ(h->mainWriteIndex, 1);
    EXPECT_EQ(h->trapReadIndex, 1);
}

TEST_F(AgentStartup, UnloadStopsTheServiceAndClearsEverySession)
{
    LoadAgent();
    ConnectAndAck(1);
    ConnectAndAck(2);
    TwsnmpProcessDetach();
    os::SharedMemory after;
    // The main area outlives the unload and can be opened again, while the IN and OUT areas of
    // each session are removed.
    ASSERT_EQ(SnmpArea::OpenExisting(after, SnmpArea::MainAreaPath()), 0);
    const auto* h = SnmpArea::Header(after);
    EXPECT_EQ(h->serviceUp, 0);
    for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s) {
        EXPECT_EQ(h->sessionState[s], 0);
        EXPECT_EQ(h->sessionPen[s], 0);
        EXPECT_FALSE(AreaExists(SnmpArea::InAreaPath(s)));
        EXPECT_FALSE(AreaExists(SnmpArea::OutAreaPath(s)));
    }
    EXPECT_EQ(h->mainReadIndex, 1);
    EXPECT_EQ(h->mainWriteIndex, 1);
    EXPECT_EQ(SnmpSharedMemory::GetSharedMemoryBasePointer(), nullptr);
}

TEST_F(AgentStartup, InARecorderProcessTheLibraryLeavesTheSharedHeaderAlone)
{
    MakeAreaFolder();
    os::SharedMemory area;
    ASSERT_EQ(area.Open(SnmpArea::MainAreaPath(), SNMP_AREA_SIZE, os::ShmMode::CreateOrOpen), 0);
    auto* h = SnmpArea::Header(area);
    // The header as a running service would leave it. Index 4 differs from the 1 that a serving
    // load writes, so any touch by this process would be seen.
    h->serviceUp = 1;
    h->sessionState[3] = SESSION_CONNECTED;
    h->sessionPen[3] = 47251;
    h->mainReadIndex = h->mainWriteIndex = 4;

    // Loaded into a host named Kelvra the library is not the service, unlike the /usr/lib/snmp
    // path of the other tests, and neither its load nor its unload may mark the service down or
    // clear a session.
    ASSERT_TRUE(TwsnmpProcessAttach("/opt/kelvra/bin/Kelvra"));
    EXPECT_FALSE(Agent().IsService());
    EXPECT_EQ(Agent().HostName(), "Kelvra");
    EXPECT_FALSE(SnmpLog::IsLogEnabled());
    TwsnmpProcessDetach();
    EXPECT_EQ(h->serviceUp, 1);
    EXPECT_EQ(h->sessionState[3], SESSION_CONNECTED);
    EXPECT_EQ(h->mainReadIndex, 4);
}

TEST_F(AgentStartup, AreasGetTheConfiguredModeWhateverTheUmask)
{
    setenv("TWSNMP_SHM_MODE", "0600", 1);
    // The umask and the environment belong to the whole process, so both are put back before the
    // checks; a failing check then leaves nothing changed for later tests.
    const mode_t old = umask(022);
    LoadAgent();
    // The IN and OUT areas exist only once a session does; this one takes slot 0, whose areas are
    // looked at below.
    ConnectAndAck(1);
    umask(old);
    unsetenv("TWSNMP_SHM_MODE");
    for (const std::string& name : {SnmpArea::MainAreaPath(), SnmpArea::InAreaPath(0), SnmpArea::OutAreaPath(0)}) {
        struct stat st {};
        ASSERT_EQ(stat(name.c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(AgentStartup, WithoutADiagnosticDirectoryNothingIsLogged)
{
    LoadAgent();
    EXPECT_FALSE(SnmpLog::IsLogEnabled());
    SnmpLog::LogMessage("nobody hears this", SNMP_LOG_INFO); // must not fail
}

TEST_F(AgentStartup, ALeftOverAreaGetsTheModeAndGroupOfTheSettings)
{
    os::SharedMemoryOptions wide;
    // Wider than the 0660 expected after the load, so the test can tell a mode that was corrected
    // from one that was merely kept.
    wide.mode = 0666;
    MakeAreaFolder();
    os::SharedMemory old; // made by an earlier run with another mode
    ASSERT_EQ(old.Open(SnmpArea::MainAreaPath(), SNMP_AREA_SIZE, os::ShmMode::CreateOrOpen, wide), 0);
    old.Close();
    struct stat st {};
    ASSERT_EQ(stat(SnmpArea::MainAreaPath().c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 07777, 0666u);

    LoadAgent();
    ASSERT_EQ(stat(SnmpArea::MainAreaPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(st.st_gid, getegid());
}

TEST_F(AgentStartup, SettingsThatCannotBeUsedRefuseTheLoadWithAMessage)
{
    struct Case {
        const char* variable;
        const char* value;
    };
    // 999 has no octal digits, 0400 gives the owner no write access, and 01660 is 0660 with a bit
    // above the permissions. An empty value is refused too and does not count as unset.
    const Case cases[] = {
        {"TWSNMP_SHM_MODE", "999"}, {"TWSNMP_SHM_MODE", "0400"},  {"TWSNMP_SHM_MODE", "rw"},
        {"TWSNMP_SHM_MODE", ""},    {"TWSNMP_SHM_MODE", "01660"}, {"TWSNMP_SHM_GROUP", "no-such-group-x"},
        {"TWSNMP_SHM_GROUP", ""},   {"TWSNMP_SHM_GROUP", "-1"},
    };
    for (const Case& c : cases) {
        std::string said;
        // The sink writes into said by reference, so the earlier one is put back before said goes
        // out of scope at the end of the round.
        os::DebugSink before = os::SetDebugSink([&](std::string_view text) { said += text; });
        setenv(c.variable, c.value, 1);
        EXPECT_FALSE(TwsnmpProcessAttach("/usr/lib/snmp")) << c.variable << "=" << c.value;
        unsetenv(c.variable);
        os::SetDebugSink(before);
        EXPECT_NE(said.find(c.variable), std::string::npos) << said;
        // The settings are judged before anything is created, so a refused load leaves no area
        // behind.
        EXPECT_FALSE(AreaExists(SnmpArea::MainAreaPath())) << c.variable << "=" << c.value;
    }
    EXPECT_TRUE(TwsnmpProcessAttach("/usr/lib/snmp")); // and the defaults serve
}

TEST_F(AgentStartup, AnAreaAnotherAgentServesIsRefused)
{
    MakeAreaFolder();
    os::SharedMemory first;
    ASSERT_EQ(first.Open(SnmpArea::MainAreaPath(), SNMP_AREA_SIZE, os::ShmMode::CreateOrOpen), 0);
    // The lock belongs to the open file and not to the process, so it also stops the agent loaded
    // in this same process; an ordinary fcntl lock would not conflict there. Zeroing the struct
    // matters, since l_pid has to be 0 for this kind of lock.
    struct flock serving {};
    serving.l_type = F_WRLCK;
    serving.l_whence = SEEK_SET;
    serving.l_len = 1;
    ASSERT_EQ(fcntl(first.Fd(), F_OFD_SETLK, &serving), 0); // as a running agent holds it
    // A load that went on regardless would reset this index to 1.
    SnmpArea::Header(first)->mainWriteIndex = 7;

    std::string said;
    os::DebugSink before = os::SetDebugSink([&](std::string_view text) { said += text; });
    EXPECT_FALSE(TwsnmpProcessAttach("/usr/lib/snmp"));
    os::SetDebugSink(before);
    EXPECT_NE(said.find("another agent already serves"), std::string::npos) << said;
    EXPECT_EQ(SnmpArea::Header(first)->mainWriteIndex, 7); // the first one's rings untouched
}

// The folder of the areas decides who may place names in it: one that
// another user owns, that others may write into or that is a link is
// refused, and the agent does not serve.
TEST_F(AgentStartup, AFolderOthersCouldPlaceAreasInIsRefused)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* said;
        bool needsRoot = false; // to give the folder to another user
    };
    const TempDir elsewhere{"kelvra-shm"};
    const std::vector<Case> cases = {
        {"others may write",
         [](const std::string& p) {
             EXPECT_EQ(mkdir(p.c_str(), 0770), 0);
             // The mode given to mkdir is cut by the umask, so the write access for others is set
             // separately.
             EXPECT_EQ(chmod(p.c_str(), 0777), 0);
         },
         "may be written by other users"},
        {"a link", [&](const std::string& p) { EXPECT_EQ(symlink(elsewhere.path().c_str(), p.c_str()), 0); },
         "is not a folder"},
        {"another user's",
         [](const std::string& p) {
             EXPECT_EQ(mkdir(p.c_str(), 0770), 0);
             // Only the owner changes; -1 leaves the group as it is. This needs root, so the case
             // is passed over for other users.
             EXPECT_EQ(chown(p.c_str(), 65534, static_cast<gid_t>(-1)), 0);
         },
         "belongs to another user", true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && geteuid() != 0)
            continue;
        const std::string folder = areas->Path();
        // Clears away what the fixture or the case before left under this name. A link is removed
        // itself, its target stays.
        std::filesystem::remove_all(folder);
        c.make(folder);
        std::string said;
        const os::DebugSink before = os::SetDebugSink([&](std::string_view text) { said += text; });
        EXPECT_FALSE(TwsnmpProcessAttach("/usr/lib/snmp")) << c.what;
        os::SetDebugSink(before);
        EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
        EXPECT_FALSE(AreaExists(SnmpArea::MainAreaPath())) << c.what;
        // In the link's case an area could have been made in the folder it points to, so that one
        // is looked at as well.
        EXPECT_FALSE(AreaExists(elsewhere.file("TW1.3.6.1.4.1"))) << c.what;
    }
}

TEST_F(AgentStartup, TheFolderIsMadeWithTheModeAndGroupOfTheSettings)
{
    setenv("TWSNMP_SHM_MODE", "0640", 1);
    // This umask would cut the folder to 0700. The expected 0750 comes from the setting 0640, with
    // search permission added wherever reading is allowed: 6 becomes 7, 4 becomes 5 and 0 stays 0.
    const mode_t old = umask(077);
    LoadAgent();
    umask(old);
    unsetenv("TWSNMP_SHM_MODE");
    struct stat st {};
    ASSERT_EQ(stat(areas->Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_gid, getegid());
}
