// bench_snmp: GETs through snmp-service + TWSNMP + fake-recorder, and
// through the real program (kelvra, offscreen, remote control on: the SNMP
// processing thread and the window's handler), beside a private snmpd
// answering sysDescr.0, all on loopback, in one run:
//   - latency (median, p90) of sequential GETs,
//   - request rate with 1 and 8 concurrent managers,
//   - the time of a whole walk of the program's subtree (GETNEXT and
//     GETBULK; the median of five), beside snmpd's time per object of its
//     MIB-2,
//   - the CPU the program's window and SNMP threads spend per GET, and how
//     often the service's and the program's threads sleep per GET,
//   - latency of a healthy recorder while another recorder's requests wait;
// then the three target figures beside snmpd's, and the machine's load.
// Usage: bench_snmp [--count N] [--seconds S]   (run from build/bin)
#include "common/ChildProcess.h"
#include "common/FreePort.h"
#include "common/Tools.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
using testsupport::FreeUdpPort;
using testsupport::TestProcess;
using testsupport::ToolPath;

std::string g_dir;

struct Target {
    std::string name;
    std::string peer;
    std::vector<oid> var;
};

std::vector<oid> Parse(const char* text)
{
    oid buf[MAX_OID_LEN];
    size_t len = MAX_OID_LEN;
    read_objid(text, buf, &len);
    return std::vector<oid>(buf, buf + len);
}

// One manager: its own session, used by one thread only.
class Manager {
public:
    explicit Manager(const Target& t) : target(t)
    {
        netsnmp_session s;
        snmp_sess_init(&s);
        s.version = SNMP_VERSION_2c;
        s.peername = const_cast<char*>(t.peer.c_str());
        s.community = reinterpret_cast<u_char*>(const_cast<char*>("public"));
        s.community_len = 6;
        s.timeout = 5000000;
        s.retries = 0;
        handle = snmp_sess_open(&s);
    }
    ~Manager()
    {
        if (handle)
            snmp_sess_close(handle);
    }
    // True for an answer without error.
    bool Get()
    {
        if (!handle)
            return false;
        netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
        snmp_add_null_var(pdu, target.var.data(), target.var.size());
        netsnmp_pdu* response = nullptr;
        const int st = snmp_sess_synch_response(handle, pdu, &response);
        const bool ok = st == STAT_SUCCESS && response && response->errstat == SNMP_ERR_NOERROR &&
                        response->variables && response->variables->type == ASN_OCTET_STR;
        if (response)
            snmp_free_pdu(response);
        return ok;
    }

    // GETNEXTs (or GETBULKs of `repetitions` names each) from the target's
    // name while the answers stay below it; the number of variables, -1 on
    // a failure.
    int Walk(int repetitions = 0)
    {
        if (!handle)
            return -1;
        std::vector<oid> at = target.var;
        for (int n = 0;;) {
            netsnmp_pdu* pdu = snmp_pdu_create(repetitions > 0 ? SNMP_MSG_GETBULK : SNMP_MSG_GETNEXT);
            if (repetitions > 0) {
                pdu->non_repeaters = 0;
                pdu->max_repetitions = repetitions;
            }
            snmp_add_null_var(pdu, at.data(), at.size());
            netsnmp_pdu* response = nullptr;
            const int st = snmp_sess_synch_response(handle, pdu, &response);
            if (st != STAT_SUCCESS || !response || response->errstat != SNMP_ERR_NOERROR || !response->variables) {
                if (response)
                    snmp_free_pdu(response);
                return -1;
            }
            bool inside = true;
            for (const netsnmp_variable_list* v = response->variables; v && inside; v = v->next_variable) {
                inside = v->type != SNMP_ENDOFMIBVIEW && v->type != SNMP_NOSUCHOBJECT &&
                         v->name_length > target.var.size() &&
                         std::equal(target.var.begin(), target.var.end(), v->name);
                if (inside) {
                    at.assign(v->name, v->name + v->name_length);
                    ++n;
                }
            }
            snmp_free_pdu(response);
            if (!inside)
                return n;
        }
    }

private:
    Target target;
    void* handle = nullptr;
};

