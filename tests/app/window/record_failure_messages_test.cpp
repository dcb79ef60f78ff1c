// What the window says when the engine cannot record into the target: what
// is wrong, once, with the path.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "common/Files.h"
#include "common/Tools.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

using namespace testsupport;

class RecordFailureMessagesTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        GetSettingsStore().SetRecordMode(IDC_MODE_MANUAL);
    }
    // Record pressed; returns once the window is back in Ready.
    void RecordUntilReady()
    {
        CKelvraApp& app = GetKelvraApp();
        ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
        dlg->RouteCommand(IDC_RECORD);
        ASSERT_NE(app.appState.load(), APP_READY) << StatusText().toStdString();
        ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    }
};

// The writer cannot open the file although the start check could write
// beside it (here a folder has the file's name): the failed start names the
// file and the reason instead of pointing to the log, which may well lie in
// that same folder.
TEST_F(RecordFailureMessagesTest, AStartTheWriterCannotOpenSaysWhichFileAndWhy)
{
    const std::string file = RecordFile() + ".ts";
    ASSERT_TRUE(std::filesystem::create_directory(file));
    RecordUntilReady();
    const std::string said = "Recording failed to start: cannot open " + file + " (it is a directory)";
    EXPECT_TRUE(Until([&] { return StatusText().toStdString() == said; })) << StatusText().toStdString();
}

// Every write into a full disk fails: one box, naming the file.
TEST_F(RecordFailureMessagesTest, AFullDiskGivesOneBoxThatNamesTheFile)
{
    const std::string file = RecordFile() + ".ts";
    ASSERT_EQ(::symlink("/dev/full", file.c_str()), 0);
    RecordUntilReady();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].toStdString(), "Writing " + file + " failed with error 28: No space left on device");
}

// A wrapped loop file whose re-ordering fails at Stop (here a folder has
// the name of its copy): the window shows the failure as an alarm until it
// is cleared, and the message log holds it.
class LoopReorderFailureTest : public WindowFixture {
protected:
    std::string PortSectionLines() const override
    {
        return "Record Mode=i:1039\nRecord Option (Single/Multi)=i:1041\nLoop File activated=i:1\nMax Size=i:1\n";
    }
};

TEST_F(LoopReorderFailureTest, AFailedReorderingIsShownAsAnAlarm)
{
    CKelvraApp& app = GetKelvraApp();
    const std::string file = RecordFile() + ".ts";
    ASSERT_TRUE(std::filesystem::create_directory(file + ".temp"));
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
    // Past the first wrap of the 1 MB loop file.
    ASSERT_TRUE(Until([&] { return Inside().periodElapsed; }, 30000));
    dlg->RouteCommand(IDC_STOP);
    const std::string failed = "File re-ordering failed: cannot create " + file + ".temp: File exists";
    ASSERT_TRUE(Until([&] { return StatusText().toStdString() == failed; }, 30000)) << StatusText().toStdString();
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    // Whichever came first, the return to Ready does not hide it.
    EXPECT_EQ(StatusText().toStdString(), failed);
    EXPECT_FALSE(Inside().reorderInProgress);
    EXPECT_EQ(Inside().controls.overflowLed->GetWindowText(), QStringLiteral("Reorder failed"));
    EXPECT_EQ(Inside().controls.overflowLed->GetCheck(), 1);
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_CLEAR_ALARM));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_TRUE(Until([&] {
        return testsupport::ReadUtf16LeFile(dir.file("KelvraLog.txt")).find("ALAR : " + failed) != std::string::npos;
    }));

    dlg->RouteCommand(IDC_CLEAR_ALARM);
    EXPECT_EQ(Inside().controls.overflowLed->GetWindowText(), QStringLiteral("Ok"));
    EXPECT_EQ(Inside().controls.overflowLed->GetCheck(), 0);
}

struct FolderGoneCase {
    const char* what;
    std::function<void(const std::string& folder)> takeAway;
};

void PrintTo(const FolderGoneCase& c, std::ostream* os) { *os << c.what; }

// A File Size series of 1 MB files in a folder of its own.
class SeriesFolderGoneTest : public WindowFixture, public testing::WithParamInterface<FolderGoneCase> {
protected:
    SeriesFolderGoneTest() { std::filesystem::create_directory(Folder()); }
    std::string Folder() const { return dir.file("series"); }
    std::string ProfileText() const override
    {
        return "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:" + PortKey() + "\n[" + PortKey() +
               "]\nRecord File=s:" + Folder() +
               "/rec\nRecord Mode=i:1039\nRecord Option (Single/Multi)=i:1042\nMax Size=i:1\n"
               "File Deletion method=i:1045\nMaximum Number of files=i:0\n";
    }
};

// The series' folder is renamed or removed while it records: the next file
// cannot be opened, and the run ends there as a failed write ends it, with
// the failure in the window, instead of recording on into nothing until
// the buffer overflows.
TEST_P(SeriesFolderGoneTest, TheRunEndsWithTheFailureShown)
{
    CKelvraApp& app = GetKelvraApp();
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
    ASSERT_TRUE(Until([&] { return testsupport::SeriesFilesIn(Folder(), "rec").size() >= 2; }, 30000));
    GetParam().takeAway(Folder());
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000)) << StatusText().toStdString();

    const std::string status = StatusText().toStdString();
    EXPECT_THAT(status, testing::StartsWith("Recording stopped: cannot open " + Folder() + "/rec_"));
    EXPECT_THAT(status, testing::EndsWith(".ts (No such file or directory)"));
    EXPECT_EQ(Inside().controls.overflowLed->GetWindowText(), QStringLiteral("File error"));
    EXPECT_EQ(Inside().controls.overflowLed->GetCheck(), 1);
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_CLEAR_ALARM));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_EQ(Reported(LOG_ALARM, "Hardware Overflow") + Reported(LOG_ALARM, "Buffer Overflow"), 0);
    // Another refresh keeps it until it is cleared.
    dlg->SetState(APP_READY);
    EXPECT_EQ(StatusText().toStdString(), status);

    dlg->RouteCommand(IDC_CLEAR_ALARM);
    EXPECT_EQ(Inside().controls.overflowLed->GetWindowText(), QStringLiteral("Ok"));
    EXPECT_EQ(Inside().controls.overflowLed->GetCheck(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, SeriesFolderGoneTest,
                         testing::Values(FolderGoneCase{"Renamed",
                                                        [](const std::string& folder) {
                                                            std::filesystem::rename(folder, folder + ".moved");
                                                        }},
                                         FolderGoneCase{"Removed",
                                                        [](const std::string& folder) {
                                                            // Again while the recorder adds a file to it.
                                                            std::error_code error;
                                                            while (std::filesystem::exists(folder))
                                                                std::filesystem::remove_all(folder, error);
                                                        }}),
                         [](const testing::TestParamInfo<FolderGoneCase>& i) { return std::string(i.param.what); });
