// test-label: ip threads
// FEC recovery checked against an encoder written elsewhere: GStreamer's
// rtpst2022-1-fecenc, fed by a known stream, with datagrams dropped on the
// way from the encoder to the receiver.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include "common/ChildProcess.h"
#include "common/Files.h"
#include "common/TempDir.h"
#include "support/Net.h"
#include "support/TestStream.h"
#include "vorez_ip/TsIpReceiver.h"

using namespace vorez::ip;
using namespace testsupport;
using std::chrono::milliseconds;
using testsupport::ReadFile;

namespace {

// Tells whether a UDP port on loopback is in use by trying to bind it; a failed bind counts as
// taken. The probe socket is closed before returning, so the port is free for its real user. The
// test polls this to learn when the encoder listens, as UDP gives a sender no such sign.
bool PortBoundByOther(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool taken = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0;
    ::close(fd);
    return taken;
}

// Forwards datagrams to `to`, leaving out the media datagrams whose stream
// index (sequence number from `firstSeq`) is in `drop`.
class DroppingRelay {
public:
    // The thread starts in the body, when the sockets, the drop set and the stop flag that Run
    // uses have all been initialised.
    DroppingRelay(std::uint16_t to, std::uint16_t firstSeq, std::set<int> drop)
        : targetPort(to),
          firstSeq(firstSeq),
          drop(std::move(drop)),
          in("127.0.0.1"),
          out("127.0.0.1")
    {
        thread = std::thread([this] { Run(); });
    }
    // Stops and joins before the members go, because Run uses them and destroying a joinable
    // std::thread ends the program. An idle Run notices the flag within its 5 ms poll timeout.
    ~DroppingRelay()
    {
        stop = true;
        thread.join();
    }
    std::uint16_t Port() const { return in.Port(); }

private:
    void Run()
    {
        pollfd p{in.fd(), POLLIN, 0};
        Bytes buffer(4096);
        while (!stop) {
            if (::poll(&p, 1, 5) <= 0)
                continue;
            const ssize_t n = ::recv(in.fd(), buffer.data(), buffer.size(), 0);
            // An RTP header has at least 12 bytes; anything shorter is not passed on.
            if (n < 12)
                continue;
            // The RTP sequence number lies in bytes 2 and 3, high byte first.
            const std::uint16_t seq = std::uint16_t((buffer[2] << 8) | buffer[3]);
            // The cast back to 16 bits keeps the index right across the wrap. With firstSeq 65480,
            // index 79 carries number 23, and 23 - 65480 modulo 65536 is 79 again.
            if (drop.count(std::uint16_t(seq - firstSeq)))
                continue;
            out.SendTo(targetPort, Bytes(buffer.begin(), buffer.begin() + n));
        }
    }
    std::uint16_t targetPort, firstSeq;
    std::set<int> drop;
    UdpSender in, out;
    // Atomic because the destructor sets it in one thread while Run reads it in another.
    std::atomic<bool> stop{false};
    std::thread thread;
};

} // namespace

