#pragma once
// One net-snmp handler per subtree the agent announced. Each request is
// forwarded to the agent's query entry point in net-snmp's request phases.
#include "AgentLibrary.h"

#include <string>
#include <vector>

struct netsnmp_handler_registration_s;

class SubtreeHandlers {
public:
    explicit SubtreeHandlers(AgentLibrary& agent) : agent_(agent) {}
    ~SubtreeHandlers();

    bool Register(std::string& error);
    void Unregister();

    AgentLibrary& Agent() { return agent_; }

private:
    AgentLibrary& agent_;
    std::vector<netsnmp_handler_registration_s*> registrations_;
};
