/*
 * Opens non-blocking IPv4 UDP sockets for receiving and provides the descriptor owner and address
 * helpers they rely on. OpenReceiveSocket keeps the descriptor in an Fd while it works, so an
 * early error return closes it; on success it releases the descriptor, and the caller has to take
 * ownership. Options are set before bind and a group is joined after it, so buffer size and drop
 * counting are in place before the first datagram is queued.
 */
#include "vorez_ip/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorez::ip {

// Tests the top four bits, which covers first bytes 224 to 239: 239 is 0xef and matches, 240 is
// 0xf0 and does not.
bool IsMulticast(const Ipv4& a) { return (a[0] & 0xf0) == 0xe0; }

std::uint32_t ToNetwork(const Ipv4& a)
{
    std::uint32_t v;
    std::memcpy(&v, a.data(), 4);
    return v;
}

Fd::~Fd() { reset(); }

Fd& Fd::operator=(Fd&& o) noexcept
{
    if (this != &o)
        reset(o.release());
    return *this;
}

// The old descriptor is closed before the new one is stored, so next must not be the descriptor
// already held.
void Fd::reset(int next)
{
    if (fd >= 0)
        ::close(fd);
    fd = next;
}

namespace {

// Reads errno, so it has to be called before another library call can change it.
OpenedSocket Fail(IpError e, const char* what)
{
    OpenedSocket r;
    r.error = e;
    r.detail = std::string(what) + ": " + std::strerror(errno);
    return r;
}

} // namespace

OpenedSocket OpenReceiveSocket(const Ipv4& address, std::uint16_t port, const Ipv4& sourceFilter,
                               const Ipv4& multicastInterface, int bufferBytes, bool countDrops, bool coalesce)
{
    Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return Fail(IpError::SocketFailed, "socket");
    const bool multicast = IsMulticast(address);
    const int one = 1, zero = 0;
    if (multicast) {
        // Several receivers may take the same group.
        ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero);
    }
    if (bufferBytes > 0) {
        // The forced form passes the administrator's limit where the process may.
        if (::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUFFORCE, &bufferBytes, sizeof bufferBytes) != 0)
            ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    }
    if (countDrops && ::setsockopt(fd.get(), SOL_SOCKET, SO_RXQ_OVFL, &one, sizeof one) != 0)
        return Fail(IpError::SocketFailed, "drop count");
    if (coalesce) {
        // Datagrams of one flow may come as one read with their segment size
        // (UDP GRO): one system call and one copy for many. Optional: older
        // kernels simply deliver them one by one.
        ::setsockopt(fd.get(), SOL_UDP, UDP_GRO, &one, sizeof one);
    }
    // The size is read back because the requests above may have been capped or refused. Linux
    // stores double the request: 4 MiB asked for reads as 8 MiB and is halved at the end.
    int granted = 0;
    socklen_t len = sizeof granted;
    ::getsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &granted, &len);

    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // For multicast this binds to the group itself, which keeps out datagrams sent to other groups
    // on the same port.
    sa.sin_addr.s_addr = ToNetwork(address);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        const IpError e = errno == EADDRNOTAVAIL ? IpError::InvalidAddress : IpError::BindFailed;
        return Fail(e, "bind");
    }
    if (multicast) {
        int rc;
        if (ToNetwork(sourceFilter) != 0) {
            ip_mreq_source m{};
            m.imr_multiaddr.s_addr = ToNetwork(address);
            m.imr_interface.s_addr = ToNetwork(multicastInterface);
            m.imr_sourceaddr.s_addr = ToNetwork(sourceFilter);
            rc = ::setsockopt(fd.get(), IPPROTO_IP, IP_ADD_SOURCE_MEMBERSHIP, &m, sizeof m);
        } else {
            ip_mreq m{};
            m.imr_multiaddr.s_addr = ToNetwork(address);
            m.imr_interface.s_addr = ToNetwork(multicastInterface);
            rc = ::setsockopt(fd.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
        }
        if (rc != 0)
            return Fail(IpError::JoinFailed, "multicast join");
    }
    OpenedSocket r;
    r.fd = fd.release();
    // Linux reports twice the usable size (the rest is its bookkeeping).
    r.grantedBufferBytes = granted / 2;
    return r;
}

} // namespace vorez::ip
