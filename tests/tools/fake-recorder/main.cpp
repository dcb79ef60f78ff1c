// fake-recorder: connects to the SNMP agent as a recorder instance would
// (enterprise 47251, application 4, the first free instance), keeps its
// session alive, answers requests from a small fixed table and sends traps.
//   --delay-ms N        answer requests N ms late
//   --delay-count N     only the first N requests are late (default: all)
//   --silent-after S    after S seconds send and answer nothing any more
//   --trap TEXT         send TEXT as a trap (level 1) once connected; repeatable
//   --run-seconds S     exit after S seconds (default: on SIGTERM or SIGINT)
//   --keepalive-ms N    keep-alive period (default 2000)
// Progress goes to standard output, one line per event.
#include "FakeLink.h"
#include "FakeMib.h"
#include "twsnmp/SnmpRecord.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct Options {
    long delayMs = 0;
    long delayCount = -1;
    double silentAfter = -1;
    double runSeconds = -1;
    long keepAliveMs = 2000;
    std::vector<std::string> traps;
};

constexpr const char* kUsage =
    "usage: fake-recorder [--delay-ms N] [--delay-count N] [--silent-after SECONDS] [--trap TEXT] "
    "[--run-seconds S] [--keepalive-ms N]\n";

bool IsHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

bool Parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* v = argv[++i];
        if (a == "--delay-ms")
            o.delayMs = std::atol(v);
        else if (a == "--delay-count")
            o.delayCount = std::atol(v);
        else if (a == "--silent-after")
            o.silentAfter = std::atof(v);
        else if (a == "--run-seconds")
            o.runSeconds = std::atof(v);
        else if (a == "--keepalive-ms")
            o.keepAliveMs = std::atol(v);
        else if (a == "--trap")
            o.traps.emplace_back(v);
        else
            return false;
    }
    return o.delayMs >= 0 && o.keepAliveMs > 0;
}

void Say(const char* fmt, auto... args)
{
    std::printf(fmt, args...);
    std::printf("\n");
    std::fflush(stdout);
}

struct Pending {
    Clock::time_point due;
    SnmpLinkRecord answer;
};
} // namespace

int main(int argc, char** argv)
{
    if (IsHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options opt;
    if (!Parse(argc, argv, opt)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    constexpr std::uint8_t id = SNMP_RECORDER_APP_ID;
    FakeLink link;
    FakeMib mib;
    std::uint8_t inst = 0;
    bool connecting = false, connected = false, trapsSent = false;
    // Right after the agent closed our session its slot may still read held
    // for a moment: the instance is asked for again, not chosen anew.
    bool keepInstance = false;
    // The acknowledge found the slot not waiting for us: held by another
    // recorder, or still our old session being closed. The next keep-alive
    // tells them apart.
    bool ackRefused = false;
    std::uint16_t trapSeq = 0;
    long answered = 0;
    std::deque<Pending> pending;
    const auto start = Clock::now();
    auto nextKeepAlive = start;
    bool saidSilent = false;
    std::string unreachable;

    auto dropSession = [&](const char* why) {
        Say("%s instance %d", why, int(inst));
        link.Forget();
        connected = connecting = false;
        keepInstance = true;
        pending.clear();
        nextKeepAlive = Clock::now();
    };

    while (!g_stop) {
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - start).count();
        if (opt.runSeconds >= 0 && elapsed >= opt.runSeconds)
            break;
        if (opt.silentAfter >= 0 && elapsed >= opt.silentAfter) {
            if (!saidSilent)
                Say("silent");
            saidSilent = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }

        if (now >= nextKeepAlive) {
            nextKeepAlive = now + std::chrono::milliseconds(opt.keepAliveMs);
            if (connecting && !connected && ackRefused) {
                // another recorder got this instance first: pick again
                connecting = ackRefused = false;
                inst = 0;
            }
            // A recorder keeps its instance while nobody else took it.
            if (!connecting && !keepInstance && !(inst != 0 && link.IsInstanceFree(id, inst)) &&
                !link.FindFreeInstance(id, inst))
                inst = 0;
            if (inst != 0) {
                const int r = link.Connect(id, inst, connected);
                if (r == FakeLink::kOk && !connecting) {
                    connecting = true;
                    keepInstance = false;
                    Say("connecting instance %d", int(inst));
                } else if (r == FakeLink::kNoSession && connected) {
                    dropSession("session lost");
                } else if (r == FakeLink::kNoAgent && connecting) {
                    dropSession("agent down");
                }
            }
        }
        // Why no agent is reached, once while the reason stays.
        if (link.Unreachable() != unreachable && !link.Unreachable().empty())
            Say("cannot reach the agent: %s", link.Unreachable().c_str());
        unreachable = link.Unreachable();
        if (connecting && !connected) {
            const int r = link.ConnectAck(id, inst);
            ackRefused = r == FakeLink::kNotCreated;
            if (r == FakeLink::kOk) {
                connected = true;
                Say("connected instance %d", int(inst));
            }
        }
        if (connected && !trapsSent) {
            trapsSent = true;
            for (const std::string& t : opt.traps) {
                const int r = link.SendTrap(SnmpRecord::MakeTrap(++trapSeq, id, inst, 1, t));
                Say("trap %s", r == FakeLink::kOk ? "sent" : "refused");
            }
        }
        if (connected) {
            SnmpLinkRecord req;
            if (link.ReadRequest(req, id, inst) == FakeLink::kOk && req.oidSuffix[0] == id &&
                req.oidSuffix[1] == inst) {
                if (req.recType == SNMP_REC_SESSION_CLOSED) {
                    if (req.value[0] == SNMP_CLOSED_NOTICE_VALUE)
                        dropSession("session closed");
                } else {
                    Say("request %d", int(req.seq));
                    const bool late = opt.delayCount < 0 || answered < opt.delayCount;
                    ++answered;
                    pending.push_back({now + std::chrono::milliseconds(late ? opt.delayMs : 0), mib.Answer(req)});
                }
            }
        }
        for (auto it = pending.begin(); connected && it != pending.end();) {
            if (it->due <= Clock::now()) {
                const int r = link.SendResponse(it->answer, id, inst);
                Say("answered %d%s", int(it->answer.seq), r == FakeLink::kOk ? "" : " (refused)");
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        if (connected) {
            // Woken by the agent's request; keep-alives and late answers
            // bound the sleep.
            auto until = std::min(nextKeepAlive, Clock::now() + std::chrono::milliseconds(20));
            for (const Pending& p : pending)
                until = std::min(until, p.due);
            link.WaitForRequest(std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now()));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (connected)
        link.Disconnect(id, inst);
    Say("stopped");
    return 0;
}
