// Ends of a run: the disk falling below the error level stops a recording,
// a scheduled start that the worker could not begin is undone although the
// window was still starting, a stop into a slow target never freezes the
// window, a buffer held full by a slow target raises the buffer-overflow
// alarm, and a late notice of an earlier run does not end the next one.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "common/Tools.h"
#include "core/KelvraApp.h"
#include "engine/recording/FileManagementThread.h"
#include "engine/recording/WorkerThread.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"

#include <vorez/VzSim.h>

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace testsupport;

std::uintmax_t FileSize(const std::string& file)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

// A terminal whose other end is read only once told to (or, so that a window
// that froze is not waited for for ever, after a long time): until then
// whatever writes into the terminal waits, as for a very slow disk. A
// terminal is a device, which a recording may go to; a FIFO is refused.
class HeldTerminalReader {
public:
    HeldTerminalReader() : fd(OpenRawTerminal(device)), reader([this] { Run(); }) {}
    ~HeldTerminalReader()
    {
        Drain();
        reader.join();
        ::close(fd);
    }
    // The terminal's device, to record into.
    const std::string& Device() const { return device; }
    void Drain()
    {
        std::lock_guard guard(lock);
        draining = true;
        signal.notify_all();
    }

private:
    static int OpenRawTerminal(std::string& device)
    {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return master;
        device = ::ptsname(master);
        // Raw, so that the bytes pass unchanged and nothing is echoed.
        const int slave = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode{};
        if (slave >= 0 && ::tcgetattr(slave, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(slave, TCSANOW, &mode);
        }
        if (slave >= 0)
            ::close(slave);
        return master;
    }

    void Run()
    {
        {
            std::unique_lock guard(lock);
            signal.wait_for(guard, std::chrono::seconds(30), [this] { return draining; });
        }
        // Until the writer closes its end; never blocked for good, so that
        // the destructor's join returns.
        char chunk[65536];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) < 0 && errno != EINTR)
                return;
            // A terminal whose other end was closed reads as an error.
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n == 0 || (n < 0 && errno == EIO))
                return;
        }
    }

    std::string device;
    const int fd;
    std::mutex lock;
    std::condition_variable signal;
    bool draining = false;
    std::thread reader;
};

} // namespace

class StateStopTest : public WindowFixture {
protected:
    void TearDown() override
    {
        // The writer still drains into the terminal at the program's end.
        if (terminal)
            terminal->Drain();
        WindowFixture::TearDown();
    }
    // Records into a held terminal from now on.
    void RecordIntoAHeldTerminal()
    {
        terminal = std::make_unique<HeldTerminalReader>();
        ASSERT_FALSE(terminal->Device().empty());
        dlg->SetDlgItemText(IDC_RECORD_FILE, QString::fromStdString(terminal->Device()));
        dlg->OnKillfocusRecordFile();
        ASSERT_EQ(GetSettingsStore().GetRecordFile(), terminal->Device());
        // A terminal's file system has no free space to watch.
        Inside().diskMonitorEnabled = false;
        Inside().cancelStartIfShort = false;
        GetSettingsStore().SetRecordMode(IDC_MODE_MANUAL);
    }
    std::unique_ptr<HeldTerminalReader> terminal;
};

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
    Inside().diskInfoMb = 1;
    Inside().diskWarnMb = 1;
    Inside().diskErrorMb = free + 1000;
    dlg->CheckDiskSpace();
    const std::string danger = "DANGEROUS! Recording stopped due to unsufficient Hard-Disk space";
    EXPECT_EQ(Reported(LOG_ALARM, danger), 1);
    EXPECT_EQ(StatusText().toStdString(), danger);
    EXPECT_EQ(Inside().controls.freeSpaceDisplay->GetLitColor(), 0x0000FFu);
    EXPECT_NE(app.appState.load(), APP_RECORDING);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_STOP));

    // Outside a run the same shortage stops nothing and says nothing again.
    dlg->CheckDiskSpace();
    EXPECT_EQ(Reported(LOG_ALARM, danger), 1);
    EXPECT_EQ(app.appState.load(), APP_READY);

    ASSERT_TRUE(CFileManagementThread::GetInstance().WaitForQueuedJobs(std::chrono::seconds(60)));
    const std::string report = testsupport::VerifyReport(file);
    EXPECT_NE(report.find("result: intact"), std::string::npos) << report;
}

