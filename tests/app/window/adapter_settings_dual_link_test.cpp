// Dual-link reception set in the VZA-2162 dialog: a stream sent over two
// loopback paths, each losing datagrams the other carries, is recorded whole.
#include "adapter_settings_stream.h"

#include "IpAdapterSettingsDlg.h"

#include <QAbstractButton>

using namespace adapter_settings_stream;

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
    const std::vector<iptest::Bytes> media = RtpMedia(count);
    // One datagram in ten and a burst are lost on each path, never the same
    // one on both.
    const auto lostOnFirst = [](int n) { return n % 10 == 3 || (n >= 500 && n < 520); };
    const auto lostOnSecond = [&](int n) { return !lostOnFirst(n) && (n % 10 == 7 || (n >= 900 && n < 915)); };
    const std::vector<std::uint8_t> bytes = RecordWhileSending(
        [&] {
            Udp a, b;
            for (int n = 0; n < count; ++n) {
                if (!lostOnFirst(n))
                    a.SendTo(first, media[size_t(n)]);
                if (!lostOnSecond(n))
                    b.SendTo(second, media[size_t(n)]);
                Pace();
            }
        },
        std::uintmax_t(count / 2) * 7 * 188);
    ASSERT_GT(bytes.size(), std::size_t(count / 2) * 7 * 188);
    EXPECT_EQ(testsupport::WrongBytes(bytes), 0u) << bytes.size() << " bytes";
}
