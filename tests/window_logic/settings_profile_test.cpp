/*
 * Checks how settings travel between a profile section and the two objects that hold them at run
 * time, MainSettings and SettingsStore. A test builds a Profile, which puts an in-memory store
 * behind ProfileSection, plants raw values in it, runs a load or save, then looks at both the
 * settings and the raw values left behind. The installed store and the current section are shared
 * through ProfileSection, so a Profile must be alive around each load or save. Where a test makes
 * a second Profile, it feeds it the values just saved, or a new set of its own, while the first
 * still exists. Most cases are table rows, so a new setting usually means a new row.
 */
#include "window_logic/SettingsProfile.h"
#include "window_logic/SwitchCodec.h"
#include "engine/profile/MemoryProfileStore.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace {

// The constructor makes this the current section, and the helpers below read and write it by name,
// so they still look here if the current section changes.
constexpr const char* kSection = "4711_01";
// The port that Load uses by default. The third field is true for a port that carries SDI, and
// device type 2136 reads the tuner values, so this one port reaches the SDI rows as well as the
// band, channel and frequency rows in the tables.
const PortTraits kTuner{2136, 1, true};

using Getter = std::function<long long(const MainSettings&, SettingsStore&)>;

// A memory profile that also keeps what each section holds, in the text
// form "i:<number>" or "s:<text>", so a test can see every value written.
class ListingStore : public MemoryProfileStore {
public:
    // Recording here catches what the code under test writes as well as what a test plants with
    // Put. The listing alone cannot tell the two apart, so a test that compares a whole section
    // must plant nothing in it first.
    bool WriteInt(const std::string& section, const std::string& name, std::int32_t value) override
    {
        listing[section][name] = "i:" + std::to_string(value);
        return MemoryProfileStore::WriteInt(section, name, value);
    }
    bool WriteString(const std::string& section, const std::string& name, const std::string& value) override
    {
        listing[section][name] = "s:" + value;
        return MemoryProfileStore::WriteString(section, name, value);
    }
    // Keeps the listing in step with the base store. Erasing a name that is not there does
    // nothing, so a test may delete a value that was never written.
    bool DeleteValue(const std::string& section, const std::string& name) override
    {
        listing[section].erase(name);
        return MemoryProfileStore::DeleteValue(section, name);
    }
    // Keyed by section, then by value name. Indexing with a new section name creates an empty
    // entry, so looking up a section that was never written is harmless.
    std::map<std::string, std::map<std::string, std::string>> listing;
};

// Holds one profile and one set of run-time settings. The store is reached in two ways: the code
// under test goes through ProfileSection, while the helpers go straight to `memory`. The helpers
// therefore keep working on this object's values even while a second Profile is installed over it.
struct Profile {
    std::shared_ptr<ListingStore> memory = std::make_shared<ListingStore>();
    std::shared_ptr<ProfileStore> previous;
    SettingsStore store;
    MainSettings settings;

    Profile()
    {
        // The store that was installed before is kept so that the destructor can put it back,
        // which lets one Profile be created inside the lifetime of another.
        previous = ProfileSection::InstallStore(memory);
        ProfileSection::Set(kSection);
        // The program's folder is no place to write; a default must not name it.
        settings.moduleDirectory = "/opt/kelvra";
    }
    // Objects in one scope are destroyed in reverse order, so a second Profile hands back the
    // first one's store before the first hands back the original. The section name is not put back
    // to what it was, so do not load or save through an outer Profile after an inner one has gone.
    ~Profile()
    {
        ProfileSection::InstallStore(previous);
        ProfileSection::Set("");
    }
    // Builds a new SettingsProfile for each call, so nothing can pass from a load to a save except
    // through `store`, `settings` and the profile itself. The folder given here is the one the
    // expected default paths start with.
    SettingsProfile profile() { return SettingsProfile({&store, "/home/op/Kelvra/"}); }
    void Load(const PortTraits& port = kTuner) { profile().Load(settings, port); }
    void Save() { profile().Save(settings); }
    // Gives nullopt when the value is absent, which lets a test compare the result directly with
    // an optional from its table.
    std::optional<int> Int(const std::string& name) { return memory->ReadInt(kSection, name); }
    std::optional<std::string> Text(const std::string& name) { return memory->ReadString(kSection, name); }
    // An empty optional deletes the value, so a table row can ask for "absent" in the same way as
    // for a number.
    void Put(const std::string& name, std::optional<int> v)
    {
        if (v)
            memory->WriteInt(kSection, name, *v);
        else
            memory->DeleteValue(kSection, name);
    }
    void PutText(const std::string& name, const std::string& v) { memory->WriteString(kSection, name, v); }
    // Returns a copy, so the result does not change with later writes.
    std::map<std::string, std::string> Section() { return memory->listing[kSection]; }
};

