/*
 * Keeps the process-wide registry of simulated devices and ports, and moves each port's stream
 * forward in time. A parsed configuration becomes Device and Port objects in InstallConfig;
 * lookups then hand out shared pointers to them. For a port, Desired turns the current settings
 * into a generator key, and Refresh rebuilds the generator when that key changes and brings the
 * FIFO up to the simulated clock. A stream therefore advances here only when Refresh is called,
 * with the port's lock held. The registry's own lock covers the device list and the driver flag.
 */
#include "SimRegistry.h"

#include <vorez/VzConstants.h>
#include <vorez/VzResult.h>
#include <vorez/VzVidStdInfo.h>

#include <cstdio>
#include <cstdlib>

#include "EtiGenerator.h"
#include "FileGenerator.h"
#include "IpSource.h"
#include "IqGenerator.h"
#include "L3Generator.h"
#include "SdiGenerator.h"
#include "SimClock.h"
#include "TsGenerator.h"

namespace vzsim {
namespace {

// The port's generator view of its network source.
class IpView final : public Generator {
public:
    // Shares ownership, so the source stays alive for as long as the generator that reads from it.
    explicit IpView(std::shared_ptr<IpSource> s) : source(std::move(s)) {}
    // One byte, so the view imposes no packet grid; Refresh passes the source's own unit to the
    // FIFO instead.
    int UnitSize() const override { return 1; }
    void Fill(std::uint64_t pos, std::uint8_t* dst, size_t n) override { source->Fill(pos, dst, n); }

private:
    std::shared_ptr<IpSource> source;
};

bool HasSdi(const VzCaps& c)
{
    return c.Has(VZ_CAP_SDI) || c.Has(VZ_CAP_HDSDI) || c.Has(VZ_CAP_3GSDI) || c.Has(VZ_CAP_12GSDI);
}

bool IsSdiStd(int s) { return s == 31 || s == 32 || s == 40 || s == 47; }

// The first match wins, so a port with both ASI and SDI starts as ASI. A port with none of these
// capabilities gets -1, which ReadIoConfig reports as not supported.
int DefaultIoStd(const VzCaps& c)
{
    if (c.Has(VZ_CAP_ASI))
        return VZ_IOCONFIG_ASI;
    if (c.Has(VZ_CAP_SPI))
        return VZ_IOCONFIG_SPI;
    if (c.Has(VZ_CAP_AVENC))
        return VZ_IOCONFIG_AVENC;
    if (HasSdi(c))
        return VZ_IOCONFIG_SDI;
    if (c.Has(VZ_CAP_DEMOD))
        return VZ_IOCONFIG_DEMOD;
    return -1;
}

// The order of the tests matters: an SPI port without ASI gets 52 Mbit/s, while one that also has
// ASI falls through to 38 Mbit/s unless a later test applies.
std::int64_t DefaultRate(const VzCaps& c)
{
    if (c.Has(VZ_CAP_SPI) && !c.Has(VZ_CAP_ASI))
        return 52'000'000;
    if (c.Has(VZ_CAP_AVENC))
        return 8'000'000;
    if (c.Has(VZ_CAP_IP))
        return 20'000'000;
    if (c.Has(VZ_CAP_DEMOD))
        return 30'000'000;
    return 38'000'000;
}

// Fills in the starting state only. The generator is built by the first Refresh, once there are
// settings to derive it from. A rate or FIFO size of 0 in the configuration means the default.
std::shared_ptr<Port> MakePort(const DeviceConfig& d, const PortConfig& pc)
{
    auto p = std::make_shared<Port>();
    p->serial = d.serial;
    p->number = pc.number;
    p->typeNumber = d.typeNumber;
    p->cfg = pc;
    p->ioDir = pc.disabled ? VZ_IOCONFIG_DISABLED : VZ_IOCONFIG_INPUT;
    p->ioStd = DefaultIoStd(pc.caps);
    p->ioSub = p->ioStd == VZ_IOCONFIG_SDI ? 89 : -1;
    p->rxMode = (HasSdi(pc.caps) && !pc.caps.Has(VZ_CAP_ASI)) ? (VZ_RXMODE_SDI | VZ_RXMODE_SDI_FULL) : VZ_RXMODE_ST188;
    p->signal = pc.signal;
    p->videoStd = pc.videoStandard;
    p->rate = pc.rate ? pc.rate : DefaultRate(pc.caps);
    p->packetSize = pc.packetSize;
    // A network input at several Gbit/s needs more slack than a 38 Mbit/s ASI
    // port: 96 MiB holds about 110 ms at 7 Gbit/s.
    const int defaultFifo = pc.caps.Has(VZ_CAP_IP) ? (96 << 20) : HasSdi(pc.caps) ? (64 << 20) : (32 << 20);
    p->fifo.SetMax(static_cast<std::uint64_t>(pc.fifoSize ? pc.fifoSize : defaultFifo));
    p->selT2.type = VZ_STREAMSEL_DVBT2;
    p->selT2.u.dvbt2 = {VZ_PLP_AUTO, VZ_PLP_NONE};
    p->selC2.type = VZ_STREAMSEL_DVBC2;
    p->selC2.u.dvbc2 = {VZ_PLP_AUTO, VZ_PLP_AUTO, VZ_PLP_NONE};
    p->selT2mi.type = VZ_STREAMSEL_T2MI;
    p->selT2mi.u.t2mi = {4096, VZ_T2MI_RATE_AUTO};
    p->selDab.type = VZ_STREAMSEL_DAB_ETI;
    return p;
}

// Never destroyed: channels may outlive static destruction.
Registry& RegObject()
{
    static Registry* r = new Registry;
    return *r;
}

// A description that cannot be read or parsed leaves an empty configuration, so the program runs
// on without adapters and the reason goes to stderr. An empty variable counts as unset.
void LoadInitial(Registry& r)
{
    SimConfig cfg;
    std::string error;
    const char* path = std::getenv("VOREZ_SIM_CONFIG");
    bool ok = false;
    if (path && *path) {
        std::string text;
        if (!ReadSimConfigFile(path, text, error))
            std::fprintf(stderr, "vorez: VOREZ_SIM_CONFIG %s; no adapters\n", error.c_str());
        else if (!(ok = ParseSimConfig(text, path, cfg, error)))
            std::fprintf(stderr, "vorez: %s; no adapters\n", error.c_str());
        if (!ok)
            cfg = SimConfig{};
    } else {
        ParseSimConfig(BuiltInConfigText(), "<built-in>", cfg, error);
    }
    const char* fast = std::getenv("VOREZ_SIM_FAST");
    // Only the exact text "1" turns fast mode on.
    r.fast = fast && std::string(fast) == "1";
    InstallConfig(cfg);
}

} // namespace

Registry& Reg()
{
    static std::once_flag once;
    // Callers that arrive during the first load wait until it has finished, so none of them sees a
    // registry without its initial configuration.
    std::call_once(once, [] { LoadInitial(RegObject()); });
    return RegObject();
}

// Builds the new devices without a lock, swaps them in under the registry lock, and then retires
// the old ports one at a time under their own locks. The registry lock is released before a port
// lock is taken, so the two are not nested here. Whoever still holds an old port keeps a valid
// object, but it is marked dead and no longer locks.
void InstallConfig(const SimConfig& cfg)
{
    // Uses RegObject because the initial load calls this function from inside Reg(): entering
    // Reg() again would wait on the same once flag and deadlock.
    Registry* r = &RegObject();
    std::vector<std::shared_ptr<Device>> fresh;
    int index = 0;
    for (const auto& dc : cfg.devices) {
        auto d = std::make_shared<Device>();
        d->cfg = dc;
        d->index = index++;
        for (const auto& pc : dc.ports)
            d->ports.push_back(MakePort(dc, pc));
        fresh.push_back(std::move(d));
    }
    std::vector<std::shared_ptr<Device>> old;
    {
        std::lock_guard lk(r->m);
        old.swap(r->devices);
        r->devices = std::move(fresh);
        r->driverCompatible = cfg.driverCompatible;
    }
    for (auto& d : old)
        for (auto& p : d->ports) {
            std::lock_guard pl(p->m);
            p->dead = true;
            EndIpSource(*p);
        }
}

// The shared pointer keeps the device alive if the configuration is replaced right after the
// lookup. With duplicate serials the first device wins; an unknown serial gives null.
std::shared_ptr<Device> FindDevice(std::int64_t serial)
{
    auto& r = Reg();
    std::lock_guard lk(r.m);
    for (auto& d : r.devices)
        if (d->cfg.serial == serial)
            return d;
    return nullptr;
}

std::shared_ptr<Port> FindPort(std::int64_t serial, int port)
{
    auto d = FindDevice(serial);
    // The port list is read without the registry lock. That works because InstallConfig fills it
    // before publishing the device.
    return d ? d->FindPort(port) : nullptr;
}

std::shared_ptr<Port> Device::FindPort(int number) const
{
    for (const auto& p : ports)
        if (p->number == number)
            return p;
    return nullptr;
}

// Points into the device's own configuration, so the result is valid only while the device exists.
const PortConfig* Device::FindPortConfig(int number) const
{
    for (const auto& p : cfg.ports)
        if (p.number == number)
            return &p;
    return nullptr;
}

Port::~Port() = default;

bool Port::IsIpPort() const { return cfg.caps.Has(VZ_CAP_IP); }

// Tells what the cable carries, not what the port is set to. An ASI and SDI port with a video
// standard set has SDI on the wire and so does not lock as ASI.
bool Port::WireIsSdi() const { return videoStd != 0 && HasSdi(cfg.caps); }

// Finds the IO standard that a video standard number belongs to. For instance 70 gives
// VZ_IOCONFIG_HDSDI on a port with that capability and -1 on one without it.
int Port::SdiIoStdOf(int s) const
{
    if (s == 1 || s == 2 || s == 88 || s == 89)
        return VZ_IOCONFIG_SDI;
    if (s >= 67 && s <= 87)
        return cfg.caps.Has(VZ_CAP_HDSDI) ? VZ_IOCONFIG_HDSDI : -1;
    if (s >= 56 && s <= 61)
        return cfg.caps.Has(VZ_CAP_3GSDI) ? VZ_IOCONFIG_3GSDI : -1;
    if ((s >= 50 && s <= 55) || (s >= 62 && s <= 66))
        return cfg.caps.Has(VZ_CAP_12GSDI) ? VZ_IOCONFIG_12GSDI : -1;
    return -1;
}

bool Port::Locked() const
{
    if (dead || !signal || ioDir != VZ_IOCONFIG_INPUT)
        return false;
    if (IsIpPort())
        return !ipFailed && (ipSource ? ipSource->Locked() : !ipSet);
    if (IsSdiStd(ioStd))
        return WireIsSdi() && SdiIoStdOf(videoStd) >= 0;
    if (ioStd == VZ_IOCONFIG_DEMOD) {
        // Tuning is complete only when both the parameters and a frequency have been given, in
        // whichever order.
        if (!demodSet || !freqSet)
            return false;
        return true;
    }
    if (ioStd == VZ_IOCONFIG_ASI || ioStd == VZ_IOCONFIG_SPI || ioStd == VZ_IOCONFIG_AVENC)
        return !WireIsSdi();
    return false;
}

// Refresh returns early for network ports and never starts the FIFO for them, so their flow is
// judged from the key and the receive control.
bool Port::Flowing() const { return fifo.Producing() || (genKey.kind == GenKey::Ip && rxControl == VZ_RXCTRL_RCV); }

// Two equal keys mean that the running generator can stay. A setting that shapes the output must
// therefore be part of the key, or its setter must clear genKey as SetRate does.
GenKey Port::Desired() const
{
    // Once its parameters are set, a network port delivers only what
    // arrives: nothing while it does not receive.
    if (IsIpPort() && (ipSource || ipSet))
        return ipSource ? GenKey{GenKey::Ip, ipGeneration, 0} : GenKey{};
    if (IsSdiStd(ioStd)) {
        if (!WireIsSdi())
            return {};
        return {GenKey::Sdi, videoStd, (rxMode & VZ_RXMODE_SDI_8B) ? 0 : 1};
    }
    if (ioStd == VZ_IOCONFIG_DEMOD) {
        if (demod.modType == VZ_MOD_IQDIRECT)
            return {GenKey::Iq, 0, 0};
        if (demod.modType == VZ_MOD_DAB) {
            if (dabServiceSet)
                return {GenKey::DabService, selDab.u.dab.subChannelId, selDab.u.dab.streamType};
            return {GenKey::Eti, 0, 0};
        }
        if (rxMode == VZ_RXMODE_L3BB || rxMode == VZ_RXMODE_L3FULL)
            return {GenKey::L3, cfg.l3RecordSize, rxMode == VZ_RXMODE_L3FULL};
    }
    if (cfg.source == SourceKind::File)
        return {GenKey::File, 0, 0};
    return {GenKey::Ts, packetSize, rxMode == VZ_RXMODE_STRAW ? cfg.rawOffset : 0};
}

// Gives bits per second for the generator in place, since it looks at genKey and not at Desired.
// After a settings change the result follows once Refresh has run.
std::int64_t Port::StreamRate() const
{
    switch (genKey.kind) {
    case GenKey::Sdi: {
        VzVidStdInfo i;
        DescribeVideoStandard(videoStd, i);
        // With 1125 lines, 4400 symbols and 30 frames this is 1125 * 4400 * 10 * 30 = 1485000000.
        // The 64-bit first factor keeps the product from overflowing, and dividing last preserves
        // rates such as 30000/1001.
        return std::int64_t{i.linesPerFrame} * i.symbolsPerLine * 10 * i.frameRateNum / i.frameRateDen;
    }
    case GenKey::Iq:
        // Counts 32 bits per sample, so 9142857 samples a second make 292571424 bit/s.
        return std::int64_t{32} * demod.u.iq.sampleRate;
    case GenKey::Eti:
        return 2'048'000;
    case GenKey::Ip:
        return ipSource ? ipSource->RateBps() : 0;
    case GenKey::DabService:
        for (const auto& s : cfg.dab)
            if (s.subChannelId == genKey.a)
                return std::int64_t{s.bitrateKbps} * 1000;
        return 0;
    default:
        if (t2miSet && selT2mi.u.t2mi.bitrate > 0)
            return selT2mi.u.t2mi.bitrate;
        return rate;
    }
}

// Takes the clock once, so that a rebuild, a start or stop and the update all refer to the same
// instant.
void Port::Refresh()
{
    const std::int64_t now = SimClock::NowNs();
    const bool fast = Reg().fast.load(std::memory_order_relaxed);
    const GenKey want = Desired();
    // The second condition retries when a generator is wanted but none could be made, as with an
    // empty file, so content that appears later is picked up.
    if (!(want == genKey) || (!gen && want.kind != GenKey::None)) {
        std::unique_ptr<Generator> g;
        // The rate is a fraction of units per second, which represents 30000/1001 or 125/3 without
        // rounding.
        std::uint64_t num = 1, den = 1;
        switch (want.kind) {
        case GenKey::None:
            break;
        case GenKey::Ts:
            g = std::make_unique<TsGenerator>(want.a, static_cast<std::uint64_t>(want.b));
            break;
        case GenKey::File: {
            auto f = std::make_unique<FileGenerator>(cfg.filePath);
            if (!f->empty())
                g = std::move(f);
            break;
        }
        case GenKey::Sdi: {
            VzVidStdInfo i;
            DescribeVideoStandard(want.a, i);
            g = std::make_unique<SdiGenerator>(want.a, want.b != 0);
            num = static_cast<std::uint64_t>(i.frameRateNum);
            den = static_cast<std::uint64_t>(i.frameRateDen);
            break;
        }
        case GenKey::Iq:
            g = std::make_unique<IqGenerator>();
            num = static_cast<std::uint64_t>(demod.u.iq.sampleRate > 0 ? demod.u.iq.sampleRate : 1);
            break;
        case GenKey::Eti:
            g = std::make_unique<EtiGenerator>(cfg.dab);
            // 125/3 units a second is one every 24 ms, the length of a DAB logical frame.
            num = 125;
            den = 3;
            break;
        case GenKey::DabService:
            for (const auto& s : cfg.dab)
                if (s.subChannelId == want.a) {
                    g = std::make_unique<DabServiceGenerator>(s);
                    if (s.streamType == VZ_DAB_STREAM_TS) {
                        // Transport-stream packets a second: 1504 kbit/s over 8 * 188 bits gives
                        // 1000.
                        num = static_cast<std::uint64_t>(s.bitrateKbps) * 1000;
                        den = 8 * 188;
                    } else {
                        num = 125;
                        den = 3;
                    }
                }
            break;
        case GenKey::L3:
            g = std::make_unique<L3Generator>(want.a, want.b != 0);
            break;
        case GenKey::Ip:
            g = std::make_unique<IpView>(ipSource);
            // Takes the source's present counts as the baseline, so only later increases are
            // treated as new.
            ipRefusedSeen = ipSource->Refused();
            ipLossesLogged = ipSource->Losses();
            ipLostLogged = 0;
            break;
        }
        if (g && (want.kind == GenKey::Ts || want.kind == GenKey::File || want.kind == GenKey::L3)) {
            // A positive T2-MI bitrate takes precedence over the port's rate. At 38000000 bit/s
            // and a unit of 188 bytes this comes to about 25266 units a second.
            num = static_cast<std::uint64_t>(t2miSet && selT2mi.u.t2mi.bitrate > 0 ? selT2mi.u.t2mi.bitrate : rate);
            den = 8 * static_cast<std::uint64_t>(g->UnitSize());
        }
        gen = std::move(g);
        genKey = want;
        fifo.Restart(now);
        if (gen)
            fifo.SetRate(num, den, gen->UnitSize(), now);
    }
    if (genKey.kind == GenKey::Ip) {
        // Network data arrives by itself; it enters the FIFO only while receiving.
        const std::uint64_t upto = ipSource->Arrived();
        std::uint64_t lost = 0;
        if (rxControl == VZ_RXCTRL_RCV)
            lost = fifo.AppendArrived(upto, ipSource->DeliveredUnit());
        else
            fifo.SkipTo(upto);
        // The port's own FIFO overflowed because nobody read it. Datagrams
        // lost on the network are the input's loss, counted as such, not
        // the port's overflow.
        const std::uint64_t refused = ipSource->Refused();
        if (refused != ipRefusedSeen) {
            fifo.dropped += refused - ipRefusedSeen;
            ipRefusedSeen = refused;
            // Only makes the overflow flags go up; the refused amount has already been added to
            // dropped.
            lost += 1;
        }
        if (lost > 0) {
            statusFlags |= VZ_RX_FLAG_FIFO_OVF;
            latched |= VZ_RX_FLAG_FIFO_OVF;
        }
        ReportIpLosses(*this, now);
        ipSource->Release(fifo.FrontPos());
        return;
    }
    // Data is produced only with a generator, receiving on and the port locked. Losing any one of
    // them stops the FIFO at the next Refresh.
    const bool active = gen && rxControl == VZ_RXCTRL_RCV && Locked();
    if (active && !fifo.Producing())
        fifo.Start(now);
    if (!active && fifo.Producing())
        fifo.Stop(now, fast);
    if (fifo.Update(now, fast) > 0) {
        statusFlags |= VZ_RX_FLAG_FIFO_OVF;
        latched |= VZ_RX_FLAG_FIFO_OVF;
    }
}

// Checks the request completely before writing, so a refused call leaves the port as it was. Only
// settings change here; the generator follows at the next Refresh.
int ApplyIoConfig(Port& p, int group, int value, int sub)
{
    const VzCaps& c = p.cfg.caps;
    switch (group) {
    case VZ_IOCONFIG_IODIR:
        if (value != VZ_IOCONFIG_INPUT && value != VZ_IOCONFIG_DISABLED)
            return VOREZ_E_INVALID_ARG;
        p.ioDir = value;
        return VOREZ_OK;
    case VZ_IOCONFIG_IOSTD: {
        bool ok = false;
        switch (value) {
        case VZ_IOCONFIG_ASI:
            ok = c.Has(VZ_CAP_ASI);
            break;
        case VZ_IOCONFIG_SPI:
            ok = c.Has(VZ_CAP_SPI);
            break;
        case VZ_IOCONFIG_AVENC:
            ok = c.Has(VZ_CAP_AVENC);
            break;
        case VZ_IOCONFIG_DEMOD:
            ok = c.Has(VZ_CAP_DEMOD);
            break;
        case VZ_IOCONFIG_SDI:
            ok = c.Has(VZ_CAP_SDI);
            break;
        case VZ_IOCONFIG_HDSDI:
            ok = c.Has(VZ_CAP_HDSDI);
            break;
        case VZ_IOCONFIG_3GSDI:
            ok = c.Has(VZ_CAP_3GSDI);
            break;
        case VZ_IOCONFIG_12GSDI:
            ok = c.Has(VZ_CAP_12GSDI);
            break;
        default:
            return VOREZ_E_INVALID_ARG;
        }
        if (!ok || p.IsIpPort())
            return VOREZ_E_NOT_SUPPORTED;
        // A sub value of -1 skips the check. Otherwise the video standard has to belong to the
        // requested IO standard: HD-SDI takes 70 but not 58. The last clause admits 88 and 89 for
        // value 47 as well.
        if (IsSdiStd(value) && sub != -1 && p.SdiIoStdOf(sub) != value && !(value == 47 && (sub == 88 || sub == 89)))
            return VOREZ_E_INVALID_ARG;
        // Read before ioStd is overwritten. The receive mode is reset only when crossing between
        // SDI and other standards, so a change from HD-SDI to 3G-SDI keeps the chosen mode.
        const bool wasSdi = IsSdiStd(p.ioStd);
        p.ioStd = value;
        p.ioSub = sub;
        // The receive mode follows the kind of IO standard.
        if (IsSdiStd(value) && !wasSdi)
            p.rxMode = VZ_RXMODE_SDI | VZ_RXMODE_SDI_FULL;
        if (!IsSdiStd(value) && wasSdi)
            p.rxMode = VZ_RXMODE_ST188;
        return VOREZ_OK;
    }
    case VZ_IOCONFIG_APSK:
        if (!c.Has(VZ_CAP_APSK))
            return VOREZ_E_NOT_SUPPORTED;
        if (value != VZ_IOCONFIG_APSK_ON && value != VZ_IOCONFIG_APSK_OFF)
            return VOREZ_E_INVALID_ARG;
        // CheckDemod consults this switch before it allows 16APSK or 32APSK.
        p.apsk = value;
        return VOREZ_OK;
    default:
        return VOREZ_E_NOT_SUPPORTED;
    }
}

// Leaves value and sub untouched when it returns an error, so callers should look at the result
// first.
int ReadIoConfig(const Port& p, int group, int& value, int& sub)
{
    switch (group) {
    case VZ_IOCONFIG_IODIR:
        value = p.ioDir;
        sub = p.ioDir;
        return VOREZ_OK;
    case VZ_IOCONFIG_IOSTD:
        if (p.ioStd < 0)
            return VOREZ_E_NOT_SUPPORTED;
        value = p.ioStd;
        sub = p.ioSub;
        return VOREZ_OK;
    case VZ_IOCONFIG_APSK:
        if (!p.cfg.caps.Has(VZ_CAP_APSK))
            return VOREZ_E_NOT_SUPPORTED;
        value = p.apsk;
        sub = -1;
        return VOREZ_OK;
    default:
        return VOREZ_E_NOT_SUPPORTED;
    }
}

} // namespace vzsim
