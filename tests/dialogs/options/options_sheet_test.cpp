// The options sheet: what OK carries into the window's values, the store and
// the profile, what Cancel leaves alone, and the file-index resets.
#include "support/OptionsFixture.h"
#include "window_logic/SettingsProfile.h"
#include "dialogs/options/OptionDiskMonPage.h"
#include "dialogs/options/OptionFilePage.h"
#include "dialogs/options/OptionLogPage.h"
#include "dialogs/options/OptionSwitchPages.h"
#include "engine/profile/ProfileSection.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace testsupport;
using Log = COptionLogPropertyPage;
using Disk = COptionDiskMonPropertyPage;
using File = COptionFileNamePropertyPage;
using Snmp = COptionSnmpPropertyPage;
using Schedule = COptionSchedulePropertyPage;
using Recording = COptionRecordingPropertyPage;

using OptionsSheetTest = OptionsTest;

// Opens the options sheet on the fixture's settings, store and in-memory profile and checks which
// of them each way of closing changes. Tests reach the pages by index, 0 to 5, and act on them
// inside the lambda given to Run, which also closes the sheet. OK carries the pages' values into
// the settings, the store and the profile. The File and Recording pages change the store as soon
// as they are clicked, so Cancel does not undo them. Resets of the file index are counted through
// a callback in the fixture.
TEST_F(OptionsSheetTest, SixPagesInOrderUnderTheirCaptions)
{
    ui::PropertySheet& s = sheet->Sheet();
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Kelvra Options"));
    const char* captions[] = {"Message Logging", "Disk Monitor", "File", "SNMP", "Schedule", "Recording"};
    ASSERT_EQ(s.GetPageCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.GetPage(i)->Title(), QString::fromLatin1(captions[i]));
}

TEST_F(OptionsSheetTest, OkWithoutChangesWritesOnlyTheAlwaysWrittenValues)
{
    const OptionsChanges changes = Run([](ui::PropertySheet& s) { s.PressOK(); });
    EXPECT_TRUE(changes.accepted);
    EXPECT_FALSE(changes.loggingChanged);
    EXPECT_FALSE(changes.trapSendingChanged);
    EXPECT_FALSE(changes.fileIndexReset);
    // The whole section is compared, so an extra entry fails the test as surely as a missing one.
    // The numbers do not share one coding: disk monitoring is 2 for on and 1 for off, while raw
    // mode is 1 for on and 0 for off.
    const std::map<std::string, std::string> expected = {
        {"Enable Disk Monitoring", "i:2"},
        {"Cancel start of recording if not enough overall disk space", "i:2"},
        {"Disk level to raise Info message", "i:2000"},
        {"Disk level to raise Warning message", "i:200"},
        {"Disk level to raise Error message and stop recording", "i:100"},
        {"Only deleting file created after start of actual record", "i:1"},
        {"Reset File Index each time the application is restarted", "i:1"},
        {"Enable Raw Recording Mode", "i:0"},
    };
    EXPECT_EQ(memory->listing[kSection], expected);
    // Trap sending was not changed, so its separate section must not even be created.
    EXPECT_EQ(memory->listing.count("SnmpEnable"), 0u);
    EXPECT_EQ(resets, 0);
}