// Pins the defaults for a section with nothing in it. The last comparison covers the whole
// section, so a load that began to write one more default would fail here even if the setting
// itself still read correctly.
TEST(SettingsProfile, AFreshSectionLoadsTheDefaultsAndWritesBackOnlyWhatItsSwitchesWriteBack)
{
    Profile p;
    p.Load();
    SettingsStore& st = p.store;
    // The default record file is the given folder plus the name "Kelvra"; the base name and
    // directory below are the two halves of that path.
    EXPECT_EQ(st.GetRecordFile(), "/home/op/Kelvra/Kelvra");
    EXPECT_EQ(st.GetBaseFileName(), "Kelvra");
    EXPECT_EQ(st.GetRecordDirectory(), "/home/op/Kelvra/");
    EXPECT_EQ(st.GetLogFileName(), "KelvraLog.txt");
    EXPECT_EQ(st.GetLogDirectory(), "/home/op/Kelvra/");
    // On by default, yet missing from the written values below, because this switch uses the
    // encoding that does not write back.
    EXPECT_TRUE(st.GetLogDirIsRecordDir());
    EXPECT_TRUE(p.settings.diskMonitorEnabled);
    EXPECT_TRUE(p.settings.cancelStartIfShort);
    EXPECT_TRUE(st.GetEraseOnlyOwnFiles());
    EXPECT_FALSE(st.GetResetIndexAtRestart());
    EXPECT_TRUE(p.settings.loggingEnabled);
    EXPECT_EQ(p.settings.diskInfoMb, 2000);
    EXPECT_EQ(p.settings.diskWarnMb, 200);
    EXPECT_EQ(p.settings.diskErrorMb, 100);
    EXPECT_EQ(st.GetRecordMode(), 1040);
    EXPECT_EQ(st.GetRecordOption(), 1041);
    EXPECT_EQ(st.GetDeletionMethod(), 1045);
    EXPECT_EQ(p.settings.fileDurationSec, 30u);
    EXPECT_EQ(p.settings.maxSizeMb, 10);
    EXPECT_EQ(st.GetEraseAgeHours(), 24);
    EXPECT_EQ(st.GetMaxFiles(), 0);
    EXPECT_EQ(st.GetFileIndex(), 0);
    EXPECT_FALSE(p.settings.scheduleMode);
    EXPECT_FALSE(p.settings.scheduleResume);
    EXPECT_FALSE(st.GetRawMode());
    EXPECT_FALSE(st.GetLoopFile());
    // The stored band is one less than the band in use, so an absent value counts as 0 and gives
    // band 1.
    EXPECT_EQ(st.GetBand(), 1);
    EXPECT_EQ(st.GetFrequencyKHz(), 0);

    // In the two/one encodings 2 means on and 1 means off, so the only switch here that defaults
    // to off is written as 1. The log directory is the one text default that a load stores.
    const std::map<std::string, std::string> written = {
        {"Message Log Directory Name", "s:/home/op/Kelvra/"},
        {"Enable Disk Monitoring", "i:2"},
        {"Cancel start of recording if not enough overall disk space", "i:2"},
        {"Only deleting file created after start of actual record", "i:2"},
        {"Reset File Index each time the application is restarted", "i:1"},
        {"Enable Message Log", "i:2"},
    };
    EXPECT_EQ(p.Section(), written);
}

