#include "EngineLifetime.h"

#include "engine/adapters/AdapterManager.h"
#include "engine/recording/FileManagementThread.h"
#include "engine/recording/WorkerThread.h"
#include "engine/threads/ThreadMessages.h"

bool EngineLifetime::StartWorker(CKelvraDlg* dialog)
{
    dialog_ = dialog;
    CWorkerThread& worker = CWorkerThread::GetInstance();
    // The worker reads the dialog pointer during its start.
    if (!worker.Start(&dialog_, THREAD_PRIORITY_ABOVE_NORMAL, 1))
        return false;
    worker.SetThreadName("WorkerThread");
    return true;
}

void EngineLifetime::Stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    CWorkerThread& worker = CWorkerThread::GetInstance();
    if (worker.IsStarted()) {
        // Deletions and a loop file's re-ordering asked for are done first:
        // the file manager handles its messages in order.
        CFileManagementThread::GetInstance().SendToThread(WM_APP, 0, 0);
        worker.Stop();
    }
    AdapterManager::GetInstance().Shutdown();
}
