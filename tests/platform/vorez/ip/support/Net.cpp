#include "support/Net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace iptest {

namespace {

sockaddr_in Address(const std::string& address, std::uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1)
        throw std::runtime_error("bad address " + address);
    return sa;
}

} // namespace

UdpSender::UdpSender(const std::string& bindAddress, std::uint16_t bindPort)
{
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        throw std::runtime_error("socket");
    int big = 4 * 1024 * 1024;
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    sockaddr_in sa = Address(bindAddress, bindPort);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd_);
        throw std::runtime_error("sender bind " + bindAddress);
    }
}

UdpSender::~UdpSender() { ::close(fd_); }

void UdpSender::SendTo(std::uint16_t port, const Bytes& datagram, const std::string& address)
{
    sockaddr_in sa = Address(address, port);
    ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

bool UdpSender::UseLoopbackForMulticast()
{
    in_addr lo{};
    lo.s_addr = htonl(INADDR_LOOPBACK);
    const unsigned char loop = 1, ttl = 1;
    return ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof lo) == 0 &&
           ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) == 0 &&
           ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0;
}

std::uint16_t UdpSender::Port() const
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

void CollectingSink::OnTsPackets(const std::uint8_t* data, std::size_t size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    data_.insert(data_.end(), data, data + size);
}

void CollectingSink::OnDataLost()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++losses_;
}

std::size_t CollectingSink::Losses() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return losses_;
}

Bytes CollectingSink::Data() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return data_;
}

std::size_t CollectingSink::Size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return data_.size();
}

void CollectingSink::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    data_.clear();
    losses_ = 0;
}

std::uint16_t FreePort()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fds[3] = {-1, -1, -1};
        fds[0] = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa = Address("127.0.0.1", 0);
        socklen_t len = sizeof sa;
        ::bind(fds[0], reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::getsockname(fds[0], reinterpret_cast<sockaddr*>(&sa), &len);
        const std::uint16_t port = ntohs(sa.sin_port);
        bool ok = port != 0 && port < 65000;
        for (int k = 1; ok && k < 3; ++k) {
            fds[k] = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in other = Address("127.0.0.1", std::uint16_t(port + 2 * k));
            ok = ::bind(fds[k], reinterpret_cast<sockaddr*>(&other), sizeof other) == 0;
        }
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
        if (ok)
            return port;
    }
    throw std::runtime_error("no free port block");
}

vorez::ip::ReceiverConfig LoopbackConfig(std::uint16_t port, vorez::ip::Protocol protocol)
{
    vorez::ip::ReceiverConfig c;
    c.primary.address = {127, 0, 0, 1};
    c.primary.port = port;
    c.protocol = protocol;
    c.receiveBufferBytes = 4 * 1024 * 1024;
    return c;
}

} // namespace iptest