// Every on/off value: how each stored value reads, what a load writes back,
// and that save and a second load keep it.
TEST(SettingsProfile, SwitchesReadWriteBackSaveAndReloadByTheirEncoding)
{
    // One row per switch. The getter is given both objects because some switches live in
    // MainSettings and others in SettingsStore.
    struct Switch {
        const char* name;
        SwitchEncoding encoding;
        std::function<bool(const MainSettings&, SettingsStore&)> get;
        PortTraits port = kTuner;
    };
    // The encoding named in a row selects the readings it is tested with, so a switch whose
    // encoding changes in the code must change here too.
    const Switch switches[] = {
        {"Defines Log directory as Record directory", SwitchEncoding::TwoOneNoWriteBack,
         [](auto&, auto& st) { return st.GetLogDirIsRecordDir(); }},
        {"Enable Disk Monitoring", SwitchEncoding::TwoOne, [](auto& s, auto&) { return s.diskMonitorEnabled; }},
        {"Cancel start of recording if not enough overall disk space", SwitchEncoding::TwoOne,
         [](auto& s, auto&) { return s.cancelStartIfShort; }},
        {"Only deleting file created after start of actual record", SwitchEncoding::TwoOne,
         [](auto&, auto& st) { return st.GetEraseOnlyOwnFiles(); }},
        {"Reset File Index each time the application is restarted", SwitchEncoding::TwoOneDefaultOff,
         [](auto&, auto& st) { return st.GetResetIndexAtRestart(); }},
        {"Enable Schedule Resume", SwitchEncoding::OneZeroOnlyOne, [](auto& s, auto&) { return s.scheduleResume; }},
        {"Enable Raw Recording Mode", SwitchEncoding::OneZeroOnlyOne, [](auto&, auto& st) { return st.GetRawMode(); }},
        {"Loop File activated", SwitchEncoding::OneZero, [](auto&, auto& st) { return st.GetLoopFile(); }},
        {"Shedule Status", SwitchEncoding::OneZero, [](auto& s, auto&) { return s.scheduleMode; }},
        {"Enable Message Log", SwitchEncoding::TwoOne, [](auto& s, auto&) { return s.loggingEnabled; }},
        {"SDI Mode", SwitchEncoding::OneZero, [](auto&, auto& st) { return st.GetSdiMode(); }},
        {"Frequency of Channel tuning", SwitchEncoding::OneZero, [](auto&, auto& st) { return st.GetTuneByChannel(); }},
        {"PID Filter Activated", SwitchEncoding::OneZero, [](auto&, auto& st) { return st.GetPidFilterActive(); }},
        {"PID Filter Dropping Activated", SwitchEncoding::OneZero,
         [](auto&, auto& st) { return st.GetPidFilterDropNull(); }},
        {"PID Filter Positive", SwitchEncoding::OneZero, [](auto&, auto& st) { return st.GetPidFilterPositive(); }},
    };
    // `on` is what the setting must be after a load. `after` shows whether that load touched the
    // profile: it differs from `stored` only where a default was written back.
    struct Reading {
        std::optional<int> stored;
        bool on;
        std::optional<int> after; // the stored value after the load
    };
    auto readings = [](SwitchEncoding e) -> std::vector<Reading> {
        switch (e) {
        case SwitchEncoding::TwoOne:
            // Only an absent value or 0 is replaced, by 2. A stored 7 reads as off and stays 7, so
            // the load does not tidy up odd values.
            return {{std::nullopt, true, 2}, {0, true, 2}, {1, false, 1}, {2, true, 2}, {7, false, 7}};
        case SwitchEncoding::TwoOneDefaultOff:
            // Here the odd value goes the other way: 7 reads as on, where TwoOne reads it as off.
            // Absent and 0 read as off and are written back as 1.
            return {{std::nullopt, false, 1}, {0, false, 1}, {1, false, 1}, {2, true, 2}, {7, true, 7}};
        case SwitchEncoding::TwoOneNoWriteBack:
            // Reads exactly like TwoOne, but the stored value is left alone, even when it is
            // absent or 0.
            return {{std::nullopt, true, std::nullopt}, {0, true, 0}, {1, false, 1}, {2, true, 2}, {7, false, 7}};
        case SwitchEncoding::OneZero:
            // Each non-zero value tried reads as on, including 2 and -1, and an absent value stays
            // absent.
            return {{std::nullopt, false, std::nullopt}, {0, false, 0}, {1, true, 1}, {2, true, 2}, {-1, true, -1}};
        case SwitchEncoding::OneZeroOnlyOne:
            // Differs from OneZero at 2, which reads as off here because only 1 counts as on.
            return {{std::nullopt, false, std::nullopt}, {0, false, 0}, {1, true, 1}, {2, false, 2}};
        }
        // Reached only by an encoding without a case above. The loop would then run no checks for
        // its switches, so a new encoding needs its own readings.
        return {};
    };
    for (const Switch& sw : switches) {
        for (const Reading& r : readings(sw.encoding)) {
            SCOPED_TRACE(std::string(sw.name) + " stored " + (r.stored ? std::to_string(*r.stored) : "absent"));
            // A new profile for each reading keeps a value saved in one step from affecting the
            // next.
            Profile p;
            p.Put(sw.name, r.stored);
            p.Load(sw.port);
            EXPECT_EQ(sw.get(p.settings, p.store), r.on);
            EXPECT_EQ(p.Int(sw.name), r.after);

            // Saving brings odd values into the normal form. For TwoOne a stored 7 loads as off,
            // is still 7 after the load, and becomes 1 here.
            p.Save();
            const int written = EncodeSwitch(sw.encoding, r.on);
            EXPECT_EQ(p.Int(sw.name), written);
            const bool twoOne = sw.encoding == SwitchEncoding::TwoOne ||
                                sw.encoding == SwitchEncoding::TwoOneDefaultOff ||
                                sw.encoding == SwitchEncoding::TwoOneNoWriteBack;
            // Spells out the expected number on its own, so that a mistake in EncodeSwitch cannot
            // make both sides of the previous check agree.
            EXPECT_EQ(written, twoOne ? (r.on ? 2 : 1) : (r.on ? 1 : 0));

            // Starts from the saved number alone, which proves that it carries the state without
            // help from the first profile.
            Profile again;
            again.Put(sw.name, written);
            again.Load(sw.port);
            EXPECT_EQ(sw.get(again.settings, again.store), r.on);
        }
    }
}