TEST_F(StateStopTest, AScheduledStartThatFailedInTheWorkerIsUndoneWhileStillStarting)
{
    CKelvraApp& app = GetKelvraApp();
    // The scheduler has switched to its own record file and asked for a start.
    Inside().savedRecordFile = GetSettingsStore().GetRecordFile();
    Inside().scheduledStartActive = true;
    GetSettingsStore().SetRecordFile(dir.file("scheduled"));
    dlg->ApplyRecordFile();
    ASSERT_EQ(dlg->windowTitle(), QStringLiteral("0. KELVRA - scheduled"));
    dlg->SetState(APP_STARTING);
    Inside().currentRun = 7;

    // The worker could not begin the run and says it stopped.
    PostAndHandle(WM_RECORDING_STOPPED, NewPayload<RunEnd>(RunEnd{7}));
    EXPECT_EQ(app.appState.load(), APP_READY);
    EXPECT_FALSE(Inside().scheduledStartActive);
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), RecordFile());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("0. KELVRA - rec"));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_STOP));
}

TEST_F(StateStopTest, AStopIntoASlowTargetLeavesTheWindowHandlingEvents)
{
    CKelvraApp& app = GetKelvraApp();
    ASSERT_NO_FATAL_FAILURE(RecordIntoAHeldTerminal());
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; })) << StatusText().toStdString();
    // The writer waits for the terminal while the buffer fills behind it.
    ASSERT_TRUE(Until([] { return CWorkerThread::GetInstance().BufferLoadPercent() > 0; }, 30000));

    // Stop: the worker waits until the writer has drained the buffer. The
    // window meanwhile runs its timers and shows the load still to go.
    dlg->RouteCommand(IDC_STOP);
    ASSERT_EQ(app.appState.load(), APP_STOPPING);
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> ticks;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { ticks.push_back(Clock::now()); });
    probe.start(50);
    Inside().controls.bufferBar->SetPos(0);
    ASSERT_TRUE(Until([&] { return ticks.size() >= 40; }, 60000));
    probe.stop();
    EXPECT_EQ(app.appState.load(), APP_STOPPING);
    EXPECT_GT(Inside().controls.bufferBar->GetPos(), 0); // the status timer ran
    Clock::duration longest{};
    for (std::size_t i = 1; i < ticks.size(); ++i)
        longest = std::max(longest, ticks[i] - ticks[i - 1]);
    EXPECT_LT(longest, std::chrono::seconds(5))
        << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms without an event";

    terminal->Drain();
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 60000));
    EXPECT_EQ(Inside().controls.bufferBar->GetPos(), 0);
}

TEST_F(StateStopTest, ABufferThatRefusesReadsWhileTheTargetIsHeldRaisesTheBufferOverflowAlarm)
{
    CKelvraApp& app = GetKelvraApp();
    ASSERT_NO_FATAL_FAILURE(RecordIntoAHeldTerminal());
    // The port gives as fast as it is read: the buffer fills at once, and
    // the port's own FIFO never overflows meanwhile.
    struct FastPort {
        FastPort() { vzsim::SetFastMode(true); }
        ~FastPort() { vzsim::SetFastMode(false); }
    } fast;
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; })) << StatusText().toStdString();
    // Transport stream reads leave each block short of a chunk; the buffer
    // that refuses the next read is full all the same.
    ASSERT_TRUE(Until([] { return CWorkerThread::GetInstance().BufferLoadPercent() == 100; }, 60000))
        << CWorkerThread::GetInstance().BufferLoadPercent();
    ASSERT_TRUE(Until([&] { return Reported(LOG_ALARM, "Buffer Overflow") > 0; }, 60000));
    EXPECT_EQ(Inside().controls.bufferBar->GetPos(), 100);
    EXPECT_EQ(Inside().controls.overflowLed->GetCheck(), 1);
    EXPECT_EQ(Inside().controls.overflowLed->GetWindowText(), QStringLiteral("Buffer overflow"));

    terminal->Drain();
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 60000));
}

TEST_F(StateStopTest, ALateNoticeOfAnEarlierRunLeavesTheNextRunRecording)
{
    CKelvraApp& app = GetKelvraApp();
    GetSettingsStore().SetRecordMode(IDC_MODE_MANUAL);
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
    const std::uint32_t first = Inside().currentRun;
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
    ASSERT_NE(Inside().currentRun, first);

    // The first run's writer had ended it by itself while Stop was on its
    // way: its second notice arrives now.
    PostAndHandle(WM_RECORDING_STOPPED, NewPayload<RunEnd>(RunEnd{first, 0, 4096}));
    EXPECT_EQ(app.appState.load(), APP_RECORDING);
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_STOP));
    EXPECT_NE(StatusText(), QStringLiteral("Ready"));
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
}
