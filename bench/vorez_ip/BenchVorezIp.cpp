// Receives a paced RTP stream of 7 x 188-byte datagrams over loopback at fixed
// rates, in one run: by the reception library alone, through the whole
// recording engine (record-harness recording an IP port to a file on
// /dev/shm), and by multicat writing to the same tmpfs when it is installed.
// Each line gives the rate sent, datagrams sent and received, the loss, the
// CPU time of the receiving side and its CPU per Gbit/s received (percent of
// one core for each Gbit/s), and for the engine the overflows it counted, the
// datagrams its port lost before the FIFO and the bytes its stop left unread.
// The sender's own CPU is not counted.
//
//   bench_vorez_ip [--seconds N] [--rates 1,2,5,7] [--no-multicat] [--no-engine]
//
// Environment: KELVRA_BIN_DIR (where record-harness is; default: beside this
// program), BENCH_IP_PORT (SERIAL:PORT recorded by the engine; default
// 4799999000:1, the network device).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/ChildProcess.h"
#include "common/FreePort.h"
#include "common/Tools.h"
#include "vorez_ip/TsIpReceiver.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPayload = 7 * 188;
constexpr int kDatagram = 12 + kPayload;

struct Result {
    std::uint64_t sent = 0, received = 0;
    double seconds = 0, cpuSeconds = 0;
    long overflows = -1;   // the recorder's count, where there is one
    long inputLost = -1;   // datagrams the port lost before its FIFO, where told
    long long unread = -1; // bytes the stop left in the port, where told
};

long NumberAfter(const std::string& text, const char* key)
{
    const auto at = text.find(key);
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + std::strlen(key));
}

// Sends RTP datagrams to 127.0.0.1:port at `gbps` (UDP payload bits) for `seconds`.
std::uint64_t SendPaced(std::uint16_t port, double gbps, double seconds, double& achievedSeconds)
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
    std::vector<std::uint8_t> buffer(std::size_t(kBatch) * kDatagram, 0);
    for (int k = 0; k < kBatch; ++k) {
        std::uint8_t* d = &buffer[std::size_t(k) * kDatagram];
        d[0] = 0x80;
        d[1] = 33;
        for (int p = 0; p < 7; ++p) {
            std::uint8_t* ts = d + 12 + p * 188;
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
    // Whole read units of the recorder's TS receiver (204 x 188 bytes = 204
    // datagrams): it leaves less than one unit in the port at the stop.
    const std::uint64_t total = (std::uint64_t(perSecond * seconds) + 203) / 204 * 204;
    std::uint64_t sent = 0;
    std::uint16_t seq = 0;
    const auto start = Clock::now();
    while (sent < total) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const std::uint64_t due = std::min<std::uint64_t>(total, std::uint64_t(elapsed * perSecond) + 1);
        if (due <= sent) {
            std::this_thread::yield();
            continue;
        }
        const int n = int(std::min<std::uint64_t>(std::uint64_t(perSend), due - sent));
        for (int k = 0; k < n; ++k) {
            std::uint8_t* d = &buffer[std::size_t(k) * kDatagram];
            d[2] = std::uint8_t((seq + k) >> 8);
            d[3] = std::uint8_t(seq + k);
            // The datagram's index in every packet, so that a recording shows where it lost any.
            const std::uint64_t index = sent + std::uint64_t(k);
            for (int p = 0; p < 7; ++p)
                for (int b = 0; b < 8; ++b)
                    d[12 + p * 188 + 4 + b] = std::uint8_t(index >> (56 - 8 * b));
        }
        if (::send(fd, buffer.data(), std::size_t(n) * kDatagram, 0) > 0) {
            sent += std::uint64_t(n);
            seq = std::uint16_t(seq + n);
        }
    }
    achievedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return sent;
}

