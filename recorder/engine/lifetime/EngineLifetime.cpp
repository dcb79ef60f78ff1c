#include "engine/lifetime/EngineLifetime.h"

#include "core/KelvraApp.h"
#include "core/VzExc.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/recording/WorkerThread.h"
#include "engine/settings/ProfileSection.h"
#include "res/StringTable.h"

namespace {

constexpr const char* kSelectedDeviceSection = "SelectedDevice";
constexpr unsigned kDeviceIndexValueId = 51; // "Device Index"
constexpr const char* kWorkerStartFailed = "Failed to initialise worker thread";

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
}

void EngineLifetime::Shutdown()
{
    if (!started)
        return;
    started = false;
    worker.Stop();
    adapterManager.Shutdown();
}
