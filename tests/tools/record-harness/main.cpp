// record-harness: runs the real recording engine without a window, as the
// application would: settings and profile, adapter scan, port selection and
// reception set-up, the worker with its threads, start, stop, shutdown.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <vorez/VzConstants.h>
#include <vorez/VzSim.h>

#include "HarnessOptions.h"
#include "HarnessWindow.h"
#include "ReceptionSetup.h"
#include "RunLog.h"
#include "core/KelvraApp.h"
#include "core/VzExc.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/lifetime/EngineLifetime.h"
#include "engine/recording/FileManagementThread.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/threads/LoggingThread.h"
#include "engine/recording/PathParts.h"
#include "engine/recording/WorkerThread.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/MainWindowHolder.h"
#include "engine/threads/TempString.h"
#include "engine/threads/ThreadMessages.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kLogFileName = "KelvraLog.txt";

// SIGTERM or SIGINT ends the recording before its time, in order.
std::atomic<bool> stopAsked{false};

void AskToStop(int) { stopAsked = true; }

void StopOnSignals()
{
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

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

// --fast with --bytes: the simulated port produces no more than the run
// still needs, so that it cannot run tens of MiB past the bytes asked for
// between two looks. The engine reads in units of its own (whole packets,
// frames); when the port has stopped short of a unit it is given more,
// so the run ends at the first read past the bytes.
class OutputLimit {
public:
    OutputLimit(const HarnessOptions& o, const VzHwFuncDesc& port)
        : active(o.fast && o.bytes > 0 && port.serial != 0),
          bytes(static_cast<std::uint64_t>(o.bytes)),
          serial(port.serial),
          number(port.port)
    {
        if (active)
            vzsim::LimitOutput(serial, number, o.bytes);
    }
    ~OutputLimit()
    {
        if (active)
            vzsim::LimitOutput(serial, number, -1);
    }
    OutputLimit(const OutputLimit&) = delete;
    OutputLimit& operator=(const OutputLimit&) = delete;

    void Update(std::uint64_t read)
    {
        vzsim::PortCounters c;
        if (!active || read >= bytes || !vzsim::Counters(serial, number, c))
            return;
        const std::uint64_t needed = bytes - read;
        const auto held = static_cast<std::uint64_t>(std::max<std::int64_t>(0, c.produced - c.delivered - c.cleared));
        // Stopped short of what the engine reads at once: give the missing
        // bytes, twice as many at each further stop, until a read takes them.
        // The engine looking twice for data without reading any tells a stop
        // from an engine that is only slow (under load) to read what is held,
        // which must not be given more.
        if (c.produced != lastProduced || c.delivered != lastDelivered) {
            granted = 0; // it moves: nothing to give yet
            looksSinceMove = c.looks;
        } else if (c.looks - looksSinceMove >= 2) {
            granted = std::max({needed, held, 2 * granted});
            vzsim::LimitOutput(serial, number, static_cast<std::int64_t>(granted));
            looksSinceMove = c.looks;
        }
        lastProduced = c.produced;
        lastDelivered = c.delivered;
    }

private:
    const bool active;
    const std::uint64_t bytes;
    const std::int64_t serial;
    const int number;
    std::int64_t lastProduced = -1;
    std::int64_t lastDelivered = -1;
    std::int64_t looksSinceMove = 0;
    std::uint64_t granted = 0;
};

// The input port's counters at one moment of the run.
struct InputCounts {
    explicit InputCounts(const VzHwFuncDesc& port) { vzsim::Counters(port.serial, port.port, counters); }
    // Bytes waiting in the port.
    std::int64_t Held() const { return counters.produced - counters.delivered - counters.cleared; }
    vzsim::PortCounters counters;
};

// Runs the recording from the start notice to the stopped notice.
void Record(const HarnessOptions& o, HarnessWindow& window, CWorkerThread& worker, OutputLimit& limit,
            const VzHwFuncDesc& port, const InputCounts& atStart)
{
    CKelvraApp& app = GetKelvraApp();
    const auto start = Clock::now();
    auto nextPeriod = start + std::chrono::seconds(o.durationSeconds);
    while (window.Count(WM_RECORDING_STOPPED) == 0) {
        const auto now = Clock::now();
        const bool lostEnough =
            o.lost > 0 && InputCounts(port).counters.datagramsLost - atStart.counters.datagramsLost >= o.lost;
        // What was read is written before the file is closed.
        if (stopAsked || lostEnough ||
            (o.bytes > 0 ? worker.BytesRead() >= static_cast<std::uint64_t>(o.bytes)
                         : now - start >= std::chrono::duration<double>(o.seconds)))
            break;
        limit.Update(worker.BytesRead());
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

// The record directory's files as they were before the run, so that the
// listing holds only what the run wrote.
struct FileState {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type mtime;
};
using DirectoryState = std::map<std::string, FileState>;

DirectoryState ReadDirectoryState(const std::string& directory)
{
    DirectoryState state;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(directory, ec)) {
        std::error_code fe;
        if (e.is_regular_file(fe))
            state[e.path().filename().string()] = {e.file_size(fe), e.last_write_time(fe)};
    }
    return state;
}

// Every file the recorder writes begins with the base name: the record
// file, the files of a series and a loop file's re-ordering copy.
void ListFilesOfTheRun(const std::string& directory, const std::string& baseName, const DirectoryState& before)
{
    for (const auto& [name, now] : ReadDirectoryState(directory)) {
        if (name == kLogFileName || name.compare(0, baseName.size(), baseName) != 0)
            continue;
        const auto was = before.find(name);
        if (was != before.end() && was->second.size == now.size && was->second.mtime == now.mtime)
            continue;
        std::printf("file %s%s %llu\n", directory.c_str(), name.c_str(), static_cast<unsigned long long>(now.size));
    }
}

// Alarms of the run: the alarm lines its logging thread wrote, not those
// another recorder wrote into the same log meanwhile. Alarms that go only to
// the log (a failed re-ordering, a failed deletion) make a run as unclean as
// a message box.
int AlarmsOfTheRun(const RunLog& log)
{
    // Lines reach the log on the logging thread, in order: once a send has
    // been answered there, every line reported before it is written.
    CLoggingThread::GetInstance().SendToThread(WM_APP, 0, 0);
    return log.Alarms();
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
    // The tests read the output while the run goes on.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    StopOnSignals();
    if (o.fast)
        vzsim::SetFastMode(true);
    const std::string recordFile = o.recordFile.empty() ? FreshRecordFile() : o.recordFile;
    if (recordFile.empty()) {
        std::fprintf(stderr, "record-harness: cannot create a record directory\n");
        return 1;
    }
    ApplySettings(o, recordFile);
    SettingsStore& s = GetSettingsStore();
    const std::string listed = s.GetRecordDirectory().empty() ? "./" : s.GetRecordDirectory();
    const DirectoryState before = ReadDirectoryState(listed);
    const std::string logPath = s.GetRecordDirectory() + kLogFileName;
    CKelvraApp& app = GetKelvraApp();
    app.bufferSizeBytes = o.bufferMb > 0 ? o.bufferMb << 20 : -1;

    HarnessWindow window;
    MainWindowHolder::SetWindow(&window);

    // Start-up as the program's: the stored port, the scan, then (where the
    // program builds its window) the port's selection and reception, then
    // the worker with its threads.
    AdapterManager& manager = AdapterManager::GetInstance();
    CWorkerThread& worker = CWorkerThread::GetInstance();
    RunLog runLog;
    RunLog::HandLinesOn();
    EngineLifetime engine(EngineLifetime::Collaborators{.snmpTrapSink = &runLog});
    int index = -1;
    bool clean = true;
    VzHwFuncDesc port{};
    try {
        engine.Start([&] {
            index = FindPort(manager, o, port);
            // A port the command line names and the machine lacks is the
            // caller's mistake: nothing is started for it.
            if (index < 0 && o.portGiven)
                throw VzExc(TempString("no such input port %lld:%d", static_cast<long long>(o.serial), o.port).str());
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
    std::int64_t inputLost = 0;
    if (clean) {
        OutputLimit limit(o, port);
        app.recordStartTime = std::time(nullptr);
        worker.PostToThread(WM_SET_RECORD_START_TIME, 0, 0);
        app.appState = APP_STARTING;
        worker.PostToThread(WM_START_RECORDING, 1, 0); // its one run
        while (!window.WaitFor(WM_RECORDING_STARTED, 1, milliseconds(5)) && window.Count(WM_RECORDING_STOPPED) == 0) {
        }
        started = window.Count(WM_RECORDING_STARTED) > 0;
        if (started) {
            std::printf("started\n");
            const auto begin = Clock::now();
            const InputCounts atStart(port);
            app.appState = APP_RECORDING;
            Record(o, window, worker, limit, port, atStart);
            if (!window.WaitFor(WM_RECORDING_STOPPED, 1, milliseconds(120000)))
                std::fprintf(stderr, "record-harness: no stopped notice\n");
            std::printf("seconds %.3f\n", std::chrono::duration<double>(Clock::now() - begin).count());
            const InputCounts atStop(port);
            inputLost = atStop.counters.datagramsLost - atStart.counters.datagramsLost;
            std::printf("input lost %lld\n", static_cast<long long>(inputLost));
            std::printf("input dropped %lld\n",
                        static_cast<long long>(atStop.counters.dropped - atStart.counters.dropped));
            // What reached the port in the run and was not read into the
            // recording buffer: the stop left it there.
            const std::int64_t arrived = atStart.Held() + (atStop.counters.produced - atStart.counters.produced) -
                                         (atStop.counters.cleared - atStart.counters.cleared);
            std::printf("input unread %lld\n",
                        static_cast<long long>(arrived - static_cast<std::int64_t>(worker.BytesRead())));
        } else {
            std::printf("start failed\n");
        }
        std::printf("stopped %llu %llu\n", static_cast<unsigned long long>(window.StoppedEarlier()),
                    static_cast<unsigned long long>(window.StoppedCurrent()));
        app.appState = APP_READY;
    }
    // What the file manager was given (deletions, a loop file's re-ordering)
    // is done before the program ends; the deletions also lower the writer's
    // count of earlier bytes.
    if (!CFileManagementThread::GetInstance().WaitForQueuedJobs(std::chrono::minutes(30))) {
        std::fprintf(stderr, "record-harness: the file manager did not finish its work\n");
        clean = false;
    }
    std::printf("earlier %llu\n",
                static_cast<unsigned long long>(CFileWritingThread::GetInstance().EarlierFilesBytes()));
    const int alarms = AlarmsOfTheRun(runLog);

    const bool stoppedOk = window.Count(WM_RECORDING_STOPPED) > 0;
    engine.Shutdown();
    MainWindowHolder::ClearWindow();

    ListFilesOfTheRun(listed, PathParts(recordFile.c_str()).fname, before);
    std::printf("log %s\n", logPath.c_str());
    std::printf("overflows %d\n", window.Count(WM_HW_OVERFLOW));
    std::printf("alarms %d\n", alarms);
    clean = clean && started && stoppedOk && window.MessageBoxes() == 0 && window.Count(WM_HW_OVERFLOW) == 0 &&
            inputLost == 0 && alarms == 0 && !app.HasFlag(APP_FLAG_FILE_ERROR);
    std::printf("result %s\n", clean ? "clean" : "failed");
    return clean ? 0 : 1;
}