// Every integer value: absent and 0 give the default, other values are
// kept (also out of range, unless they index a list), save writes the
// loaded value, a second load reads it again.
TEST(SettingsProfile, IntegerValuesLoadWithTheirDefaultsAndSurviveSaveAndReload)
{
    // One row per integer setting. The getter returns long long so that signed, unsigned and
    // narrower fields can be compared in the same way.
    struct Value {
        const char* name;
        Getter get;
        long long absent;          // what an absent value loads as
        long long zero;            // what a stored 0 loads as
        std::vector<int> kept;     // stored values loaded as they are
        std::vector<int> replaced; // stored values that load as `absent`
        // Rows override this when the default port would not load the value at all, as with the
        // VZIP values and the modulation option.
        PortTraits port = kTuner;
    };
    const PortTraits ip{2162, 2, false};
    const PortTraits qam{238, 1, false};
    // The `replaced` lists show where a load refuses a value. List positions refuse negatives but
    // not large numbers: channel -1 loads as 0, while 200 is kept. Network ports must fit 16 bits:
    // 65535 is kept, while 65536 and -1 load as 0. Plain quantities keep even a negative, such as
    // -3 for the first disk level.
    const Value values[] = {
        {"Disk level to raise Info message",
         [](auto& s, auto&) { return s.diskInfoMb; },
         2000,
         2000,
         {1, 5000, -3},
         {}},
        {"Disk level to raise Warning message", [](auto& s, auto&) { return s.diskWarnMb; }, 200, 200, {1, 9999}, {}},
        {"Disk level to raise Error message and stop recording",
         [](auto& s, auto&) { return s.diskErrorMb; },
         100,
         100,
         {1, 50},
         {}},
        {"Record Mode", [](auto&, auto& st) { return st.GetRecordMode(); }, 1040, 1040, {1038, 1039, 5}, {}},
        {"Record Option (Single/Multi)",
         [](auto&, auto& st) { return st.GetRecordOption(); },
         1041,
         1041,
         {1042, 3},
         {}},
        {"File Deletion method",
         [](auto&, auto& st) { return st.GetDeletionMethod(); },
         1045,
         1045,
         {1043, 1044, 9},
         {}},
        {"Max Time", [](auto& s, auto&) { return s.fileDurationSec; }, 30, 30, {1, 3600}, {}},
        {"Old Files deletion condition (in hours)",
         [](auto&, auto& st) { return st.GetEraseAgeHours(); },
         24,
         24,
         {1, 100},
         {}},
        {"Maximum Number of files", [](auto&, auto& st) { return st.GetMaxFiles(); }, 0, 0, {1, 5, -1}, {}},
        {"SDI Capture method", [](auto&, auto& st) { return st.GetSdiCaptureMethod(); }, 0, 0, {1, 3}, {-1}},
        {"MODULATION EX", [](auto& s, auto&) { return s.modulationEx; }, 0, 0, {1, 4, 7}, {-2}},
        {"MODULATION", [](auto&, auto& st) { return st.GetModulation(); }, 0, 0, {1, 12}, {-1}},
        {"Frequency", [](auto&, auto& st) { return st.GetFrequencyKHz(); }, 0, 0, {474000, -5}, {}},
        {"Channel", [](auto&, auto& st) { return st.GetChannel(); }, 0, 0, {7, 200}, {-1}},
        {"SNMP enabled", [](auto&, auto& st) { return st.GetModulationOption(); }, 0, 0, {2}, {-1}, qam},
        {"VZIP Mode", [](auto&, auto& st) { return st.GetIpParameters()->mode; }, 0, 0, {2, 5}, {}, ip},
        {"VZIP Multicast Port",
         [](auto&, auto& st) { return st.GetIpParameters()->port; },
         0,
         0,
         {1234, 65535},
         {65536, -1},
         ip},
        {"VZIP Source Filter Port",
         [](auto&, auto& st) { return st.GetIpParameters()->srcPort; },
         0,
         0,
         {5000},
         {70000},
         ip},
        {"VZIP Multicast Port #2", [](auto&, auto& st) { return st.GetIpParameters()->port2; }, 0, 0, {5001}, {}, ip},
        {"VZIP Source Filter Port #2",
         [](auto&, auto& st) { return st.GetIpParameters()->srcPort2; },
         0,
         0,
         {5002},
         {},
         ip},
    };
    for (const Value& v : values) {
        // Turns a row into pairs of stored value and expected result. The Channel row gives absent
        // to 0, 0 to 0, 7 to 7, 200 to 200 and -1 to 0.
        std::vector<std::pair<std::optional<int>, long long>> cases = {{std::nullopt, v.absent}, {0, v.zero}};
        for (int k : v.kept)
            cases.emplace_back(k, k);
        for (int r : v.replaced)
            cases.emplace_back(r, v.absent);
        for (const auto& [stored, loaded] : cases) {
            SCOPED_TRACE(std::string(v.name) + " stored " + (stored ? std::to_string(*stored) : "absent"));
            Profile p;
            p.Put(v.name, stored);
            p.Load(v.port);
            EXPECT_EQ(v.get(p.settings, p.store), loaded);
            // This holds for refused values too: a stored channel of -1 loads as 0 but remains -1
            // in the profile until the save below replaces it.
            EXPECT_EQ(p.Int(v.name), stored) << "a load writes no integer value back";
            p.Save();
            EXPECT_EQ(p.Int(v.name), static_cast<int>(loaded));
            Profile again;
            again.Put(v.name, static_cast<int>(loaded));
            again.Load(v.port);
            EXPECT_EQ(v.get(again.settings, again.store), loaded);
        }
    }
}

