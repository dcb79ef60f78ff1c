// Recorder > Options on the running window: what OK carries into the window,
// the store, the port's profile section and the threads, and what Cancel
// leaves as it was.
#include "support/ModalDialogs.h"
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "dialogs/options/OptionDiskMonPage.h"
#include "dialogs/options/OptionFilePage.h"
#include "dialogs/options/OptionLogPage.h"
#include "dialogs/options/OptionSwitchPages.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/LoggingThread.h"
#include "ui/PropertySheet.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace testsupport;

using Log = COptionLogPropertyPage;
using Disk = COptionDiskMonPropertyPage;
using File = COptionFileNamePropertyPage;
using Snmp = COptionSnmpPropertyPage;
using Schedule = COptionSchedulePropertyPage;
using Recording = COptionRecordingPropertyPage;

// The default for profile reads: a key that is not there comes back as -32768, a value neither
// test expects, so "never written" can be told from a written 0 or 1.
constexpr int kAbsent = -32768;
// Must differ from both results of ResetIndex(), 0 and 1; otherwise a wait for the reset would
// succeed before the worker has done anything.
constexpr int kStaleIndex = 7;

// Both tests follow one path: note the starting values, act on the sheet through RunOptions, then
// compare the window, the threads, the store and the profile. The starting values matter because
// Click flips a switch instead of setting it.
class MenuOptionsTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Set after the base set-up, so that the stale index is what the test body starts from.
        GetSettingsStore().SetFileIndex(kStaleIndex);
    }
    // Opens the sheet from the menu; steps see it while it is up and end it.
    bool RunOptions(const std::function<void(ui::PropertySheet&)>& steps)
    {
        // The command is handed over as a callable, not run beforehand, because the steps have to
        // act while the sheet is up. They must finish with PressOK or PressCancel.
        return HandleNextModalOf<ui::PropertySheet>(
            dlg.get(), [&] { EXPECT_TRUE(dlg->RouteCommand(ID_TOOLS_OPTIONS)); }, ui::IDCANCEL, steps);
    }
    // The page at index, made the active one.
    static ui::PropertyPage& Page(ui::PropertySheet& sheet, int index)
    {
        EXPECT_TRUE(sheet.SetActivePage(index));
        // Pages are found by position: 0 log, 1 disk, 2 file, 3 SNMP, 4 schedule, 5 recording. The
        // control ids belong to one page each, so a change of page order must be followed in the
        // tests.
        return *sheet.GetPage(index);
    }
    static void Click(ui::Dialog& page, int id)
    {
        auto* b = page.Item<QAbstractButton>(id);
        // ASSERT_NE needs a function returning void; it leaves only Click, and the id in the
        // message tells which control was not found.
        ASSERT_NE(b, nullptr) << id;
        b->click();
    }
    int Written(const std::string& name) const { return ProfileSection::ReadIntDefaultIn(PortKey(), name, kAbsent); }
    // What the worker sets the file index to when it resets it.
    static int ResetIndex() { return GetSettingsStore().GetMaxFiles() != 0 ? 1 : 0; }
};

TEST_F(MenuOptionsTest, OkCarriesThePagesIntoTheWindowTheStoreTheProfileAndTheThreads)
{
    SettingsStore& s = GetSettingsStore();
    const bool logging = Inside().loggingEnabled;
    // The thread has to agree with the window at the start, or the wait for the flipped value
    // below could be met without OK doing anything.
    ASSERT_EQ(CLoggingThread::GetInstance().LoggingEnabled(), logging);
    ASSERT_FALSE(s.GetResetIndexAtRestart());
    ASSERT_FALSE(s.GetRawMode());
    const bool resume = Inside().scheduleResume;

    ASSERT_TRUE(RunOptions([&](ui::PropertySheet& sheet) {
        ui::PropertyPage& log = Page(sheet, 0);
        log.SetDlgItemText(Log::IDC_FILE_NAME, QStringLiteral("day.log"));
        Click(log, Log::IDC_ENABLE);
        ui::PropertyPage& disk = Page(sheet, 1);
        // Three different levels, so that two fields swapped on the way to the window or the
        // profile would show.
        disk.SetDlgItemText(Disk::IDC_INFO, QStringLiteral("3000"));
        disk.SetDlgItemText(Disk::IDC_WARN, QStringLiteral("250"));
        disk.SetDlgItemText(Disk::IDC_ERROR, QStringLiteral("120"));
        Click(disk, Disk::IDC_CANCEL_START);
        Click(Page(sheet, 2), File::IDC_RESET_AT_RESTART);
        Click(Page(sheet, 4), Schedule::IDC_AUTO_RESUME);
        Click(Page(sheet, 5), Recording::IDC_RAW_MODE);
        sheet.PressOK();
    }));

    // The window and its threads.
    EXPECT_EQ(Inside().loggingEnabled, !logging);
    // Polled, as the logging thread may take the new state later than the window does.
    EXPECT_TRUE(Until([&] { return CLoggingThread::GetInstance().LoggingEnabled() == !logging; }));
    EXPECT_EQ(Inside().diskInfoMb, 3000);
    EXPECT_EQ(Inside().diskWarnMb, 250);
    EXPECT_EQ(Inside().diskErrorMb, 120);
    EXPECT_FALSE(Inside().cancelStartIfShort);
    EXPECT_EQ(Inside().scheduleResume, !resume);
    // Switching reset-at-restart at OK resets the worker's file index.
    EXPECT_TRUE(Until([&] { return s.GetFileIndex() == ResetIndex(); }));

    // The store.
    EXPECT_EQ(s.GetLogFileName(), "day.log");
    EXPECT_TRUE(s.GetResetIndexAtRestart());
    EXPECT_TRUE(s.GetRawMode());

    // The port's profile section, as the next start reads it.
    EXPECT_EQ(Written("Enable Message Log"), logging ? 1 : 2);
    EXPECT_EQ(ProfileSection::ReadStringIn(PortKey(), "Message Log File Name"), "day.log");
    EXPECT_EQ(Written("Disk level to raise Info message"), 3000);
    EXPECT_EQ(Written("Disk level to raise Warning message"), 250);
    EXPECT_EQ(Written("Disk level to raise Error message and stop recording"), 120);
    // This switch is stored as 1 for off and 2 for on, as are the message log and the index reset:
    // it is off after the click, hence 1. Schedule resume and raw mode below use 0 and 1 instead.
    EXPECT_EQ(Written("Cancel start of recording if not enough overall disk space"), 1);
    EXPECT_EQ(Written("Reset File Index each time the application is restarted"), 2);
    EXPECT_EQ(Written("Enable Schedule Resume"), resume ? 0 : 1);
    EXPECT_EQ(Written("Enable Raw Recording Mode"), 1);
    // The options also include a value kept in another section, "SnmpEnable"; after OK the current
    // section must still be the port's.
    EXPECT_EQ(ProfileSection::Get(), PortKey());
    s.SetRawMode(false);
}

