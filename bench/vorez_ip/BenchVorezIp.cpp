// Receives a paced RTP stream of 7 x 188-byte datagrams over loopback at fixed
// rates and reports datagrams sent, received and lost and the CPU time of the
// receive thread; runs multicat on the same streams when it is installed.
//
//   bench_vorez_ip [--seconds N] [--rates 1,2,5,10] [--no-multicat]

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vorez_ip/TsIpReceiver.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPayload = 7 * 188;
constexpr int kDatagram = 12 + kPayload;

struct Result {
    uint64_t sent = 0, received = 0;
    double seconds = 0, cpuSeconds = 0;
};

uint16_t FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// Sends RTP datagrams to 127.0.0.1:port at `gbps` (UDP payload bits) for `seconds`.
uint64_t SendPaced(uint16_t port, double gbps, double seconds, double& achievedSeconds)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int big = 16 * 1024 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &big, sizeof big);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);

    // One send carries up to kBatch datagrams, cut by the kernel (UDP GSO);
    // without GSO the sender, not the receiver, would limit the rate.
    constexpr int kBatch = 48;
    std::vector<uint8_t> buffer(std::size_t(kBatch) * kDatagram, 0);
    for (int k = 0; k < kBatch; ++k) {
        uint8_t* d = &buffer[std::size_t(k) * kDatagram];
        d[0] = 0x80;
        d[1] = 33;
        for (int p = 0; p < 7; ++p) {
            uint8_t* ts = d + 12 + p * 188;
            ts[0] = 0x47;
            ts[1] = 0x1f;
            ts[2] = 0xff;
            ts[3] = 0x10;
        }
    }
    int segment = kDatagram;
    const bool gso = ::setsockopt(fd, SOL_UDP, UDP_SEGMENT, &segment, sizeof segment) == 0;
    const int perSend = gso ? kBatch : 1;
    const double perSecond = gbps * 1e9 / (kDatagram * 8.0);
    const uint64_t total = uint64_t(perSecond * seconds);
    uint64_t sent = 0;
    uint16_t seq = 0;
    const auto start = Clock::now();
    while (sent < total) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const uint64_t due = std::min<uint64_t>(total, uint64_t(elapsed * perSecond) + 1);
        if (due <= sent) {
            std::this_thread::yield();
            continue;
        }
        const int n = int(std::min<uint64_t>(uint64_t(perSend), due - sent));
        for (int k = 0; k < n; ++k) {
            uint8_t* d = &buffer[std::size_t(k) * kDatagram];
            d[2] = uint8_t((seq + k) >> 8);
            d[3] = uint8_t(seq + k);
        }
        if (::send(fd, buffer.data(), std::size_t(n) * kDatagram, 0) > 0) {
            sent += uint64_t(n);
            seq = uint16_t(seq + n);
        }
    }
    achievedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return sent;
}

class CountingSink : public vorez::ip::PacketSink {
public:
    void OnTsPackets(const uint8_t*, std::size_t size) override { bytes.fetch_add(size, std::memory_order_relaxed); }
    std::atomic<uint64_t> bytes{0};
};