// Loading adds one and saving takes it away again. Bands 0 to 9 are accepted, so stored values
// from -1 to 8 survive a round trip; others load as band 1 and are then saved as 0.
TEST(SettingsProfile, TheBandIsStoredMinusOneAndABandPastTheChannelPlansLoadsAsTheFirst)
{
    struct Case {
        std::optional<int> stored;
        int band;
    };
    // Stored 8 gives band 9, the last one accepted, while stored 9 would give 10 and so falls back
    // to 1. Stored -1 gives band 0 and is kept. The largest int has no successor, so its row
    // requires the fallback and not a wrapped result.
    for (Case c : {Case{std::nullopt, 1}, Case{0, 1}, Case{2, 3}, Case{8, 9}, Case{-1, 0}, Case{9, 1}, Case{50, 1},
                   Case{-2, 1}, Case{2147483647, 1}}) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        Profile p;
        p.Put("Band for channel computing", c.stored);
        p.Load();
        EXPECT_EQ(p.store.GetBand(), c.band);
        p.Save();
        EXPECT_EQ(p.Int("Band for channel computing"), c.band - 1);
    }
}

TEST(SettingsProfile, TextValuesLoadWithTheirDefaultsAndSurviveSaveAndReload)
{
    {
        Profile p;
        p.PutText("Record File", "/rec/my.dir/news.bbc");
        p.PutText("Message Log Directory Name", "/logs/");
        p.PutText("Message Log File Name", "mine.txt");
        p.PutText("PID Filter String", "0x100-0x1FF");
        p.Load();
        // Stored without its extension: the name's dots are part of it.
        EXPECT_EQ(p.store.GetRecordFile(), "/rec/my.dir/news.bbc");
        // The directory ends at the last slash, so the dot in "my.dir" plays no part, and ".bbc"
        // is not cut off as an extension.
        EXPECT_EQ(p.store.GetBaseFileName(), "news.bbc");
        EXPECT_EQ(p.store.GetRecordDirectory(), "/rec/my.dir/");
        EXPECT_EQ(p.store.GetLogDirectory(), "/logs/");
        EXPECT_EQ(p.store.GetLogFileName(), "mine.txt");
        EXPECT_EQ(p.store.GetPidFilterString(), "0x100-0x1FF");
        // Changing the record file after the load must move neither the log directory nor the log
        // file name, both of which were set explicitly in this profile.
        p.store.SetRecordFile("/rec/other");
        p.Save();
        EXPECT_EQ(p.Text("Record File"), "/rec/other");
        EXPECT_EQ(p.Text("Message Log Directory Name"), "/logs/");
        EXPECT_EQ(p.Text("Message Log File Name"), "mine.txt");
        EXPECT_EQ(p.Text("PID Filter String"), "0x100-0x1FF");
    }
    {
        // An empty log file name loads as the default but is not written
        // back; an empty record file is never saved.
        Profile p;
        p.PutText("Record File", "/rec/show");
        p.PutText("Message Log File Name", "");
        p.Load();
        EXPECT_EQ(p.store.GetLogFileName(), "KelvraLog.txt");
        EXPECT_EQ(p.Text("Message Log File Name"), "");
        // No log directory was stored, so it defaults to the directory of the record file, and the
        // load writes that default back.
        EXPECT_EQ(p.Text("Message Log Directory Name"), "/rec/");
        p.store.SetRecordFile("");
        p.Save();
        EXPECT_EQ(p.Text("Record File"), "/rec/show");
    }
}

// A save must leave both values as they are in the profile, whatever the running program has done
// to its own copies.
TEST(SettingsProfile, MaxSizeAndTheFileIndexAreLoadedButNotSaved)
{
    Profile p;
    p.Put("Max Size", 700);
    p.Put("File index controlled by application", 42);
    p.Load();
    EXPECT_EQ(p.settings.maxSizeMb, 700);
    EXPECT_EQ(p.store.GetFileIndex(), 42);
    // The copies are changed to differ from the stored 700 and 42; otherwise a save that did write
    // them would go unnoticed.
    p.settings.maxSizeMb = 5;
    p.store.SetFileIndex(3);
    p.Save();
    EXPECT_EQ(p.Int("Max Size"), 700);
    EXPECT_EQ(p.Int("File index controlled by application"), 42);

    Profile fresh;
    // A stored 0 loads as the default of 10, but since this value is not saved the profile keeps
    // its 0.
    fresh.Put("Max Size", 0);
    fresh.Load();
    EXPECT_EQ(fresh.settings.maxSizeMb, 10);
    fresh.Save();
    EXPECT_EQ(fresh.Int("Max Size"), 0);
}

// With the reset switch on, the stored index of 77 is ignored. The index becomes 1 if the store's
// file maximum was non-zero before the load, and 0 if it was zero. Moving the load of the maximum
// ahead of this decision would change the result.
TEST(SettingsProfile, ResetAtRestartSetsTheIndexFromTheMaximumTheStoreHeldBeforeTheLoad)
{
    struct Case {
        int maxBefore;
        int maxStored;
        int index;
    };
    // The first two rows separate the old maximum from the new one. With 10 before and 0 stored
    // the index is 1, and with 0 before and 5 stored it is 0; using the stored maximum would swap
    // these results.
    for (Case c : {Case{10, 0, 1}, Case{0, 5, 0}, Case{3, 3, 1}}) {
        Profile p;
        p.store.SetMaxFiles(c.maxBefore);
        p.Put("Reset File Index each time the application is restarted", 2);
        p.Put("Maximum Number of files", c.maxStored);
        p.Put("File index controlled by application", 77);
        p.Load();
        EXPECT_EQ(p.store.GetFileIndex(), c.index) << c.maxBefore;
        EXPECT_EQ(p.store.GetMaxFiles(), c.maxStored);
    }
}

