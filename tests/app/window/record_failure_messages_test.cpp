// What the window says when the engine cannot record into the target: what
// is wrong, once, with the path.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"

#include <filesystem>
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