TEST_F(MenuOptionsTest, CancelLeavesTheWindowAndTheProfileButResetActsAtOnce)
{
    SettingsStore& s = GetSettingsStore();
    const bool logging = Inside().loggingEnabled;
    const int info = Inside().diskInfoMb;
    const std::string logFile = s.GetLogFileName();
    // May be kAbsent. The comparison after Cancel then requires that the key is still missing, not
    // merely that its value is unchanged.
    const int loggingWritten = Written("Enable Message Log");
    const int infoWritten = Written("Disk level to raise Info message");
    const int resetWritten = Written("Reset File Index each time the application is restarted");
    const bool traps = Inside().trapSending;
    // Trap sending is kept outside the port's section, so Written() cannot read it.
    const int trapsWritten = ProfileSection::ReadIntDefaultIn("SnmpEnable", "Enable of Trap Sending", kAbsent);
    const int rawWritten = Written("Enable Raw Recording Mode");

    ASSERT_TRUE(RunOptions([&](ui::PropertySheet& sheet) {
        ui::PropertyPage& log = Page(sheet, 0);
        log.SetDlgItemText(Log::IDC_FILE_NAME, QStringLiteral("other.log"));
        Click(log, Log::IDC_ENABLE);
        Page(sheet, 1).SetDlgItemText(Disk::IDC_INFO, QStringLiteral("5000"));
        ui::PropertyPage& file = Page(sheet, 2);
        Click(file, File::IDC_RESET);
        // The reset does not wait for the sheet.
        EXPECT_TRUE(Until([&] { return s.GetFileIndex() == ResetIndex(); }));
        // Clicked only after the index was seen to change, so that the reset is proved to come
        // from the button and not from this switch.
        Click(file, File::IDC_RESET_AT_RESTART);
        Click(Page(sheet, 3), Snmp::IDC_TRAP_SENDING);
        Click(Page(sheet, 5), Recording::IDC_RAW_MODE);
        sheet.PressCancel();
    }));

    EXPECT_EQ(Inside().loggingEnabled, logging);
    // Read once without waiting, since no change is expected.
    EXPECT_EQ(CLoggingThread::GetInstance().LoggingEnabled(), logging);
    EXPECT_EQ(Inside().diskInfoMb, info);
    EXPECT_EQ(s.GetLogFileName(), logFile);
    EXPECT_EQ(Written("Enable Message Log"), loggingWritten);
    EXPECT_EQ(Written("Disk level to raise Info message"), infoWritten);
    EXPECT_NE(ProfileSection::ReadStringIn(PortKey(), "Message Log File Name"), "other.log");
    EXPECT_EQ(Written("Reset File Index each time the application is restarted"), resetWritten);
    EXPECT_EQ(Inside().trapSending, traps);
    EXPECT_EQ(ProfileSection::ReadIntDefaultIn("SnmpEnable", "Enable of Trap Sending", kAbsent), trapsWritten);
    // The store already holds the flipped raw mode here, while the profile must still hold what it
    // had before the sheet was opened.
    EXPECT_EQ(Written("Enable Raw Recording Mode"), rawWritten);
    // The File and Recording pages act on the store at once; only OK writes them.
    EXPECT_TRUE(s.GetResetIndexAtRestart());
    EXPECT_TRUE(s.GetRawMode());
    // Cancel does not take these two back, so the test does; the OK test asserts that both are off
    // when it starts.
    s.SetResetIndexAtRestart(false);
    s.SetRawMode(false);
}

} // namespace
