// The pages' checks: the disk monitor's levels, the log page's enabling
// and its Browse.
#include "support/OptionsFixture.h"
#include "res/HouseColors.h"
#include "controls/VzEdit.h"
#include "dialogs/options/DiskLevels.h"
#include "dialogs/options/OptionDiskMonPage.h"
#include "dialogs/options/OptionLogPage.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;
using Log = COptionLogPropertyPage;
using Disk = COptionDiskMonPropertyPage;

// Checks the limits on the three disk levels, first as plain functions and then through the pages
// of the options sheet. The table feeds each row to CheckDiskLevel for the message and to
// SetDiskLevel for the effect. The page tests pass Run a lambda that types and clicks on the open
// sheet and closes it with OK or Cancel. What the sheet left behind is then read from the
// settings, the store and the written profile.
struct LevelCase {
    DiskLevel which;
    long long value;
    const char* refusal; // nullptr: accepted
};

// The rule is information >= warning >= error > 0, with equal neighbours allowed.
TEST(DiskLevelRule, LevelsStayInOrderAndAboveZero)
{
    const DiskLevels levels{2000, 200, 100};
    // Every row is tried against 2000, 200 and 100. An error level of 200 equals the warning level
    // and passes, while 201 is refused. An information level of 0 is also below the warning level,
    // but the message about 0 must win.
    const LevelCase cases[] = {
        {DiskLevel::Warn, 2500, "The value for Warning message should be inferior to the Information value"},
        {DiskLevel::Error, 200, nullptr}, // equal to WARN
        {DiskLevel::Info, 200, nullptr},
        {DiskLevel::Info, 199, "The value for Information message should be superior to the Warning value"},
        {DiskLevel::Warn, 99, "The value for Warning message should be superior to the Error value"},
        {DiskLevel::Warn, 2000, nullptr},
        {DiskLevel::Error, 201, "The value for Error message should be inferior to the Warning value"},
        {DiskLevel::Error, 1, nullptr},
        {DiskLevel::Error, 0, "The value for Error message should be superior to 0"},
        {DiskLevel::Error, -5, "The value for Error message should be superior to 0"},
        {DiskLevel::Info, 0, "The value for Information message should be superior to 0"},
        {DiskLevel::Warn, 0, "The value for Warning message should be superior to 0"},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.value);
        // A null pointer means accepted, and EXPECT_STREQ treats null as equal only to null, so it
        // covers both outcomes.
        const char* refusal = CheckDiskLevel(levels, c.which, c.value);
        EXPECT_STREQ(refusal, c.refusal);
        // Each row changes its own copy, so an accepted value does not shift the limits for the
        // next row.
        DiskLevels changed = levels;
        EXPECT_EQ(SetDiskLevel(changed, c.which, c.value), c.refusal == nullptr);
        // A refusal must leave all three levels as they were, not only the one being set.
        if (c.refusal != nullptr) {
            EXPECT_EQ(changed.infoMb, 2000);
            EXPECT_EQ(changed.warnMb, 200);
            EXPECT_EQ(changed.errorMb, 100);
        }
    }
}

using OptionsChecksTest = OptionsTest;

TEST_F(OptionsChecksTest, ARefusedLevelIsReportedOnFocusLossAndKeepsTheSheetOpenUntilCorrected)
{
    const OptionsChanges changes = Run([&](ui::PropertySheet& s) {
        ASSERT_TRUE(s.SetActivePage(1));
        auto* disk = PageAt<Disk>(s, 1);
        // 2500 is above the information level of 2000. The message comes from this step alone,
        // before OK is pressed.
        Type(*disk, Disk::IDC_WARN, QStringLiteral("2500"), true);
        ASSERT_EQ(services.boxes.size(), 1u);
        EXPECT_EQ(services.boxes[0].text,
                  QStringLiteral("The value for Warning message should be inferior to the Information value"));
        EXPECT_EQ(services.boxes[0].type & ui::MB_ICONMASK, unsigned(ui::MB_ICONERROR));
        // The page keeps the last accepted level, while the edit goes on showing the refused text
        // for correction.
        EXPECT_EQ(disk->levels.warnMb, 200);
        EXPECT_EQ(disk->Edit(Disk::IDC_WARN)->GetBkColor(), house::kRejectedBk);

        // OK right after the report: refused without a second box.
        s.PressOK();
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(services.boxes.size(), 1u);
        EXPECT_EQ(disk->GetDlgItemText(Disk::IDC_WARN), QStringLiteral("2500"));
        // Another try reports it again; leaving the page is refused as well.
        s.PressOK();
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(services.boxes.size(), 2u);
        EXPECT_FALSE(s.SetActivePage(0));
        EXPECT_EQ(services.boxes.size(), 3u);
        // The refused page change puts the focus back on the edit that has to be corrected.
        EXPECT_TRUE(disk->GetDlgItem(Disk::IDC_WARN)->hasFocus());

        Type(*disk, Disk::IDC_WARN, QStringLiteral("1500"), true);
        EXPECT_EQ(disk->Edit(Disk::IDC_WARN)->GetBkColor(), house::kNormalBk);
        // The order matters: 1500 is accepted as error level only because the warning level was
        // raised to 1500 just before. Against the old 200 it would be refused.
        Type(*disk, Disk::IDC_ERROR, QStringLiteral("1500"), false); // equal to WARN: accepted
        s.PressOK();
    });
    ASSERT_TRUE(changes.accepted);
    // Still the three earlier messages, so neither the correction nor the final OK raised another.
    EXPECT_EQ(services.boxes.size(), 3u);
    EXPECT_EQ(settings.diskWarnMb, 1500);
    EXPECT_EQ(settings.diskErrorMb, 1500);
    EXPECT_EQ(Written("Disk level to raise Warning message"), "i:1500");
}

