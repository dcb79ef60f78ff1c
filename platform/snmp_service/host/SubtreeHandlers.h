#pragma once
// One net-snmp handler per subtree the agent announced. Each request is
// forwarded to the agent's query entry point in net-snmp's request phases,
// as a delegated request: the query runs on a pool thread and the answer is
// filled in on the loop when it is there, so requests to different
// recorders do not wait for each other.
#include "AgentLibrary.h"
#include "QueryPool.h"

#include <string>
#include <vector>

struct netsnmp_handler_registration_s;

class SubtreeHandlers {
public:
    SubtreeHandlers(AgentLibrary& agent, QueryPool& pool) : agent(agent), pool(pool) {}
    ~SubtreeHandlers();

    bool Register(std::string& error);
    void Unregister();

    AgentLibrary& Agent() { return agent; }
    QueryPool& Pool() { return pool; }

private:
    AgentLibrary& agent;
    QueryPool& pool;
    std::vector<netsnmp_handler_registration_s*> registrations;
};
