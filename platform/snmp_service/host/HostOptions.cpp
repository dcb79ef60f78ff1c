/*
 * Turns the command line into a HostOptions value or an error text. Arguments are read left to
 * right, and the rules that involve several options are checked once all are read.
 */
#include "HostOptions.h"

#include <cstring>

const char* HostOptions::Usage()
{
    return "usage: snmp-service --agent PATH --config FILE [--listen ADDRESS | --agentx SOCKET]\n"
           "  --agent PATH      the extension agent library to load (libTWSNMP.so)\n"
           "  --config FILE     net-snmp directives: communities, users, trap sinks (no access without them)\n"
           "  --listen ADDRESS  standalone agent on this address only (default udp:127.0.0.1:1161)\n"
           "  --agentx SOCKET   AgentX subagent of the snmpd master at SOCKET instead\n"
           "  --help            this text\n";
}

std::optional<HostOptions> HostOptions::Parse(int argc, char** argv, std::string& error)
{
    HostOptions o;
    // listen has a default, so its content cannot tell whether the option was given.
    bool listenGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Returns before the checks for required options, so --help works alone; a bad
            // argument ahead of it still fails first.
            o.help = true;
            return o;
        }
        auto value = [&](std::string& out) {
            // Takes the next argument whatever it looks like and moves i past it: "--agent
            // --config x" makes "--config" the agent path and then fails on "x". An empty argument
            // counts as missing.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = "missing value for " + arg;
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (arg == "--agent") {
            if (!value(o.agentPath))
                return std::nullopt;
        } else if (arg == "--config") {
            if (!value(o.configFile))
                return std::nullopt;
        } else if (arg == "--listen") {
            if (!value(o.listen))
                return std::nullopt;
            listenGiven = true;
        } else if (arg == "--agentx") {
            if (!value(o.agentxSocket))
                return std::nullopt;
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    if (o.agentPath.empty() || o.configFile.empty()) {
        error = "--agent and --config are required";
        return std::nullopt;
    }
    // Even --listen with the default address conflicts with --agentx.
    if (listenGiven && !o.agentxSocket.empty()) {
        error = "--listen and --agentx exclude each other";
        return std::nullopt;
    }
    return o;
}
