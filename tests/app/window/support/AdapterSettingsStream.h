#pragma once
// A transport stream in RTP datagrams over loopback, every byte known from its
// packet number, and a recording of it made through the window while it is
// sent: for the dual-link and FEC tests of the IP settings dialogs.
#include "support/AdapterSettingsFixture.h"

#include "common/FreePort.h"
#include "common/LoopbackTsSender.h"
#include "core/KelvraApp.h"
#include "support/TestStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace testsupport {

// Datagram n carries the packets 7n to 7n + 6 of the known stream.
inline std::vector<testsupport::Bytes> RtpMedia(int datagrams)
{
    std::vector<testsupport::Bytes> payloads;
    for (int n = 0; n < datagrams; ++n) {
        testsupport::Bytes p(188 * testsupport::kPacketsPerDatagram);
        for (int i = 0; i < testsupport::kPacketsPerDatagram; ++i)
            testsupport::MakePacket(std::uint64_t(n) * testsupport::kPacketsPerDatagram + std::uint64_t(i),
                                    p.data() + 188 * i);
        payloads.push_back(std::move(p));
    }
    return testsupport::RtpWrapAll(payloads, 64000);
}

class Udp {
public:
    Udp() : fd(::socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~Udp() { ::close(fd); }
    void SendTo(int port, const testsupport::Bytes& datagram) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(std::uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    int fd;
};

// Paces the sending so that a busy machine loses nothing on loopback.
inline void Pace() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// A UDP port P on loopback with P + 2 and P + 4 free as well just now.
inline int PortWithFecPorts()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int p = testsupport::FreeUdpPort();
        if (p <= 0 || p > 65531)
            continue;
        bool free = true;
        for (int offset : {2, 4}) {
            const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(std::uint16_t(p + offset));
            free = free && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(s);
        }
        if (free)
            return p;
    }
    return 0;
}

inline std::uintmax_t FileSize(const std::string& file)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

class AdapterSettingsRecording : public AdapterSettingsWindow {
protected:
    // Records while send runs on a thread of its own, from the moment the
    // recording runs until it has sent everything and the file holds at
    // least minBytes; the recorded bytes.
    std::vector<std::uint8_t> RecordWhileSending(const std::function<void()>& send, std::uintmax_t minBytes)
    {
        using testsupport::FileSize;
        const std::string file = RecordFile() + ".ts";
        dlg->SetDlgItemText(IDC_RECORD_FILE, QString::fromStdString(file));
        dlg->OnKillfocusRecordFile();
        CKelvraApp& app = GetKelvraApp();
        EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
        dlg->RouteCommand(IDC_RECORD);
        EXPECT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
        std::atomic<bool> sent{false};
        std::thread sender([&] {
            send();
            sent = true;
        });
        const bool enough = Until([&] { return sent && FileSize(file) >= minBytes; }, 60000);
        sender.join();
        EXPECT_TRUE(enough) << "recorded " << FileSize(file) << " of " << minBytes << " " << StatusText().toStdString();
        dlg->RouteCommand(IDC_STOP);
        EXPECT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

} // namespace testsupport
