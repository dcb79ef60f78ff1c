#pragma once
// A transport stream sent over UDP or RTP on loopback, every byte known from
// its packet number, for tests that check a recording byte for byte.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace testsupport {

inline constexpr int kPacketsPerDatagram = 7;

// Packet k of the sent stream, every byte known from k.
inline void MakePacket(std::uint64_t k, std::uint8_t* p)
{
    p[0] = 0x47;
    p[1] = 0x01;
    p[2] = 0x00;
    p[3] = static_cast<std::uint8_t>(0x10 | (k & 0x0F));
    for (int b = 0; b < 8; ++b)
        p[4 + b] = static_cast<std::uint8_t>(k >> (56 - 8 * b));
    for (int i = 12; i < 188; ++i)
        p[i] = static_cast<std::uint8_t>(k * 13 + static_cast<std::uint64_t>(i));
}

// How the stream is sent: bare UDP, or RTP whose sequence numbers show the
// datagrams the sender leaves out.
struct SenderOptions {
    bool rtp = false;
    // Once LeaveOut is called, every `leaveOutEvery`th datagram is not sent,
    // `leaveOutCount` times; then the stream goes on whole.
    int leaveOutEvery = 20;
    int leaveOutCount = 0;
};

// Sends the stream from 127.0.0.1 until stopped, paced so that a busy
// machine loses nothing on loopback.
class Sender {
public:
    explicit Sender(int port, SenderOptions options = {}) : o(options), thread([this, port] { Run(port); }) {}
    ~Sender()
    {
        stop = true;
        thread.join();
    }
    // The datagrams of the options are left out from now on.
    void LeaveOut() { leaving = true; }
    int LeftOut() const { return leftOut; }

private:
    void Run(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::size_t header = o.rtp ? 12 : 0;
        std::vector<std::uint8_t> datagram(header + 188 * kPacketsPerDatagram);
        std::uint64_t k = 0;
        std::uint16_t seq = 0;
        int toNextGap = o.leaveOutEvery;
        while (!stop) {
            if (o.rtp) {
                // Version 2, MPEG-2 TS payload type, a 90 kHz timeline.
                const std::uint32_t ts = static_cast<std::uint32_t>(seq) * 90u;
                const std::uint8_t h[12] = {0x80,
                                            33,
                                            static_cast<std::uint8_t>(seq >> 8),
                                            static_cast<std::uint8_t>(seq),
                                            static_cast<std::uint8_t>(ts >> 24),
                                            static_cast<std::uint8_t>(ts >> 16),
                                            static_cast<std::uint8_t>(ts >> 8),
                                            static_cast<std::uint8_t>(ts),
                                            0x4b,
                                            0x45,
                                            0x4c,
                                            0x56};
                std::copy(h, h + 12, datagram.begin());
            }
            for (int i = 0; i < kPacketsPerDatagram; ++i)
                MakePacket(k++, datagram.data() + header + 188 * i);
            ++seq;
            if (leaving && leftOut < o.leaveOutCount && --toNextGap == 0) {
                toNextGap = o.leaveOutEvery;
                ++leftOut;
            } else {
                ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // pacing, not waiting
        }
        ::close(fd);
    }

    const SenderOptions o;
    std::atomic<bool> stop{false}, leaving{false};
    std::atomic<int> leftOut{0};
    std::thread thread;
};

// Bytes of a recording that differ from the sent stream, which it must hold
// in order from its first packet on; a stop may cut the last packet.
inline std::size_t WrongBytes(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t first = 0;
    for (int b = 0; b < 8 && bytes.size() >= 12; ++b)
        first = first << 8 | bytes[4 + static_cast<std::size_t>(b)];
    std::uint8_t expected[188];
    std::size_t wrongBytes = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 188) {
        MakePacket(first + at / 188, expected);
        const std::size_t n = std::min<std::size_t>(188, bytes.size() - at);
        wrongBytes +=
            n - static_cast<std::size_t>(
                    std::mismatch(expected, expected + n, bytes.begin() + static_cast<std::ptrdiff_t>(at)).first -
                    expected);
    }
    return wrongBytes;
}

} // namespace testsupport
