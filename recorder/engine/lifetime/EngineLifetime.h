#pragma once
// The engine's start-up and its ordered end, in one place for the program
// and for every tool that runs the engine without a window.
//
// Start, on the user-interface thread, once:
//   1. CKelvraApp::adapterIndex = 0; the profile section becomes
//      "SelectedDevice" and its "Device Index" (the stored port key) is read
//      into CKelvraApp::selectedDevice. The section stays "SelectedDevice"
//      until a port is selected.
//   2. AdapterManager::ScanAdapters: the input ports, the stored port looked
//      up (selectedDeviceFound, adapterIndex), the polling thread started.
//      A failed scan leaves no ports; start-up goes on.
//   3. beforeWorker, when given: where the program builds its main window and
//      installs it in MainWindowHolder (a tool selects its port here).
//   4. The SNMP link, when given, is handed to the worker (which starts and
//      stops its thread) and to the logging thread (which sends log lines
//      through it as traps). The worker thread starts (priority above
//      normal, 1 ms idle period) with the SNMP processing thread, the writer, file-management and logging threads and
//      the recording buffer, and is named "WorkerThread". When it does not start, Start throws VzExc (type 0, "Failed
//      to initialise worker thread"); Shutdown is still to be called.
// What the command line sets (CKelvraApp::bufferSizeBytes, the settings a
// tool chooses) is set before Start.
//
// Shutdown, on the same thread, once the main window no longer sends to the
// worker and before the window is destroyed (MainWindowHolder is cleared by
// the window's end, after Shutdown):
//   1. The worker stops (waiting at most 30 s); its own stop ends, in this
//      order, the SNMP processing thread, the writer (which writes what the
//      buffer holds and closes the file), the logging thread (which writes
//      the lines queued before its stop, and any line reported later at
//      once, on the reporting thread) and the file manager (which carries
//      out the jobs queued before its stop, a loop file's re-ordering too).
//   2. AdapterManager::Shutdown: the polling thread stopped, the receiver
//      deleted, the device detached.
// Shutdown is safe after a Start that threw, without a Start, and more than
// once; the destructor runs it when it has not run.
//
// An exit that never returns to the owner (exit() called by the windowing
// system when its display is gone, or by anything else) runs Shutdown too,
// with the route to the window cleared first: from an exit handler that
// Start registers once the threads run, so before the destruction of the
// statics they use.
#include <functional>

class AdapterManager;
class CKelvraApp;
class CWorkerThread;
class SnmpTrapSink;
class WorkerSnmpThread;

class EngineLifetime {
public:
    // What the start-up uses; an empty member means the program's own.
    struct Collaborators {
        CKelvraApp* app = nullptr;                // GetKelvraApp()
        AdapterManager* adapterManager = nullptr; // AdapterManager::GetInstance()
        CWorkerThread* worker = nullptr;          // CWorkerThread::GetInstance()
        // The SNMP link lives above the engine: none means the program runs
        // without one.
        WorkerSnmpThread* snmpThread = nullptr;
        SnmpTrapSink* snmpTrapSink = nullptr;
    };

    EngineLifetime();
    explicit EngineLifetime(const Collaborators& collaborators);
    ~EngineLifetime();
    EngineLifetime(const EngineLifetime&) = delete;
    EngineLifetime& operator=(const EngineLifetime&) = delete;

    void Start(const std::function<void()>& beforeWorker = {});
    void Shutdown();

    // Start has run its scan and Shutdown has not run yet.
    bool IsStarted() const { return started; }

private:
    CKelvraApp& app;
    AdapterManager& adapterManager;
    CWorkerThread& worker;
    WorkerSnmpThread* const snmpThread;
    SnmpTrapSink* const snmpTrapSink;
    bool started = false;
};
