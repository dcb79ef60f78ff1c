#pragma once
// Command line of snmp-service.
#include <optional>
#include <string>

struct HostOptions {
    std::string agentPath;
    std::string configFile;
    std::string listen = "udp:127.0.0.1:1161";
    std::string agentxSocket; // non-empty: run as an AgentX subagent
    bool help = false;        // --help: print the usage, nothing else

    // The options, or nothing with `error` set.
    static std::optional<HostOptions> Parse(int argc, char** argv, std::string& error);
    static const char* Usage();
};
