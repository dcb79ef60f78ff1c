// record-harness: runs the real recording engine without a window, as the
// application would: settings and profile, adapter scan, port selection and
// reception set-up, the worker with its threads, start, stop, shutdown.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <vorez/VzConstants.h>
#include <vorez/VzSim.h>

#include "HarnessOptions.h"
#include "HarnessWindow.h"
#include "ReceptionSetup.h"
#include "core/KelvraApp.h"
#include "core/VzExc.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/lifetime/EngineLifetime.h"
#include "engine/recording/FileManagementThread.h"
#include "engine/recording/PathParts.h"
#include "engine/recording/WorkerThread.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/MainWindowHolder.h"
#include "engine/threads/ThreadMessages.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kLogFileName = "KelvraLog.txt";

std::string FreshRecordFile()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/record-harness-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern + "/rec";
}

void ApplySettings(const HarnessOptions& o, const std::string& recordFile)
{
    SettingsStore& s = GetSettingsStore();
    PathParts parts(recordFile.c_str());
    s.SetRecordFile(parts.dir + parts.fname);
    s.SetRecordDirectory(parts.dir);
    s.SetBaseFileName(parts.fname);
    s.SetRecordMode(o.mode);
    s.SetRecordOption(o.option);
    s.SetLoopFile(o.loop);
    s.SetMaxFileSizeBytes(o.mode == RECORD_MODE_FILE_SIZE ? o.sizeMb * 1048576 : 0);
    s.SetMaxFiles(o.maxFiles);
    s.SetDeletionMethod(o.deletion);
    s.SetEraseAgeHours(o.ageHours);
    s.SetEraseOnlyOwnFiles(false);
    s.SetResetIndexAtRestart(true);
    s.SetFileIndex(o.maxFiles != 0 ? 1 : 0);
    s.SetPidFilterString(o.pidFilter);
    s.SetPidFilterActive(o.pidFilterGiven || o.dropNull);
    s.SetPidFilterPositive(!o.pidKeep);
    s.SetPidFilterDropNull(o.dropNull);
    s.SetLogDirIsRecordDir(true);
    s.SetLogFileName(kLogFileName);
}

// The port of --port, else the first that can receive ASI; -1 when none.
int FindPort(AdapterManager& m, const HarnessOptions& o, VzHwFuncDesc& port)
{
    for (int i = 0; i < m.GetInputPortCount(); ++i) {
        VzHwFuncDesc d;
        if (!m.GetInputPort(i, d))
            continue;
        const bool wanted = o.portGiven ? d.serial == o.serial && d.port == o.port : d.caps.Has(VZ_CAP_ASI);
        if (wanted) {
            port = d;
            return i;
        }
    }
    return -1;
}

// Runs the recording from the start notice to the stopped notice.
void Record(const HarnessOptions& o, HarnessWindow& window, CWorkerThread& worker)
{
    CKelvraApp& app = GetKelvraApp();
    const auto start = Clock::now();
    auto nextPeriod = start + std::chrono::seconds(o.durationSeconds);
    while (window.Count(WM_RECORDING_STOPPED) == 0) {
        const auto now = Clock::now();
        // What was read is written before the file is closed.
        if (o.bytes > 0 ? worker.BytesRead() >= static_cast<std::uint64_t>(o.bytes)
                        : now - start >= std::chrono::duration<double>(o.seconds))
            break;
        // The main window's timer ends each period of a File Duration run.
        if (o.mode == RECORD_MODE_FILE_DURATION && o.durationSeconds > 0 && now >= nextPeriod) {
            nextPeriod += std::chrono::seconds(o.durationSeconds);
            worker.SendToThread(WM_DURATION_ELAPSED, NewPayload<std::int64_t>(std::time(nullptr)), 0);
        }
        window.WaitFor(WM_RECORDING_STOPPED, 1, milliseconds(5));
    }
    if (window.Count(WM_RECORDING_STOPPED) == 0) {
        app.appState = APP_STOPPING;
        worker.PostToThread(WM_STOP_RECORDING, 0, 0);
    }
}

void ListFiles(const std::string& directory)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(directory, ec))
        if (e.is_regular_file() && e.path().filename() != kLogFileName)
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        std::printf("file %s %llu\n", f.c_str(), static_cast<unsigned long long>(std::filesystem::file_size(f, ec)));
}

} // namespace