TEST_F(OptionsSheetTest, OkCarriesEveryPageIntoTheValuesTheStoreAndTheProfile)
{
    const OptionsChanges changes = Run([&](ui::PropertySheet& s) {
        auto* log = PageAt<Log>(s, 0);
        // Logging is switched off last on this page, because that disables the record-directory
        // box and the file name.
        Click(*log, Log::IDC_USE_RECORD_DIRECTORY);
        Type(*log, Log::IDC_FILE_NAME, QStringLiteral("day.log"), true);
        Click(*log, Log::IDC_ENABLE);
        ASSERT_TRUE(s.SetActivePage(1));
        auto* disk = PageAt<Disk>(s, 1);
        Type(*disk, Disk::IDC_INFO, QStringLiteral("3000"), true);
        // 150 stays below the warning level of 200, which is left alone, so no refusal gets in the
        // way.
        Type(*disk, Disk::IDC_ERROR, QStringLiteral("150"), true);
        Click(*disk, Disk::IDC_CANCEL_START);
        // Comes after the levels have been typed, since switching the monitor off disables their
        // edits.
        Click(*disk, Disk::IDC_ENABLE);
        ASSERT_TRUE(s.SetActivePage(2));
        Click(*s.GetPage(2), File::IDC_ERASE_ONLY_OWN);
        ASSERT_TRUE(s.SetActivePage(3));
        Click(*s.GetPage(3), Snmp::IDC_TRAP_SENDING);
        ASSERT_TRUE(s.SetActivePage(4));
        Click(*s.GetPage(4), Schedule::IDC_AUTO_RESUME);
        ASSERT_TRUE(s.SetActivePage(5));
        Click(*s.GetPage(5), Recording::IDC_RAW_MODE);
        s.PressOK();
    });
    ASSERT_TRUE(changes.accepted);
    EXPECT_TRUE(changes.loggingChanged);
    EXPECT_TRUE(changes.trapSendingChanged);
    // The switch for resetting the index was not touched, so OK reports no reset.
    EXPECT_FALSE(changes.fileIndexReset);

    EXPECT_FALSE(settings.loggingEnabled);
    EXPECT_FALSE(settings.diskMonitorEnabled);
    EXPECT_FALSE(settings.cancelStartIfShort);
    EXPECT_EQ(settings.diskInfoMb, 3000);
    EXPECT_EQ(settings.diskWarnMb, 200);
    EXPECT_EQ(settings.diskErrorMb, 150);
    EXPECT_TRUE(settings.trapSending);
    EXPECT_TRUE(settings.scheduleResume);

    EXPECT_TRUE(store.GetLogDirIsRecordDir());
    EXPECT_EQ(store.GetLogFileName(), "day.log");
    EXPECT_EQ(store.GetLogDirectory(), "/home/op/rec/");
    EXPECT_TRUE(store.GetEraseOnlyOwnFiles());
    EXPECT_TRUE(store.GetRawMode());

    EXPECT_EQ(Written("Enable Message Log"), "i:1");
    EXPECT_EQ(Written("Defines Log directory as Record directory"), "i:2");
    EXPECT_EQ(Written("Message Log File Name"), "s:day.log");
    // An empty result means that no such entry was written. The directory was not edited, and the
    // store keeps its old value.
    EXPECT_EQ(Written("Message Log Directory Name"), "");
    EXPECT_EQ(Written("Enable Disk Monitoring"), "i:1");
    EXPECT_EQ(Written("Cancel start of recording if not enough overall disk space"), "i:1");
    EXPECT_EQ(Written("Disk level to raise Info message"), "i:3000");
    EXPECT_EQ(Written("Disk level to raise Error message and stop recording"), "i:150");
    EXPECT_EQ(Written("Only deleting file created after start of actual record"), "i:2");
    EXPECT_EQ(Written("Enable Schedule Resume"), "i:1");
    EXPECT_EQ(Written("Enable Raw Recording Mode"), "i:1");
    // The second argument names the section. Trap sending belongs in SnmpEnable, and the next line
    // makes sure that it did not also land in the main section.
    EXPECT_EQ(Written("Enable of Trap Sending", "SnmpEnable"), "i:1");
    EXPECT_EQ(Written("Enable of Trap Sending"), "");
    // Saving the trap switch uses another section, so the current one must be back in place
    // afterwards for later profile access.
    EXPECT_EQ(ProfileSection::Get(), kSection);

    // What a restart reads back.
    MainSettings reloaded;
    // Reads into fresh settings, so a true value can only have come from the profile just written.
    SettingsProfile::LoadSnmpSwitches(reloaded);
    EXPECT_TRUE(reloaded.trapSending);
}

TEST_F(OptionsSheetTest, EnterOnTheSheetKeepsTheTextTypedLast)
{
    const OptionsChanges changes = Run([&](ui::PropertySheet& s) {
        auto* log = PageAt<Log>(s, 0);
        // The last argument is false so that the text is still pending when Enter arrives. The
        // sheet must take it over before it closes.
        Type(*log, Log::IDC_DIRECTORY, QStringLiteral("/srv/logs/"), false);
        QTest::keyClick(log->GetDlgItem(Log::IDC_DIRECTORY), Qt::Key_Return);
    });
    ASSERT_TRUE(changes.accepted);
    EXPECT_EQ(store.GetLogDirectory(), "/srv/logs/");
    EXPECT_EQ(Written("Message Log Directory Name"), "s:/srv/logs/");
}

