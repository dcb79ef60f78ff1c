#pragma once
// Reception of a transport stream over IP: UDP or RTP, unicast or IPv4
// multicast (with source-specific join), SMPTE 2022-1 FEC recovery and
// SMPTE 2022-7 dual-link merge. One receive thread per source; the output
// goes to a PacketSink in stream order.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct VzTsIpPars;

namespace vorez::ip {

using Ipv4 = std::array<std::uint8_t, 4>; // first field first: 239.1.2.3 = {239, 1, 2, 3}

enum class Protocol : std::int32_t { Udp = 0, Rtp = 1, Auto = 2 };

struct Source {
    Ipv4 address{};               // multicast group, or local unicast address (0.0.0.0 = every local address)
    std::uint16_t port = 0;       // UDP port of the media stream
    Ipv4 filterAddress{};         // accept only this sender (0.0.0.0 = any sender)
    std::uint16_t filterPort = 0; // accept only this sender port (0 = any port)
};

struct ReceiverConfig {
    Source primary;
    Protocol protocol = Protocol::Auto;
    bool fec = false;      // FEC streams on port + 2 (columns) and port + 4 (rows)
    bool dualLink = false; // secondary carries the same RTP stream over a second path
    Source secondary;
    Ipv4 multicastInterface{};                   // local address of the interface to join on; 0.0.0.0 = system's choice
    int receiveBufferBytes = 64 * 1024 * 1024;   // asked of the kernel per media socket
    int reorderWindowPackets = 64;               // out-of-order datagrams put right within this span (1..4096)
    std::chrono::milliseconds reorderWaitMs{50}; // longest wait for a missing datagram without FEC
    std::chrono::milliseconds pathDelayToleranceMs{150}; // dual link: path delay difference absorbed
    std::chrono::milliseconds lockHoldMs{500};           // locked while a datagram arrived within this time
};

// Converts the library's IP reception record: FEC on for FEC mode 1, dual
// link for mode 2. A protocol value other than 0, 1 and 2 is kept so that
// validation refuses it.
ReceiverConfig FromVzTsIpPars(const VzTsIpPars& pars);

enum class IpError {
    Ok = 0,
    InvalidAddress,   // not a usable destination or source-filter address, or not local
    InvalidPort,      // port 0, FEC ports beyond 65535, or two sources on the same port
    InvalidParameter, // protocol, buffer size, window or times out of range
    SocketFailed,     // the system refused a socket
    BindFailed,       // the port is taken or may not be bound
    JoinFailed,       // the multicast group could not be joined
    ThreadFailed,
};
const char* IpErrorName(IpError e);

// Checks a configuration without touching the network.
IpError Validate(const ReceiverConfig& config);
// The same for the library's IP reception record, whose FEC and mode fields
// must hold one of their defined values.
IpError Validate(const VzTsIpPars& pars);
// Validate, and also that every unicast address given is one of this host's
// (what binding would find out later).
IpError ValidateOnHost(const ReceiverConfig& config);

class PacketSink {
public:
    virtual ~PacketSink() = default;
    // Called with whole transport-stream packets (188 or 204 bytes each) in
    // stream order, one call at a time: on a receive thread, and on the
    // thread that calls Stop for what was still held. Must return quickly,
    // never block, and not call back into the receiver.
    virtual void OnTsPackets(const std::uint8_t* data, std::size_t size) = 0;
    // Called, under the same rules, when stream data was lost for good: the
    // kernel dropped datagrams of a stream without sequence numbers, or
    // datagrams of an RTP stream were given up (neither FEC nor the second
    // path brought them back, or the sequence jumped over them).
    virtual void OnDataLost() {}
};

enum class DetectedProtocol { None, Udp, Rtp };

struct ReceiverStats {
    bool running = false;
    bool locked = false;
    DetectedProtocol protocol = DetectedProtocol::None;
    int packetSize = 0;          // 188 or 204 once known, else 0
    std::int64_t tsRateBps = 0;  // measured over the last second
    std::uint64_t datagrams = 0; // media datagrams accepted, all paths
    std::uint64_t pathDatagrams[2] = {0, 0};
    std::uint64_t tsBytes = 0;    // delivered to the sink
    std::uint64_t lost = 0;       // media datagrams missing from the output
    std::uint64_t recovered = 0;  // rebuilt from FEC
    std::uint64_t duplicates = 0; // received again (the second path of a dual link, mostly)
    std::uint64_t reordered = 0;  // arrived out of order and were put right
    std::uint64_t late = 0;       // arrived after they had been given up
    std::uint64_t invalid = 0;    // neither transport stream nor RTP carrying it
    std::uint64_t filtered = 0;   // from a sender other than the source filter's
    std::uint64_t fecPackets = 0;
    std::uint64_t resyncs = 0;                  // sequence jumps taken as a new stream
    std::uint64_t socketDrops = 0;              // media datagrams the kernel dropped: the receive buffer was full
    int receiveBufferBytes = 0;                 // what the kernel granted for the media socket
    std::chrono::nanoseconds receiveCpuTime{0}; // CPU time of the receive threads
};

class TsIpReceiver {
public:
    using ClockFn = std::function<std::chrono::steady_clock::time_point()>;

    TsIpReceiver();
    explicit TsIpReceiver(ClockFn clock); // tests drive time
    ~TsIpReceiver();
    TsIpReceiver(const TsIpReceiver&) = delete;
    TsIpReceiver& operator=(const TsIpReceiver&) = delete;

    // Validates, stops any running reception, opens the sockets and starts
    // the receive threads. On failure nothing stays open and a corrected
    // Start may follow. A configuration that fails validation leaves a
    // running reception untouched. The sink must outlive the reception (Stop,
    // or the destruction of the receiver).
    IpError Start(const ReceiverConfig& config, PacketSink& sink);
    void Stop();
    bool Running() const;

    ReceiverStats Stats() const;
    // Conditions worth telling the operator, each once, oldest first.
    std::vector<std::string> TakeWarnings();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace vorez::ip
