#include "common/FreePort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

namespace testsupport {
namespace {

// Ports are handed out below the kernel's ephemeral range: a port released
// there could be given to any socket of a test running beside before the
// server that was meant to bind it does. Below it, only these callers bind.
constexpr int kSpan = 12000;

int EphemeralLow()
{
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    if (!(range >> low) || low < 1024 + kSpan)
        low = 32768;
    return low;
}

bool Bindable(int port)
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

} // namespace

std::uint16_t FreeUdpPorts(int count, int step)
{
    static const int base = EphemeralLow() - kSpan;
    // Each process starts at its own place, so tests running beside seldom try the same ports.
    static std::atomic<int> next{static_cast<int>((static_cast<unsigned>(getpid()) * 2654435761u) % kSpan)};
    const int width = (count - 1) * step + 1;
    for (int attempt = 0; attempt < kSpan; ++attempt) {
        const int port = base + next.fetch_add(width) % (kSpan - width);
        bool free = true;
        for (int k = 0; free && k < count; ++k)
            free = Bindable(port + k * step);
        if (free)
            return static_cast<std::uint16_t>(port);
    }
    throw std::runtime_error("no free UDP port below the ephemeral range");
}

std::uint16_t FreeUdpPort() { return FreeUdpPorts(1, 1); }

} // namespace testsupport
