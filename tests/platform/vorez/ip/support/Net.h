#pragma once
// Loopback helpers for the reception tests: a sender, a collecting sink and
// free ports.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/WaitUntil.h"
#include "support/TestStream.h"
#include "vorez_ip/TsIpReceiver.h"

namespace testsupport {

class UdpSender {
public:
    // Bound to bindAddress:bindPort (port 0: any), so tests can play a given sender.
    explicit UdpSender(const std::string& bindAddress = "127.0.0.1", std::uint16_t bindPort = 0);
    ~UdpSender();
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    void SendTo(std::uint16_t port, const Bytes& datagram, const std::string& address = "127.0.0.1");
    // Multicast sends leave through the loopback interface.
    bool UseLoopbackForMulticast();
    std::uint16_t Port() const;
    int fd() const { return socketFd; }

private:
    int socketFd = -1;
};

class CollectingSink : public vorez::ip::PacketSink {
public:
    void OnTsPackets(const std::uint8_t* data, std::size_t size) override;
    void OnDataLost() override;
    Bytes Data() const;
    std::size_t Size() const;
    // Times the receiver said data was lost for good.
    std::size_t Losses() const;
    void Clear();

private:
    mutable std::mutex mutex;
    Bytes received;
    std::size_t losses = 0;
};

using testsupport::WaitUntil;

// A port P on 127.0.0.1 with P, P + 2 and P + 4 free just now.
std::uint16_t FreePort();

vorez::ip::ReceiverConfig LoopbackConfig(std::uint16_t port, vorez::ip::Protocol protocol = vorez::ip::Protocol::Auto);

} // namespace testsupport
