#pragma once
// CWorkerThread: the recorder's capture and control thread. It starts the
// writer, file-management, logging and SNMP processing threads and sizes the
// recording buffer; it carries out the main dialog's start, stop and adapter
// selection; and while a recording runs it reads the selected input port
// straight into the recording buffer, counts hardware overflows and purges
// the buffer after too many of them.
#include <atomic>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>

#include <vorez/VzResult.h>

#include "engine/threads/RepeatedFailure.h"
#include "engine/threads/Reporter.h"
#include "engine/threads/VzBaseThread.h"
#include "os/SystemMemory.h"

class AdapterManager;
class CFileManagementThread;
class CFileWritingThread;
class CKelvraApp;
class CLoggingThread;
class CWorkerThread;
class SettingsStore;
class SnmpTrapSink;

// What the worker uses of the adapter manager: the attached device, the
// selected port and the receiver facade. The program binds the adapter
// manager; tests bind a fake.
class WorkerInput {
public:
    virtual ~WorkerInput() = default;

    virtual bool Attached() = 0;
    // Type number of the selected port's device; DEVICE_TYPE_NETWORK for a network device.
    virtual std::int32_t GetDeviceType() = 0;
    virtual bool StartReception(bool fullReset) = 0;
    virtual bool StopReception(bool fifoReset) = 0;
    virtual bool IsReceiving() = 0;
    // length: the space offered in, the bytes read out.
    virtual VzResult ReadData(void* buffer, std::int32_t& length) = 0;
    virtual bool PollOverflow() = 0;
    virtual void DrainReceiverFifo() = 0;
    virtual bool SelectAdapter(std::int32_t index) = 0;
    virtual std::int32_t InputPortCount() = 0;
};

// The adapter manager as the worker's input (null: the program's instance,
// looked up at each call).
class AdapterManagerInput final : public WorkerInput {
public:
    explicit AdapterManagerInput(AdapterManager* manager = nullptr) : fixed(manager) {}

    bool Attached() override;
    std::int32_t GetDeviceType() override;
    bool StartReception(bool fullReset) override;
    bool StopReception(bool fifoReset) override;
    bool IsReceiving() override;
    VzResult ReadData(void* buffer, std::int32_t& length) override;
    bool PollOverflow() override;
    void DrainReceiverFifo() override;
    bool SelectAdapter(std::int32_t index) override;
    std::int32_t InputPortCount() override;

private:
    AdapterManager& Manager();
    AdapterManager* fixed;
};

// How the worker starts and stops the SNMP processing thread. Without one
// (a program or a test without the SNMP link) there is nothing to start.
class WorkerSnmpThread {
public:
    virtual ~WorkerSnmpThread() = default;
    // True when the thread object was started (the start gave its object).
    virtual bool Start(CWorkerThread& worker) = 0;
    virtual void Stop() = 0;
    // Gives the started thread its name for a debugger.
    virtual void NameThread(const std::string& name) = 0;
};

class CWorkerThread : public VzBaseThread {
public:
    static constexpr int kReadsPerPass = 4;
    static constexpr std::uint8_t kOverflowPurgeCount = 10;
    static constexpr std::int32_t kReadLength = 0xC00000;       // 12 MiB, one chunk
    static constexpr std::int64_t kMinBufferBytes = 0x2000000;  // 32 MiB
    static constexpr std::int64_t kMaxBufferBytes = 0x40000000; // 1 GiB

    // What the worker uses; an empty member means the program's own.
    struct Collaborators {
        CFileWritingThread* writer = nullptr;         // the writer singleton
        CFileManagementThread* fileManager = nullptr; // the file-management singleton
        CLoggingThread* loggingThread = nullptr;      // the logging singleton
        WorkerSnmpThread* snmpThread = nullptr;       // none: there is no SNMP link to start
        WorkerInput* input = nullptr;                 // the program's adapter manager
        SettingsStore* settings = nullptr;            // GetSettingsStore()
        CKelvraApp* app = nullptr;                    // GetKelvraApp()
        Reporter report;                              // ReportMessage
    };

    // The program's worker, built with the program's collaborators.
    static CWorkerThread& GetInstance();

    CWorkerThread();
    explicit CWorkerThread(const Collaborators& collaborators);
    ~CWorkerThread() override;

    // The recording buffer's size: the "bufsize" option in bytes when it is
    // not -1, else a quarter of the physical memory (an eighth at a memory
    // load of 60 percent or more), within 32 MiB and 1 GiB.
    static std::int64_t BufferSizeBytes(std::int32_t bufsizeOption, const std::optional<os::MemoryStatus>& memory);
    // The 12 MiB chunks needed to hold a size.
    static std::int32_t ChunkCount(std::int64_t sizeBytes);

    // WM_PARSE_PID_FILTER: 1 when the settings' expression became the
    // writer's PID table, 0 when it was refused (the old table stays).
    int OnParsePidFilter();

    std::uint8_t OverflowCount() const { return overflowCount.load(); }
    // The fill level of the recording buffer in percent (0 without one). Read
    // from any thread: the user-interface thread must not wait for a worker
    // that waits for the writer to drain the buffer.
    std::int32_t BufferLoadPercent() const;
    // Bytes put into the recording buffer since the current run started.
    std::uint64_t BytesRead() const { return bytesRead.load(); }
    // The program's SNMP link, which the singleton cannot be built with (it
    // lives above the engine): set before Start. The logging thread gets the
    // trap sink when the worker starts it.
    void SetSnmpLink(WorkerSnmpThread* thread, SnmpTrapSink* trapSink);

    CFileWritingThread* Writer() const { return writer; }
    CFileManagementThread* FileManager() const { return fileManager; }

    // For tests: one idle pass or one message, run on the caller's thread.
    void RunIdlePass() { OnIdle(); }
    int HandleMessage(int id, std::uint64_t wParam, std::uint64_t lParam);

protected:
    // param is not used: the worker and the threads it starts reach the main
    // dialog through MainWindowHolder only.
    bool OnStart(void* param, int priority, std::uint32_t idleTimeoutMs) override;
    void OnStop() override;
    void OnIdle() override;
    int OnMessage(ThreadMessage& message) override;

private:
    int OnStartRecording(std::uint32_t number);
    int OnStopRecording();
    // WM_RECORDING_STOPPED for the current run; the first notice of a run
    // also logs its end.
    void PostRunEnd(std::uint64_t earlierBytes, std::uint64_t currentBytes, const std::string& failure = {});
    int OnSelectAdapter(std::int32_t index);
    int OnRestartFileWriting();
    int OnWriterStopped(std::uint64_t earlierBytes, std::uint64_t currentBytes);
    int OnResetFileIndex();
    int OnGetBufferLoad(std::int32_t* percent);
    void ReadPass();
    void CheckOverflow();
    bool AlwaysReceiving();

    std::atomic<std::uint8_t> overflowCount{0};
    std::uint32_t run = 0;            // the number of the current run; the worker's thread only
    std::atomic<bool> runOpen{false}; // its end is not logged yet (also read at the worker's stop)
    std::atomic<std::uint64_t> bytesRead{0};
    CFileWritingThread* const writer;
    CFileManagementThread* const fileManager;
    WorkerSnmpThread* snmpThread;
    SnmpTrapSink* snmpTrapSink = nullptr;
    CLoggingThread* const loggingThread;

    AdapterManagerInput adapterInput;
    WorkerInput* const input;
    SettingsStore& settings;
    CKelvraApp& app;
    const Reporter report;
    // A failing input is reported once per change of its result.
    RepeatedFailure<VzResult> readFailures;
    RepeatedFailure<> bufferFailures;
};
