/*
 * Converts the library's reception record into a ReceiverConfig and decides whether a
 * configuration can be used. Validate works from the values alone: ranges first, then each source
 * in use through CheckSource, which also gathers the address and port pairs to be bound, and last
 * those pairs against each other. ValidateOnHost adds a trial bind to learn whether the unicast
 * addresses belong to this host. The first failure found is the one returned.
 */
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "vorez/VzTsIpPars.h"
#include "vorez_ip/TsIpReceiver.h"
#include "vorez_ip/UdpSocket.h"

namespace vorez::ip {

namespace {

Ipv4 Addr(const std::uint8_t (&b)[4]) { return {b[0], b[1], b[2], b[3]}; }

bool IsZero(const Ipv4& a) { return ToNetwork(a) == 0; }
bool IsReserved(const Ipv4& a) { return a[0] >= 240; } // class E and the broadcast address
bool IsThisNetwork(const Ipv4& a) { return a[0] == 0; }

// A destination is a multicast group, a local unicast address or 0.0.0.0
// (every local address).
bool UsableDestination(const Ipv4& a)
{
    if (IsZero(a))
        return true;
    return !IsReserved(a) && !IsThisNetwork(a);
}

// A sender, if any: never a group or a broadcast.
bool UsableUnicastOrNone(const Ipv4& a)
{
    if (IsZero(a))
        return true;
    return !IsReserved(a) && !IsThisNetwork(a) && !IsMulticast(a);
}

struct Bind {
    Ipv4 address;
    std::uint32_t port;
};

bool Conflict(const Bind& a, const Bind& b)
{
    if (a.port != b.port)
        return false;
    if (IsMulticast(a.address) && IsMulticast(b.address))
        return false; // shared groups are allowed
    return a.address == b.address || IsZero(a.address) || IsZero(b.address);
}

IpError CheckSource(const Source& s, bool fec, std::vector<Bind>& binds)
{
    if (!UsableDestination(s.address) || !UsableUnicastOrNone(s.filterAddress))
        return IpError::InvalidAddress;
    // Row FEC arrives on port + 4, so 65531 is the highest media port with FEC.
    if (s.port == 0 || (fec && s.port > 65535 - 4))
        return IpError::InvalidPort;
    binds.push_back({s.address, s.port});
    if (fec) {
        binds.push_back({s.address, std::uint32_t(s.port) + 2});
        binds.push_back({s.address, std::uint32_t(s.port) + 4});
    }
    return IpError::Ok;
}

} // namespace

ReceiverConfig FromVzTsIpPars(const VzTsIpPars& p)
{
    ReceiverConfig c;
    c.primary.address = Addr(p.ip);
    c.primary.port = p.port;
    c.primary.filterAddress = Addr(p.srcIp);
    c.primary.filterPort = p.srcPort;
    // The enum has a fixed underlying type, so an undefined number survives the cast for Validate
    // to see.
    c.protocol = static_cast<Protocol>(p.protocol);
    c.fec = p.fecMode == VZ_IP_FEC_ON;
    c.dualLink = p.mode == VZ_IP_MODE_DUAL;
    // Filled in whatever the mode; Validate looks at the second source only when dualLink is set.
    c.secondary.address = Addr(p.ip2);
    c.secondary.port = p.port2;
    c.secondary.filterAddress = Addr(p.srcIp2);
    c.secondary.filterPort = p.srcPort2;
    return c;
}

const char* IpErrorName(IpError e)
{
    switch (e) {
    case IpError::Ok:
        return "Ok";
    case IpError::InvalidAddress:
        return "InvalidAddress";
    case IpError::InvalidPort:
        return "InvalidPort";
    case IpError::InvalidParameter:
        return "InvalidParameter";
    case IpError::SocketFailed:
        return "SocketFailed";
    case IpError::BindFailed:
        return "BindFailed";
    case IpError::JoinFailed:
        return "JoinFailed";
    case IpError::ThreadFailed:
        return "ThreadFailed";
    }
    return "Unknown";
}

IpError Validate(const ReceiverConfig& c)
{
    const std::int32_t protocol = static_cast<std::int32_t>(c.protocol);
    if (protocol < 0 || protocol > 2)
        return IpError::InvalidParameter;
    if (c.receiveBufferBytes < 0 || c.receiveBufferBytes > (1 << 30))
        return IpError::InvalidParameter;
    if (c.reorderWindowPackets < 1 || c.reorderWindowPackets > 4096)
        return IpError::InvalidParameter;
    // Zero waits are allowed, but a zero hold would never show lock: Stats needs the last arrival
    // to be younger than the hold.
    if (c.reorderWaitMs.count() < 0 || c.pathDelayToleranceMs.count() < 0 || c.lockHoldMs.count() <= 0)
        return IpError::InvalidParameter;
    if (!UsableUnicastOrNone(c.multicastInterface))
        return IpError::InvalidAddress;

    std::vector<Bind> binds;
    if (IpError e = CheckSource(c.primary, c.fec, binds); e != IpError::Ok)
        return e;
    if (c.dualLink) {
        if (IpError e = CheckSource(c.secondary, c.fec, binds); e != IpError::Ok)
            return e;
    }
    // With FEC a primary on 5000 takes 5000, 5002 and 5004, so a secondary on 5002 at the same
    // unicast address is refused here.
    for (std::size_t i = 0; i < binds.size(); ++i)
        for (std::size_t j = i + 1; j < binds.size(); ++j)
            if (Conflict(binds[i], binds[j]))
                return IpError::InvalidPort;
    return IpError::Ok;
}

IpError Validate(const VzTsIpPars& p)
{
    // The record's own mode fields first: a value the conversion would read
    // as "off" or "single" is a caller's mistake, not a wish.
    if (p.fecMode != VZ_IP_FEC_OFF && p.fecMode != VZ_IP_FEC_ON)
        return IpError::InvalidParameter;
    if (p.mode != VZ_IP_MODE_SINGLE && p.mode != VZ_IP_MODE_DUAL)
        return IpError::InvalidParameter;
    return Validate(FromVzTsIpPars(p));
}

namespace {

bool IsLocalAddress(const Ipv4& a)
{
    Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return true; // cannot tell; binding will
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // The port stays 0, so the system picks a free one and a port in use cannot pass for a foreign
    // address.
    sa.sin_addr.s_addr = ToNetwork(a);
    // Only EADDRNOTAVAIL says that the address is not this host's; other failures are left for the
    // real bind to report.
    return ::bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 || errno != EADDRNOTAVAIL;
}

bool LocalOrNotUnicast(const Ipv4& a) { return IsZero(a) || IsMulticast(a) || IsLocalAddress(a); }

} // namespace

IpError ValidateOnHost(const ReceiverConfig& c)
{
    if (IpError e = Validate(c); e != IpError::Ok)
        return e;
    // The secondary address is tested only on a dual link, as Validate has not checked it
    // otherwise.
    if (!LocalOrNotUnicast(c.primary.address) || !LocalOrNotUnicast(c.multicastInterface) ||
        (c.dualLink && !LocalOrNotUnicast(c.secondary.address)))
        return IpError::InvalidAddress;
    return IpError::Ok;
}

} // namespace vorez::ip