Result RunOurs(double gbps, double seconds)
{
    CountingSink sink;
    vorez::ip::TsIpReceiver rx;
    vorez::ip::ReceiverConfig c;
    c.primary.address = {127, 0, 0, 1};
    c.protocol = vorez::ip::Protocol::Rtp;
    vorez::ip::IpError e = vorez::ip::IpError::BindFailed;
    for (int i = 0; i < 5 && e == vorez::ip::IpError::BindFailed; ++i) {
        c.primary.port = FreePort();
        e = rx.Start(c, sink);
    }
    if (e != vorez::ip::IpError::Ok) {
        std::fprintf(stderr, "receiver failed to start: %s\n", vorez::ip::IpErrorName(e));
        std::exit(1);
    }
    for (const std::string& w : rx.TakeWarnings())
        std::fprintf(stderr, "warning: %s\n", w.c_str());
    Result r;
    r.sent = SendPaced(c.primary.port, gbps, seconds, r.seconds);
    // Let the receiver empty its socket buffer.
    uint64_t last = ~uint64_t(0);
    while (rx.Stats().datagrams != last) {
        last = rx.Stats().datagrams;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    rx.Stop();
    const auto st = rx.Stats();
    r.received = st.datagrams;
    r.cpuSeconds = std::chrono::duration<double>(st.receiveCpuTime).count();
    return r;
}

double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoul(field);
        if (i == 15)
            stime = std::stoul(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// multicat writes the payloads it receives into a FIFO that is counted here.
bool RunMulticat(double gbps, double seconds, Result& r)
{
    char dirPattern[] = "/tmp/bench-vorez-ip-XXXXXX";
    if (!::mkdtemp(dirPattern))
        return false;
    const std::string dir = dirPattern, fifo = dir + "/out.ts";
    if (::mkfifo(fifo.c_str(), 0600) != 0)
        return false;
    const uint16_t port = FreePort();
    const std::string input = "@127.0.0.1:" + std::to_string(port);
    const char* argv[] = {"multicat", input.c_str(), fifo.c_str(), nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawnp(&pid, "multicat", &quiet, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return false;
    const int fd = ::open(fifo.c_str(), O_RDONLY); // waits for multicat to open its end
    std::atomic<uint64_t> bytes{0};
    std::thread reader([&] {
        std::vector<char> buf(1 << 20);
        ssize_t n;
        while ((n = ::read(fd, buf.data(), buf.size())) > 0)
            bytes += uint64_t(n);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // its socket is bound by now
    r.sent = SendPaced(port, gbps, seconds, r.seconds);
    uint64_t last = ~uint64_t(0);
    while (bytes.load() != last) {
        last = bytes.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    r.cpuSeconds = ProcessCpuSeconds(pid);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    reader.join();
    ::close(fd);
    r.received = bytes.load() / kPayload;
    ::unlink(fifo.c_str());
    ::unlink((fifo + ".aux").c_str());
    ::rmdir(dir.c_str());
    return true;
}

void Print(const char* who, double gbps, const Result& r)
{
    const uint64_t lost = r.sent > r.received ? r.sent - r.received : 0;
    std::printf("%-9s %5.1f %8.2f %12llu %12llu %10llu %8.4f%% %8.2f %6.1f%%\n", who, gbps,
                r.seconds > 0 ? double(r.sent) * kDatagram * 8 / r.seconds / 1e9 : 0.0, (unsigned long long)r.sent,
                (unsigned long long)r.received, (unsigned long long)lost,
                r.sent ? 100.0 * double(lost) / double(r.sent) : 0.0, r.cpuSeconds,
                r.seconds > 0 ? 100.0 * r.cpuSeconds / r.seconds : 0.0);
    std::fflush(stdout);
}

bool HaveMulticat()
{
    pid_t pid;
    const char* argv[] = {"multicat", "-h", nullptr};
    posix_spawn_file_actions_t a;
    posix_spawn_file_actions_init(&a);
    posix_spawn_file_actions_addopen(&a, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&a, 2, "/dev/null", O_WRONLY, 0);
    const bool ok = ::posix_spawnp(&pid, "multicat", &a, nullptr, const_cast<char**>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&a);
    if (ok)
        ::waitpid(pid, nullptr, 0);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    std::vector<double> rates = {1, 2, 5, 10};
    bool multicat = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (a == "--rates" && i + 1 < argc) {
            rates.clear();
            std::stringstream s(argv[++i]);
            std::string item;
            while (std::getline(s, item, ','))
                rates.push_back(std::atof(item.c_str()));
        } else if (a == "--no-multicat") {
            multicat = false;
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N] [--rates 1,2,5,10] [--no-multicat]\n", argv[0]);
            return 2;
        }
    }
    if (seconds <= 0 || rates.empty()) {
        std::fprintf(stderr, "nothing to run\n");
        return 2;
    }
    multicat = multicat && HaveMulticat();
    std::printf("RTP, 7 x 188 bytes per datagram, over loopback, %.1f s per rate\n", seconds);
    std::printf("%-9s %5s %8s %12s %12s %10s %9s %8s %7s\n", "receiver", "Gbps", "sent at", "sent", "received", "lost",
                "loss", "CPU s", "CPU");
    for (double gbps : rates) {
        Print("vorez_ip", gbps, RunOurs(gbps, seconds));
        Result m;
        if (multicat && RunMulticat(gbps, seconds, m))
            Print("multicat", gbps, m);
    }
    if (!multicat)
        std::printf("(multicat not installed: no comparison)\n");
    return 0;
}
