#include "engine/adapters/AdapterInfoThread.h"

#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"

CAdapterInfoThread& CAdapterInfoThread::GetInstance() { return AdapterManager::GetInstance().InfoThread(); }

CAdapterInfoThread::CAdapterInfoThread(AdapterManager& manager, CKelvraApp& app, std::chrono::milliseconds pause)
    : VzBaseThread("CAdapterInfoThread-Thread"),
      manager(manager),
      app(app),
      pause(pause)
{
}

CAdapterInfoThread::~CAdapterInfoThread()
{
    Stop();
    WaitUntilEnded();
}

bool CAdapterInfoThread::Start()
{
    // One start for the object's life: a second one, also after a stop, is
    // refused, as for every thread of the program.
    if (started)
        return false;
    // Set before the thread runs, so that its first pass is not skipped.
    started = true;
    started = VzBaseThread::Start(nullptr, THREAD_PRIORITY_LOWEST, kIdleTimeoutMs);
    return started;
}

void CAdapterInfoThread::Stop()
{
    if (!started)
        return;
    {
        std::lock_guard<std::mutex> guard(pauseLock);
        stopping = true;
    }
    pauseEnd.notify_all();
    VzBaseThread::Stop();
}

bool CAdapterInfoThread::OnStart(void*, int, std::uint32_t) { return true; }

int CAdapterInfoThread::OnMessage(ThreadMessage&) { return 0; }

void CAdapterInfoThread::OnStop() {}

void CAdapterInfoThread::RefreshOnce()
{
    if (manager.IsAttached()) {
        manager.RefreshInputStatus();
        if (app.appState.load() < APP_STARTING)
            manager.RefreshIoStandard();
        manager.RefreshStatistics();
        manager.RefreshDemodControl();
    }
    ++passes;
}

void CAdapterInfoThread::OnIdle()
{
    if (started && !StopRequested())
        RefreshOnce();
    std::unique_lock<std::mutex> guard(pauseLock);
    pauseEnd.wait_for(guard, pause, [this] { return stopping; });
}
