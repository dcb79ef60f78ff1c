// Records from a fast simulated ASI port to tmpfs twice: through the main
// window (offscreen, Record and Stop pressed by control id) and through
// record-harness, and reports both throughputs, the window's share of the
// harness, the user-interface thread's CPU time while the window recorded,
// and the program's peak memory beside the recording buffer.
//
//   window_bench [--seconds S] [--buffer-mb N] [--dir DIR]
#include "KelvraDlg.h"
#include "KelvraDlgIds.h"
#include "MainWindowBridge.h"
#include "ProgramResources.h"
#include "core/KelvraApp.h"
#include "engine/lifetime/EngineLifetime.h"
#include "engine/recording/WorkerThread.h"
#include "engine/threads/MainWindowHolder.h"
#include "ui/Services.h"

#include <vorez/VzSim.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr const char* kPortSection = "4702145000_01";
constexpr int kLoopMb = 512;

double ThreadCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::uintmax_t FileSize(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// Runs the event loop, as the program's modal loop would, until pred holds
// (looked at every 50 ms) or the time is up.
template <class Pred>
bool Until(Pred pred, int timeoutMs)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (pred())
            loop.quit();
    });
    look.start(50);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!pred())
        loop.exec();
    return pred();
}

struct WindowRun {
    std::uint64_t bytes = 0;
    double mbPerSecond = 0;
    double uiCpuShare = 0; // of one core
};

WindowRun RecordThroughTheWindow(const std::string& dir, double seconds, int bufferMb)
{
    const std::string profile = dir + "/window-profile.conf";
    const std::string file = dir + "/window.ts";
    {
        std::ofstream out(profile);
        out << "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:" << kPortSection << "\n[" << kPortSection
            << "]\nRecord File=s:" << dir
            << "/window\n"
            // A loop file of kLoopMb, as the harness records, so that tmpfs never fills.
            << "Record Mode=i:1039\nRecord Option (Single/Multi)=i:1041\nLoop File activated=i:1\nMax Size=i:"
            << kLoopMb << "\n";
    }
    ::setenv("KELVRA_PROFILE", profile.c_str(), 1);
    InstallProgramResources();
    vzsim::SetFastMode(true);
    GetKelvraApp().bufferSizeBytes = static_cast<std::int64_t>(bufferMb) << 20;

    EngineLifetime engine;
    std::unique_ptr<CKelvraDlg> dlg;
    std::unique_ptr<MainWindowBridge> bridge;
    engine.Start([&] {
        dlg = std::make_unique<CKelvraDlg>();
        bridge = std::make_unique<MainWindowBridge>(dlg->Port());
        MainWindowHolder::SetWindow(bridge.get());
    });
    dlg->InitDialog();
    dlg->show();

    WindowRun run;
    CKelvraApp& app = GetKelvraApp();
    dlg->RouteCommand(IDC_RECORD);
    if (!Until([&] { return app.appState.load() == APP_RECORDING; }, 10000)) {
        std::fprintf(stderr, "window_bench: the window did not start recording\n");
    } else {
        const double cpu0 = ThreadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        const std::uint64_t read0 = CWorkerThread::GetInstance().BytesRead();
        Until([] { return false; }, static_cast<int>(seconds * 1000));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const std::uint64_t read1 = CWorkerThread::GetInstance().BytesRead();
        run.uiCpuShare = (ThreadCpuSeconds() - cpu0) / elapsed;
        dlg->RouteCommand(IDC_STOP);
        Until([&] { return app.appState.load() == APP_READY; }, 60000);
        run.bytes = read1 - read0;
        run.mbPerSecond = static_cast<double>(run.bytes) / elapsed / 1e6;
    }
    engine.Shutdown();
    MainWindowHolder::ClearWindow();
    dlg->DestroyWindow();
    std::printf("window:  %llu bytes in %.0f s, into a loop file of %ju bytes\n",
                static_cast<unsigned long long>(run.bytes), seconds, FileSize(file));
    return run;
}

// The same number of bytes as the window read, timed from the started to
// the stopped notice.
double RecordThroughTheHarness(const std::string& dir, std::uint64_t bytes, int bufferMb)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    const std::string out = dir + "/harness.out";
    const std::string command = self + "/record-harness --fast --mode size --loop --size-mb " +
                                std::to_string(kLoopMb) + " --bytes " + std::to_string(bytes) + " --buffer-mb " +
                                std::to_string(bufferMb) + " --record-file " + dir + "/harness.ts > " + out + " 2>&1";
    ::setenv("KELVRA_PROFILE", (dir + "/harness-profile.conf").c_str(), 1);
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "window_bench: record-harness did not end clean (see %s)\n", out.c_str());
    double runSeconds = 0;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("seconds ", 0) == 0)
            runSeconds = std::atof(line.c_str() + 8);
    std::printf("harness: %llu bytes in %.3f s\n", static_cast<unsigned long long>(bytes), runSeconds);
    return runSeconds > 0 ? static_cast<double>(bytes) / runSeconds / 1e6 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    int bufferMb = 256;
    std::string dir = "/dev/shm";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (key == "--buffer-mb")
            bufferMb = std::atoi(argv[i + 1]);
        else if (key == "--dir")
            dir = argv[i + 1];
    }
    std::string made = dir + "/window-bench-XXXXXX";
    if (::mkdtemp(made.data()) == nullptr) {
        std::fprintf(stderr, "window_bench: cannot make a folder under %s\n", dir.c_str());
        return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);

    const WindowRun window = RecordThroughTheWindow(made, seconds, bufferMb);
    const double harness = RecordThroughTheHarness(made, window.bytes, bufferMb);
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double peakMb = static_cast<double>(self.ru_maxrss) / 1024.0;

    std::printf("harness %.0f MB/s, window %.0f MB/s: %.2f of the harness (target 0.90)\n", harness, window.mbPerSecond,
                harness > 0 ? window.mbPerSecond / harness : 0.0);
    std::printf("user-interface thread while recording: %.1f %% of one core (target at most 5 %%)\n",
                100.0 * window.uiCpuShare);
    std::printf("peak memory of the window's process: %.0f MiB beside a %d MiB buffer\n", peakMb, bufferMb);
    std::filesystem::remove_all(made);
    return 0;
}
