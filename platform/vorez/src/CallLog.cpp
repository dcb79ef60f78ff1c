/*
 * Keeps one process-wide list of injected failures and one bounded trace of calls, both behind a
 * single mutex. An operation asks InjectedFailure whether it must fail, then passes its result
 * through Traced, which stores it and hands it back. Two atomic flags are read without the lock:
 * one lets calls skip the mutex while no failure is armed, the other is a switch that callers must
 * query themselves, because Traced stores whatever it is given.
 */
#include "CallLog.h"

#include <vorez/VzSim.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

namespace vzsim {
namespace {

struct Failure {
    std::string op;
    VzResult code;
    int count; // -1: for ever
    // Matching calls still to be let through before the failure starts to fire.
    int skip;
    // -1 in serial or port matches every device or port.
    std::int64_t serial;
    int port;
};

constexpr size_t kMaxTrace = 65536;

struct CallLogState {
    std::mutex m;
    std::vector<Failure> failures;
    std::deque<TraceEntry> trace;
    std::atomic<bool> traceReads{false};
    // Mirrors !failures.empty(); changed only with m held, so the two cannot drift apart.
    std::atomic<bool> anyFailure{false};
};

CallLogState& State()
{
    static CallLogState* s = new CallLogState; // never destroyed: used from exit paths
    return *s;
}

} // namespace

VzResult InjectedFailure(const char* op, std::int64_t serial, int port)
{
    auto& s = State();
    if (!s.anyFailure.load(std::memory_order_acquire))
        return VOREZ_OK;
    std::lock_guard lk(s.m);
    for (auto it = s.failures.begin(); it != s.failures.end(); ++it) {
        if (it->op != op)
            continue;
        if (it->serial != -1 && it->serial != serial)
            continue;
        if (it->port != -1 && it->port != port)
            continue;
        // A skipped entry does not end the search, so a later entry may still fail this same call.
        // With skip 2 and count 1, two calls pass, the third fails and the entry is gone.
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        // Copied first, because the erase below destroys the entry.
        VzResult code = it->code;
        if (it->count > 0 && --it->count == 0)
            s.failures.erase(it);
        s.anyFailure.store(!s.failures.empty(), std::memory_order_release);
        return code;
    }
    return VOREZ_OK;
}

VzResult Traced(const char* op, std::int64_t serial, int port, VzResult result, std::string args)
{
    auto& s = State();
    std::lock_guard lk(s.m);
    s.trace.push_back(TraceEntry{op, std::move(args), result, serial, port});
    // Drops the oldest entry, so the trace holds the latest kMaxTrace calls.
    if (s.trace.size() > kMaxTrace)
        s.trace.pop_front();
    return result;
}

bool TraceReadsOn() { return State().traceReads.load(std::memory_order_relaxed); }

std::string Fmt(const char* fmt, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0)
        return {};
    if (static_cast<size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    // The first pass used up the argument list, so it is started again for the exact-size buffer.
    va_start(ap, fmt);
    std::vsnprintf(out.data(), out.size(), fmt, ap);
    va_end(ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

void InjectFailure(const std::string& op, VzResult code, int count, int skip, std::int64_t serial, int port)
{
    // A stored 0 would never be counted down and would fail for ever, just like -1.
    if (count == 0)
        return;
    auto& s = State();
    std::lock_guard lk(s.m);
    s.failures.push_back(Failure{op, code, count, skip < 0 ? 0 : skip, serial, port});
    s.anyFailure.store(true, std::memory_order_release);
}

void ClearFailures()
{
    auto& s = State();
    std::lock_guard lk(s.m);
    s.failures.clear();
    s.anyFailure.store(false, std::memory_order_release);
}

std::vector<TraceEntry> Trace()
{
    auto& s = State();
    std::lock_guard lk(s.m);
    return {s.trace.begin(), s.trace.end()};
}

std::vector<std::string> TraceOps()
{
    auto& s = State();
    std::lock_guard lk(s.m);
    std::vector<std::string> ops;
    ops.reserve(s.trace.size());
    for (const auto& e : s.trace)
        ops.push_back(e.op);
    return ops;
}

void ClearTrace()
{
    auto& s = State();
    std::lock_guard lk(s.m);
    s.trace.clear();
}

void SetTraceReads(bool on) { State().traceReads.store(on, std::memory_order_relaxed); }

} // namespace vzsim