TEST(GstreamerFec, RecoversWhatTheGstreamerEncoderProtects)
{
    const testsupport::TempDir dir("vorez-ip-gst");
    if (testsupport::RunCommand({"gst-inspect-1.0", "rtpst2022-1-fecenc"}).exitCode != 0)
        GTEST_SKIP() << "GStreamer's rtpst2022-1-fecenc is not installed (gstreamer1.0-plugins-good, "
                        "gstreamer1.0-tools)";
    // Seven matrices of 25 make 175 datagrams. Counted from the first, 35 to 39 are one whole row,
    // so only columns can help. In the fifth matrix 101 shares its row with 102 and its column
    // with 106, so one of those must be rebuilt before it.
    const int L = 5, D = 5, matrices = 7;
    const std::uint16_t firstSeq = 65480; // the stream crosses the sequence wrap
    // a whole row (columns), single losses (rows), and a pattern that needs both
    const std::set<int> dropped = {35, 36, 37, 38, 39, 53, 77, 79, 101, 102, 106};

    CollectingSink sink;
    TsIpReceiver rx;
    ReceiverConfig c = LoopbackConfig(0);
    c.fec = true;
    IpError e = IpError::BindFailed;
    // FreePort reserves nothing, so another process may bind the port first. Only BindFailed leads
    // to another try, with a new port; the start value of e lets the loop begin.
    for (int attempt = 0; attempt < 5 && e == IpError::BindFailed; ++attempt) {
        c.primary.port = FreePort();
        e = rx.Start(c, sink);
    }
    ASSERT_EQ(e, IpError::Ok);
    DroppingRelay relay(c.primary.port, firstSeq, dropped);

    // With sync=false the sink sends at once instead of by timestamp. With async=false it changes
    // state without waiting for a first buffer, which the FEC sinks get only once media has
    // flowed.
    auto sinkTo = [](int port) {
        return std::vector<std::string>{"udpsink", "host=127.0.0.1", "port=" + std::to_string(port), "sync=false",
                                        "async=false"};
    };
    // Media goes through the relay, while both FEC streams go straight to the receiver, two and
    // four ports above its media port. Losses thus hit media only.
    auto encoderArgs = [&](std::uint16_t encoderIn) {
        std::vector<std::string> args = {
            "gst-launch-1.0",
            "udpsrc",
            "address=127.0.0.1",
            "port=" + std::to_string(encoderIn),
            "caps=application/"
            "x-rtp,media=(string)video,clock-rate=(int)90000,encoding-name=(string)MP2T,payload=(int)33",
            "!",
            "rtpst2022-1-fecenc",
            "name=enc",
            "columns=" + std::to_string(L),
            "rows=" + std::to_string(D),
            "!"};
        for (const auto& part : {sinkTo(relay.Port()),
                                 {"enc.fec_0", "!"},
                                 sinkTo(c.primary.port + 2),
                                 {"enc.fec_1", "!"},
                                 sinkTo(c.primary.port + 4)})
            args.insert(args.end(), part.begin(), part.end());
        return args;
    };
    // A test running beside may take the free port before the encoder binds it.
    std::uint16_t encoderIn = 0;
    std::unique_ptr<testsupport::TestProcess> encoder;
    for (int attempt = 0; attempt < 5; ++attempt) {
        encoderIn = FreePort();
        encoder = std::make_unique<testsupport::TestProcess>();
        encoder->Start(encoderArgs(encoderIn), dir.file("gst.log"));
        // Waits for either outcome, a bound port or an encoder that has exited, so a failed start
        // doesn't use up the whole wait.
        ASSERT_TRUE(WaitUntil([&] { return PortBoundByOther(encoderIn) || !encoder->Running(); }))
            << ReadFile(dir.file("gst.log"));
        // Only an exit over an address in use is tried again. Any other failure leaves the loop
        // and is reported with the log by the assertion below.
        if (encoder->Running() || ReadFile(dir.file("gst.log")).find("Address already in use") == std::string::npos)
            break;
    }
    ASSERT_TRUE(encoder->Running()) << ReadFile(dir.file("gst.log"));

    // The encoder takes media with SSRC 0 only.
    RtpOptions o;
    o.ssrc = 0;
    const auto payloads = TsPayloads(L * D * matrices, 7, 188);
    const auto media = RtpWrapAll(payloads, firstSeq, o);
    UdpSender tx;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < media.size(); ++i) {
        // Each deadline is counted from the common start, one millisecond per datagram, so late
        // wake-ups don't add up.
        std::this_thread::sleep_until(start + milliseconds(i)); // the stream's own pace
        tx.SendTo(encoderIn, media[i]);
    }
    // Every payload is 7 * 188 = 1316 bytes, so this size is reached only when the dropped
    // datagrams have been filled in too.
    const bool complete = WaitUntil([&] { return sink.Size() >= payloads.size() * 1316; });
    const auto st = rx.Stats();
    ASSERT_TRUE(complete) << "recovered " << st.recovered << " lost " << st.lost << " FEC " << st.fecPackets << "\n"
                          << ReadFile(dir.file("gst.log"));
    EXPECT_EQ(sink.Data(), Concat(payloads));
    EXPECT_EQ(st.recovered, dropped.size());
    EXPECT_EQ(st.lost, 0u);
    EXPECT_GT(st.fecPackets, 0u);
    encoder->Stop();
}