// Clicks on pages of both kinds and then cancels: those that hold their values until OK, and those
// that act on the store at once.
TEST_F(OptionsSheetTest, CancelLeavesValuesAndProfileButNotWhatTheStorePagesDid)
{
    const OptionsChanges changes = Run([&](ui::PropertySheet& s) {
        auto* log = PageAt<Log>(s, 0);
        Click(*log, Log::IDC_ENABLE);
        ASSERT_TRUE(s.SetActivePage(1));
        Type(*s.GetPage(1), Disk::IDC_INFO, QStringLiteral("5000"), true);
        ASSERT_TRUE(s.SetActivePage(2));
        Click(*s.GetPage(2), File::IDC_ERASE_ONLY_OWN);
        Click(*s.GetPage(2), File::IDC_RESET_AT_RESTART);
        ASSERT_TRUE(s.SetActivePage(3));
        Click(*s.GetPage(3), Snmp::IDC_TRAP_SENDING);
        ASSERT_TRUE(s.SetActivePage(5));
        Click(*s.GetPage(5), Recording::IDC_RAW_MODE);
        s.PressCancel();
    });
    EXPECT_FALSE(changes.accepted);
    // Freshly built settings serve as the reference for what Cancel must leave in place.
    const MainSettings untouched;
    EXPECT_EQ(settings.loggingEnabled, untouched.loggingEnabled);
    EXPECT_EQ(settings.diskInfoMb, untouched.diskInfoMb);
    EXPECT_EQ(settings.trapSending, untouched.trapSending);
    // Not even the values that OK writes every time may appear after Cancel.
    EXPECT_TRUE(memory->listing.empty());
    EXPECT_EQ(store.GetLogFileName(), "KelvraLog.txt");
    // The File and Recording pages act on the store at once.
    EXPECT_TRUE(store.GetEraseOnlyOwnFiles());
    EXPECT_TRUE(store.GetResetIndexAtRestart());
    EXPECT_TRUE(store.GetRawMode());
    // The switch was turned on in the store, but the reset that goes with it waits for OK.
    EXPECT_EQ(resets, 0);
}

// One row of clicks on the File page and what must follow from them. An empty written means that
// the profile has no entry, as after Cancel.
struct ResetCase {
    const char* name;
    // An odd number leaves the switch on, an even number puts it back to off.
    int switchClicks;
    int resetClicks;
    bool ok;
    // The total after the sheet has closed, so it includes a reset made by OK.
    int resets;
    const char* written;
};

TEST_F(OptionsSheetTest, TheFileIndexIsResetByResetAtOnceAndBySwitchingOnlyAtOk)
{
    // Switching once adds one reset at OK, while switching there and back adds none. Two clicks on
    // Reset count as two at once, and OK adds no third because the switch did not change.
    const ResetCase cases[] = {
        {"switched, OK", 1, 0, true, 1, "i:2"},    {"switched and back, OK", 2, 0, true, 0, "i:1"},
        {"switched, Cancel", 1, 0, false, 0, ""},  {"Reset, Cancel", 0, 1, false, 1, ""},
        {"Reset twice, OK", 0, 2, true, 2, "i:1"},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Profile, store and counter are set back for each case, and a new sheet is built after
        // the store has been set, so every row starts with the switch off.
        memory->listing.clear();
        store.SetResetIndexAtRestart(false);
        resets = 0;
        sheet = std::make_unique<COptionsSheet>(settings, COptionsSheet::Collaborators{&store, [this] { ++resets; }});
        // Stays at -1 if the lambda stops at its fatal check, so the comparison after Run fails as
        // well.
        int resetsWhileOpen = -1;
        Run([&](ui::PropertySheet& s) {
            ASSERT_TRUE(s.SetActivePage(2));
            auto* file = s.GetPage(2);
            // Reset is clicked before the switch, because turning the switch on disables the Reset
            // button.
            for (int i = 0; i < c.resetClicks; ++i)
                Click(*file, File::IDC_RESET);
            for (int i = 0; i < c.switchClicks; ++i)
                Click(*file, File::IDC_RESET_AT_RESTART);
            EXPECT_EQ(file->IsWindowEnabled(File::IDC_RESET), c.switchClicks % 2 == 0);
            // Taken while the sheet is still open, which separates the resets made at once from
            // the one made by OK.
            resetsWhileOpen = resets;
            c.ok ? s.PressOK() : s.PressCancel();
        });
        EXPECT_EQ(resetsWhileOpen, c.resetClicks);
        EXPECT_EQ(resets, c.resets);
        // Holds after Cancel too, since this page writes the switch to the store at each click.
        EXPECT_EQ(store.GetResetIndexAtRestart(), c.switchClicks % 2 == 1);
        EXPECT_EQ(Written("Reset File Index each time the application is restarted"), c.written);
    }
}

} // namespace