class CountingSink : public vorez::ip::PacketSink {
public:
    void OnTsPackets(const std::uint8_t*, std::size_t size) override
    {
        bytes.fetch_add(size, std::memory_order_relaxed);
    }
    std::atomic<std::uint64_t> bytes{0};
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
        c.primary.port = testsupport::FreeUdpPort();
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
    std::uint64_t last = ~std::uint64_t(0);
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

std::string TempDir()
{
    char pattern[] = "/dev/shm/bench-vorez-ip-XXXXXX";
    return ::mkdtemp(pattern) ? pattern : "";
}

void RemoveDir(const std::string& dir)
{
    std::error_code ec;
    if (std::filesystem::remove_all(dir, ec) == static_cast<std::uintmax_t>(-1) || ec)
        std::fprintf(stderr, "cannot remove %s\n", dir.c_str());
}

std::uint64_t FileSize(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

// Waits until the file stops growing.
void WaitSettled(const std::string& path)
{
    std::uint64_t last = ~std::uint64_t(0);
    while (FileSize(path) != last) {
        last = FileSize(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// multicat writes the payloads it receives into a file on tmpfs, as the recorder does.
bool RunMulticat(double gbps, double seconds, Result& r)
{
    const std::string dir = TempDir();
    if (dir.empty())
        return false;
    const std::string file = dir + "/out.ts";
    const std::uint16_t port = testsupport::FreeUdpPort();
    const std::string input = "@127.0.0.1:" + std::to_string(port);
    testsupport::TestProcess multicat;
    if (!multicat.Start({"multicat", input, file}, "/dev/null"))
        return false;
    // Its socket is bound once the file is there.
    while (FileSize(file) == 0 && ::access(file.c_str(), F_OK) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    r.sent = SendPaced(port, gbps, seconds, r.seconds);
    WaitSettled(file);
    r.cpuSeconds = ProcessCpuSeconds(multicat.Pid());
    multicat.Stop();
    r.received = FileSize(file) / kPayload;
    RemoveDir(dir);
    return true;
}

// record-harness records an IP port (BENCH_IP_PORT=SERIAL:PORT, default the
// network device) into one file on tmpfs (at 7 Gbit/s, 875 MB of memory a
// second). The stream is sent once the file is there (the recording runs);
// the recording stops a while after. Received is what reached the file.
bool RunEngine(double gbps, double seconds, Result& r)
{
    const std::string dir = TempDir();
    if (dir.empty())
        return false;
    const char* inputPort = std::getenv("BENCH_IP_PORT");
    const std::uint16_t udpPort = testsupport::FreeUdpPort();
    const std::string ip = "127.0.0.1:" + std::to_string(udpPort), rec = dir + "/rec", out = dir + "/out.txt";
    // Room for a sender slowed by a loaded machine.
    const std::string runFor = std::to_string(2 * seconds + 6);
    testsupport::TestProcess harness;
    if (!harness.Start({testsupport::ToolPath("record-harness"), "--port",
                        inputPort && *inputPort ? inputPort : "4799999000:1", "--ip", ip, "--seconds", runFor,
                        "--buffer-mb", "32", "--record-file", rec},
                       out, "/dev/null")) {
        RemoveDir(dir);
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (::access((rec + ".ts").c_str(), F_OK) != 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    r.sent = SendPaced(udpPort, gbps, seconds, r.seconds);
    harness.WaitForExit(std::chrono::hours(1));
    const int exitCode = harness.Stop();
    const rusage& usage = harness.Usage();
    r.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    r.overflows = NumberAfter(text, "overflows ");
    r.inputLost = NumberAfter(text, "input lost ");
    r.unread = NumberAfter(text, "input unread ");
    r.received = FileSize(rec + ".ts") / kPayload;
    RemoveDir(dir);
    if (exitCode < 0 || text.find("result clean") == std::string::npos)
        std::fprintf(stderr, "record-harness:\n%s", text.c_str());
    return !text.empty();
}

void Print(const char* who, double gbps, const Result& r)
{
    const std::uint64_t lost = r.sent > r.received ? r.sent - r.received : 0;
    const double receivedGbps = r.seconds > 0 ? double(r.received) * kDatagram * 8 / r.seconds / 1e9 : 0.0;
    const double cpuPercent = r.seconds > 0 ? 100.0 * r.cpuSeconds / r.seconds : 0.0;
    char overflows[32] = "-", inputLost[32] = "-", unread[32] = "-";
    if (r.overflows >= 0)
        std::snprintf(overflows, sizeof overflows, "%ld", r.overflows);
    if (r.inputLost >= 0)
        std::snprintf(inputLost, sizeof inputLost, "%ld", r.inputLost);
    if (r.unread >= 0)
        std::snprintf(unread, sizeof unread, "%lld", r.unread);
    std::printf("%-9s %5.1f %8.2f %12llu %12llu %10llu %8.4f%% %7.2f %6.1f%% %9.1f%% %9s %9s %9s\n", who, gbps,
                r.seconds > 0 ? double(r.sent) * kDatagram * 8 / r.seconds / 1e9 : 0.0, (unsigned long long)r.sent,
                (unsigned long long)r.received, (unsigned long long)lost,
                r.sent ? 100.0 * double(lost) / double(r.sent) : 0.0, r.cpuSeconds, cpuPercent,
                receivedGbps > 0 ? cpuPercent / receivedGbps : 0.0, overflows, inputLost, unread);
    std::fflush(stdout);
}

bool HaveMulticat()
{
    testsupport::TestProcess multicat;
    const bool ok = multicat.Start({"multicat", "-h"}, "/dev/null");
    multicat.WaitForExit(std::chrono::seconds(10));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    std::vector<double> rates = {1, 2, 5, 7};
    bool multicat = true, engine = true;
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
        } else if (a == "--no-engine") {
            engine = false;
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N] [--rates 1,2,5,7] [--no-multicat] [--no-engine]\n", argv[0]);
            return 2;
        }
    }
    if (seconds <= 0 || rates.empty()) {
        std::fprintf(stderr, "nothing to run\n");
        return 2;
    }
    multicat = multicat && HaveMulticat();
    std::printf("RTP, 7 x 188 bytes per datagram, over loopback, %.1f s per rate\n", seconds);
    std::printf("%-9s %5s %8s %12s %12s %10s %9s %7s %7s %10s %9s %9s %9s\n", "receiver", "Gbps", "sent at", "sent",
                "received", "lost", "loss", "CPU s", "CPU", "CPU/Gbps", "overflows", "inputlost", "unread");
    for (double gbps : rates) {
        Print("vorez_ip", gbps, RunOurs(gbps, seconds));
        Result e;
        if (engine && RunEngine(gbps, seconds, e))
            Print("engine", gbps, e);
        Result m;
        if (multicat && RunMulticat(gbps, seconds, m))
            Print("multicat", gbps, m);
    }
    if (!multicat)
        std::printf("(multicat not run: no comparison)\n");
    return 0;
}
