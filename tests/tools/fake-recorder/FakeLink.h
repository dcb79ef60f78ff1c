#pragma once
// A recorder's side of the shared-memory link, as small as a test tool
// needs: attach, connect and keep alive, acknowledge, read requests, answer,
// send traps, give the session up. Result codes follow the recorder's link.
#include "os/SharedMemory.h"
#include "twsnmp/SnmpProtocol.h"
#include "twsnmp/SnmpWake.h"

#include <chrono>
#include <cstdint>
#include <string>

class FakeLink {
public:
    enum : int {
        kOk = 0,
        kNoSession = 4,
        kNoAgent = 5,
        kNotMapped = 7,
        kNotConnected = 8,
        kRingFull = 9,
        kEmpty = 10,
        kNotCreated = 2001,
        kInOpenFailed = 2002,
        kOutOpenFailed = 2003,
    };

    ~FakeLink();

    int Connect(std::uint8_t id, std::uint8_t inst, bool connected);
    int ConnectAck(std::uint8_t id, std::uint8_t inst);
    int ReadRequest(SnmpLinkRecord& out, std::uint8_t id, std::uint8_t inst);
    // Sleeps until a request is waiting (woken by the agent) or timeout.
    void WaitForRequest(std::chrono::microseconds timeout);
    int SendResponse(const SnmpLinkRecord& record, std::uint8_t id, std::uint8_t inst);
    int SendTrap(const SnmpLinkRecord& record);
    int Disconnect(std::uint8_t id, std::uint8_t inst);
    // Drops this process's views of the session (after the agent closed it).
    void Forget();
    bool FindFreeInstance(std::uint8_t id, std::uint8_t& inst);
    bool IsInstanceFree(std::uint8_t id, std::uint8_t inst);
    // Why no agent was reached last (empty once one is).
    const std::string& Unreachable() const { return why; }

private:
    bool Attach();
    int Session(std::uint8_t id, std::uint8_t inst) const;

    os::SharedMemory mainArea;
    os::SharedMemory inArea;
    os::SharedMemory outArea;
    SnmpWake inWake;
    SnmpWake outWake;
    int session = -1;
    std::string why;
};
