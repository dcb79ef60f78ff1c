/*
 * Fakes for what a worker thread works with: its input port, its reporter and its SNMP thread. A
 * test scripts FakeInput through its public fields, lets the worker run, then checks the recorded
 * calls, the read count and the stream position. Since StreamByte derives each byte from its
 * position alone, a test can recompute what any stretch of the recorded data should hold.
 * FakeInput and ReportListener each guard their state with a mutex of their own.
 */
#pragma once
// An input port for the worker tests: a transport stream whose every byte is
// known from its position, scripted read results and overflows, and a record
// of the facade calls. Also a listener for the worker's messages.

#include "engine/recording/WorkerThread.h"
#include "engine/threads/Reporter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Byte p of the test stream: 188-byte packets of PID 0x100 whose payload
// bytes depend on the packet number.
inline std::uint8_t StreamByte(std::uint64_t p)
{
    // k is the packet number and o the offset in it. Position 192 gives k = 1 and o = 4, so the
    // byte is 1 * 7 + 4 = 11. The whole pattern repeats after 256 packets (48128 bytes), so a
    // shift by exactly that much goes unnoticed.
    const std::uint64_t k = p / 188, o = p % 188;
    switch (o) {
    case 0:
        return 0x47;
    case 1:
        return 0x01;
    case 2:
        return 0x00;
    case 3:
        // The low four bits are the continuity counter, which wraps every 16 packets: packet 17
        // gives 0x11.
        return static_cast<std::uint8_t>(0x10 | (k & 0x0F));
    default:
        return static_cast<std::uint8_t>((k * 7 + o) & 0xFF);
    }
}

class FakeInput : public WorkerInput {
public:
    bool Attached() override
    {
        return Locked([&] { return attached; });
    }
    std::int32_t GetDeviceType() override
    {
        return Locked([&] { return deviceType; });
    }
    bool StartReception(bool fullReset) override
    {
        const bool ok = Call("start " + Flag(fullReset), startOk);
        // A start scripted to fail leaves receiving false, even if it was true before.
        Locked([&] { return receiving = ok; });
        return ok;
    }
    bool StopReception(bool fifoReset) override
    {
        Locked([&] { return receiving = false; });
        return Call("stop " + Flag(fifoReset), true);
    }
    bool IsReceiving() override
    {
        return Locked([&] { return receiving; });
    }
    bool SelectAdapter(std::int32_t index) override { return Call("select " + std::to_string(index), selectOk); }
    std::int32_t InputPortCount() override
    {
        return Locked([&] { return portCount; });
    }
    void DrainReceiverFifo() override { Call("drain", true); }

    bool PollOverflow() override
    {
        std::lock_guard g(lock);
        // Each poll uses up one scripted answer; once they run out there is no overflow.
        if (overflows.empty())
            return false;
        const bool o = overflows.front();
        overflows.pop_front();
        return o;
    }

    VzResult ReadData(void* buffer, std::int32_t& length) override
    {
        std::lock_guard g(lock);
        ++reads;
        // Each read uses up one scripted result. An error delivers no bytes and leaves the
        // position alone, so the stream continues without a gap; a scripted VOREZ_OK goes on to
        // deliver data.
        if (!results.empty()) {
            const VzResult r = results.front();
            results.pop_front();
            if (r != VOREZ_OK) {
                length = 0;
                return r;
            }
        }
        // length comes in as the buffer size and goes out as the bytes delivered. With readBytes
        // 18800, limit 20000 and a large enough buffer, successive reads give 18800, 1200 and then
        // 0, all with VOREZ_OK. The subtraction is unsigned, so limit must not be set below the
        // current position.
        std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(length), readBytes);
        if (limit >= 0)
            n = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(limit) - position);
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (std::uint64_t i = 0; i < n; ++i)
            out[i] = StreamByte(position + i);
        position += n;
        length = static_cast<std::int32_t>(n);
        return VOREZ_OK;
    }

    std::vector<std::string> Calls()
    {
        std::lock_guard g(lock);
        return calls;
    }
    int Reads()
    {
        std::lock_guard g(lock);
        return reads;
    }
    std::uint64_t Position()
    {
        std::lock_guard g(lock);
        return position;
    }
    void ClearCalls()
    {
        std::lock_guard g(lock);
        calls.clear();
        // The position is kept, so the stream goes on where it was.
        reads = 0;
    }
    template <class F>
    auto Locked(F f) -> decltype(f())
    {
        // The mutex is not recursive, so f must not call other methods of this class that lock,
        // such as Calls or Position.
        std::lock_guard g(lock);
        return f();
    }

    // Set under Locked() once threads run.
    bool attached = true;
    std::int32_t deviceType = 2137;
    bool startOk = true;
    bool receiving = true; // as the input's set-up left it
    bool selectOk = true;
    std::int32_t portCount = 3;
    std::uint64_t readBytes = 188 * 100;
    std::int64_t limit = -1; // total bytes the port delivers; -1 no limit
    std::deque<VzResult> results;
    std::deque<bool> overflows;

private:
    static std::string Flag(bool b) { return b ? "true" : "false"; }
    bool Call(const std::string& what, bool result)
    {
        std::lock_guard g(lock);
        // Recorded whatever the result, so refused starts and selections show up in Calls as well.
        calls.push_back(what);
        return result;
    }

    std::mutex lock;
    std::vector<std::string> calls;
    int reads = 0;
    std::uint64_t position = 0;
};

struct Reported {
    LogLevel level;
    std::string text;
    bool toStatusBar;
    bool toLog;
};

class ReportListener {
public:
    ::Reporter Reporter()
    {
        // The returned function points back to this listener, which must outlive every copy of it.
        // The text is a view and is copied.
        return [this](LogLevel level, std::string_view text, bool bar, bool log) {
            std::lock_guard g(lock);
            reports.push_back({level, std::string(text), bar, log});
        };
    }
    std::vector<Reported> All()
    {
        std::lock_guard g(lock);
        return reports;
    }
    void Clear()
    {
        std::lock_guard g(lock);
        reports.clear();
    }

private:
    std::mutex lock;
    std::vector<Reported> reports;
};

// Starts no real thread; it only counts the calls and keeps the last name given.
class FakeSnmpThread : public WorkerSnmpThread {
public:
    bool Start(CWorkerThread&) override
    {
        // Counted before the result is known, so a start refused through startOk counts too.
        ++starts;
        return startOk;
    }
    void Stop() override { ++stops; }
    void NameThread(const std::string& name) override { this->name = name; }

    bool startOk = true;
    std::string name;
    bool receiving = true; // as the input's set-up left it
    int starts = 0;
    int stops = 0;
};

} // namespace testsupport
