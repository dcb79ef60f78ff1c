// Records from a simulated ASI port to tmpfs through the main window
// (offscreen, Record and Stop pressed by control id) and through
// record-harness, and reports:
//   loop      a fast port into a 512 MiB loop file: the window's throughput
//             beside the harness reading the same bytes, the user-interface
//             thread's CPU share while recording, the peak memory;
//   series    the same with a File Size series split every 64 MiB (eight
//             files kept);
//   duration  a real-rate port into a File Duration series of 2 s files:
//             how far each split after the first lands from the period.
// Each scenario runs in a process of its own (the engine starts once per
// process); without --scenario all three run.
//
//   window_bench [--scenario loop|series|duration] [--seconds S] [--buffer-mb N] [--dir DIR]
#include "KelvraDlg.h"
#include "KelvraDlgIds.h"
#include "MainWindowBridge.h"
#include "controls/ProgramResources.h"
#include "core/KelvraApp.h"
#include "engine/lifetime/EngineLifetime.h"
#include "engine/recording/WorkerThread.h"
#include "engine/threads/MainWindowHolder.h"

#include <vorez/VzSim.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kPortSection = "4702145000_01";

struct Scenario {
    const char* name;
    bool fast;
    const char* profileLines; // the port section's recording settings
    const char* harnessArgs;  // the same for record-harness; empty: no harness run
};

const Scenario kScenarios[] = {
    {"loop", true, "Record Mode=i:1039\nRecord Option (Single/Multi)=i:1041\nLoop File activated=i:1\nMax Size=i:512\n",
     "--fast --mode size --loop --size-mb 512"},
    {"series", true,
     "Record Mode=i:1039\nRecord Option (Single/Multi)=i:1042\nMax Size=i:64\nMaximum Number of files=i:8\n"
     "File Deletion method=i:1044\n",
     "--fast --mode size --option multiple --size-mb 64 --max-files 8 --delete count"},
    {"duration", false,
     "Record Mode=i:1038\nRecord Option (Single/Multi)=i:1042\nMax Time=i:2\nMaximum Number of files=i:100\n"
     "File Deletion method=i:1044\n",
     ""},
};

double ThreadCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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
    double seconds = 0;
    double uiCpuShare = 0; // of one core
};

WindowRun RecordThroughTheWindow(const Scenario& sc, const std::string& dir, double seconds, int bufferMb)
{
    const std::string profile = dir + "/window-profile.conf";
    {
        std::ofstream out(profile);
        out << "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:" << kPortSection << "\n[" << kPortSection
            << "]\nRecord File=s:" << dir << "/window\n"
            << sc.profileLines;
    }
    ::setenv("KELVRA_PROFILE", profile.c_str(), 1);
    InstallProgramResources();
    vzsim::SetFastMode(sc.fast);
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
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        run.bytes = CWorkerThread::GetInstance().BytesRead() - read0;
        run.uiCpuShare = (ThreadCpuSeconds() - cpu0) / run.seconds;
        dlg->RouteCommand(IDC_STOP);
        Until([&] { return app.appState.load() == APP_READY; }, 60000);
    }
    engine.Shutdown();
    MainWindowHolder::ClearWindow();
    dlg->DestroyWindow();
    return run;
}

// The same number of bytes as the window read, timed from the started to
// the stopped notice.
double HarnessSeconds(const Scenario& sc, const std::string& dir, std::uint64_t bytes, int bufferMb)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    const std::string out = dir + "/harness.out";
    const std::string command = self + "/record-harness " + sc.harnessArgs + " --bytes " + std::to_string(bytes) +
                                " --buffer-mb " + std::to_string(bufferMb) + " --record-file " + dir +
                                "/harness.ts > " + out + " 2>&1";
    ::setenv("KELVRA_PROFILE", (dir + "/harness-profile.conf").c_str(), 1);
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "window_bench: record-harness did not end clean (see %s)\n", out.c_str());
    double runSeconds = 0;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("seconds ", 0) == 0)
            runSeconds = std::atof(line.c_str() + 8);
    return runSeconds;
}

