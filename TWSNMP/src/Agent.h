#pragma once
// The extension agent's state inside the SNMP service host: the main area,
// the session areas, the locks, the worker thread and the trap event.
#include "AgentSettings.h"
#include "DiagnosticDirectory.h"
#include "NextName.h"
#include "os/Clock.h"
#include "os/SharedMemory.h"
#include "snmputil/SnmpExtensionApi.h"
#include "twsnmp/SnmpProtocol.h"
#include "twsnmp/SnmpWake.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CAgent {
public:
    static CAgent& Instance();

    // Load and unload inside a host; see SnmpExtension.h.
    bool Attach(const char* hostImage);
    void Detach();
    BOOL Init(HANDLE* trapEventOut, AsnObjectIdentifier* supportedView);
    BOOL InitEx(AsnObjectIdentifier* supportedView);
    BOOL Query(BYTE requestType, SnmpVarBindList* bindings, AsnInteger32* errorStatus, AsnInteger32* errorIndex);
    BOOL Trap(AsnObjectIdentifier* enterprise, AsnInteger32* genericTrap, AsnInteger32* specificTrap,
              AsnTimeticks* timeStamp, SnmpVarBindList* bindings);

    // One pass of the worker thread (without its sleep).
    void WorkerPass();
    // Reads the main ring until it is empty or a record of another kind stops
    // it; true when a trap record was seen.
    bool DrainMainRing();
    void HandleConnectionRequest(const SnmpLinkRecord& record);
    // 0..15, or 255.
    std::uint8_t FindFreeSession() const;
    std::uint16_t NextSequenceNumber(unsigned session);
    bool ReadReplyRecord(unsigned session, SnmpLinkRecord& out);
    bool WriteRequestRecord(unsigned session, const SnmpLinkRecord& record);

    // Tests: a clock of their own, passes driven by hand, a shorter reply wait.
    void SetClock(const os::Clock* replacement) { clock = replacement ? replacement : &os::GetSystemClock(); }
    void SetWorkerAutostart(bool on) { workerAutostart = on; }
    void SetReplyPoll(unsigned intervalMs, unsigned totalMs)
    {
        pollMs = intervalMs;
        budgetMs = totalMs;
    }
    bool IsService() const { return isService; }
    const std::string& HostName() const { return hostName; }
    TWSNMP_COMBufferHeaderLine* Header() const;
    // The agent holds views of the session's areas.
    bool HoldsViews(unsigned session) const;
    const DiagnosticDirectory& Diagnostics() const { return diag; }

    static constexpr unsigned kPassMs = 50;
    static constexpr unsigned kSilenceLimit = 80;
    static constexpr unsigned kAlivePasses = 1000;

