#pragma once
// Watches the agent's trap event on the net-snmp loop and sends what the
// agent hands out: one notification per SnmpExtensionTrap call that returns
// TRUE. net-snmp sends it as v2c to trap2sink sinks and as v1 (enterprise,
// generic, specific) to trapsink sinks, or to the master in AgentX mode.
#include "AgentLibrary.h"

class TrapPump {
public:
    explicit TrapPump(AgentLibrary& agent) : agent(agent) {}
    ~TrapPump();
    bool Start();
    void Stop();
    // Calls the agent until it has nothing more; returns the traps sent.
    int Drain();

private:
    AgentLibrary& agent;
    int fd = -1;
};