// On an SDI port, types 2152 and 351 turn SDI on even when the stored value is 0 or absent, while
// 2145 follows what is stored. Without the SDI flag the mode is off and the capture method is 0,
// although the profile holds 2 for the method.
TEST(SettingsProfile, SdiModeIsReadOnlyForSdiPortsAndForcedOnForSdiOnlyDevices)
{
    struct Case {
        PortTraits port;
        std::optional<int> stored;
        bool sdi;
        int method;
    };
    for (Case c : {Case{{2152, 1, true}, 0, true, 2}, Case{{351, 1, true}, std::nullopt, true, 2},
                   Case{{2145, 1, true}, 0, false, 2}, Case{{2145, 1, true}, 1, true, 2},
                   Case{{2145, 1, false}, 1, false, 0}, Case{{2152, 1, false}, 1, false, 0}}) {
        SCOPED_TRACE(c.port.deviceType);
        Profile p;
        // Starts with the mode on, so an expected false proves that the load cleared it and did
        // not just leave it untouched.
        p.store.SetSdiMode(true);
        p.Put("SDI Mode", c.stored);
        p.Put("SDI Capture method", 2);
        p.Load(c.port);
        EXPECT_EQ(p.store.GetSdiMode(), c.sdi);
        EXPECT_EQ(p.store.GetSdiCaptureMethod(), c.method);
    }
}

