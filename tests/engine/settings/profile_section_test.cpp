// test-label: threads
#include "common/TempDir.h"
#include "engine/profile/FileProfileStore.h"
#include "engine/profile/MemoryProfileStore.h"
#include "engine/profile/ProfileSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Exercises ProfileSection, which keeps a current section name between calls and passes reads and
// writes to the installed profile store. The tests select a section, write through ProfileSection,
// then read back through it or straight from the store. Because section and store outlive a single
// call, each test creates a ScopedMemoryProfile, which begins with no values and an empty section
// name and puts the earlier state back when it ends. The last two tests run a writing thread
// against one that keeps switching sections.
TEST(ProfileSection, AbsentValuesReadAsTheirDefaults)
{
    ScopedMemoryProfile profile;
    ProfileSection::Set("SelectedDevice");
    EXPECT_EQ(ProfileSection::ReadInt("Device Index"), 0);
    EXPECT_EQ(ProfileSection::ReadIntDefault("Device Index", -7), -7);
    EXPECT_EQ(ProfileSection::ReadString("Record File"), "");

    // A stored 0 is not absent.
    ASSERT_TRUE(ProfileSection::WriteInt("Device Index", 0));
    EXPECT_EQ(ProfileSection::ReadIntDefault("Device Index", -7), 0);
}

TEST(ProfileSection, IntegersAndTextsAreKeptApart)
{
    ScopedMemoryProfile profile;
    ProfileSection::Set("1234_01");
    ASSERT_TRUE(ProfileSection::WriteString("Frequency", "474000"));
    ASSERT_TRUE(ProfileSection::WriteInt("Band", 3));
    // The value exists only as text, so the integer read returns its fallback 9 and does not parse
    // 474000.
    EXPECT_EQ(ProfileSection::ReadIntDefault("Frequency", 9), 9);
    EXPECT_EQ(ProfileSection::ReadString("Band"), "");
    EXPECT_EQ(ProfileSection::ReadString("Frequency"), "474000");
    EXPECT_EQ(ProfileSection::ReadInt("Band"), 3);
}

TEST(ProfileSection, AccessesFollowTheCurrentSection)
{
    ScopedMemoryProfile profile;
    ProfileSection::Set("A");
    ProfileSection::WriteInt("v", 1);
    ProfileSection::Set("B");
    EXPECT_EQ(ProfileSection::Get(), "B");
    // A holds v = 1, yet the read under B gives -1: a missing value is not looked up in the
    // previously selected section.
    EXPECT_EQ(ProfileSection::ReadIntDefault("v", -1), -1);
    ProfileSection::WriteInt("v", 2);
    EXPECT_EQ(ProfileSection::ReadIntIn("A", "v"), 1);
    EXPECT_EQ(ProfileSection::ReadIntIn("B", "v"), 2);
}

TEST(ProfileSection, ScheduleEntriesLiveInTheScheduleSubkeyOfTheCurrentSection)
{
    struct Case {
        const char* section;
        const char* subkey;
    };
    // An empty section still gets the separator, so its subkey starts with a backslash.
    for (Case c : {Case{"X", "X\\Schedule Data"}, Case{"", "\\Schedule Data"},
                   Case{"Source_239.1.2.3:1234", "Source_239.1.2.3:1234\\Schedule Data"}}) {
        SCOPED_TRACE(c.section);
        ScopedMemoryProfile profile;
        ProfileSection::Set(c.section);
        EXPECT_EQ(ProfileSection::ScheduleSection(), c.subkey);

        // Entry numbers become decimal value names, so 7 finds what was stored under "7".
        profile.store().WriteString(c.subkey, "7", "entry seven");
        EXPECT_EQ(ProfileSection::ReadScheduleEntry(7), "entry seven");
        EXPECT_EQ(ProfileSection::ReadScheduleEntry(8), "");

        ASSERT_TRUE(ProfileSection::WriteScheduleEntry(12, "entry twelve"));
        EXPECT_EQ(profile.store().ReadString(c.subkey, "12"), "entry twelve");
        // Written into the subkey, not into the section itself.
        EXPECT_FALSE(profile.store().ReadString(c.section, "12").has_value());

        ASSERT_TRUE(ProfileSection::DeleteScheduleEntry(7));
        EXPECT_FALSE(profile.store().ReadString(c.subkey, "7").has_value());
        EXPECT_EQ(ProfileSection::ReadScheduleEntry(12), "entry twelve");
    }
}

