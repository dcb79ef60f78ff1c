#pragma once
// Control of the simulated adapters, for tests and tools; the recorder itself
// never includes this. The adapters come from the file named by the
// environment variable VOREZ_SIM_CONFIG (format in platform/vorez/README.md)
// or, without it, from the built-in set.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <vorez/VzDemodPars.h>
#include <vorez/VzResult.h>
#include <vorez/VzStatistic.h>

namespace vzsim {

// ---- Adapters ---------------------------------------------------------------
// Replaces every device by those of a description. On error nothing changes
// and error is "name:line: reason". Attached objects of the old set become
// detached (their calls give VOREZ_E_NOT_ATTACHED / VOREZ_E_NO_SUCH_DEVICE).
bool LoadConfigText(const std::string& text, std::string* error, const std::string& name = "<text>");
bool LoadConfigFile(const std::string& path, std::string* error);
// Back to the built-in set (or VOREZ_SIM_CONFIG when set and useEnv).
// Also clears faults, trace, holds, clock and fast mode.
void Reset(bool useEnv = false);
// The description text of the built-in set.
const std::string& BuiltInConfig();

// ---- Time -------------------------------------------------------------------
// Real time (default) or a clock that moves only when a test advances it.
void UseManualClock(bool manual);
void AdvanceTime(std::chrono::nanoseconds d);
inline void AdvanceMs(std::int64_t ms) { AdvanceTime(std::chrono::milliseconds(ms)); }
std::chrono::nanoseconds Now();

// ---- Fast mode ----------------------------------------------------------------
// Every port delivers as fast as it is read: its FIFO always reads full and
// never overflows. Also switched on by VOREZ_SIM_FAST=1.
void SetFastMode(bool fast);
bool FastMode();

// ---- Failure injection ----------------------------------------------------------
// The next count calls of op (e.g. "VzInpChannel::SetRxMode",
// "VzDevice::AttachToSerial", "VzScanHwFuncs") after skip successful ones
// fail with code, doing nothing else. serial/port -1 match any. count -1: for ever.
void InjectFailure(const std::string& op, VzResult code, int count = 1, int skip = 0, std::int64_t serial = -1,
                   int port = -1);
void ClearFailures();

// ---- Trace ----------------------------------------------------------------------
struct TraceEntry {
    std::string op;   // "VzInpChannel::SetIoConfig"
    std::string args; // "1, 34, -1, -1, -1"
    VzResult result;
    std::int64_t serial; // -1 when no device is involved
    int port;            // -1 when no port is involved
};
// Calls since the last ClearTrace (the most recent 65536). Reads, FIFO-load
// queries and the polls of the status flags (with their clears of nothing)
// are traced only when traceReads is on.
std::vector<TraceEntry> Trace();
void ClearTrace();
void SetTraceReads(bool on);
// Ops only, in order, e.g. for EXPECT_THAT(..., ElementsAre(...)).
std::vector<std::string> TraceOps();

// ---- Port state -----------------------------------------------------------------
// "Another program" holds the port: exclusive attaches are refused.
bool HoldPort(std::int64_t serial, int port, bool hold);
// Signal present (lock, data flowing while receiving) or absent.
bool SetSignal(std::int64_t serial, int port, bool present);
// Rate of the port's stream in bit/s (TS rate; SDI, IQ and DAB follow their standard).
bool SetRate(std::int64_t serial, int port, std::int64_t bitsPerSecond);
bool SetPacketSize(std::int64_t serial, int port, int packetSize); // 188 or 204
bool SetMaxFifoSize(std::int64_t serial, int port, int bytes);
// Socket receive buffer an IP port asks for when its reception next starts
// (0: the default of 64 MiB); a small one makes the kernel drop datagrams.
bool SetIpReceiveBuffer(std::int64_t serial, int port, int bytes);
// From now on the port's generator produces at most bytes more (in whole
// units of its stream), as if its source had ended; -1 lifts the limit.
bool LimitOutput(std::int64_t serial, int port, std::int64_t bytes);
// SDI video standard on the input (0 = no signal).
bool SetVideoStandard(std::int64_t serial, int port, int videoStandard);
// Value of a statistic as the port answers it (overrides the generated one).
bool SetStatistic(std::int64_t serial, int port, const VzStatistic& value);
bool SetDriverCompatible(bool compatible);

struct PortCounters {
    std::int64_t produced = 0;  // bytes that reached the FIFO
    std::int64_t delivered = 0; // bytes read by the caller
    std::int64_t dropped = 0;   // bytes lost because the FIFO was full
    std::int64_t cleared = 0;   // bytes dropped by clear / reset
    std::int64_t looks = 0;     // a load query, or a read that waited and ended with nothing
    // IP ports: datagrams the network reception lost before the FIFO (kernel
    // drops, gaps neither FEC nor the second path filled), over all its
    // starts: the input's loss, never the FIFO's overflow.
    std::int64_t datagramsLost = 0;
};
bool Counters(std::int64_t serial, int port, PortCounters& out);

// Whether IP ports receive from the network in this build (else they generate).
bool NetworkReception();

// ---- Defaults ----------------------------------------------------------------------
// Demodulation parameters that lock a simulated port of this capability
// (VZ_CAP_DVBS2, VZ_CAP_DVBT, ..., VZ_CAP_IQ, VZ_CAP_DAB); modType 0 for others.
VzDemodPars DefaultDemodPars(int cap);

// ---- Listing ----------------------------------------------------------------------
struct PortInfo {
    std::int64_t serial;
    int typeNumber;
    int port;
    std::string interfaceName;      // "DVB-S2", "ASI", ...
    std::vector<std::string> kinds; // input kinds: asi spi enc sdi ip rf iq dab
};
std::vector<PortInfo> ListInputPorts();

} // namespace vzsim
