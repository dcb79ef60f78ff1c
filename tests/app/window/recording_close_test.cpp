// Recording from the window and closing it while the recording runs: the
// program's end writes everything that was read, and the file checks out.
// However a run ends, the message log tells when.
#include "support/WindowFixture.h"

#include "common/Files.h"
#include "common/Tools.h"

#include "KelvraDlgIds.h"
#include "common/ChildProcess.h"
#include "core/KelvraApp.h"
#include "engine/recording/WorkerThread.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/MainWindowHolder.h"
#include "engine/threads/ThreadMessages.h"
#include "ui/MenuBar.h"

#include <QAction>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace testsupport;

std::uintmax_t FileSize(const std::string& file)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

} // namespace

class RecordingCloseTest : public WindowFixture {
protected:
    // The lines of the message log (in the record folder) that end a run.
    int EndLines() const
    {
        return testsupport::CountOccurrences(testsupport::ReadUtf16LeFile(dir.file("KelvraLog.txt")),
                                             "INFO : Recording stopped\r\n");
    }

    // Records a few MB, closes the window with close, ends the program's
    // engine and checks that the file holds everything that was read.
    void CloseDuringARecording(const std::function<void()>& close)
    {
        CKelvraApp& app = GetKelvraApp();
        ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
        dlg->RouteCommand(IDC_RECORD);
        ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
        EXPECT_FALSE(dlg->IsWindowEnabled(IDC_RECORD));
        EXPECT_TRUE(dlg->IsWindowEnabled(IDC_STOP));
        EXPECT_TRUE(StatusText().startsWith(QStringLiteral("Recording"))) << StatusText().toStdString();
        const std::string file = RecordFile() + ".ts";
        ASSERT_TRUE(Until([&] { return FileSize(file) > 4u << 20; }, 30000));

        close();
        EXPECT_TRUE(Until([&] { return dlg->isHidden(); }));
        const std::uint64_t read = CWorkerThread::GetInstance().BytesRead();
        engine.Shutdown();

        const std::uintmax_t written = FileSize(file);
        EXPECT_GE(written, read - read % 188);
        EXPECT_EQ(EndLines(), 1);
        const std::string report = testsupport::VerifyReport(file);
        EXPECT_NE(report.find("result: intact"), std::string::npos) << report;
        EXPECT_NE(report.find("gaps: 0"), std::string::npos) << report;
        // The window is gone: a late post is refused and its payload freed.
        EXPECT_EQ(MainWindowHolder::Post(WM_FILE_PROGRESS, NewPayload<std::uint64_t>(1), NewPayload<std::uint64_t>(2)),
                  0);
    }
};

TEST_F(RecordingCloseTest, ClosingTheWindowDuringARecordingLosesNothing)
{
    // The close box, as a termination signal closes it.
    CloseDuringARecording([&] { dlg->close(); });
}

TEST_F(RecordingCloseTest, TheExitCommandDuringARecordingLosesNothing)
{
    QAction* exit = dlg->GetMenu()->Item(ID_APP_EXIT);
    ASSERT_NE(exit, nullptr);
    CloseDuringARecording([&] { exit->trigger(); });
}

TEST_F(RecordingCloseTest, StopEndsTheRunAndTheWindowReturnsToReady)
{
    CKelvraApp& app = GetKelvraApp();
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
    const std::string file = RecordFile() + ".ts";
    ASSERT_TRUE(Until([&] { return FileSize(file) > 1u << 20; }, 30000));
    dlg->RouteCommand(IDC_STOP);
    EXPECT_EQ(app.appState.load(), APP_STOPPING);
    EXPECT_EQ(StatusText(), QStringLiteral("Stopping recording"));
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_STOP));
    EXPECT_GT(Inside().fileSizeMb, 0);
    const std::string report = testsupport::VerifyReport(file);
    EXPECT_NE(report.find("result: intact"), std::string::npos) << report;
    EXPECT_TRUE(Until([&] { return EndLines() == 1; }));
}

// A stop writes what the buffer holds before the run ends; the writer's
// progress during that drain is shown as it comes.
TEST_F(RecordingCloseTest, TheFileSizeCountsOnWhileTheStopDrainsTheBuffer)
{
    CKelvraApp& app = GetKelvraApp();
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
    dlg->RouteCommand(IDC_STOP);
    ASSERT_EQ(app.appState.load(), APP_STOPPING);
    // The writer's report during the drain, handled before any other.
    dlg->SendMessage(WM_FILE_PROGRESS, NewPayload<std::uint64_t>(0), NewPayload<std::uint64_t>(200u << 20));
    EXPECT_EQ(Inside().fileSizeMb, 200);
    EXPECT_EQ(Inside().controls.fileSizeDisplay->GetText(), QStringLiteral("200.0"));
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
}

TEST_F(RecordingCloseTest, ASeriesThatEndsByItselfEndsItsRunInTheLog)
{
    CKelvraApp& app = GetKelvraApp();
    // Two files of 1 MB, then the series is complete.
    Inside().maxSizeMb = 1;
    dlg->OnRecordMode(IDC_MODE_SIZE);
    dlg->OnRecordOption(IDC_OPTION_MULTIPLE);
    dlg->SetDeletionMethod(1045);
    GetSettingsStore().SetMaxFiles(2);
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    EXPECT_TRUE(Until([&] { return EndLines() == 1; }));
    engine.Shutdown();
    EXPECT_EQ(EndLines(), 1);
}