TEST_F(OptionsChecksTest, AnEmptyLevelIsRefusedAndDisablingTheMonitorDisablesTheLevels)
{
    Run([&](ui::PropertySheet& s) {
        ASSERT_TRUE(s.SetActivePage(1));
        auto* disk = PageAt<Disk>(s, 1);
        // An empty edit gets the same message as 0, and the level stays at 100.
        Type(*disk, Disk::IDC_ERROR, QString(), true);
        ASSERT_EQ(services.boxes.size(), 1u);
        EXPECT_EQ(services.boxes[0].text, QStringLiteral("The value for Error message should be superior to 0"));
        EXPECT_EQ(disk->levels.errorMb, 100);
        // The minus sign is dropped and 7 remains, which lies above 0 and below the warning level,
        // so it is accepted.
        Type(*disk, Disk::IDC_ERROR, QStringLiteral("-7"), true); // the edit takes digits only
        EXPECT_EQ(disk->levels.errorMb, 7);

        Click(*disk, Disk::IDC_ENABLE);
        for (int id : {Disk::IDC_INFO, Disk::IDC_WARN, Disk::IDC_ERROR})
            EXPECT_FALSE(disk->IsWindowEnabled(id)) << id;
        Click(*disk, Disk::IDC_ENABLE);
        EXPECT_TRUE(disk->IsWindowEnabled(Disk::IDC_WARN));
        s.PressCancel();
    });
    // The page already held 7, but Cancel keeps it from reaching the settings.
    EXPECT_EQ(settings.diskErrorMb, 100);
}

TEST_F(OptionsChecksTest, TheLogPageEnablesTheDirectoryOnlyWhenLoggingWithoutTheRecordDirectory)
{
    struct Case {
        bool enabled, useRecordDirectory;
    };
    Run([&](ui::PropertySheet& s) {
        auto* log = PageAt<Log>(s, 0);
        // All four combinations run on one open sheet, so each starts from the state the previous
        // one left.
        for (const Case c : {Case{true, false}, Case{true, true}, Case{false, true}, Case{false, false}}) {
            SCOPED_TRACE(testing::Message() << c.enabled << c.useRecordDirectory);
            // Logging is switched on first, then the directory choice is set, and only then is
            // logging brought to the wanted state. Going from off with the record directory to off
            // without it therefore takes three clicks: on, change, off.
            if (!log->enabled) // the record-directory box is disabled then
                Click(*log, Log::IDC_ENABLE);
            if (log->useRecordDirectory != c.useRecordDirectory)
                Click(*log, Log::IDC_USE_RECORD_DIRECTORY);
            if (log->enabled != c.enabled)
                Click(*log, Log::IDC_ENABLE);
            EXPECT_EQ(log->useRecordDirectory, c.useRecordDirectory);
            EXPECT_EQ(log->IsWindowEnabled(Log::IDC_FILE_NAME), c.enabled);
            EXPECT_EQ(log->IsWindowEnabled(Log::IDC_USE_RECORD_DIRECTORY), c.enabled);
            // The directory and its Browse button need both conditions, while the file name
            // depends on logging alone.
            EXPECT_EQ(log->IsWindowEnabled(Log::IDC_DIRECTORY), c.enabled && !c.useRecordDirectory);
            EXPECT_EQ(log->IsWindowEnabled(Log::IDC_BROWSE), c.enabled && !c.useRecordDirectory);
        }
        s.PressCancel();
    });
}

TEST_F(OptionsChecksTest, BrowseKeepsTheLogFileExtensionAndACancelledChoiceChangesNothing)
{
    const OptionsChanges changes = Run([&](ui::PropertySheet& s) {
        auto* log = PageAt<Log>(s, 0);
        // An empty answer stands for a cancelled file dialog.
        services.fileAnswer.clear();
        Click(*log, Log::IDC_BROWSE);
        ASSERT_EQ(services.requests.size(), 1u);
        const ui::FileDialogRequest& r = services.requests[0];
        EXPECT_TRUE(r.save);
        EXPECT_EQ(r.title, QStringLiteral("Select Message Logging file"));
        EXPECT_EQ(r.filter, QStringLiteral("*.*"));
        // The dialog opens on the current directory and file name joined together.
        EXPECT_EQ(r.initialPath, QStringLiteral("/home/op/rec/KelvraLog.txt"));
        EXPECT_EQ(log->fileName, "KelvraLog.txt");

        // The folder has a dot in its name too. The path must be split at the last slash, giving
        // "/srv/logs.d/" with its slash and "day.log" with its extension.
        services.fileAnswer = {QStringLiteral("/srv/logs.d/day.log")};
        Click(*log, Log::IDC_BROWSE);
        EXPECT_EQ(log->fileName, "day.log");
        EXPECT_EQ(log->directory, "/srv/logs.d/");
        EXPECT_EQ(log->GetDlgItemText(Log::IDC_FILE_NAME), QStringLiteral("day.log"));
        EXPECT_EQ(log->GetDlgItemText(Log::IDC_DIRECTORY), QStringLiteral("/srv/logs.d/"));
        s.PressOK();
    });
    ASSERT_TRUE(changes.accepted);
    EXPECT_EQ(store.GetLogFileName(), "day.log");
    EXPECT_EQ(store.GetLogDirectory(), "/srv/logs.d/");
    // In the expected entries "s:" marks a text and "i:" a number.
    EXPECT_EQ(Written("Message Log File Name"), "s:day.log");
    EXPECT_EQ(Written("Message Log Directory Name"), "s:/srv/logs.d/");
}

} // namespace