TEST(ProfileSection, DeletingRemovesOnlyThatValueAndAnAbsentOneChangesNothing)
{
    ScopedMemoryProfile profile;
    ProfileSection::Set("S");
    ProfileSection::WriteInt("keep", 5);
    ProfileSection::WriteString("drop", "x");
    // The cast is unchecked and relies on ScopedMemoryProfile having installed a
    // MemoryProfileStore.
    auto& mem = static_cast<MemoryProfileStore&>(profile.store());
    auto before = mem.Snapshot();

    // Deleting a missing value counts as success, so the result alone cannot tell whether anything
    // was removed; the snapshots settle that.
    EXPECT_TRUE(ProfileSection::DeleteValue("never written"));
    EXPECT_TRUE(mem.Snapshot() == before);

    EXPECT_TRUE(ProfileSection::DeleteValue("drop"));
    EXPECT_EQ(ProfileSection::ReadString("drop"), "");
    EXPECT_EQ(ProfileSection::ReadInt("keep"), 5);
}

TEST(ProfileSection, ScopedProfileRestoresTheStoreAndSection)
{
    ScopedMemoryProfile outer;
    ProfileSection::Set("outer");
    ProfileSection::WriteInt("v", 1);
    {
        ScopedMemoryProfile inner;
        EXPECT_EQ(ProfileSection::Get(), "");
        ProfileSection::Set("outer");
        // Same section and value name as in the outer scope but a different store, so the outer 1
        // must not show through.
        EXPECT_EQ(ProfileSection::ReadIntDefault("v", -1), -1);
        ProfileSection::WriteInt("v", 2);
    }
    EXPECT_EQ(ProfileSection::Get(), "outer");
    EXPECT_EQ(ProfileSection::ReadInt("v"), 1);
}

// A recording thread keeps the file index in its own section while the
// user-interface thread switches sections; no write lands elsewhere.
void ExpectNamedSectionWritesIgnoreSwitches(ProfileStore& store, int writes)
{
    const std::string indexName = "File index controlled by application";
    ProfileSection::Set("1234_01");
    // Fixed before the thread starts, so the writer never asks for the current section, which
    // changes under it.
    const std::string recordingSection = ProfileSection::Get();

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= writes; ++i)
            ProfileSection::WriteIntIn(recordingSection, indexName, i);
        done = true;
    });
    int switches = 0;
    // At least ten switches happen even if the writer finishes first, which gives both other
    // sections five turns each.
    while (!done || switches < 10) {
        ProfileSection::Set(switches % 2 ? "SnmpEnable" : "Source_10.0.0.1:5000");
        ProfileSection::WriteInt("Remote Control", switches % 2);
        ProfileSection::Set(recordingSection);
        ++switches;
    }
    writer.join();

    // A single writer counts upwards, so the value left at the end must equal the number of
    // writes.
    EXPECT_EQ(ProfileSection::ReadIntIn(recordingSection, indexName), writes);
    for (const char* other : {"SnmpEnable", "Source_10.0.0.1:5000"})
        EXPECT_FALSE(store.ReadInt(other, indexName).has_value()) << other;
}

TEST(ProfileSection, NamedSectionWritesIgnoreSectionSwitches)
{
    ScopedMemoryProfile profile;
    ExpectNamedSectionWritesIgnoreSwitches(profile.store(), 500);
}

TEST(ProfileSection, NamedSectionWritesIgnoreSectionSwitchesOnTheProfileFile)
{
    testsupport::TempDir dir;
    // Puts the previous store back after the file store is installed below. Being declared after
    // dir, it is destroyed before it.
    ScopedMemoryProfile restore;
    auto file = std::make_shared<FileProfileStore>(dir.file("Brisel+.conf"));
    ProfileSection::InstallStore(file);
    ExpectNamedSectionWritesIgnoreSwitches(*file, 50);
    // A second store object opened on the same path must see the 50, which proves the value
    // reached the file and not just the first object's memory.
    EXPECT_EQ(FileProfileStore(dir.file("Brisel+.conf")).ReadInt("1234_01", "File index controlled by application"),
              50);
}

} // namespace