// First checks which group of tuning values a device type and port select, then checks through the
// store what loading each group does.
TEST(SettingsProfile, TuningValuesAreReadByDeviceTypeAndPort)
{
    struct Case {
        std::int32_t type;
        std::int32_t port;
        TuningValues values;
    };
    // For several types the port number decides. Type 2160 has IP values on port 4 but none on
    // port 3, and 2127 has tuner values on port 4 but none on port 5. Type 99999 selects the IP
    // group, which the IP record test below relies on.
    const Case cases[] = {
        {160, 1, TuningValues::None},
        {160, 4, TuningValues::Ip},
        {2160, 4, TuningValues::Ip},
        {2160, 3, TuningValues::None},
        {2162, 1, TuningValues::Ip},
        {2162, 7, TuningValues::Ip},
        {2110, 2, TuningValues::Ip},
        {2125, 1, TuningValues::Ip},
        {99999, 1, TuningValues::Ip},
        {234, 3, TuningValues::ModulationFrequency},
        {235, 1, TuningValues::TunerFrequencyUnset},
        {2135, 2, TuningValues::TunerFrequencyUnset},
        {236, 1, TuningValues::Tuner},
        {236, 2, TuningValues::None},
        {2136, 2, TuningValues::Tuner},
        {2139, 1, TuningValues::Tuner},
        {331, 1, TuningValues::Tuner},
        {2132, 1, TuningValues::Tuner},
        {2137, 1, TuningValues::Tuner},
        {3137, 1, TuningValues::Tuner},
        {2127, 4, TuningValues::Tuner},
        {2127, 5, TuningValues::None},
        {238, 1, TuningValues::ModulationOptionFrequency},
        {238, 2, TuningValues::None},
        {2131, 3, TuningValues::ModulationOptionFrequency},
        {2138, 1, TuningValues::ModulationOptionFrequency},
        {2145, 1, TuningValues::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TuningValuesFor(c.type, c.port), c.values) << c.type << " port " << c.port;

    // What each group reads, seen through the store.
    struct Load {
        PortTraits port;
        bool modulationOption;
        bool tuner;
        int frequency; // when absent
    };
    // The same values are planted for each port, so the differences come only from the group
    // selected. Frequency is left out on purpose: type 235 must then load -1, while the other
    // three load 0.
    for (Load l : {Load{{234, 1, false}, false, false, 0}, Load{{238, 1, false}, true, false, 0},
                   Load{{235, 1, false}, false, true, -1}, Load{{2136, 1, false}, false, true, 0}}) {
        SCOPED_TRACE(l.port.deviceType);
        Profile p;
        p.Put("MODULATION", 3);
        p.Put("SNMP enabled", 2);
        p.Put("Frequency of Channel tuning", 1);
        p.Put("Band for channel computing", 4);
        p.Put("Channel", 6);
        p.Load(l.port);
        EXPECT_EQ(p.store.GetModulation(), 3);
        EXPECT_EQ(p.store.GetFrequencyKHz(), l.frequency);
        EXPECT_EQ(p.store.GetModulationOption(), l.modulationOption ? 2 : 0);
        EXPECT_EQ(p.store.GetTuneByChannel(), l.tuner);
        // The stored 4 becomes band 5 when the tuner group is read; for the other groups it is
        // ignored and the band is 1.
        EXPECT_EQ(p.store.GetBand(), l.tuner ? 5 : 1);
        EXPECT_EQ(p.store.GetChannel(), l.tuner ? 6 : 0);
    }
    {
        // A port with no tuning values leaves the store's as they were.
        Profile p;
        p.store.SetModulation(9);
        // GetIpParameters gives access to the store's own record, so writing through the pointer
        // changes what the load will find.
        p.store.GetIpParameters()->port = 1234;
        p.Put("MODULATION", 3);
        p.Put("VZIP Multicast Port", 99);
        // Unlike the SDI values, which are reset on a port without SDI, tuning values are left
        // alone when the port has none: 9 and 1234 survive although the profile holds 3 and 99.
        p.Load({160, 1, false});
        EXPECT_EQ(p.store.GetModulation(), 9);
        EXPECT_EQ(p.store.GetIpParameters()->port, 1234);
    }
}

TEST(SettingsProfile, TheIpRecordIsReadInFullSavedAndReadAgain)
{
    const PortTraits ip{99999, 1, false};
    Profile p;
    // The final 300 does not fit a byte. It must load as 0, not as 44, which is what cutting it to
    // eight bits would give.
    const int address[] = {239, 1, 2, 3}, source[] = {10, 0, 0, 1}, address2[] = {239, 9, 8, 7},
              source2[] = {192, 168, 1, 300};
    for (int i = 0; i < 4; ++i) {
        const std::string b = "(BYTE" + std::to_string(i) + ")";
        p.Put("VZIP Multicast Address " + b, address[i]);
        p.Put("VZIP Source Filter Address " + b, source[i]);
        p.Put("VZIP Multicast Address #2 " + b, address2[i]);
        p.Put("VZIP Source Filter Address #2 " + b, source2[i]);
    }
    // Neither 0 nor 1, to show that such a value still turns FEC on; the save then writes it as 1.
    p.Put("VZIP FEC Mode", 5);
    // Set to something other than the expected result, so the later check proves that the load
    // itself puts the protocol back to automatic.
    p.store.GetIpParameters()->protocol = VZ_IP_PROTO_RTP;
    p.Load(ip);
    // Refers to the record inside the first profile's store, so it remains usable for comparison
    // after the second profile is created.
    const VzTsIpPars& r = *p.store.GetIpParameters();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.ip[i], address[i]);
        EXPECT_EQ(r.srcIp[i], source[i]);
        EXPECT_EQ(r.ip2[i], address2[i]);
    }
    EXPECT_EQ(r.srcIp2[3], 0) << "a byte above 255 reads as 0";
    EXPECT_EQ(r.fecMode, VZ_IP_FEC_ON);
    EXPECT_EQ(r.protocol, VZ_IP_PROTO_AUTO);

    p.Save();
    EXPECT_EQ(p.Int("VZIP FEC Mode"), 1);
    EXPECT_EQ(p.Int("VZIP Source Filter Address #2 (BYTE3)"), 0);
    Profile again;
    // Copies only names that begin with "VZIP". Dropping the first two characters removes the "i:"
    // mark of the listing; these values are all integers, so the rest converts to a number.
    for (const auto& [name, value] : p.Section())
        if (name.rfind("VZIP", 0) == 0)
            again.Put(name, std::stoi(value.substr(2)));
    again.Load(ip);
    const VzTsIpPars& a = *again.store.GetIpParameters();
    // The bytes are copied into vectors so that their contents are compared, and not the addresses
    // of the arrays.
    EXPECT_EQ(std::vector<std::uint8_t>(a.ip, a.ip + 4), std::vector<std::uint8_t>(r.ip, r.ip + 4));
    EXPECT_EQ(std::vector<std::uint8_t>(a.srcIp, a.srcIp + 4), std::vector<std::uint8_t>(r.srcIp, r.srcIp + 4));
    EXPECT_EQ(std::vector<std::uint8_t>(a.ip2, a.ip2 + 4), std::vector<std::uint8_t>(r.ip2, r.ip2 + 4));
    EXPECT_EQ(a.fecMode, VZ_IP_FEC_ON);
}

