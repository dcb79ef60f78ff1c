/*
 * Gives the reception tests their two ends of a link: a UDP socket that sends datagrams to a given
 * port, and a sink that gathers what a receiver hands over. The sink is filled on the receiver's
 * thread while a test reads it from its own, so its methods share one mutex. LoopbackConfig and
 * FreePort supply the receiver's settings and the port to send to.
 */
#include "support/Net.h"

#include "common/FreePort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

namespace {

sockaddr_in Address(const std::string& address, std::uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // Takes dotted IPv4 text only; a host name gives 0 here and throws.
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1)
        throw std::runtime_error("bad address " + address);
    return sa;
}

} // namespace

UdpSender::UdpSender(const std::string& bindAddress, std::uint16_t bindPort)
{
    socketFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        throw std::runtime_error("socket");
    int big = 4 * 1024 * 1024;
    ::setsockopt(socketFd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    sockaddr_in sa = Address(bindAddress, bindPort);
    // A throwing constructor never runs the destructor, so a failed bind closes the descriptor
    // itself.
    if (::bind(socketFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(socketFd);
        throw std::runtime_error("sender bind " + bindAddress);
    }
}

UdpSender::~UdpSender() { ::close(socketFd); }

void UdpSender::SendTo(std::uint16_t port, const Bytes& datagram, const std::string& address)
{
    sockaddr_in sa = Address(address, port);
    ::sendto(socketFd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

bool UdpSender::UseLoopbackForMulticast()
{
    in_addr lo{};
    lo.s_addr = htonl(INADDR_LOOPBACK);
    // A TTL of 1 keeps the datagrams from being routed beyond the local network.
    const unsigned char loop = 1, ttl = 1;
    return ::setsockopt(socketFd, IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof lo) == 0 &&
           ::setsockopt(socketFd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) == 0 &&
           ::setsockopt(socketFd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0;
}

std::uint16_t UdpSender::Port() const
{
    // Asks the socket itself, since a bind to port 0 leaves the choice to the kernel.
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ::getsockname(socketFd, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

void CollectingSink::OnTsPackets(const std::uint8_t* data, std::size_t size)
{
    std::lock_guard<std::mutex> lock(mutex);
    received.insert(received.end(), data, data + size);
}

void CollectingSink::OnDataLost()
{
    std::lock_guard<std::mutex> lock(mutex);
    ++losses;
}

std::size_t CollectingSink::Losses() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return losses;
}

Bytes CollectingSink::Data() const
{
    // The copy is made under the lock, so later deliveries cannot change what the caller compares.
    std::lock_guard<std::mutex> lock(mutex);
    return received;
}

std::size_t CollectingSink::Size() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return received.size();
}

void CollectingSink::Clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    received.clear();
    losses = 0;
}

std::uint16_t FreePort() { return FreeUdpPorts(3, 2); }

vorez::ip::ReceiverConfig LoopbackConfig(std::uint16_t port, vorez::ip::Protocol protocol)
{
    vorez::ip::ReceiverConfig c;
    c.primary.address = {127, 0, 0, 1};
    c.primary.port = port;
    c.protocol = protocol;
    c.receiveBufferBytes = 4 * 1024 * 1024;
    return c;
}

} // namespace testsupport
