#pragma once
// Opening the receive sockets: bind, multicast join (source-specific with a
// source filter), and a large receive buffer read back from the kernel.

#include <cstdint>
#include <string>

#include "vorez_ip/TsIpReceiver.h"

namespace vorez::ip {

bool IsMulticast(const Ipv4& a);
std::uint32_t ToNetwork(const Ipv4& a); // in_addr.s_addr form

struct OpenedSocket {
    int fd = -1;
    IpError error = IpError::Ok;
    int grantedBufferBytes = 0; // usable receive buffer as the kernel reports it
    std::string detail;         // the system's reason on failure
};

// A non-blocking UDP socket bound to address:port (the group for multicast).
// bufferBytes 0 keeps the system default. With countDrops each datagram
// carries the socket's drop count (SO_RXQ_OVFL) once it is not zero. With
// coalesce, consecutive datagrams may be read as one, with a UDP_GRO control
// message giving their size.
OpenedSocket OpenReceiveSocket(const Ipv4& address, std::uint16_t port, const Ipv4& sourceFilter,
                               const Ipv4& multicastInterface, int bufferBytes, bool countDrops = false,
                               bool coalesce = false);

// A scoped file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd(fd) {}
    ~Fd();
    Fd(Fd&& o) noexcept : fd(o.release()) {}
    Fd& operator=(Fd&& o) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd; }
    int release()
    {
        int f = fd;
        fd = -1;
        return f;
    }
    void reset(int next = -1);

private:
    int fd = -1;
};

} // namespace vorez::ip