// Save is given no port, so it cannot leave values out by device type. Tuner, SDI and IP values
// are all written, even though no load has taken place.
TEST(SettingsProfile, SaveWritesEveryValueForEveryDeviceType)
{
    Profile p;
    // Needed for "Record File" to appear in the list, since an empty record file is not saved.
    p.store.SetRecordFile("/rec/a");
    p.Save();
    const auto written = p.Section();
    // A value added to or removed from Save must be changed here as well. "SNMP enabled" belongs
    // to this list as the modulation option; it is not one of the SNMP switches, which have a
    // section of their own.
    const char* names[] = {"Record File",
                           "Defines Log directory as Record directory",
                           "Message Log Directory Name",
                           "Message Log File Name",
                           "Enable Disk Monitoring",
                           "Disk level to raise Info message",
                           "Disk level to raise Warning message",
                           "Disk level to raise Error message and stop recording",
                           "Cancel start of recording if not enough overall disk space",
                           "Only deleting file created after start of actual record",
                           "Reset File Index each time the application is restarted",
                           "Record Mode",
                           "Record Option (Single/Multi)",
                           "Loop File activated",
                           "Shedule Status",
                           "Enable Schedule Resume",
                           "Enable Raw Recording Mode",
                           "Enable Message Log",
                           "File Deletion method",
                           "Max Time",
                           "Old Files deletion condition (in hours)",
                           "Maximum Number of files",
                           "SDI Mode",
                           "SDI Capture method",
                           "Frequency of Channel tuning",
                           "Band for channel computing",
                           "MODULATION",
                           "SNMP enabled",
                           "MODULATION EX",
                           "Frequency",
                           "Channel",
                           "VZIP Multicast Port",
                           "VZIP Multicast Address (BYTE0)",
                           "VZIP Multicast Address (BYTE1)",
                           "VZIP Multicast Address (BYTE2)",
                           "VZIP Multicast Address (BYTE3)",
                           "VZIP Source Filter Port",
                           "VZIP Source Filter Address (BYTE0)",
                           "VZIP Source Filter Address (BYTE1)",
                           "VZIP Source Filter Address (BYTE2)",
                           "VZIP Source Filter Address (BYTE3)",
                           "VZIP FEC Mode",
                           "VZIP Mode",
                           "VZIP Multicast Port #2",
                           "VZIP Multicast Address #2 (BYTE0)",
                           "VZIP Multicast Address #2 (BYTE1)",
                           "VZIP Multicast Address #2 (BYTE2)",
                           "VZIP Multicast Address #2 (BYTE3)",
                           "VZIP Source Filter Port #2",
                           "VZIP Source Filter Address #2 (BYTE0)",
                           "VZIP Source Filter Address #2 (BYTE1)",
                           "VZIP Source Filter Address #2 (BYTE2)",
                           "VZIP Source Filter Address #2 (BYTE3)",
                           "PID Filter String",
                           "PID Filter Activated",
                           "PID Filter Dropping Activated",
                           "PID Filter Positive"};
    // The equal count together with the lookups below makes this an exact match, so an unexpected
    // extra name fails too.
    EXPECT_EQ(written.size(), std::size(names));
    for (const char* name : names)
        EXPECT_EQ(written.count(name), 1u) << name;
}

// These two switches are loaded and saved by static functions that name their section themselves,
// so the section chosen by the Profile must neither affect them nor be affected by them.
TEST(SettingsProfile, SnmpSwitchesLiveInTheirOwnSectionWhateverTheCurrentOneIs)
{
    Profile p;
    p.memory->WriteInt("SnmpEnable", "Remote Control Status", 1);
    // Stored as 3 to show that a number other than 1 also reads as on.
    p.memory->WriteInt("SnmpEnable", "Enable of Trap Sending", 3);
    SettingsProfile::LoadSnmpSwitches(p.settings);
    EXPECT_TRUE(p.settings.remoteControl);
    EXPECT_TRUE(p.settings.trapSending);
    // The save functions take the new state directly and do not touch `settings`, which is why it
    // is loaded again before the last two checks.
    ASSERT_TRUE(SettingsProfile::SaveRemoteControlStatus(false));
    ASSERT_TRUE(SettingsProfile::SaveTrapSending(false));
    EXPECT_EQ(p.memory->ReadInt("SnmpEnable", "Remote Control Status"), 0);
    EXPECT_EQ(p.memory->ReadInt("SnmpEnable", "Enable of Trap Sending"), 0);
    // Guards against a save that switches to the SNMP section and stays there, which would send
    // later settings to the wrong place.
    EXPECT_EQ(ProfileSection::Get(), kSection);
    EXPECT_TRUE(p.Section().empty());
    SettingsProfile::LoadSnmpSwitches(p.settings);
    EXPECT_FALSE(p.settings.remoteControl);
    EXPECT_FALSE(p.settings.trapSending);
}

// The position is read from and written to the current section by static functions, so they depend
// on the Profile being alive although they are not called through it.
TEST(SettingsProfile, AWindowPositionNeedsBothValuesAndIsNeverNegative)
{
    struct Case {
        std::optional<int> x, y;
        std::optional<std::pair<int, int>> position;
    };
    // The two axes are limited separately: -5 and 20 give 0 and 20. An x of -32768 is treated
    // differently from other negatives and gives no position at all, even with a y present.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {100, std::nullopt, std::nullopt},
        {std::nullopt, 20, std::nullopt},
        {-32768, 20, std::nullopt},
        {-5, 20, std::pair{0, 20}},
        {300, -1, std::pair{300, 0}},
        {640, 480, std::pair{640, 480}},
    };
    for (const Case& c : cases) {
        Profile p;
        p.Put("Application X Position", c.x);
        p.Put("Application Y Position", c.y);
        const auto pos = SettingsProfile::LoadWindowPosition();
        // Stops the test on a mismatch, so the expected position is read below only when it
        // exists.
        ASSERT_EQ(pos.has_value(), c.position.has_value());
        if (pos) {
            EXPECT_EQ(pos->x, c.position->first);
            EXPECT_EQ(pos->y, c.position->second);
        }
    }
    // Uses a new profile, since those made in the loop have already been destroyed and have put
    // back the store that was installed before them.
    Profile p;
    ASSERT_TRUE(SettingsProfile::SaveWindowPosition(12, 34));
    EXPECT_EQ(p.Int("Application X Position"), 12);
    EXPECT_EQ(p.Int("Application Y Position"), 34);
}

} // namespace