private:
    CAgent() = default;

    void WorkerLoop(std::stop_token stop);
    void StopWorker();
    void StopLog();
    void WriteHeartbeat();
    void WriteAliveFile();
    void SuperviseSessions();
    // Under the session's lock.
    void CloseSessionLocked(unsigned s);
    void ReleaseViewsLocked(unsigned s);
    std::uint8_t FreeSessionFrom(unsigned from) const;
    // Makes the IN and OUT areas of a slot: 0, EPERM for a name held by
    // another user (`refused` names it), or another errno.
    int CreateSessionAreasLocked(unsigned s, std::string& refused);
    void OpenSessionLocked(unsigned s, const SnmpLinkRecord& record);
    void ResetSilence(std::uint16_t pen, std::uint8_t id, std::uint8_t inst);
    void Trace(const char* file, const std::string& line) const;

    // Request forwarding (RequestForwarding.cpp)
    struct PendingReply {
        std::uint16_t seq = 0;
        unsigned views = 0; // the viewsGeneration it was written under
        bool answered = false;
        SnmpLinkRecord answer{};
        std::condition_variable wake; // its answer came, or the watch is its own
    };
    // GET, SET or the SET's check of one binding (the record type); a SET's
    // records carry its number.
    AsnInteger32 HandleRequest(std::uint8_t type, SnmpVarBind& binding, std::uint64_t setNumber = 0);
    AsnInteger32 HandleGetNext(SnmpVarBind& binding);
    std::vector<NextName::Instance> ConnectedInstances(std::uint16_t enterprise) const;
    // Writes the request (its pen, application id and instance name the
    // session) and waits for its answer: noError with `answer`, noSuchName
    // without such a connected session, or no answer in time.
    AsnInteger32 Forward(SnmpLinkRecord& request, SnmpLinkRecord& answer);
    // Under the session's lock: gives each answer in the IN ring to the
    // request that waits for it; one that no request waits for any more (a
    // late answer) is dropped.
    void TakeRepliesLocked(unsigned s);
    // Under the session's lock: the oldest request still waiting takes the
    // watch of the IN ring.
    void PassWatchLocked(unsigned s);
    // Waits, within the lock, until `mine` is answered (true), the deadline
    // passed or the session ended (false).
    bool AwaitReply(unsigned s, std::unique_lock<std::mutex>& lock, PendingReply& mine,
                    std::chrono::steady_clock::time_point deadline);
    AsnInteger32 AnswerSessionList(SnmpVarBind& binding);

    std::atomic<const os::Clock*> clock{&os::GetSystemClock()};
    // Numbers of SETs, begun from the time of loading: a recorder that
    // outlives this agent never takes a new SET for one it checked before.
    std::atomic<std::uint64_t> setNumbers{
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch() / std::chrono::nanoseconds(1))};
    bool workerAutostart = true;
    unsigned pollMs = 50;
    unsigned budgetMs = 2050;

    bool attached = false;
    bool isService = false;
    std::string hostName;
    AgentSettings settings;
    DiagnosticDirectory diag;

    os::SharedMemory mainArea;
    os::SharedMemory inAreas[SNMP_MAX_SESSIONS];
    os::SharedMemory outAreas[SNMP_MAX_SESSIONS];
    // Rung by the recorder when it answered, and by the agent when it wrote
    // a request: neither side waits a whole poll for the other. A request
    // waits on the IN wake-up without the session's lock: it holds the
    // wake-up while it waits, also when the session ends meanwhile.
    std::shared_ptr<SnmpWake> inWake[SNMP_MAX_SESSIONS];
    SnmpWake outWake[SNMP_MAX_SESSIONS];
    // Requests written into a session's OUT ring and waiting for their
    // answers, oldest first (under the session's lock). Several may be on
    // their way: the recorder answers them one at a time in the order they
    // were written, and each answer goes to the request whose number it
    // carries. The oldest one watches the IN ring; the others sleep until
    // it hands them their answer or the watch.
    std::vector<PendingReply*> pending[SNMP_MAX_SESSIONS];
    // Counts the releases of a slot's views: a request knows its session.
    unsigned viewsGeneration[SNMP_MAX_SESSIONS]{};
    // The (pen, id, instance) the views of a session were made for.
    std::uint32_t viewOwner[SNMP_MAX_SESSIONS]{};
    std::atomic<bool> holdsViews[SNMP_MAX_SESSIONS]{};
    // The refusal of a slot's area was said (until the slot serves again).
    bool slotRefused[SNMP_MAX_SESSIONS]{};

    mutable std::mutex sessionLock[SNMP_MAX_SESSIONS];
    std::mutex trapLock;
    std::uint16_t seq[SNMP_MAX_SESSIONS]{};

    SnmpEventObject trapEvent{-1};
    std::jthread worker;
    std::mutex sleepLock;
    std::condition_variable_any sleepCv;

    std::atomic<std::uint64_t> startTick{0};
    unsigned regCounter = 0;
    unsigned passCounter = 0;
    unsigned workerTrapCounter = 0;
    unsigned sentTrapCounter = 0;
};
