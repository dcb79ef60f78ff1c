// test-label: ip
// Dual-link reception set in the VZA-2162 dialog: a stream sent over two
// loopback paths, each losing datagrams the other carries, is recorded whole,
// compared datagram by datagram.
#include "support/AdapterSettingsStream.h"

#include "IpAdapterSettingsDlg.h"
#include "common/WaitUntil.h"
#include "engine/receivers/TsReceiver.h"

#include <QAbstractButton>

#include <algorithm>
#include <sstream>

using namespace testsupport;

namespace {

constexpr std::int64_t kSerial = 4702162000;
constexpr int kPort = 1;
constexpr std::size_t kDatagramBytes = 188 * testsupport::kPacketsPerDatagram;

// The datagrams of a recording in the order written, by number (datagram n
// carries the packets 7n to 7n + 6); -1 for bytes that are no datagram of the
// stream. One cut by the end of the recording is left out.
std::vector<long> DatagramsOf(const std::vector<std::uint8_t>& bytes)
{
    std::vector<long> out;
    std::uint8_t expected[188];
    for (std::size_t at = 0; at + kDatagramBytes <= bytes.size(); at += kDatagramBytes) {
        std::uint64_t k = 0;
        for (std::size_t b = 0; b < 8; ++b)
            k = k << 8 | bytes[at + 4 + b];
        bool whole = k % testsupport::kPacketsPerDatagram == 0;
        for (std::size_t i = 0; whole && i < std::size_t(testsupport::kPacketsPerDatagram); ++i) {
            testsupport::MakePacket(k + i, expected);
            whole = std::equal(expected, expected + 188, bytes.begin() + std::ptrdiff_t(at + 188 * i));
        }
        out.push_back(whole ? long(k / testsupport::kPacketsPerDatagram) : -1);
    }
    return out;
}

// How the written datagrams differ from the expected ones; empty when not.
std::string Differences(const std::vector<long>& written, const std::vector<long>& expected)
{
    std::ostringstream out;
    std::vector<long> sorted = written;
    std::sort(sorted.begin(), sorted.end());
    std::vector<long> missing, extra;
    std::set_difference(expected.begin(), expected.end(), sorted.begin(), sorted.end(), std::back_inserter(missing));
    std::set_difference(sorted.begin(), sorted.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    const auto list = [&](const char* what, const std::vector<long>& v) {
        if (v.empty())
            return;
        out << what << " (" << v.size() << "):";
        for (std::size_t i = 0; i < std::min<std::size_t>(v.size(), 10); ++i)
            out << " " << v[i];
        out << (v.size() > 10 ? " ...; " : "; ");
    };
    list("missing", missing);
    list("not expected or twice (-1: not of the stream)", extra);
    std::vector<long> backwards;
    for (std::size_t i = 1; i < written.size(); ++i)
        if (written[i] <= written[i - 1])
            backwards.push_back(written[i]);
    list("written after a later one", backwards);
    return out.str();
}

long Occurrences(const std::vector<long>& written, long n) { return std::count(written.begin(), written.end(), n); }

std::int64_t PortBytes(std::int64_t vzsim::PortCounters::*which)
{
    vzsim::PortCounters c;
    return vzsim::Counters(kSerial, kPort, c) ? c.*which : -1;
}

} // namespace

class AdapterSettingsDualLinkTest : public AdapterSettingsRecording {
protected:
    std::string PortKey() const override { return "4702162000_01"; }
};

TEST_F(AdapterSettingsDualLinkTest, TwoPathsWithDisjointLossesAreRecordedAsTheWholeStream)
{
    if (!vzsim::NetworkReception())
        GTEST_SKIP() << "IP ports generate in this build";
    using C = CDta2162AdapterSettingsDlg;
    const int first = testsupport::FreeUdpPort();
    int second = testsupport::FreeUdpPort();
    while (second == first)
        second = testsupport::FreeUdpPort();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    RunSettings([&](ui::Dialog& modal) {
        auto& d = dynamic_cast<C&>(modal);
        TypeAddress(d, C::IDC_MULTICAST_ADDRESS, {"127", "0", "0", "1"});
        d.OnKillfocusMulticastAddress();
        d.SetDlgItemText(C::IDC_PORT, QString::number(first));
        d.OnKillfocusPort();
        if (d.IsDlgButtonChecked(C::IDC_DUAL_LINK) != ui::BST_CHECKED)
            d.Item<QAbstractButton>(C::IDC_DUAL_LINK)->click();
        TypeAddress(d, C::IDC_SECOND_ADDRESS, {"127", "0", "0", "1"});
        d.OnKillfocusSecondAddress();
        d.SetDlgItemText(C::IDC_SECOND_PORT, QString::number(second));
        d.OnKillfocusSecondPort();
        d.Item<QAbstractButton>(C::IDC_CLOSE)->click();
    });
    ASSERT_EQ(StatusText(), QStringLiteral("TS over IP parameters successfully set"));

    const int count = 1500;
    // The recorder reads whole units of packets: after the stream, as many
    // datagrams again as make one unit carry its end into the recording.
    const int padding = CTsReceiver::kReadUnit / int(kDatagramBytes) + 1;
    const std::vector<testsupport::Bytes> media = RtpMedia(count + padding);
    // One datagram in ten and a burst are lost on each path, never the same
    // one on both.
    const auto lostOnFirst = [](int n) { return n % 10 == 3 || (n >= 500 && n < 520); };
    const auto lostOnSecond = [&](int n) { return !lostOnFirst(n) && (n % 10 == 7 || (n >= 900 && n < 915)); };
    // What a merge must also get right, one datagram each (on both paths
    // but for those the losses above take).
    enum class Event { LostOnBoth, Twice, Swapped };
    struct Case {
        const char* what;
        Event event;
        int at;
    };
    const std::vector<Case> cases = {
        {"a datagram lost on both paths is left out, and only it", Event::LostOnBoth, 300},
        {"a datagram that comes twice is written once", Event::Twice, 600},
        {"a datagram that comes after the next one is written before it", Event::Swapped, 1000},
    };
    const auto eventAt = [&](int n) -> const Case* {
        for (const Case& c : cases)
            if (c.at == n || (c.event == Event::Swapped && c.at + 1 == n))
                return &c;
        return nullptr;
    };
    std::vector<long> expected;
    for (int n = 0; n < count; ++n)
        if (const Case* c = eventAt(n); !c || c->event != Event::LostOnBoth)
            expected.push_back(n);

    std::string sendFault;
    const std::vector<std::uint8_t> bytes = RecordWhileSending(
        [&] {
            Udp a, b;
            const auto send = [&](int n, int times) {
                for (int i = 0; i < times; ++i)
                    if (!lostOnFirst(n))
                        a.SendTo(first, media[size_t(n)]);
                if (!lostOnSecond(n))
                    b.SendTo(second, media[size_t(n)]);
            };
            // In step with the merge: the next datagram goes once the port
            // holds every one sent so far, so that a busy machine holding
            // one path back cannot make a late datagram look like a lost one.
            const std::int64_t before = PortBytes(&vzsim::PortCounters::produced);
            const std::int64_t read = PortBytes(&vzsim::PortCounters::delivered);
            std::size_t held = 0, streamHeld = 0;
            for (int n = 0; n < count + padding && sendFault.empty(); ++n) {
                if (n == count)
                    streamHeld = held;
                const Case* c = eventAt(n);
                if (c && c->event == Event::LostOnBoth)
                    continue;
                if (c && c->event == Event::Swapped) {
                    if (n != c->at)
                        continue; // sent before its predecessor
                    send(n + 1, 1);
                    send(n, 1);
                    held += 2;
                } else {
                    send(n, c && c->event == Event::Twice ? 2 : 1);
                    held += 1;
                }
                const std::int64_t wanted = before + std::int64_t(held * kDatagramBytes);
                if (!testsupport::WaitUntil([&] { return PortBytes(&vzsim::PortCounters::produced) >= wanted; },
                                            std::chrono::seconds(30)))
                    sendFault = "the port did not get datagram " + std::to_string(n);
            }
            // The whole stream is read before the recording stops.
            const std::int64_t stream = read + std::int64_t(streamHeld * kDatagramBytes);
            if (!testsupport::WaitUntil([&] { return PortBytes(&vzsim::PortCounters::delivered) >= stream; },
                                        std::chrono::seconds(30)))
                sendFault += " the recorder did not read the whole stream";
        },
        std::uintmax_t(count / 2) * kDatagramBytes);
    EXPECT_EQ(sendFault, "");
    const std::vector<long> written = DatagramsOf(bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        switch (c.event) {
        case Event::LostOnBoth:
            EXPECT_EQ(Occurrences(written, c.at), 0);
            EXPECT_EQ(Occurrences(written, c.at + 1), 1);
            break;
        case Event::Twice:
            EXPECT_EQ(Occurrences(written, c.at), 1);
            break;
        case Event::Swapped: {
            const auto at = std::find(written.begin(), written.end(), long(c.at));
            ASSERT_NE(at, written.end());
            ASSERT_NE(at + 1, written.end());
            EXPECT_EQ(at[1], c.at + 1);
            break;
        }
        }
    }
    // The stream, then as much of the padding as was read with its end.
    std::vector<long> wanted = expected;
    for (long n = count; wanted.size() < written.size() && n < count + padding; ++n)
        wanted.push_back(n);
    EXPECT_EQ(Differences(written, wanted), "") << bytes.size() << " bytes";
}
