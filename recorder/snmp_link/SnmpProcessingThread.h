#pragma once
// Keeps the recorder connected to the SNMP agent while remote control is on:
// connects and keeps the session alive on every WM_SNMP_CONNECT (the main
// window's 2-second timer), hands each request to the main window as
// WM_SNMP_REQUEST, writes the window's WM_SNMP_RESPONSE back, and sends the
// log lines it is given (WM_SNMP_TRAP) as traps. All link state lives on
// this thread; others reach it through its queue only.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/recording/WorkerThread.h"
#include "engine/threads/RepeatedFailure.h"
#include "engine/threads/Reporter.h"
#include "engine/threads/SnmpTrapSink.h"
#include "engine/threads/VzBaseThread.h"
#include "res/StringIds.h"
#include "snmp_link/LinkResult.h"
#include "twsnmp/SnmpProtocol.h"

class CLoggingThread;
class SnmpLink;

// Status texts posted to the main window: IDS_SNMP_CONNECT_FAILED,
// IDS_SNMP_DISCONNECTED, IDS_SNMP_CONNECTING and this base + the instance.
inline constexpr int IDS_SNMP_CONNECTED_BASE = int(IDS_SNMP_CONNECTED_INSTANCE_BASE);

class CSnmpProcessingThread final : public VzBaseThread, public WorkerSnmpThread, public SnmpTrapSink {
public:
    static constexpr std::uint32_t kIdleWaitMs = 10;
    // Longer than one manager's round trip through the window, so that its
    // next request, too, is found without a sleep.
    static constexpr std::chrono::microseconds kRequestSpin{500};
    static constexpr std::size_t kMaxTrapText = 956;

    // What the thread uses; an empty member means the program's own.
    struct Collaborators {
        CLoggingThread* logging = nullptr; // the logging singleton
        SnmpLink* link = nullptr;          // the process's link
        Reporter report;                   // ReportMessage
    };

    static CSnmpProcessingThread& GetInstance();

    CSnmpProcessingThread();
    explicit CSnmpProcessingThread(const Collaborators& collaborators);
    ~CSnmpProcessingThread() override;

    // Starts the thread once (later calls return false).
    bool Start(CWorkerThread& worker) override;
    // Stops the thread and gives the session up.
    void Stop() override;
    void NameThread(const std::string& name) override { SetThreadName(name); }

    // Queues the message and wakes the thread, also from a wait for requests.
    bool PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam) override;

    // The window's response to a request, written and the agent woken on
    // the caller's thread (the window's) instead of passing through this
    // thread's queue; true when the link took it. Requests are answered one
    // at a time, in the order they were handed over, so the responses keep
    // that order.
    bool AnswerRequest(const SnmpLinkRecord& response);

    // Read from other threads for display and tests only.
    bool RemoteControl() const { return remoteControl; }
    bool Connecting() const { return connecting; }
    bool Connected() const { return connected; }
    bool TrapSending() const { return trapSending; }
    std::uint8_t Instance() const { return apInst; }

protected:
    bool OnStart(void* param, int priority, std::uint32_t idleTimeoutMs) override;
    void OnStop() override;
    void OnIdle() override;
    int OnMessage(ThreadMessage& message) override;

private:
    void ConnectSnmp();
    void CompleteConnect();
    // True when a request went to the window.
    bool PollSnmpInput();
    void OnDisconnected();
    int OnSnmpResponse(std::uint64_t record);
    int SendTrapRecord(std::uint64_t level, std::uint64_t text);
    int OnDisconnect();
    void PostStatus(int stringId);

    std::atomic<bool> remoteControl{false};
    std::atomic<bool> connecting{false};
    std::atomic<bool> connected{false};
    bool titleToggle = false;
    bool failureReported = false;
    // The status bar shows a failure to connect once per change of condition,
    // not every two seconds over every other text.
    enum class ConnectFailure { NoInstance, Unreachable, SessionLost };
    RepeatedFailure<ConnectFailure> connectFailures;
    bool keepInstance = false; // our session just ended: its slot is being freed
    bool ackRefused = false;   // the last acknowledge found the slot taken
    std::atomic<bool> trapSending{true};
    std::atomic<std::uint8_t> apId{4};
    std::atomic<std::uint8_t> apInst{1};
    std::uint16_t trapSeq = 0;
    bool started = false;
    CWorkerThread* worker = nullptr; // kept only

    CLoggingThread* const logging;
    SnmpLink& link;
    const Reporter report;
};