bool WaitAnswering(const Target& t, double seconds)
{
    Manager m(t);
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (m.Get())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct Latency {
    double median = 0, p90 = 0;
    int failed = 0;
};

Latency Sequential(const Target& t, int count)
{
    Manager m(t);
    std::vector<double> ms;
    Latency out;
    for (int i = 0; i < count; ++i) {
        const auto a = Clock::now();
        if (!m.Get())
            ++out.failed;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    std::sort(ms.begin(), ms.end());
    out.median = ms[ms.size() / 2];
    out.p90 = ms[ms.size() * 9 / 10];
    return out;
}

double Rate(const Target& t, int managers, double seconds, int& failed)
{
    std::atomic<long> done{0}, bad{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int k = 0; k < managers; ++k) {
        threads.emplace_back([&] {
            Manager m(t);
            while (!go)
                std::this_thread::yield();
            const auto end = Clock::now() + std::chrono::duration<double>(seconds);
            while (Clock::now() < end) {
                if (m.Get())
                    ++done;
                else
                    ++bad;
            }
        });
    }
    const auto a = Clock::now();
    go = true;
    for (std::thread& th : threads)
        th.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - a).count();
    failed = int(bad);
    return double(done) / elapsed;
}

// CPU time of a process's threads by name, in microseconds (the
// scheduler's own count, so waiting for a CPU does not count).
std::map<std::string, double> ThreadCpu(pid_t pid)
{
    std::map<std::string, double> cpu;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream comm(task.path() / "comm"), sched(task.path() / "schedstat");
        std::string name;
        double ns = 0;
        if (std::getline(comm, name) && (sched >> ns))
            cpu[task.path().filename() == std::to_string(pid) ? "main" : name] += ns / 1000.0;
    }
    return cpu;
}
// How often a process's threads went to sleep (each costs a wake-up to
// come back, which on an idle virtual processor is what a GET waits for).
long Sleeps(pid_t pid)
{
    long total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::atol(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
    }
    return total;
}
} // namespace

