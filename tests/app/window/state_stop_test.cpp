// Ends of a run that the operator did not ask for: the disk falling below
// the error level stops a recording, and a scheduled start that the worker
// could not begin is undone although the window was still starting.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "common/ChildProcess.h"
#include "core/KelvraApp.h"
#include "engine/recording/FileManagementThread.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::uintmax_t FileSize(const std::string& file)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

} // namespace

class StateStopTest : public WindowFixture {};

TEST_F(StateStopTest, TheDiskBelowTheErrorLevelStopsTheRecordingOnceAndTheFileIsWhole)
{
    CKelvraApp& app = GetKelvraApp();
    GetSettingsStore().SetRecordMode(IDC_MODE_MANUAL);
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
    const std::string file = RecordFile() + ".ts";
    ASSERT_TRUE(Until([&] { return FileSize(file) > 1u << 20; }, 30000));

    // The disk holds less than the error level asks for.
    const int free = dlg->CheckDiskSpace();
    ASSERT_EQ(app.appState.load(), APP_RECORDING);
    dlg->diskInfoMb = 1;
    dlg->diskWarnMb = 1;
    dlg->diskErrorMb = free + 1000;
    dlg->CheckDiskSpace();
    const std::string danger = "DANGEROUS! Recording stopped due to unsufficient Hard-Disk space";
    EXPECT_EQ(Reported(LOG_ALARM, danger), 1);
    EXPECT_EQ(StatusText().toStdString(), danger);
    EXPECT_EQ(dlg->freeSpaceDisplay->GetLitColor(), 0x0000FFu);
    EXPECT_NE(app.appState.load(), APP_RECORDING);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_STOP));

    // Outside a run the same shortage stops nothing and says nothing again.
    dlg->CheckDiskSpace();
    EXPECT_EQ(Reported(LOG_ALARM, danger), 1);
    EXPECT_EQ(app.appState.load(), APP_READY);

    ASSERT_TRUE(CFileManagementThread::GetInstance().WaitForQueuedJobs(std::chrono::seconds(60)));
    const char* bin = std::getenv("KELVRA_BIN_DIR");
    const std::string report =
        testsupport::RunCommand({std::string(bin ? bin : ".") + "/vorez-sim", "verify", file}, std::chrono::seconds(60))
            .output;
    EXPECT_NE(report.find("result: intact"), std::string::npos) << report;
}

TEST_F(StateStopTest, AScheduledStartThatFailedInTheWorkerIsUndoneWhileStillStarting)
{
    CKelvraApp& app = GetKelvraApp();
    // The scheduler has switched to its own record file and asked for a start.
    dlg->savedRecordFile = GetSettingsStore().GetRecordFile();
    dlg->scheduledStartActive = true;
    GetSettingsStore().SetRecordFile(dir.file("scheduled"));
    dlg->ApplyRecordFile();
    ASSERT_EQ(dlg->windowTitle(), QStringLiteral("0. KELVRA - scheduled"));
    dlg->SetState(APP_STARTING);

    // The worker could not begin the run and says it stopped.
    PostAndHandle(WM_RECORDING_STOPPED, 0, 0);
    EXPECT_EQ(app.appState.load(), APP_READY);
    EXPECT_FALSE(dlg->scheduledStartActive);
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), RecordFile());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("0. KELVRA - rec"));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_STOP));
}
