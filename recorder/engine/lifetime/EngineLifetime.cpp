#include "engine/lifetime/EngineLifetime.h"

#include "core/KelvraApp.h"
#include "core/VzExc.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/recording/WorkerThread.h"
#include "engine/profile/ProfileSection.h"
#include "engine/threads/MainWindowHolder.h"
#include "res/StringTable.h"

#include <atomic>
#include <cstdlib>

namespace {

constexpr const char* kSelectedDeviceSection = "SelectedDevice";
constexpr unsigned kDeviceIndexValueId = 51; // "Device Index"
constexpr const char* kWorkerStartFailed = "Failed to initialise worker thread";

// The engine that runs, for an exit that does not return through its owner.
std::atomic<EngineLifetime*> runningEngine{nullptr};

extern "C" void ShutDownRunningEngineAtExit()
{
    if (EngineLifetime* engine = runningEngine.exchange(nullptr)) {
        // No window will take a message any more.
        MainWindowHolder::ClearWindow();
        engine->Shutdown();
    }
}

} // namespace

EngineLifetime::EngineLifetime() : EngineLifetime(Collaborators{}) {}

EngineLifetime::EngineLifetime(const Collaborators& c)
    : app(c.app ? *c.app : GetKelvraApp()),
      adapterManager(c.adapterManager ? *c.adapterManager : AdapterManager::GetInstance()),
      worker(c.worker ? *c.worker : CWorkerThread::GetInstance()),
      snmpThread(c.snmpThread),
      snmpTrapSink(c.snmpTrapSink)
{
}

EngineLifetime::~EngineLifetime() { Shutdown(); }

void EngineLifetime::Start(const std::function<void()>& beforeWorker)
{
    if (started)
        throw VzExc(0, "The engine is already started");
    started = true;

    app.adapterIndex = 0;
    ProfileSection::Set(kSelectedDeviceSection);
    app.selectedDevice = ProfileSection::ReadString(ResString(kDeviceIndexValueId));
    adapterManager.ScanAdapters();

    if (beforeWorker)
        beforeWorker();

    if (snmpThread || snmpTrapSink)
        worker.SetSnmpLink(snmpThread, snmpTrapSink);
    if (!worker.Start(nullptr, THREAD_PRIORITY_ABOVE_NORMAL, 1))
        throw VzExc(0, kWorkerStartFailed);
    worker.SetThreadName("WorkerThread");
    // Registered once everything the threads use has been made, so that the
    // handler runs before any of it is destroyed.
    runningEngine.store(this);
    std::atexit(ShutDownRunningEngineAtExit);
}

void EngineLifetime::Shutdown()
{
    if (!started)
        return;
    started = false;
    EngineLifetime* self = this;
    runningEngine.compare_exchange_strong(self, nullptr);
    worker.Stop();
    adapterManager.Shutdown();
}
