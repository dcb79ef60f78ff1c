#pragma once
// The simulated adapters: one registry of devices, each a list of ports; a
// port is its capabilities, its state, a generator and a FIFO.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <vorez/VzDemodPars.h>
#include <vorez/VzStatistic.h>
#include <vorez/VzStreamSel.h>
#include <vorez/VzTsIpPars.h>
#include <vorez/VzVidStdInfo.h>

#include "Generator.h"
#include "SimConfig.h"
#include "StreamFifo.h"

namespace vzsim {

class IpSource;

// What a port's generator makes; a change of it restarts the stream.
struct GenKey {
    enum Kind { None, Ts, File, Sdi, Iq, Eti, DabService, L3, Ip } kind = None;
    int a = 0, b = 0;
    friend bool operator==(const GenKey&, const GenKey&) = default;
};

struct Port {
    std::mutex m;
    std::int64_t serial = 0;
    int number = 0;
    int typeNumber = 0;
    PortConfig cfg;
    std::atomic<bool> dead{false};

    // Holders
    bool heldByOther = false;
    int exclusiveHolders = 0;
    int sharedHolders = 0;

    // Configuration and control
    int ioDir = 21, ioStd = -1, ioSub = -1, apsk = 19;
    int rxMode = 19, rxControl = 0;
    int statusFlags = 0, latched = 0;
    bool demodSet = false;
    VzDemodPars demod{};
    bool freqSet = false;
    std::int64_t freq = 0;
    bool ipSet = false;
    VzTsIpPars ip{};
    // The last IP parameters were refused, or their reception could not
    // start: no network source, so not locked and nothing delivered.
    bool ipFailed = false;
    VzStreamSelPars selT2{}, selC2{}, selT2mi{}, selDab{};
    bool t2Set = false, c2Set = false, t2miSet = false, dabServiceSet = false;
    bool lnbOn = false, tone = false;
    int lnbLevel = 0, polarity = 0;
    std::vector<VzStatistic> overrides;

    // Signal
    bool signal = true;
    int videoStd = 0;
    std::int64_t rate = 0;
    int packetSize = 188;

    // Data
    StreamFifo fifo;
    // How often the reader looked for data: a load query, or a read that
    // waited and ended with nothing.
    std::atomic<std::uint64_t> looks{0};
    std::unique_ptr<Generator> gen;
    GenKey genKey;
    std::shared_ptr<IpSource> ipSource;
    std::int64_t ipLostEarlier = 0; // datagrams the port's earlier network sources lost
    std::uint64_t ipRefusedSeen = 0;
    // What the loss report last told, and when.
    std::uint64_t ipLossesLogged = 0;
    std::int64_t ipLostLogged = 0, ipLossLoggedNs = INT64_MIN / 2;
    int ipReceiveBuffer = 0; // socket buffer asked for; 0: the receiver's default
    int ipGeneration = 0;    // counts network sources: a new one restarts the stream

    ~Port();
    // Brings generator, production and flags up to date. m held.
    void Refresh();
    bool Locked() const;
    // Data is arriving or will arrive while receiving (a reader may wait).
    bool Flowing() const;
    bool WireIsSdi() const;
    bool IsIpPort() const;
    GenKey Desired() const;
    std::int64_t StreamRate() const; // bit/s as GetTsRateBps reports it, when locked
    int SdiIoStdOf(int videoStandard) const;
};

struct Device {
    DeviceConfig cfg;
    int index = 0;
    std::vector<std::shared_ptr<Port>> ports;
    std::shared_ptr<Port> FindPort(int number) const;
    const PortConfig* FindPortConfig(int number) const;
};

struct Registry {
    std::mutex m;
    std::vector<std::shared_ptr<Device>> devices;
    bool driverCompatible = true;
    std::atomic<bool> fast{false};
};

// The registry, loaded on first use from VOREZ_SIM_CONFIG or the built-in set.
Registry& Reg();
std::shared_ptr<Device> FindDevice(std::int64_t serial);
std::shared_ptr<Port> FindPort(std::int64_t serial, int port);
// Replaces all devices; the ports of the old set are marked dead.
void InstallConfig(const SimConfig& cfg);

// The description of a video standard (no failure injection, for internal use).
VzResult DescribeVideoStandard(int videoStandard, VzVidStdInfo& info);

// IO configuration shared by the device and the channel. m held.
int ApplyIoConfig(Port& p, int group, int value, int subValue);
int ReadIoConfig(const Port& p, int group, int& value, int& subValue);

} // namespace vzsim
