/*
 * Reads UDP datagrams that carry a transport stream, one thread per network path, and hands them
 * to a single StreamAssembler shared by the paths. Start opens a media socket and, with FEC on,
 * two more sockets per path, then launches the threads; each thread polls, reads in batches and
 * reports media, FEC, filtered datagrams and kernel drops to the assembler. The control mutex
 * guards the set of paths, the data mutex the assembler and warnings; where both are held, control
 * is taken first. The receive threads take only data, so StopLocked can join them while its caller
 * holds control.
 */
#include "vorez_ip/TsIpReceiver.h"

#include <netinet/in.h>
#include <netinet/udp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "vorez_ip/StreamAssembler.h"
#include "vorez_ip/UdpSocket.h"

namespace vorez::ip {

namespace {

constexpr int kBatch = 64;
constexpr std::size_t kMaxDatagram = 2048; // a TS datagram is at most 7 x 204 plus headers
constexpr std::size_t kMaxMessage = 65536; // datagrams coalesced by the kernel (UDP GRO)
constexpr int kBatchesPerTurn = 16;        // then the other sockets get their turn
constexpr int kPollMs = 5;
constexpr int kFecBufferBytes = 8 * 1024 * 1024;
// While a stream flows, the thread lets datagrams gather in the socket for up
// to this long between reads instead of waking for each few: far fewer
// wake-ups and system calls. It waits less when the receive buffer would fill
// up to a quarter in that time.
constexpr auto kMaxGather = std::chrono::microseconds(1000);
constexpr std::size_t kControlBytes = CMSG_SPACE(sizeof(std::uint32_t)) + CMSG_SPACE(sizeof(int));

// The values serve as the index into Path::fds and set the port: with a base port of 5000, media
// is read on 5000, columns on 5002 and rows on 5004.
enum Role { kMedia = 0, kColumns = 1, kRows = 2 };

std::chrono::nanoseconds CpuTimeOf(clockid_t id)
{
    timespec ts{};
    if (::clock_gettime(id, &ts) != 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

} // namespace

struct TsIpReceiver::Impl {
    struct Path {
        int index = 0;
        Source source;
        Fd fds[3];
        int bufferBytes = 0; // granted for the media socket
        std::thread thread;
        std::atomic<std::int64_t> finalCpuNs{-1};
    };

    explicit Impl(ClockFn c) : clock(std::move(c)) {}

    ClockFn clock;
    std::mutex control; // Start, Stop, Stats: the set of paths
    std::mutex data;    // the assembler and the warnings, shared by the receive threads
    std::unique_ptr<StreamAssembler> assembler;
    std::vector<std::unique_ptr<Path>> paths;
    std::vector<std::string> warnings;
    // An eventfd written on stop and not read back, so it stays readable and ends the poll of both
    // path threads with one write.
    Fd wake;
    std::atomic<bool> stopping{false};
    bool running = false;
    int grantedBuffer = 0;

    void Run(Path& path);
    void StopLocked();
    IpError OpenPath(Path& path, const ReceiverConfig& config);
};

TsIpReceiver::TsIpReceiver() : TsIpReceiver([] { return std::chrono::steady_clock::now(); }) {}

TsIpReceiver::TsIpReceiver(ClockFn clock) : impl(std::make_unique<Impl>(std::move(clock))) {}

TsIpReceiver::~TsIpReceiver() { Stop(); }

// Must be called with data held, because it may append to warnings. Sockets opened before a
// failure stay in path.fds and close when the caller drops the Path.
IpError TsIpReceiver::Impl::OpenPath(Path& path, const ReceiverConfig& config)
{
    const Source& s = path.source;
    const int roles = config.fec ? 3 : 1;
    for (int role = 0; role < roles; ++role) {
        const std::uint16_t port = std::uint16_t(s.port + 2 * role);
        const int buffer =
            role == kMedia ? config.receiveBufferBytes : std::min(config.receiveBufferBytes, kFecBufferBytes);
        OpenedSocket o = OpenReceiveSocket(s.address, port, s.filterAddress, config.multicastInterface, buffer,
                                           role == kMedia, role == kMedia);
        if (o.error != IpError::Ok)
            return o.error;
        path.fds[role].reset(o.fd);
        if (role == kMedia) {
            path.bufferBytes = o.grantedBufferBytes;
            // Path 0 overwrites the figure left by an earlier start and path 1 can only lower it:
            // grants of 8 MiB and 4 MiB are reported as 4 MiB.
            grantedBuffer = path.index == 0 ? o.grantedBufferBytes : std::min(grantedBuffer, o.grantedBufferBytes);
            if (config.receiveBufferBytes > 0 && o.grantedBufferBytes < config.receiveBufferBytes) {
                warnings.push_back("socket receive buffer capped by the kernel at " +
                                   std::to_string(o.grantedBufferBytes) + " bytes (asked for " +
                                   std::to_string(config.receiveBufferBytes) +
                                   "); datagrams may be lost at high rates (raise net.core.rmem_max)");
            }
        }
    }
    return IpError::Ok;
}

IpError TsIpReceiver::Start(const ReceiverConfig& config, PacketSink& sink)
{
    if (IpError e = Validate(config); e != IpError::Ok)
        return e;
    std::lock_guard<std::mutex> lock(impl->control);
    // Calling Stop here would lock control twice, which std::mutex does not allow. The old sockets
    // have to close before the new ones bind, as a restart may ask for the same ports.
    impl->StopLocked();

    std::vector<std::unique_ptr<Impl::Path>> paths;
    const int count = config.dualLink ? 2 : 1;
    {
        std::lock_guard<std::mutex> dataLock(impl->data);
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<Impl::Path>();
            p->index = i;
            p->source = i == 0 ? config.primary : config.secondary;
            if (IpError e = impl->OpenPath(*p, config); e != IpError::Ok)
                return e;
            paths.push_back(std::move(p));
        }
        impl->assembler = std::make_unique<StreamAssembler>(AssemblerSettingsFrom(config), sink);
    }
    impl->wake.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (impl->wake.get() < 0)
        return IpError::SocketFailed;
    impl->stopping = false;
    // The paths move into impl before a thread starts, so that if the second thread cannot be
    // created, StopLocked finds the first and joins it. Each Path lives on the heap, so the raw
    // pointer given to its thread stays valid.
    impl->paths = std::move(paths);
    for (auto& p : impl->paths) {
        try {
            Impl::Path* raw = p.get();
            p->thread = std::thread([this, raw] { impl->Run(*raw); });
        } catch (const std::system_error&) {
            impl->StopLocked();
            return IpError::ThreadFailed;
        }
    }
    impl->running = true;
    return IpError::Ok;
}

void TsIpReceiver::Stop()
{
    std::lock_guard<std::mutex> lock(impl->control);
    impl->StopLocked();
}

void TsIpReceiver::Impl::StopLocked()
{
    if (paths.empty())
        return;
    stopping = true;
    const std::uint64_t one = 1;
    if (wake.get() >= 0)
        (void)!::write(wake.get(), &one, sizeof one);
    // Joined without holding data, since a thread may be waiting for that lock to deliver its last
    // batch. Flush has to follow the joins so that no datagram arrives after it, and the
    // descriptors may close only once no thread polls them.
    for (auto& p : paths)
        if (p->thread.joinable())
            p->thread.join();
    {
        std::lock_guard<std::mutex> lock(data);
        if (assembler)
            assembler->Flush();
    }
    // Kept until the next start so that the last figures stay readable.
    for (auto& p : paths)
        for (Fd& fd : p->fds)
            fd.reset();
    wake.reset();
    running = false;
}

bool TsIpReceiver::Running() const
{
    std::lock_guard<std::mutex> lock(impl->control);
    return impl->running;
}

ReceiverStats TsIpReceiver::Stats() const
{
    std::lock_guard<std::mutex> lock(impl->control);
    ReceiverStats st;
    {
        std::lock_guard<std::mutex> dataLock(impl->data);
        if (impl->assembler)
            st = impl->assembler->Stats(impl->clock());
    }
    st.running = impl->running;
    if (!st.running)
        st.locked = false;
    st.receiveBufferBytes = impl->grantedBuffer;
    for (const auto& p : impl->paths) {
        // Stays at -1 until Run stores the thread's CPU time as its last act. Before that the time
        // is read from the live thread's clock; its handle stays valid here because a join needs
        // control, which is held. With two paths the times add up.
        const std::int64_t final = p->finalCpuNs.load();
        clockid_t id;
        if (final >= 0)
            st.receiveCpuTime += std::chrono::nanoseconds(final);
        else if (p->thread.joinable() &&
                 ::pthread_getcpuclockid(const_cast<std::thread&>(p->thread).native_handle(), &id) == 0)
            st.receiveCpuTime += CpuTimeOf(id);
    }
    return st;
}

std::vector<std::string> TsIpReceiver::TakeWarnings()
{
    std::lock_guard<std::mutex> lock(impl->data);
    std::vector<std::string> out;
    out.swap(impl->warnings);
    if (impl->assembler)
        for (std::string& w : impl->assembler->TakeWarnings())
            out.push_back(std::move(w));
    return out;
}

void TsIpReceiver::Impl::Run(Path& path)
{
    {
        char name[16];
        std::snprintf(name, sizeof name, "vz-ip-rx%d", path.index);
        ::pthread_setname_np(::pthread_self(), name);
    }
    // Kept in network order to compare directly with the address the kernel fills in. Zero in the
    // address or the port turns that filter off.
    const std::uint32_t filterAddress = ToNetwork(path.source.filterAddress);
    const std::uint16_t filterPort = htons(path.source.filterPort);
    // The sender's address is asked for only where a filter needs it.
    const bool wantNames = filterAddress != 0 || filterPort != 0;

    std::vector<std::uint8_t> buffer(kBatch * kMaxMessage);
    std::vector<std::uint8_t> control(kBatch * kControlBytes);
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    sockaddr_in from[kBatch];
    std::memset(msgs, 0, sizeof msgs);
    for (int k = 0; k < kBatch; ++k) {
        iov[k] = {buffer.data() + std::size_t(k) * kMaxMessage, kMaxMessage};
        msgs[k].msg_hdr.msg_iov = &iov[k];
        msgs[k].msg_hdr.msg_iovlen = 1;
        msgs[k].msg_hdr.msg_name = wantNames ? &from[k] : nullptr;
    }

    pollfd pfd[4];
    int roles[4];
    int n = 0;
    pfd[n] = {wake.get(), POLLIN, 0};
    roles[n++] = -1;
    for (int role = 0; role < 3; ++role) {
        if (path.fds[role].get() < 0)
            continue;
        pfd[n] = {path.fds[role].get(), POLLIN, 0};
        roles[n++] = role;
    }
    std::uint32_t drops = 0; // the media socket's drop count as last reported
    auto lastTick = clock();
    auto lastRead = lastTick;

    std::uint64_t datagramsRead = 0;
    // One batch from socket i; the number of messages read.
    auto readBatch = [&](int i) {
        const bool media = roles[i] == kMedia;
        for (int k = 0; k < kBatch; ++k) {
            // The kernel shortens these to what it filled in.
            msgs[k].msg_hdr.msg_namelen = wantNames ? sizeof(sockaddr_in) : 0;
            msgs[k].msg_hdr.msg_control = media ? control.data() + std::size_t(k) * kControlBytes : nullptr;
            msgs[k].msg_hdr.msg_controllen = media ? kControlBytes : 0;
        }
        const int got = ::recvmmsg(pfd[i].fd, msgs, kBatch, MSG_DONTWAIT, nullptr);
        if (got <= 0)
            return 0;
        const auto now = clock();
        std::lock_guard<std::mutex> lock(data);
        for (int k = 0; k < got; ++k) {
            msghdr& h = msgs[k].msg_hdr;
            std::size_t segment = 0;
            if (media)
                for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c)) {
                    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL) {
                        std::uint32_t count;
                        std::memcpy(&count, CMSG_DATA(c), sizeof count);
                        // The count as it stood when this datagram was
                        // queued: the drops came before it, and are told first.
                        if (count != drops) {
                            // Unsigned subtraction stays right when the kernel's 32-bit count
                            // wraps: from 4294967290 to 5 it gives 11 new drops.
                            assembler->OnSocketDrops(std::uint32_t(count - drops));
                            drops = count;
                        }
                    } else if (c->cmsg_level == SOL_UDP && c->cmsg_type == UDP_GRO) {
                        int size;
                        std::memcpy(&size, CMSG_DATA(c), sizeof size);
                        segment = size > 0 ? std::size_t(size) : 0;
                    }
                }
            const std::uint8_t* d = buffer.data() + std::size_t(k) * kMaxMessage;
            // A datagram that did not fit its slot is passed on with size 0 rather than cut short,
            // so the assembler still gets one call for it.
            const std::size_t size = (h.msg_flags & MSG_TRUNC) != 0 ? 0 : msgs[k].msg_len;
            // The length of each piece of a coalesced read: 3000 bytes with a segment of 1316
            // become calls of 1316, 1316 and 368 bytes. The floor of 1 keeps the loops below
            // moving when size is 0; each then runs exactly once.
            const std::size_t step = segment > 0 && segment < size ? segment : std::max<std::size_t>(size, 1);
            if (wantNames && ((filterAddress != 0 && from[k].sin_addr.s_addr != filterAddress) ||
                              (media && filterPort != 0 && from[k].sin_port != filterPort))) {
                for (std::size_t off = 0; off < std::max<std::size_t>(size, 1); off += step)
                    assembler->OnFiltered();
                continue;
            }
            if (!media) {
                assembler->OnFec(d, size, now);
                continue;
            }
            std::size_t off = 0;
            do {
                assembler->OnMedia(path.index, d + off, std::min(step, size - off), now);
                ++datagramsRead;
                off += step;
            } while (off < size);
        }
        return got;
    };

    bool flowing = false;
    while (!stopping.load(std::memory_order_relaxed)) {
        // Wait for data; while a stream flows, only for the stop while it gathers.
        std::chrono::nanoseconds wait = std::chrono::milliseconds(kPollMs);
        nfds_t waitOn = nfds_t(n);
        if (flowing) {
            const auto left = kMaxGather - (clock() - lastRead);
            // What is left of the 1000 microseconds since the last read began: 300 microseconds
            // after it, 700 remain. That time is spent watching only the wake descriptor, so
            // arriving datagrams do not end it. With nothing left, the poll covers the sockets too
            // and returns at once.
            wait = std::max(std::chrono::nanoseconds(0), std::chrono::duration_cast<std::chrono::nanoseconds>(left));
            if (wait.count() > 0)
                waitOn = 1;
        }
        const timespec ts{time_t(wait.count() / 1000000000), long(wait.count() % 1000000000)};
        const int ready = ::ppoll(pfd, waitOn, &ts, nullptr);
        if (stopping.load(std::memory_order_relaxed))
            break;
        const auto start = clock();
        datagramsRead = 0;
        bool got = false;
        if (ready > 0 || waitOn == 1) {
            bool more = true;
            // A full batch suggests that more is queued, so another round follows. The limit gives
            // control back to the outer loop, which checks for a stop and runs Tick, after at most
            // 16 x 64 = 1024 messages per socket.
            for (int turn = 0; more && turn < kBatchesPerTurn; ++turn) {
                more = false;
                for (int i = 1; i < n; ++i) {
                    const int g = readBatch(i);
                    got = got || g > 0;
                    more = more || g == kBatch;
                }
            }
        }
        const auto now = clock();
        if (got) {
            // Gather only while the buffer would stay below a quarter full until the next read.
            const double seconds = std::chrono::duration<double>(now - lastRead).count();
            // Each media datagram counts as 2048 bytes, more than the 1428 of seven 204-byte
            // packets, so the estimate leans towards reading sooner. With 8 MiB granted, a quarter
            // is 2097152 bytes, and gathering goes on while fewer than 1024 datagrams arrive per
            // millisecond.
            const double bytesPerSecond = seconds > 0 ? double(datagramsRead) * double(kMaxDatagram) / seconds : 0;
            flowing = bytesPerSecond * std::chrono::duration<double>(kMaxGather).count() < path.bufferBytes / 4.0;
            // Set to the start of this read, not its end, so the time spent reading counts towards
            // the next gather.
            lastRead = start;
        } else {
            flowing = false;
        }
        // Tick also runs when nothing arrives, so the assembler's clock moves on without input. A
        // gather wait that times out has waitOn at 1 and is no sign of an idle line, so it does
        // not force a tick.
        if (now - lastTick >= std::chrono::milliseconds(kPollMs) || (ready == 0 && waitOn != 1)) {
            lastTick = now;
            std::lock_guard<std::mutex> lock(data);
            assembler->Tick(now);
        }
    }
    path.finalCpuNs = CpuTimeOf(CLOCK_THREAD_CPUTIME_ID).count();
}

} // namespace vorez::ip
