#include "vorez_ip/TsIpReceiver.h"

#include <netinet/in.h>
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
constexpr int kBatchesPerTurn = 1;         // then the other sockets get their turn
constexpr int kPollMs = 5;
constexpr int kFecBufferBytes = 8 * 1024 * 1024;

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
        std::thread thread;
        std::atomic<int64_t> finalCpuNs{-1};
    };

    explicit Impl(ClockFn c) : clock(std::move(c)) {}

    ClockFn clock;
    std::mutex control; // Start, Stop, Stats: the set of paths
    std::mutex data;    // the assembler and the warnings, shared by the receive threads
    std::unique_ptr<StreamAssembler> assembler;
    std::vector<std::unique_ptr<Path>> paths;
    std::vector<std::string> warnings;
    Fd wake;
    std::atomic<bool> stopping{false};
    bool running = false;
    int grantedBuffer = 0;

    void Run(Path& path);
    void StopLocked();
    IpError OpenPath(Path& path, const ReceiverConfig& config);
};

TsIpReceiver::TsIpReceiver() : TsIpReceiver([] { return std::chrono::steady_clock::now(); }) {}

TsIpReceiver::TsIpReceiver(ClockFn clock) : impl_(std::make_unique<Impl>(std::move(clock))) {}

TsIpReceiver::~TsIpReceiver() { Stop(); }

IpError TsIpReceiver::Impl::OpenPath(Path& path, const ReceiverConfig& config)
{
    const Source& s = path.source;
    const int roles = config.fec ? 3 : 1;
    for (int role = 0; role < roles; ++role) {
        const uint16_t port = uint16_t(s.port + 2 * role);
        const int buffer =
            role == kMedia ? config.receiveBufferBytes : std::min(config.receiveBufferBytes, kFecBufferBytes);
        OpenedSocket o = OpenReceiveSocket(s.address, port, s.filterAddress, config.multicastInterface, buffer);
        if (o.error != IpError::Ok)
            return o.error;
        path.fds[role].reset(o.fd);
        if (role == kMedia) {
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
    std::lock_guard<std::mutex> lock(impl_->control);
    impl_->StopLocked();

    std::vector<std::unique_ptr<Impl::Path>> paths;
    const int count = config.dualLink ? 2 : 1;
    {
        std::lock_guard<std::mutex> dataLock(impl_->data);
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<Impl::Path>();
            p->index = i;
            p->source = i == 0 ? config.primary : config.secondary;
            if (IpError e = impl_->OpenPath(*p, config); e != IpError::Ok)
                return e;
            paths.push_back(std::move(p));
        }
        impl_->assembler = std::make_unique<StreamAssembler>(AssemblerSettingsFrom(config), sink);
    }
    impl_->wake.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (impl_->wake.get() < 0)
        return IpError::SocketFailed;
    impl_->stopping = false;
    impl_->paths = std::move(paths);
    for (auto& p : impl_->paths) {
        try {
            Impl::Path* raw = p.get();
            p->thread = std::thread([this, raw] { impl_->Run(*raw); });
        } catch (const std::system_error&) {
            impl_->StopLocked();
            return IpError::ThreadFailed;
        }
    }
    impl_->running = true;
    return IpError::Ok;
}

void TsIpReceiver::Stop()
{
    std::lock_guard<std::mutex> lock(impl_->control);
    impl_->StopLocked();
}

void TsIpReceiver::Impl::StopLocked()
{
    if (paths.empty())
        return;
    stopping = true;
    const uint64_t one = 1;
    if (wake.get() >= 0)
        (void)!::write(wake.get(), &one, sizeof one);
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
    std::lock_guard<std::mutex> lock(impl_->control);
    return impl_->running;
}

ReceiverStats TsIpReceiver::Stats() const
{
    std::lock_guard<std::mutex> lock(impl_->control);
    ReceiverStats st;
    {
        std::lock_guard<std::mutex> dataLock(impl_->data);
        if (impl_->assembler)
            st = impl_->assembler->Stats(impl_->clock());
    }
    st.running = impl_->running;
    if (!st.running)
        st.locked = false;
    st.receiveBufferBytes = impl_->grantedBuffer;
    for (const auto& p : impl_->paths) {
        const int64_t final = p->finalCpuNs.load();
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
    std::lock_guard<std::mutex> lock(impl_->data);
    std::vector<std::string> out;
    out.swap(impl_->warnings);
    if (impl_->assembler)
        for (std::string& w : impl_->assembler->TakeWarnings())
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
    std::vector<uint8_t> buffer(kBatch * kMaxDatagram);
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    sockaddr_in from[kBatch];
    std::memset(msgs, 0, sizeof msgs);
    for (int k = 0; k < kBatch; ++k) {
        iov[k] = {buffer.data() + std::size_t(k) * kMaxDatagram, kMaxDatagram};
        msgs[k].msg_hdr.msg_iov = &iov[k];
        msgs[k].msg_hdr.msg_iovlen = 1;
        msgs[k].msg_hdr.msg_name = &from[k];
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
    const uint32_t filterAddress = ToNetwork(path.source.filterAddress);
    const uint16_t filterPort = htons(path.source.filterPort);
    auto lastTick = clock();

    while (!stopping.load(std::memory_order_relaxed)) {
        const int ready = ::poll(pfd, nfds_t(n), kPollMs);
        if (stopping.load(std::memory_order_relaxed))
            break;
        for (int i = 1; ready > 0 && i < n; ++i) {
            if (!(pfd[i].revents & POLLIN))
                continue;
            for (int turn = 0; turn < kBatchesPerTurn; ++turn) {
                // The kernel shortens the name length of each datagram it fills.
                for (mmsghdr& m : msgs)
                    m.msg_hdr.msg_namelen = sizeof(sockaddr_in);
                const int got = ::recvmmsg(pfd[i].fd, msgs, kBatch, MSG_DONTWAIT, nullptr);
                if (got <= 0)
                    break;
                const auto now = clock();
                std::lock_guard<std::mutex> lock(data);
                for (int k = 0; k < got; ++k) {
                    const uint8_t* d = buffer.data() + std::size_t(k) * kMaxDatagram;
                    const std::size_t size = msgs[k].msg_len;
                    const bool truncated = (msgs[k].msg_hdr.msg_flags & MSG_TRUNC) != 0;
                    if ((filterAddress != 0 && from[k].sin_addr.s_addr != filterAddress) ||
                        (roles[i] == kMedia && filterPort != 0 && from[k].sin_port != filterPort)) {
                        assembler->OnFiltered();
                        continue;
                    }
                    if (roles[i] == kMedia)
                        assembler->OnMedia(path.index, d, truncated ? 0 : size, now);
                    else
                        assembler->OnFec(d, truncated ? 0 : size, now);
                }
                if (got < kBatch)
                    break;
            }
        }
        const auto now = clock();
        if (now - lastTick >= std::chrono::milliseconds(kPollMs) || ready == 0) {
            lastTick = now;
            std::lock_guard<std::mutex> lock(data);
            assembler->Tick(now);
        }
    }
    path.finalCpuNs = CpuTimeOf(CLOCK_THREAD_CPUTIME_ID).count();
}

} // namespace vorez::ip