// A File Duration series at the port's own rate: the length of each file
// after the first (its bytes at the series' mean rate) beside the period.
void ReportSplits(const std::string& dir, const WindowRun& run)
{
    std::vector<std::pair<std::string, std::uintmax_t>> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("window_", 0) == 0)
            files.emplace_back(name, e.file_size());
    }
    std::sort(files.begin(), files.end());
    if (files.size() < 4 || run.seconds <= 0) {
        std::printf("duration: too few files (%zu)\n", files.size());
        return;
    }
    const double rate = static_cast<double>(run.bytes) / run.seconds; // bytes per second
    std::vector<double> offMs;
    // The first file starts with the run, the last one ends with Stop.
    for (std::size_t i = 1; i + 1 < files.size(); ++i)
        offMs.push_back((static_cast<double>(files[i].second) / rate - 2.0) * 1000.0);
    std::vector<double> sorted = offMs;
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    const auto within = std::count_if(offMs.begin(), offMs.end(), [](double d) { return std::fabs(d) <= 300; });
    std::printf("duration: %zu splits after the first, at %.2f Mbit/s; off the 2 s period by (ms):", offMs.size(),
                rate * 8 / 1e6);
    for (double d : offMs)
        std::printf(" %+.0f", d);
    std::printf("\nduration: median |off| %.0f ms, largest %.0f ms, %ld of %zu within 300 ms (target all)\n",
                std::fabs(sorted[sorted.size() / 2]), std::fabs(sorted.back()), static_cast<long>(within),
                offMs.size());
}

int RunScenario(const Scenario& sc, const std::string& dir, double seconds, int bufferMb)
{
    const WindowRun window = RecordThroughTheWindow(sc, dir, seconds, bufferMb);
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double windowMb = window.seconds > 0 ? static_cast<double>(window.bytes) / window.seconds / 1e6 : 0;
    if (sc.harnessArgs[0] != '\0') {
        const double harnessSeconds = HarnessSeconds(sc, dir, window.bytes, bufferMb);
        const double harnessMb = harnessSeconds > 0 ? static_cast<double>(window.bytes) / harnessSeconds / 1e6 : 0;
        std::printf("%s: window %.0f MB/s, harness %.0f MB/s: %.2f of the harness (target 0.90)\n", sc.name, windowMb,
                    harnessMb, harnessMb > 0 ? windowMb / harnessMb : 0.0);
    } else {
        ReportSplits(dir, window);
    }
    std::printf("%s: user-interface thread while recording %.1f %% of one core (target at most 5 %%)\n", sc.name,
                100.0 * window.uiCpuShare);
    std::printf("%s: peak memory %.0f MiB beside a %d MiB buffer\n", sc.name,
                static_cast<double>(self.ru_maxrss) / 1024.0, bufferMb);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    int bufferMb = 32; // as the tests: the automatic size takes a quarter of the memory
    std::string dir = "/dev/shm";
    std::string scenario;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (key == "--buffer-mb")
            bufferMb = std::atoi(argv[i + 1]);
        else if (key == "--dir")
            dir = argv[i + 1];
        else if (key == "--scenario")
            scenario = argv[i + 1];
    }
    if (scenario.empty()) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        int status = 0;
        for (const Scenario& sc : kScenarios) {
            const std::string command = self + " --scenario " + sc.name + " --seconds " + std::to_string(seconds) +
                                        " --buffer-mb " + std::to_string(bufferMb) + " --dir " + dir;
            status |= std::system(command.c_str());
        }
        return status == 0 ? 0 : 1;
    }
    const Scenario* chosen = nullptr;
    for (const Scenario& sc : kScenarios)
        if (scenario == sc.name)
            chosen = &sc;
    if (chosen == nullptr) {
        std::fprintf(stderr, "window_bench: no scenario %s\n", scenario.c_str());
        return 2;
    }
    std::string made = dir + "/window-bench-XXXXXX";
    if (::mkdtemp(made.data()) == nullptr) {
        std::fprintf(stderr, "window_bench: cannot make a folder under %s\n", dir.c_str());
        return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    const int status = RunScenario(*chosen, made, seconds, bufferMb);
    std::filesystem::remove_all(made);
    return status;
}