int main(int argc, char** argv)
{
    HarnessOptions o;
    std::string error;
    if (!ParseHarnessOptions(argc, argv, o, error)) {
        std::fprintf(stderr, "record-harness: %s\n%s", error.c_str(), HarnessUsage());
        return 2;
    }
    if (o.help) {
        std::fputs(HarnessUsage(), stdout);
        return 0;
    }
    if (o.fast)
        vzsim::SetFastMode(true);
    const std::string recordFile = o.recordFile.empty() ? FreshRecordFile() : o.recordFile;
    if (recordFile.empty()) {
        std::fprintf(stderr, "record-harness: cannot create a record directory\n");
        return 1;
    }
    ApplySettings(o, recordFile);
    SettingsStore& s = GetSettingsStore();
    CKelvraApp& app = GetKelvraApp();
    app.bufferSizeBytes = o.bufferMb > 0 ? o.bufferMb << 20 : -1;

    HarnessWindow window;
    MainWindowHolder::SetWindow(&window);

    // Start-up as the program's: the stored port, the scan, then (where the
    // program builds its window) the port's selection and reception, then
    // the worker with its threads.
    AdapterManager& manager = AdapterManager::GetInstance();
    CWorkerThread& worker = CWorkerThread::GetInstance();
    EngineLifetime engine;
    int index = -1;
    bool clean = true;
    try {
        engine.Start([&] {
            VzHwFuncDesc port{};
            index = FindPort(manager, o, port);
            if (index < 0) {
                std::fprintf(stderr, "record-harness: no such input port\n");
            } else if (!manager.SelectAdapter(index)) {
                std::fprintf(stderr, "record-harness: the port could not be selected\n");
            } else {
                app.adapterIndex = index;
                ReceptionKind kind;
                if (!SetUpReception(manager, port, o, kind, error)) {
                    std::fprintf(stderr, "record-harness: %s\n", error.c_str());
                    clean = false;
                } else {
                    std::printf("port %lld:%d %s\n", static_cast<long long>(port.serial), port.port, kind.name.c_str());
                }
            }
            app.appState = index >= 0 ? APP_READY : APP_UNUSABLE;
        });
    } catch (const VzExc& e) {
        std::fprintf(stderr, "record-harness: %s\n", e.message.c_str());
        engine.Shutdown();
        return 1;
    }

    if (s.GetPidFilterActive() && worker.SendToThread(WM_PARSE_PID_FILTER, 0, 0) != 1) {
        std::fprintf(stderr, "record-harness: the PID expression was refused\n");
        clean = false;
    }
    if (clean && s.GetSdiMode() && !TellWriterTheVideoStandard(error)) {
        std::fprintf(stderr, "record-harness: %s\n", error.c_str());
        clean = false;
    }

    bool started = false;
    if (clean) {
        app.recordStartTime = std::time(nullptr);
        worker.PostToThread(WM_SET_RECORD_START_TIME, 0, 0);
        app.appState = APP_STARTING;
        worker.PostToThread(WM_START_RECORDING, 0, 0);
        while (!window.WaitFor(WM_RECORDING_STARTED, 1, milliseconds(5)) && window.Count(WM_RECORDING_STOPPED) == 0) {
        }
        started = window.Count(WM_RECORDING_STARTED) > 0;
        if (started) {
            std::printf("started\n");
            const auto begin = Clock::now();
            app.appState = APP_RECORDING;
            Record(o, window, worker);
            if (!window.WaitFor(WM_RECORDING_STOPPED, 1, milliseconds(120000)))
                std::fprintf(stderr, "record-harness: no stopped notice\n");
            std::printf("seconds %.3f\n", std::chrono::duration<double>(Clock::now() - begin).count());
        } else {
            std::printf("start failed\n");
        }
        std::printf("stopped %llu %llu\n", static_cast<unsigned long long>(window.StoppedEarlier()),
                    static_cast<unsigned long long>(window.StoppedCurrent()));
        app.appState = APP_READY;
    }
    // What the file manager was given (deletions, a loop file's re-ordering)
    // is done before the program ends: once nothing waits in its queue, its
    // stop lets the job in hand finish.
    CFileManagementThread& fileManager = CFileManagementThread::GetInstance();
    while (fileManager.QueuedCount() > 0)
        std::this_thread::sleep_for(milliseconds(5));
    const bool stoppedOk = window.Count(WM_RECORDING_STOPPED) > 0;
    engine.Shutdown();
    MainWindowHolder::ClearWindow();

    ListFiles(s.GetRecordDirectory().empty() ? "." : s.GetRecordDirectory());
    std::printf("log %s%s\n", s.GetRecordDirectory().c_str(), kLogFileName);
    std::printf("overflows %d\n", window.Count(WM_HW_OVERFLOW));
    clean = clean && started && stoppedOk && window.MessageBoxes() == 0 && window.Count(WM_HW_OVERFLOW) == 0 &&
            !app.HasFlag(APP_FLAG_FILE_ERROR);
    std::printf("result %s\n", clean ? "clean" : "failed");
    return clean ? 0 : 1;
}
