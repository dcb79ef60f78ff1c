#pragma once
// The recorder's side of the shared-memory link to the SNMP agent: attach to
// the agent's main area, ask for a session and keep it alive, acknowledge
// it, take requests, write responses and traps, give the session up. The
// link only opens the agent's areas, it never creates them. Used from the
// SNMP processing thread, which alone changes the session's views; the
// window's thread writes its responses (SendResponse) and any thread may
// call Notify.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "os/SharedMemory.h"
#include "snmp_link/LinkResult.h"
#include "twsnmp/SnmpProtocol.h"
#include "twsnmp/SnmpWake.h"

class SnmpLink {
public:
    // An agent whose heartbeat has not moved for this long is taken as gone.
    static constexpr std::chrono::seconds kHeartbeatTimeout{10};

    static SnmpLink& GetInstance();

    SnmpLink() = default;
    ~SnmpLink();
    SnmpLink(const SnmpLink&) = delete;
    SnmpLink& operator=(const SnmpLink&) = delete;

    // Connect record (request or keep-alive); `connected` makes it check
    // that the session still exists.
    LinkResult Connect(std::uint8_t id, std::uint8_t instance, bool connected);
    LinkResult ConnectAck(std::uint8_t id, std::uint8_t instance);
    LinkResult Disconnect(std::uint8_t id, std::uint8_t instance);
    // Drops this process's views of a session the agent closed.
    void DropSession();

    bool IsInstanceFree(std::uint8_t id, std::uint8_t instance);
    bool FindFreeInstance(std::uint8_t id, std::uint8_t& instance);

    LinkResult SendResponse(const SnmpLinkRecord& record, std::uint8_t id, std::uint8_t instance);
    LinkResult ReadRequest(SnmpLinkRecord& buffer, std::uint8_t id, std::uint8_t instance);
    LinkResult SendTrap(const SnmpLinkRecord& record, std::uint8_t id, std::uint8_t instance);

    bool IsAttached() const;
    bool HasSessionViews() const;
    bool IsResponseRingFull() const;
    bool IsRequestRingEmpty() const;
    // The slot at the IN ring's write index and at the OUT ring's read index
    // (nullptr without a mapped session).
    SnmpLinkRecord* NextResponseSlot();
    SnmpLinkRecord* NextRequestSlot();

    // Sleeps until a request lands, Notify is called, or the timeout ends;
    // not at all when `ready` (asked once the wait is armed) is true.
    // Without a session it only waits for Notify or the timeout. `spin`: how
    // long to watch for a request before sleeping (see SnmpWake::Wait).
    void WaitForRequest(std::chrono::microseconds timeout, const std::function<bool()>& ready,
                        std::chrono::microseconds spin = std::chrono::microseconds(0));
    // Ends a WaitForRequest early (any thread).
    void Notify();

private:
    // Under `views`.
    LinkResult AttachLocked();
    void DetachLocked();
    void DropSessionLocked();
    bool AgentGoneLocked();
    int SessionLocked(std::uint8_t id, std::uint8_t instance) const;
    void CheckAlive(const std::string& line) const;

    // Guards the views and the session they belong to: a response may be
    // written from another thread while this one changes them.
    mutable std::mutex views;
    os::SharedMemory main;
    os::SharedMemory in;
    os::SharedMemory out;
    int session = -1; // the session whose areas are mapped here
    std::uint8_t heldId = 0;
    std::uint8_t heldInstance = 0;
    std::string refusal; // the refused folder said last
    std::int64_t lastHeartbeat = 0;
    std::chrono::steady_clock::time_point heartbeatSeen{};

    // The OUT ring's wake-up is rung by the agent and by Notify; guarded
    // against being closed while another thread rings it.
    std::mutex wakeLock;
    SnmpWake inWake;
    SnmpWake outWake;
    // Stands in for the OUT wake-up while there is no session.
    std::mutex idleLock;
    std::condition_variable idleSignal;
    std::uint64_t notifications = 0;
};
