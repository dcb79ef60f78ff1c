// The vzsim control surface for tests and tools.
#include <vorez/VzConstants.h>
#include <vorez/VzSim.h>

#include <cstdio>
#include <cstdlib>

#include "SimClock.h"
#include "IpSource.h"
#include "SimRegistry.h"

namespace vzsim {
namespace {

// Runs f on one port between two Refresh calls with the port's lock held. The first call settles
// the stream up to now under the old settings; the second applies whatever f changed at once, so a
// new signal state starts or stops the FIFO without waiting for a reader. An unknown serial or
// port number gives false and f does not run.
template <class F>
bool WithPort(std::int64_t serial, int port, F&& f)
{
    auto p = FindPort(serial, port);
    if (!p)
        return false;
    std::lock_guard lk(p->m);
    p->Refresh();
    f(*p);
    p->Refresh();
    return true;
}

} // namespace

// Parses into a local SimConfig, so a failed parse leaves the installed adapters as they were. The
// error pointer may be null.
bool LoadConfigText(const std::string& text, std::string* error, const std::string& name)
{
    SimConfig cfg;
    std::string err;
    if (!ParseSimConfig(text, name, cfg, err)) {
        if (error)
            *error = err;
        return false;
    }
    // Forces the one-time initial load to happen first. Otherwise a later first call of Reg()
    // would run that load and replace the configuration installed on the next line.
    Reg();
    InstallConfig(cfg);
    return true;
}

bool LoadConfigFile(const std::string& path, std::string* error)
{
    std::string text, err;
    if (!ReadSimConfigFile(path, text, err)) {
        if (error)
            *error = err;
        return false;
    }
    return LoadConfigText(text, error, path);
}

// Returns to the real clock, normal speed and a freshly installed configuration. Fast mode goes
// off even when VOREZ_SIM_FAST is set, because that variable is read only by the initial load. An
// unset or empty VOREZ_SIM_CONFIG selects the built-in description.
void Reset(bool useEnv)
{
    ClearFailures();
    ClearTrace();
    SetTraceReads(false);
    SimClock::SetManual(false);
    Reg().fast = false;
    std::string err;
    const char* path = useEnv ? std::getenv("VOREZ_SIM_CONFIG") : nullptr;
    if (path && *path) {
        // As at start-up: a bad description gives no adapters, not the built-in ones.
        if (!LoadConfigFile(path, &err)) {
            std::fprintf(stderr, "vorez: %s; no adapters\n", err.c_str());
            InstallConfig(SimConfig{});
        }
        return;
    }
    LoadConfigText(BuiltInConfigText(), &err, "<built-in>");
}

const std::string& BuiltInConfig() { return BuiltInConfigText(); }

void UseManualClock(bool manual) { SimClock::SetManual(manual); }
void AdvanceTime(std::chrono::nanoseconds d) { SimClock::Advance(d.count()); }
std::chrono::nanoseconds Now() { return std::chrono::nanoseconds(SimClock::NowNs()); }

void SetFastMode(bool fast) { Reg().fast = fast; }
bool FastMode() { return Reg().fast; }

bool HoldPort(std::int64_t serial, int port, bool hold)
{
    return WithPort(serial, port, [&](Port& p) { p.heldByOther = hold; });
}

bool SetSignal(std::int64_t serial, int port, bool present)
{
    return WithPort(serial, port, [&](Port& p) { p.signal = present; });
}

bool SetRate(std::int64_t serial, int port, std::int64_t bps)
{
    if (bps < 1000)
        return false;
    return WithPort(serial, port, [&](Port& p) {
        p.rate = bps;
        // The key carries no rate, so without clearing it Refresh would find the wanted key
        // unchanged and keep the old pacing.
        p.genKey = {}; // restart the generator at the new rate
    });
}

bool SetPacketSize(std::int64_t serial, int port, int size)
{
    if (size != 188 && size != 204)
        return false;
    // The size is part of the transport-stream key: going from 188 to 204 changes the key, and the
    // closing Refresh of WithPort builds a new generator.
    return WithPort(serial, port, [&](Port& p) { p.packetSize = size; });
}

bool SetMaxFifoSize(std::int64_t serial, int port, int bytes)
{
    if (bytes < 4096)
        return false;
    return WithPort(serial, port, [&](Port& p) { p.fifo.SetMax(static_cast<std::uint64_t>(bytes)); });
}

bool SetIpReceiveBuffer(std::int64_t serial, int port, int bytes)
{
    if (bytes < 0)
        return false;
    return WithPort(serial, port, [&](Port& p) { p.ipReceiveBuffer = bytes; });
}

bool LimitOutput(std::int64_t serial, int port, std::int64_t bytes)
{
    return WithPort(serial, port, [&](Port& p) {
        p.Refresh();
        // A negative count lifts the limit by setting the largest 64-bit value.
        p.fifo.LimitOutput(bytes < 0 ? UINT64_MAX : static_cast<std::uint64_t>(bytes));
    });
}

bool SetVideoStandard(std::int64_t serial, int port, int videoStandard)
{
    return WithPort(serial, port, [&](Port& p) { p.videoStd = videoStandard; });
}

// Keeps one override for each pair of id and subId: a second call with the same pair replaces the
// first. StatValue takes the first match in list order, so the order of insertion matters when a
// general and a specific entry share an id.
bool SetStatistic(std::int64_t serial, int port, const VzStatistic& value)
{
    return WithPort(serial, port, [&](Port& p) {
        for (auto& o : p.overrides)
            if (o.id == value.id && o.subId == value.subId) {
                o = value;
                return;
            }
        p.overrides.push_back(value);
    });
}

bool SetDriverCompatible(bool compatible)
{
    auto& r = Reg();
    std::lock_guard lk(r.m);
    // Lasts until the next InstallConfig, which overwrites it with the value from the new
    // configuration.
    r.driverCompatible = compatible;
    return true;
}

bool Counters(std::int64_t serial, int port, PortCounters& out)
{
    return WithPort(serial, port, [&](Port& p) {
        out.produced = static_cast<std::int64_t>(p.fifo.produced);
        out.delivered = static_cast<std::int64_t>(p.fifo.delivered);
        out.dropped = static_cast<std::int64_t>(p.fifo.dropped);
        out.cleared = static_cast<std::int64_t>(p.fifo.cleared);
        out.looks = static_cast<std::int64_t>(p.looks.load());
        std::int64_t lost = 0, recovered = 0, duplicates = 0;
        if (p.ipSource)
            p.ipSource->Counts(lost, recovered, duplicates);
        // Adds the current source's loss to ipLostEarlier; with no source the latter is reported
        // alone.
        out.datagramsLost = p.ipLostEarlier + lost;
    });
}

// Reads the configured ports, not the live ones, so the registry lock is enough and changes made
// through the setters above do not show. One port may list several kinds: ASI with SDI gives "asi"
// and "sdi".
std::vector<PortInfo> ListInputPorts()
{
    std::vector<PortInfo> out;
    auto& r = Reg();
    std::lock_guard lk(r.m);
    for (const auto& d : r.devices)
        for (const auto& p : d->cfg.ports) {
            if (!p.input)
                continue;
            PortInfo i{d->cfg.serial, d->cfg.typeNumber, p.number, p.interfaceName, {}};
            const VzCaps& c = p.caps;
            if (c.Has(VZ_CAP_ASI))
                i.kinds.push_back("asi");
            if (c.Has(VZ_CAP_SPI))
                i.kinds.push_back("spi");
            if (c.Has(VZ_CAP_AVENC))
                i.kinds.push_back("enc");
            if (c.Has(VZ_CAP_SDI) || c.Has(VZ_CAP_HDSDI) || c.Has(VZ_CAP_3GSDI))
                i.kinds.push_back("sdi");
            if (c.Has(VZ_CAP_IP))
                i.kinds.push_back("ip");
            // Many RF capabilities collapse into a single "rf" entry, so a port with DVB-T and
            // DVB-T2 lists it once.
            bool rf = false;
            for (int cap : {VZ_CAP_ATSC, VZ_CAP_DVBC2, VZ_CAP_DVBS, VZ_CAP_DVBS2, VZ_CAP_DVBT, VZ_CAP_DVBT2,
                            VZ_CAP_ISDBS, VZ_CAP_ISDBT, VZ_CAP_QAMA, VZ_CAP_QAMB, VZ_CAP_QAMC, VZ_CAP_T2MI})
                rf = rf || c.Has(cap);
            if (rf)
                i.kinds.push_back("rf");
            if (c.Has(VZ_CAP_IQ))
                i.kinds.push_back("iq");
            if (c.Has(VZ_CAP_DAB))
                i.kinds.push_back("dab");
            out.push_back(std::move(i));
        }
    return out;
}

} // namespace vzsim