int main(int argc, char** argv)
{
    int count = 500;
    double seconds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--count") == 0)
            count = std::max(10, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(0.5, std::atof(argv[i + 1]));
    }
    char tmpl[] = "/tmp/bench-snmp-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    g_dir = tmpl;
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average at the start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    setenv("MIBS", "", 1);
    setenv("SNMP_PERSISTENT_DIR", g_dir.c_str(), 1);
    setenv("SNMPCONFPATH", g_dir.c_str(), 1);
    // The areas in a folder of this run's own, in memory as /run is.
    char areas[] = "/dev/shm/bench-snmp-XXXXXX";
    const std::string areaDir = mkdtemp(areas) ? std::string(areas) : g_dir;
    setenv("TWSNMP_SHM_DIR", (areaDir + "/shm").c_str(), 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    init_snmp("bench_snmp");

    const int servicePort = FreeUdpPort();
    const int snmpdPort = FreeUdpPort();
    const std::string conf = g_dir + "/service.conf";
    FILE* f = std::fopen(conf.c_str(), "w");
    std::fputs("rocommunity public 127.0.0.1\n", f);
    std::fclose(f);
    const std::string snmpdConf = g_dir + "/snmpd.conf";
    f = std::fopen(snmpdConf.c_str(), "w");
    std::fprintf(f, "agentaddress udp:127.0.0.1:%d\nrocommunity public 127.0.0.1\n", snmpdPort);
    std::fclose(f);

    // Each server ends with this program, also when it is killed.
    TestProcess service, snmpd, healthy, kelvra, slow;
    service.Start({ToolPath("snmp-service"), "--agent", ToolPath("../lib/libTWSNMP.so"), "--config", conf, "--listen",
                   "udp:127.0.0.1:" + std::to_string(servicePort)},
                  g_dir + "/service.log");
    snmpd.Start({"snmpd", "-f", "-Lo", "-C", "-c", snmpdConf, "-I", "-smux", "-p", g_dir + "/snmpd.pid"},
                g_dir + "/snmpd.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    healthy.Start({ToolPath("fake-recorder")}, "/dev/null");

    const Target recorder{"snmp-service + recorder", "udp:127.0.0.1:" + std::to_string(servicePort),
                          Parse(".1.3.6.1.4.1.47251.4.1.2.7")};
    const Target plain{"snmpd sysDescr.0", "udp:127.0.0.1:" + std::to_string(snmpdPort), Parse(".1.3.6.1.2.1.1.1.0")};
    // The program, once the fake holds instance 1: it takes instance 2.
    const std::string profile = g_dir + "/kelvra.conf";
    f = std::fopen(profile.c_str(), "w");
    std::fprintf(f,
                 "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:4702145000_01\n[4702145000_01]\n"
                 "Record File=s:%s/rec\n[SnmpEnable]\nRemote Control Status=i:1\n",
                 g_dir.c_str());
    std::fclose(f);
    const Target program{"snmp-service + kelvra", recorder.peer, Parse(".1.3.6.1.4.1.47251.4.2.2.7")};
    const Target programTree{"", recorder.peer, Parse(".1.3.6.1.4.1.47251.4.2")};
    int rc = 0;
    if (WaitAnswering(recorder, 15)) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("KELVRA_PROFILE", profile.c_str(), 1);
        kelvra.Start({ToolPath("kelvra"), "-bufsize", "32"}, g_dir + "/kelvra.log");
    }
    if (!WaitAnswering(recorder, 15) || !WaitAnswering(plain, 15) || !WaitAnswering(program, 30)) {
        std::fprintf(stderr, "bench_snmp: the servers did not answer (logs in %s)\n", g_dir.c_str());
        rc = 1;
    } else {
        std::printf("%-28s %10s %10s %12s %12s\n", "target", "median ms", "p90 ms", "1 mgr req/s", "8 mgr req/s");
        struct Result {
            Latency latency;
            double one = 0, eight = 0;
        };
        std::map<const Target*, Result> results;
        std::map<std::string, double> programCpu;
        double programRequests = 0;
        double sleepsPerGet[2] = {};
        for (const Target* t : {&recorder, &program, &plain}) {
            Result& r = results[t];
            const long sleptBefore[2] = {Sleeps(service.Pid()), Sleeps(kelvra.Pid())};
            r.latency = Sequential(*t, count);
            if (t == &program) {
                sleepsPerGet[0] = double(Sleeps(service.Pid()) - sleptBefore[0]) / count;
                sleepsPerGet[1] = double(Sleeps(kelvra.Pid()) - sleptBefore[1]) / count;
            }
            int f1 = 0, f8 = 0;
            r.one = Rate(*t, 1, seconds, f1);
            const std::map<std::string, double> before = ThreadCpu(kelvra.Pid());
            const auto a = Clock::now();
            r.eight = Rate(*t, 8, seconds, f8);
            if (t == &program) {
                programRequests = r.eight * std::chrono::duration<double>(Clock::now() - a).count();
                for (const auto& [name, us] : ThreadCpu(kelvra.Pid()))
                    programCpu[name] = us - (before.count(name) ? before.at(name) : 0.0);
            }
            std::printf("%-28s %10.3f %10.3f %12.0f %12.0f", t->name.c_str(), r.latency.median, r.latency.p90, r.one,
                        r.eight);
            if (r.latency.failed + f1 + f8)
                std::printf("   (%d failed)", r.latency.failed + f1 + f8);
            std::printf("\n");
            std::fflush(stdout);
        }
        // The walks, one object per request and ten per request; the median
        // of a few, since one walk is a single sample.
        const Target plainTree{"", plain.peer, Parse(".1.3.6.1.2.1")};
        constexpr int kWalks = 5;
        double walkMs[2][2] = {};
        int walked[2][2] = {};
        for (int bulk = 0; bulk < 2; ++bulk) {
            for (int which = 0; which < 2; ++which) {
                Manager m(which == 0 ? programTree : plainTree);
                std::vector<double> ms;
                for (int i = 0; i < kWalks; ++i) {
                    const auto a = Clock::now();
                    walked[which][bulk] = m.Walk(bulk ? 10 : 0);
                    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
                }
                std::sort(ms.begin(), ms.end());
                walkMs[which][bulk] = ms[kWalks / 2];
            }
            std::printf("%-28s %10.1f ms for %d variables; snmpd %.3f ms per object (%d)\n",
                        bulk ? "walk, GETBULK of 10" : "walk of kelvra's subtree", walkMs[0][bulk], walked[0][bulk],
                        walked[1][bulk] > 0 ? walkMs[1][bulk] / walked[1][bulk] : 0.0, walked[1][bulk]);
        }
        if (programRequests > 0)
            std::printf("%-28s window's thread %.0f us, SNMP thread %.0f us per GET (8 managers)\n", "kelvra's CPU",
                        programCpu["main"] / programRequests, programCpu["SnmpProcessingT"] / programRequests);
        std::printf("%-28s snmp-service %.1f, kelvra %.1f (one manager)\n", "sleeps per GET", sleepsPerGet[0],
                    sleepsPerGet[1]);
        const Result& k = results[&program];
        const Result& d = results[&plain];
        std::printf("\ntargets, kelvra beside snmpd in this run:\n");
        std::printf("  8 managers: %.0f req/s, %.0f%% of snmpd's %.0f (at least 50%%)\n", k.eight,
                    d.eight > 0 ? 100.0 * k.eight / d.eight : 0.0, d.eight);
        std::printf("  walk of its subtree: %.1f ms (at most 50 ms); snmpd %.3f ms per object\n", walkMs[0][0],
                    walked[1][0] > 0 ? walkMs[1][0] / walked[1][0] : 0.0);
        std::printf("  one manager's median GET: %.3f ms (at most 0.3 ms); snmpd %.3f ms\n", k.latency.median,
                    d.latency.median);
        std::fflush(stdout);
        // A second recorder that never answers in time: its requests wait
        // the agent's whole budget while the healthy one is asked.
        slow.Start({ToolPath("fake-recorder"), "--delay-ms", "600000"}, "/dev/null");
        const Target stuck{"", recorder.peer, Parse(".1.3.6.1.4.1.47251.4.3.2.7")};
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        std::atomic<bool> stop{false};
        std::thread waiting([&] {
            Manager m(stuck);
            while (!stop)
                m.Get();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Latency l = Sequential(recorder, std::min(count, 200));
        std::printf("%-28s %10.3f %10.3f   (while instance 3 waits%s)\n", "healthy recorder", l.median, l.p90,
                    l.failed ? ", some failed" : "");
        stop = true;
        waiting.join();
    }
    slow.Stop();
    kelvra.Stop();
    healthy.Stop();
    service.Stop();
    snmpd.Stop();
    if (getloadavg(load, 3) == 3)
        std::printf("load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    // After the shutdown, which writes net-snmp's persistent state into the folder.
    snmp_shutdown("bench_snmp");
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    std::filesystem::remove_all(areaDir, ec);
    return rc;
}
