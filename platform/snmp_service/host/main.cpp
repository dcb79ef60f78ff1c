// snmp-service: the SNMP service stand-in. Loads the extension agent, serves
// its subtrees with net-snmp (standalone on UDP, or as an AgentX subagent)
// and sends the traps it hands out. Access rules come from the configuration
// file only.
#include "AgentLibrary.h"
#include "ConfigCheck.h"
#include "HostOptions.h"
#include "NetSnmp.h"
#include "QueryPool.h"
#include "SubtreeHandlers.h"
#include "TrapPump.h"
#include "os/SpinWait.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr const char* kAppName = "snmp-service";
int g_stopFd = -1;
volatile std::sig_atomic_t g_running = 1;

void OnSignal(int)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(g_stopFd, &one, sizeof one);
}

void OnStop(int fd, void*)
{
    std::uint64_t v;
    [[maybe_unused]] ssize_t n = read(fd, &v, sizeof v);
    g_running = 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<HostOptions> opt = HostOptions::Parse(argc, argv, error);
    if (!opt) {
        std::fprintf(stderr, "snmp-service: %s\n%s", error.c_str(), HostOptions::Usage());
        return 2;
    }
    if (opt->help) {
        std::fputs(HostOptions::Usage(), stdout);
        return 0;
    }
    if (const std::string why = ConfigCheck::Readable(opt->configFile); !why.empty()) {
        std::fprintf(stderr, "snmp-service: cannot use configuration %s: %s\n", opt->configFile.c_str(), why.c_str());
        return 2;
    }
    const bool subagent = !opt->agentxSocket.empty();

    g_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    snmp_enable_stderrlog();
    // The host serves numeric names only: no MIB modules unless asked for.
    setenv("MIBS", "", 0);
    // Only the listeners of the command line: no SMUX port of its own.
    add_to_init_list(const_cast<char*>("-smux"));
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_OPTIONALCONFIG, opt->configFile.c_str());
    if (subagent) {
        netsnmp_ds_set_boolean(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_ROLE, 1);
        netsnmp_ds_set_string(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_X_SOCKET, opt->agentxSocket.c_str());
    } else {
        netsnmp_ds_set_string(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_PORTS, opt->listen.c_str());
    }
    netsnmp_ds_set_boolean(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_DONT_LOG_TCPWRAPPERS_CONNECTS, 1);
    init_agent(kAppName);
    if (subagent) {
        // reconnect quickly when the master (re)starts
        netsnmp_ds_set_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_AGENTX_PING_INTERVAL, 2);
    } else {
        init_vacm_vars();
        init_usmUser();
    }

    // The configuration and the listener come first: a service that cannot
    // start leaves no area of the agent behind.
    ConfigCheck::Watch(opt->configFile);
    init_snmp(kAppName);
    if (ConfigCheck::Errors() > 0) {
        std::fprintf(stderr, "snmp-service: %s has %d error(s); not started\n", opt->configFile.c_str(),
                     ConfigCheck::Errors());
        snmp_shutdown(kAppName);
        return 2;
    }
    if (!subagent && init_master_agent() != 0) {
        std::fprintf(stderr, "snmp-service: cannot listen on %s\n", opt->listen.c_str());
        snmp_shutdown(kAppName);
        return 1;
    }

    AgentLibrary agent;
    if (!agent.Load(opt->agentPath, error)) {
        std::fprintf(stderr, "snmp-service: %s: %s\n", opt->agentPath.c_str(), error.c_str());
        agent.Unload();
        snmp_shutdown(kAppName);
        return 1;
    }
    QueryPool pool;
    if (!pool.Start()) {
        std::fprintf(stderr, "snmp-service: cannot start the query threads\n");
        agent.Unload();
        snmp_shutdown(kAppName);
        return 1;
    }
    SubtreeHandlers handlers(agent, pool);
    if (!handlers.Register(error)) {
        std::fprintf(stderr, "snmp-service: %s\n", error.c_str());
        pool.Stop();
        handlers.Unregister();
        agent.Unload();
        snmp_shutdown(kAppName);
        return 1;
    }
    TrapPump traps(agent);
    if (!traps.Start())
        std::fprintf(stderr, "snmp-service: the agent gave no trap event; traps are not sent\n");
    register_readfd(g_stopFd, OnStop, nullptr);

    std::fprintf(stdout, "snmp-service: ready (%s)\n", subagent ? opt->agentxSocket.c_str() : opt->listen.c_str());
    std::fflush(stdout);
    // Right after a request or an answer the next event (the agent's
    // answer, the manager's next request) comes within microseconds: the
    // loop looks for it for a moment before it sleeps in select again.
    constexpr std::chrono::microseconds kEventSpin{200};
    auto lookUntil = std::chrono::steady_clock::time_point{};
    while (g_running) {
        const bool look = os::CanSpin() && std::chrono::steady_clock::now() < lookUntil;
        if (agent_check_and_process(look ? 0 : 1) > 0)
            lookUntil = std::chrono::steady_clock::now() + kEventSpin;
        else if (look)
            std::this_thread::yield();
    }

    unregister_readfd(g_stopFd);
    traps.Stop();
    // Queries still running end before the agent goes.
    pool.Stop();
    handlers.Unregister();
    agent.Unload();
    snmp_shutdown(kAppName);
    close(g_stopFd);
    std::fprintf(stdout, "snmp-service: stopped\n");
    return 0;
}
